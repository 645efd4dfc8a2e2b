/*
 * Reads uncompressed 8-bit colour-mapped and 24-bit bitmaps as RGB rows for libjpeg, and writes
 * 4-byte rasters as 24-bit bitmaps. OpenBmp passes Start to the shared source module; Start parses
 * the headers, loads the colour map, moves to the pixel rows and requests an array for the whole
 * picture. The first row request runs Preload, which reads the rows in file order and then
 * replaces itself with the row getter for the depth, so later requests only pick rows from that
 * array, top row first. WriteBmp shares none of this state: it builds header and rows itself and
 * commits them through PlatAtomicFile.
 */
#include "bmp_codec.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "image_source_module.h"
#include "plat_atomic_file.h"
#include "plat_files.h"
#include <jerror.h>

namespace {

// Codes of the reader, raised through the library's error manager.
constexpr int kBmpTooManyColours = 1001;
constexpr int kBmpBadDepth = 1002;
constexpr int kBmpBadHeader = 1003;
constexpr int kBmpBadPlanes = 1004;
constexpr int kBmpCompressed = 1006;
constexpr int kBmpNotBmp = 1007;
constexpr int kBmpTrace24Windows = 1008;
constexpr int kBmpTrace8Windows = 1009;
constexpr int kBmpTrace24Os2 = 1010;
constexpr int kBmpTrace8Os2 = 1011;

// Put together from single bytes, so neither the processor's byte order nor the alignment of p
// matters: the bytes 0x36 0x04 give 0x0436, which is 1078.
uint32_t Little16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t Little32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLittle16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The low half goes first. PutLittle16 keeps just the low 16 bits of what it gets, so v needs no
// mask.
void PutLittle32(uint8_t* p, uint32_t v)
{
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}

// What the file and info headers say.
struct BmpHeader {
    // Signed and 64 bits wide, so that subtracting the header sizes from a too small offset gives
    // a negative gap that ReadPalette can refuse.
    int64_t dataOffset = 0;
    uint32_t headerSize = 0;
    int64_t width = 0;
    // Negative for top-down files until Start flips it. In 64 bits even the lowest 32-bit height,
    // -2147483648, can be negated.
    int64_t height = 0;
    // Bytes of one colour map entry; 0 without a map.
    int entrySize = 0;
    // Entries the file's map is said to hold. It is used, and held to 256, for 8-bit files alone.
    int colours = 0;
    bool os2 = false;
};

} // namespace

// pub has to stay the first member: the callbacks get an ImageSourceModule pointer and cast it
// back to BmpSource.
struct BmpSource {
    ImageSourceModule pub;
    // 256 entries in every file, black beyond the file's own: any index byte stays inside.
    JSAMPARRAY colormap;
    // The rows just as the file stores them: in file order, still padded, as indices or
    // blue-green-red triples.
    jvirt_sarray_ptr wholeImage;
    // Rows not yet delivered. Preload sets it to the image height and NextBufferedRow lowers it
    // before each use.
    JDIMENSION sourceRow;
    int bitsPerPixel;
    // Bytes of one stored row, padding included.
    JDIMENSION rowWidth;
    // Start sets it for a negative height and never clears it, so it has to be false when Start is
    // called.
    bool topDown;

    static void Start(j_compress_ptr codec, ImageSourceModule* module);
    static void ReadHeaders(j_compress_ptr codec, BmpSource* source, BmpHeader& header);
    static void ReadOs2Info(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header);
    static void ReadWindowsInfo(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header);
    // The colour map, black beyond the file's own entries, and the bytes up to the rows.
    static void ReadPalette(j_compress_ptr codec, BmpSource* source, const BmpHeader& header);
    // The whole-image array for the rows and the row buffer the library reads.
    static void ReserveRows(j_compress_ptr codec, BmpSource* source, int64_t width, int64_t height);
    static void ReadColormap(j_compress_ptr codec, BmpSource* source, int entrySize, int colours);
    static JDIMENSION Preload(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Get8BitRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Get24BitRow(j_compress_ptr codec, ImageSourceModule* module);
    static JSAMPROW NextBufferedRow(j_compress_ptr codec, BmpSource* source);
};

// Entries are stored blue, green, red, while the map's rows are red, green, blue, hence the
// reversed indices. The fourth byte of a 4-byte entry is read to keep the position right and then
// dropped. The map has 256 columns, so the caller must have bounded the count.
void BmpSource::ReadColormap(j_compress_ptr codec, BmpSource* source, int entrySize, int colours)
{
    for (int i = 0; i < colours; ++i) {
        uint8_t entry[4];
        ReadSourceBytes(codec, &source->pub, entry, size_t(entrySize));
        source->colormap[2][i] = entry[0];
        source->colormap[1][i] = entry[1];
        source->colormap[0][i] = entry[2];
    }
}

// Leaves the file just after the info header, whatever its size; ReadPalette works out from there
// how far the rows are.
void BmpSource::ReadHeaders(j_compress_ptr codec, BmpSource* source, BmpHeader& header)
{
    ImageSourceModule* module = &source->pub;
    uint8_t fileHeader[14];
    ReadSourceBytes(codec, module, fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        RaiseSourceError(codec, kBmpNotBmp);
    header.dataOffset = Little32(fileHeader + 10);

    // The later Windows headers (52, 56, 108 and 124 bytes) begin as the 40-byte one does and add
    // colour masks and colour spaces, which uncompressed rows do not use.
    uint8_t info[124];
    // The header starts with its own size, so these four bytes are read first and tell how many
    // more follow.
    ReadSourceBytes(codec, module, info, 4);
    header.headerSize = Little32(info);
    // Both bounds are needed before the next read: a size below 4 would wrap in the subtraction,
    // and one above 124 would run past info. The code relies on RaiseSourceError not returning.
    if (header.headerSize < 12 || header.headerSize > sizeof info)
        RaiseSourceError(codec, kBmpBadHeader);
    ReadSourceBytes(codec, module, info + 4, header.headerSize - 4);

    header.os2 = header.headerSize == 12;
    if (header.os2)
        ReadOs2Info(codec, source, info, header);
    else if (header.headerSize == 40 || header.headerSize == 52 || header.headerSize == 56 || header.headerSize == 64
        || header.headerSize == 108 || header.headerSize == 124)
        ReadWindowsInfo(codec, source, info, header);
    else
        RaiseSourceError(codec, kBmpBadHeader);
}

// Width and height are unsigned 16-bit values here, so such a file is never taken as top-down.
// This header has no colour count, so an 8-bit file is taken to hold a full map of 256 three-byte
// entries.
void BmpSource::ReadOs2Info(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header)
{
    header.width = Little16(info + 4);
    header.height = Little16(info + 6);
    const uint32_t planes = Little16(info + 8);
    source->bitsPerPixel = int(Little16(info + 10));
    if (source->bitsPerPixel == 8)
        header.entrySize = 3;
    else if (source->bitsPerPixel != 24)
        RaiseSourceError(codec, kBmpBadDepth, source->bitsPerPixel);
    if (planes != 1)
        RaiseSourceError(codec, kBmpBadPlanes);
    header.colours = 256;
}

// The fields have the same offsets in each header size let through to here. The last one read ends
// at byte 36, inside the smallest of them, 40 bytes.
void BmpSource::ReadWindowsInfo(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header)
{
    header.width = int32_t(Little32(info + 4));
    header.height = int32_t(Little32(info + 8));
    const uint32_t planes = Little16(info + 12);
    source->bitsPerPixel = int(Little16(info + 14));
    const uint32_t compression = Little32(info + 16);
    const int32_t coloursUsed = int32_t(Little32(info + 32));
    if (source->bitsPerPixel == 8)
        header.entrySize = 4;
    else if (source->bitsPerPixel != 24)
        RaiseSourceError(codec, kBmpBadDepth, source->bitsPerPixel);
    if (planes != 1)
        RaiseSourceError(codec, kBmpBadPlanes);
    if (compression != 0)
        RaiseSourceError(codec, kBmpCompressed);
    // A count of 0 stands for the full map. A count with its top bit set turns negative in the
    // cast and is treated the same; one above 256 is kept here and refused in ReadPalette.
    header.colours = coloursUsed <= 0 ? 256 : coloursUsed;
}

void BmpSource::ReadPalette(j_compress_ptr codec, BmpSource* source, const BmpHeader& header)
{
    // Bytes between the info header and the rows. In an 8-bit Windows file with 256 colours and
    // rows at 1078 this is 1078 - 40 - 14 = 1024; the map takes 4 * 256 of them, which leaves 0 to
    // skip.
    int64_t gap = header.dataOffset - int64_t(header.headerSize) - 14;
    source->colormap
        = (*codec->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, 256, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            source->colormap[c][i] = 0;
    if (source->bitsPerPixel == 8) {
        // Must come before ReadColormap, which writes one column of the 256-column map for each
        // entry.
        if (header.colours > 256)
            RaiseSourceError(codec, kBmpTooManyColours);
        ReadColormap(codec, source, header.entrySize, header.colours);
        gap -= int64_t(header.entrySize) * header.colours;
    }
    // A negative gap means that the rows would begin inside the headers or the map. A positive one
    // is skipped, and in a 24-bit file that includes any map it carries.
    if (gap < 0)
        RaiseSourceError(codec, kBmpBadHeader);
    SkipSourceBytes(codec, &source->pub, gap);
}

void BmpSource::ReserveRows(j_compress_ptr codec, BmpSource* source, int64_t width, int64_t height)
{
    ImageSourceModule* module = &source->pub;
    const int64_t rowBytes = (source->bitsPerPixel == 24 ? 3 * width : width);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes at 24 bits and are
    // stored in 16, or take 5 bytes at 8 bits and are stored in 8.
    source->rowWidth = JDIMENSION((rowBytes + 3) & ~int64_t(3));
    // Rows are stored uncompressed, so a file too short for them is known now: refuse it before
    // a forged size costs the whole-image buffer and the caller's raster.
    const int64_t fileSize = PlatOpenFileSize(module->inputFile);
    // A negative size or position counts as unknown, and the check is left out; a short file then
    // shows up while Preload reads.
    if (fileSize >= 0) {
        const int64_t position = ftello(module->inputFile);
        if (position >= 0 && fileSize - position < int64_t(source->rowWidth) * height)
            RaiseSourceError(codec, JERR_INPUT_EOF);
    }
    // The array is only requested here. libjpeg lets it be accessed after its virtual arrays have
    // been realized, which is why the rows are read at the first row request and not in Start.
    source->wholeImage = (*codec->mem->request_virt_sarray)(
        reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, FALSE, source->rowWidth, JDIMENSION(height), 1);
    module->getRows = Preload;
    module->buffer = (*codec->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, JDIMENSION(width) * 3, 1);
    module->bufferHeight = 1;
}

// The order matters: the headers give the depth and size, the size is checked before buffers are
// made from it, and ReadPalette must leave the file at the first row, because ReserveRows measures
// what remains from there and Preload reads on from the same place.
void BmpSource::Start(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    BmpHeader header;
    ReadHeaders(codec, source, header);
    // A negative height marks rows stored top-down.
    if (header.height < 0) {
        source->topDown = true;
        header.height = -header.height;
    }
    const int64_t width = header.width;
    const int64_t height = header.height;
    CheckSourceImageSize(codec, width, height);
    if (source->bitsPerPixel == 8)
        SourceTrace(codec, 1, header.os2 ? kBmpTrace8Os2 : kBmpTrace8Windows, int(width), int(height));
    else
        SourceTrace(codec, 1, header.os2 ? kBmpTrace24Os2 : kBmpTrace24Windows, int(width), int(height));
    ReadPalette(codec, source, header);
    // Raw rows are weighed exactly first: a file short of them ends before its picture does.
    ReserveRows(codec, source, width, height);
    CheckPictureClaim(
        reinterpret_cast<j_common_ptr>(codec), source->pub.inputFile, width, height, "raw", source->bitsPerPixel);

    codec->in_color_space = JCS_RGB;
    codec->input_components = 3;
    codec->data_precision = 8;
    codec->image_width = JDIMENSION(width);
    codec->image_height = JDIMENSION(height);
}

// Serves the first row request only. The file is read straight through once, since a bottom-up
// file holds the top row last.
JDIMENSION BmpSource::Preload(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    for (JDIMENSION row = 0; row < codec->image_height; ++row) {
        JSAMPARRAY image = (*codec->mem->access_virt_sarray)(
            reinterpret_cast<j_common_ptr>(codec), source->wholeImage, row, 1, TRUE);
        ReadSourceBytes(codec, module, image[0], source->rowWidth);
    }
    // Later requests go directly to the getter for the depth. This call must still deliver a row
    // itself, so it ends by calling that getter.
    module->getRows = source->bitsPerPixel == 8 ? Get8BitRow : Get24BitRow;
    source->sourceRow = codec->image_height;
    return (*module->getRows)(codec, module);
}

JSAMPROW BmpSource::NextBufferedRow(j_compress_ptr codec, BmpSource* source)
{
    // The source row counts down; bottom-up files deliver the last buffered row first.
    source->sourceRow--;
    // With three rows the counter gives 2, 1, 0. A bottom-up file uses these as they are, its top
    // row being stored last; a top-down one turns them into 0, 1, 2.
    const JDIMENSION row = source->topDown ? codec->image_height - 1 - source->sourceRow : source->sourceRow;
    JSAMPARRAY image = (*codec->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(codec), source->wholeImage, row, 1, FALSE);
    return image[0];
}

// The stored bytes are indices. Any value from 0 to 255 has a map entry, so they need no check
// against the file's own colour count.
JDIMENSION BmpSource::Get8BitRow(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    MapIndexedRow(NextBufferedRow(codec, source), codec->image_width, source->colormap, module->buffer[0]);
    return 1;
}

// Turns blue-green-red into red-green-blue. The loop runs over image_width pixels, so the padding
// at the end of the stored row is never looked at.
JDIMENSION BmpSource::Get24BitRow(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    const JSAMPLE* in = NextBufferedRow(codec, source);
    JSAMPLE* out = module->buffer[0];
    for (JDIMENSION x = 0; x < codec->image_width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    return 1;
}

bool OpenBmp(
    const char* path, ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    return OpenSourceModule(
        path, "BMP", sizeof(BmpSource), BmpSource::Start, outContext, outWidth, outHeight, outHasAlpha);
}

// Takes 4-byte pixels whose first three bytes are already in the file's order of blue, green, red.
// The refusals ahead of Open return false without putting a reason in failure.
bool WriteBmp(const QV_PixelBuffer& raster, const char* path, std::string* failure)
{
    if (!raster.pixels || raster.bytesPerPixel != 4 || raster.width <= 0 || raster.height <= 0)
        return false;
    // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives 16.
    const int64_t rowSize = (int64_t(raster.width) * 3 + 3) & ~int64_t(3);
    const int64_t fileSize = 54 + rowSize * raster.height;
    // The header has 32 bits for the file size, so a larger picture is refused before the target
    // is opened.
    if (fileSize > int64_t(UINT32_MAX))
        return false;
    PlatAtomicFile file;
    if (!file.Open(path))
        return file.TellFailure(failure);

    // Fields not set below stay zero, among them the compression, which zero marks as none, and
    // the colour count.
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(header + 2, uint32_t(fileSize));
    PutLittle32(header + 10, 54);
    PutLittle32(header + 14, 40);
    PutLittle32(header + 18, uint32_t(raster.width));
    // A positive height declares the rows bottom-up, which the loop below must match by starting
    // at the last raster row.
    PutLittle32(header + 22, uint32_t(raster.height));
    PutLittle16(header + 26, 1);
    PutLittle16(header + 28, 24);
    file.Write(header, sizeof header);

    // Padding bytes are zero.
    std::vector<uint8_t> row(size_t(rowSize), 0);
    for (int32_t y = raster.height - 1; y >= 0 && !file.Failed(); --y) {
        // y is widened before the multiplication: row 50000 of a raster with 60000 bytes a row
        // starts at 3000000000, beyond 32 signed bits.
        const uint8_t* in = raster.pixels + ptrdiff_t(y) * raster.rowBytes;
        uint8_t* out = row.data();
        for (int32_t x = 0; x < raster.width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        file.Write(row.data(), row.size());
    }
    // Reached after a failed write too, as the loop just stops early; the result then rests on
    // Commit.
    return file.Commit() || file.TellFailure(failure);
}
