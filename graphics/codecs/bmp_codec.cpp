#include "bmp_codec.h"

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <cstring>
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

uint32_t Little16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Little32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLittle16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutLittle32(uint8_t* p, uint32_t v)
{
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}

// What the file and info headers say.
struct BmpHeader {
    int64_t dataOffset = 0;
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;
    // Bytes of one colour map entry; 0 without a map.
    int entrySize = 0;
    int colours = 0;
    bool os2 = false;
    uint32_t compression = 0;
};

constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;
// Pixels of a picture above which a cut file must hold a sixteenth of its rows to be drawn.
constexpr int64_t kLargePicture = int64_t(1) << 24;

} // namespace

struct BmpSource {
    ImageSourceModule pub;
    // 256 entries in every file, black beyond the file's own: any index byte stays inside.
    JSAMPARRAY colormap;
    // Run-length pictures, decoded to one colour index a pixel in the rows as stored.
    jvirt_sarray_ptr wholeImage;
    // Where the rows start in the file, and the rows given so far counted from the top.
    int64_t dataStart;
    JDIMENSION nextRow;
    int bitsPerPixel;
    uint32_t compression;
    // Bytes of one stored row: the file's (padded to 4 bytes) or one a pixel when decoded.
    JDIMENSION rowWidth;
    JSAMPROW fileRow;
    // Of 32-bit pixels: each colour's mask and shift, red, green, blue.
    uint32_t masks[3];
    int shifts[3];
    bool topDown;

    static void Start(j_compress_ptr codec, ImageSourceModule* module);
    static void ReadHeaders(j_compress_ptr codec, BmpSource* source, BmpHeader& header);
    static void ReadOs2Info(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header);
    static void ReadWindowsInfo(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header);
    // The colour masks of 32-bit pixels: the file's own, or blue, green, red bytes.
    static void SetMasks(BmpSource* source, const uint8_t* masks);
    // The colour map, black beyond the file's own entries, and the bytes up to the rows.
    static void ReadPalette(j_compress_ptr codec, BmpSource* source, const BmpHeader& header);
    static void ReadColormap(j_compress_ptr codec, BmpSource* source, int entrySize, int colours);
    static JDIMENSION GetRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION PreloadRunLength(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION GetDecodedRow(j_compress_ptr codec, ImageSourceModule* module);
    static void DecodeRunLength(j_compress_ptr codec, BmpSource* source);
    static JSAMPROW StoredRow(j_compress_ptr codec, BmpSource* source, JDIMENSION row);
    // The file's bytes of the stored row; the columns they give.
    static JDIMENSION ReadFileRow(j_compress_ptr codec, BmpSource* source, JDIMENSION row);
    static void ConvertRow(j_compress_ptr codec, BmpSource* source, const JSAMPLE* in, int bits);
};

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

void BmpSource::ReadHeaders(j_compress_ptr codec, BmpSource* source, BmpHeader& header)
{
    ImageSourceModule* module = &source->pub;
    uint8_t fileHeader[14];
    ReadSourceBytes(codec, module, fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        RaiseSourceError(codec, kBmpNotBmp);
    header.dataOffset = Little32(fileHeader + 10);

    // The later Windows headers (52, 56, 108 and 124 bytes) begin as the 40-byte one does and add
    // colour masks and colour spaces.
    uint8_t info[124];
    ReadSourceBytes(codec, module, info, 4);
    header.headerSize = Little32(info);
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

void BmpSource::ReadOs2Info(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header)
{
    header.width = Little16(info + 4);
    header.height = Little16(info + 6);
    const uint32_t planes = Little16(info + 8);
    source->bitsPerPixel = int(Little16(info + 10));
    if (source->bitsPerPixel != 1 && source->bitsPerPixel != 4 && source->bitsPerPixel != 8
        && source->bitsPerPixel != 24)
        RaiseSourceError(codec, kBmpBadDepth, source->bitsPerPixel);
    if (planes != 1)
        RaiseSourceError(codec, kBmpBadPlanes);
    header.entrySize = source->bitsPerPixel <= 8 ? 3 : 0;
    header.colours = 1 << (source->bitsPerPixel <= 8 ? source->bitsPerPixel : 0);
}

void BmpSource::SetMasks(BmpSource* source, const uint8_t* masks)
{
    for (int c = 0; c < 3; ++c) {
        source->masks[c] = masks ? Little32(masks + 4 * c) : uint32_t(0xFF) << (16 - 8 * c);
        int shift = 0;
        while (shift < 32 && source->masks[c] && !((source->masks[c] >> shift) & 1))
            shift++;
        source->shifts[c] = shift;
    }
}

void BmpSource::ReadWindowsInfo(j_compress_ptr codec, BmpSource* source, const uint8_t* info, BmpHeader& header)
{
    header.width = int32_t(Little32(info + 4));
    header.height = int32_t(Little32(info + 8));
    const uint32_t planes = Little16(info + 12);
    const int bits = int(Little16(info + 14));
    source->bitsPerPixel = bits;
    header.compression = Little32(info + 16);
    const int32_t coloursUsed = int32_t(Little32(info + 32));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        RaiseSourceError(codec, kBmpBadDepth, bits);
    if (planes != 1)
        RaiseSourceError(codec, kBmpBadPlanes);
    const bool known = header.compression == 0 || (header.compression == kBmpRle8 && bits == 8)
        || (header.compression == kBmpRle4 && bits == 4) || (header.compression == kBmpBitFields && bits == 32);
    if (!known)
        RaiseSourceError(codec, kBmpCompressed);
    // Run-length rows are stored bottom-up only.
    if ((header.compression == kBmpRle8 || header.compression == kBmpRle4) && header.height < 0)
        RaiseSourceError(codec, kBmpBadHeader);
    SetMasks(source, nullptr);
    if (header.compression == kBmpBitFields) {
        // The masks follow a 40-byte header and stand inside the later ones.
        uint8_t masks[12];
        if (header.headerSize == 40) {
            ReadSourceBytes(codec, &source->pub, masks, sizeof masks);
            header.headerSize += sizeof masks;
            SetMasks(source, masks);
        } else {
            SetMasks(source, info + 40);
        }
    }
    source->compression = header.compression;
    header.entrySize = bits <= 8 ? 4 : 0;
    header.colours = bits > 8 ? 0 : coloursUsed <= 0 ? 1 << bits : coloursUsed;
}

void BmpSource::ReadPalette(j_compress_ptr codec, BmpSource* source, const BmpHeader& header)
{
    int64_t gap = header.dataOffset - int64_t(header.headerSize) - 14;
    source->colormap
        = (*codec->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, 256, 3);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            source->colormap[c][i] = 0;
    if (source->bitsPerPixel <= 8) {
        if (header.colours > 256)
            RaiseSourceError(codec, kBmpTooManyColours);
        ReadColormap(codec, source, header.entrySize, header.colours);
        gap -= int64_t(header.entrySize) * header.colours;
    }
    if (gap < 0)
        RaiseSourceError(codec, kBmpBadHeader);
    SkipSourceBytes(codec, &source->pub, gap);
}

void BmpSource::Start(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(codec);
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
    if (source->bitsPerPixel <= 8)
        SourceTrace(codec, 1, header.os2 ? kBmpTrace8Os2 : kBmpTrace8Windows, int(width), int(height));
    else
        SourceTrace(codec, 1, header.os2 ? kBmpTrace24Os2 : kBmpTrace24Windows, int(width), int(height));
    ReadPalette(codec, source, header);
    source->dataStart = ftello(module->inputFile);
    ResetStoredEnd(module);

    // Rows as the file stores them, each padded to 4 bytes; a file too short for them gives the
    // rows it holds. Uncompressed rows are read where they stand, so a forged height costs no
    // buffer beyond the picture's own.
    const int64_t rowBytes = (width * source->bitsPerPixel + 7) / 8;
    source->rowWidth = JDIMENSION((rowBytes + 3) & ~int64_t(3));
    const bool runLength = source->compression == kBmpRle8 || source->compression == kBmpRle4;
    // A file that holds not one whole row, or a small part of a large picture, is refused before
    // a forged size costs the caller's raster.
    const int64_t fileSize = PlatOpenFileSize(module->inputFile);
    const int64_t held = fileSize - source->dataStart;
    const int64_t needed = int64_t(source->rowWidth) * height;
    if (!runLength && fileSize >= 0 && source->dataStart >= 0
        && (held < int64_t(source->rowWidth) || (width * height > kLargePicture && held * 16 < needed)))
        RaiseSourceError(codec, JERR_INPUT_EOF);
    if (runLength) {
        source->rowWidth = JDIMENSION(width);
        source->wholeImage = (*codec->mem->request_virt_sarray)(
            common, JPOOL_IMAGE, FALSE, source->rowWidth, JDIMENSION(height), 1);
        module->getRows = PreloadRunLength;
    } else {
        source->fileRow = (*codec->mem->alloc_sarray)(common, JPOOL_IMAGE, source->rowWidth, 1)[0];
        module->getRows = GetRow;
    }
    module->buffer = (*codec->mem->alloc_sarray)(common, JPOOL_IMAGE, JDIMENSION(width) * 3, 1);
    module->bufferHeight = 1;

    codec->in_color_space = JCS_RGB;
    codec->input_components = 3;
    codec->data_precision = 8;
    codec->image_width = JDIMENSION(width);
    codec->image_height = JDIMENSION(height);
}

JDIMENSION BmpSource::ReadFileRow(j_compress_ptr codec, BmpSource* source, JDIMENSION row)
{
    FILE* file = source->pub.inputFile;
    size_t got = 0;
    if (row < source->pub.endRow
        && fseeko(file, off_t(source->dataStart + int64_t(row) * int64_t(source->rowWidth)), SEEK_SET) == 0)
        got = fread(source->fileRow, 1, source->rowWidth, file);
    const JDIMENSION width = codec->image_width;
    if (got == source->rowWidth)
        return width;
    // The first row the file does not hold whole: the rest is cut.
    const int64_t columns = std::min<int64_t>(int64_t(got) * 8 / source->bitsPerPixel, width);
    if (source->pub.endRow == ~JDIMENSION(0) || row < source->pub.endRow) {
        source->pub.endRow = ~JDIMENSION(0);
        NoteStoredEnd(&source->pub, row, JDIMENSION(columns));
        SourceWarning(codec, kSourceEndsEarly);
    }
    return StoredRowColumns(&source->pub, row, width);
}

void BmpSource::ConvertRow(j_compress_ptr codec, BmpSource* source, const JSAMPLE* in, int bits)
{
    JSAMPLE* out = source->pub.buffer[0];
    const JDIMENSION width = codec->image_width;
    for (JDIMENSION x = 0; x < width; ++x, out += 3) {
        if (bits <= 8) {
            const int perByte = 8 / bits;
            const int shift = 8 - bits * (1 + int(x % JDIMENSION(perByte)));
            PutMapEntry(out, source->colormap, (in[x / JDIMENSION(perByte)] >> shift) & ((1 << bits) - 1));
        } else if (bits == 24) {
            out[0] = in[3 * x + 2];
            out[1] = in[3 * x + 1];
            out[2] = in[3 * x];
        } else {
            const uint32_t v = Little32(in + 4 * x);
            for (int c = 0; c < 3; ++c) {
                const uint32_t mask = source->masks[c] >> source->shifts[c];
                const uint32_t value = (v >> source->shifts[c]) & mask;
                out[c] = JSAMPLE(mask ? value * 255 / mask : 0);
            }
        }
    }
}

JDIMENSION BmpSource::GetRow(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    const JDIMENSION y = source->nextRow++;
    // Bottom-up files store the last row first.
    const JDIMENSION row = source->topDown ? y : codec->image_height - 1 - y;
    module->givenColumns = ReadFileRow(codec, source, row);
    ConvertRow(codec, source, source->fileRow, source->bitsPerPixel);
    return 1;
}

JSAMPROW BmpSource::StoredRow(j_compress_ptr codec, BmpSource* source, JDIMENSION row)
{
    return (*codec->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(codec), source->wholeImage, row, 1, TRUE)[0];
}

void BmpSource::DecodeRunLength(j_compress_ptr codec, BmpSource* source)
{
    ImageSourceModule* module = &source->pub;
    FILE* file = module->inputFile;
    const JDIMENSION width = codec->image_width;
    const JDIMENSION height = codec->image_height;
    const bool four = source->compression == kBmpRle4;
    // Pixels no run reaches (skipped by a move or an early end) take colour 0.
    for (JDIMENSION y = 0; y < height; ++y)
        memset(StoredRow(codec, source, y), 0, width);
    JDIMENSION x = 0, y = 0;
    JSAMPROW row = StoredRow(codec, source, 0);
    const auto damaged = [&](JDIMENSION atRow) {
        NoteStoredEnd(module, atRow, 0);
        SourceWarning(codec, kSourceDataDamaged);
    };
    const auto endsEarly = [&]() {
        NoteStoredEnd(module, y, x);
        SourceWarning(codec, kSourceEndsEarly);
    };
    for (;;) {
        const int count = getc(file);
        const int value = getc(file);
        if (value == EOF)
            return endsEarly();
        if (count > 0) {
            // A run of count pixels, of one index or (four bits) two taking turns.
            if (y >= height || x + JDIMENSION(count) > width)
                return damaged(std::min(y, height - 1));
            for (int i = 0; i < count; ++i)
                row[x++] = JSAMPLE(four ? (i & 1 ? value & 15 : value >> 4) : value);
        } else if (value == 0 || value == 1) {
            // The end of a row, or of the picture.
            if (value == 1)
                return;
            x = 0;
            if (++y < height)
                row = StoredRow(codec, source, y);
        } else if (value == 2) {
            const int dx = getc(file);
            const int dy = getc(file);
            if (dy == EOF)
                return endsEarly();
            x += JDIMENSION(dx);
            y += JDIMENSION(dy);
            if (x > width || y > height || (y == height && x > 0))
                return damaged(std::min(y, height - 1));
            if (y < height)
                row = StoredRow(codec, source, y);
        } else {
            // value pixels as they stand, padded to a whole 16-bit word.
            if (y >= height || x + JDIMENSION(value) > width)
                return damaged(std::min(y, height - 1));
            const int bytes = four ? (value + 1) / 2 : value;
            uint8_t literal[256];
            const size_t want = size_t(bytes + (bytes & 1));
            const size_t got = fread(literal, 1, want, file);
            const int pixels = std::min(value, int(four ? got * 2 : got));
            for (int i = 0; i < pixels; ++i)
                row[x++] = JSAMPLE(four ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
            if (got < want)
                return endsEarly();
        }
    }
}

JDIMENSION BmpSource::PreloadRunLength(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    DecodeRunLength(codec, source);
    module->getRows = GetDecodedRow;
    return GetDecodedRow(codec, module);
}

JDIMENSION BmpSource::GetDecodedRow(j_compress_ptr codec, ImageSourceModule* module)
{
    BmpSource* source = reinterpret_cast<BmpSource*>(module);
    const JDIMENSION row = codec->image_height - 1 - source->nextRow++;
    module->givenColumns = StoredRowColumns(module, row, codec->image_width);
    ConvertRow(codec, source, StoredRow(codec, source, row), 8);
    return 1;
}

bool OpenBmp(
    const char* path, ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    return OpenSourceModule(
        path, "BMP", sizeof(BmpSource), BmpSource::Start, outContext, outWidth, outHeight, outHasAlpha);
}

bool WriteBmp(const QV_PixelBuffer& raster, const char* path, std::string* failure)
{
    if (!raster.pixels || raster.bytesPerPixel != 4 || raster.width <= 0 || raster.height <= 0)
        return false;
    const int64_t rowSize = (int64_t(raster.width) * 3 + 3) & ~int64_t(3);
    const int64_t fileSize = 54 + rowSize * raster.height;
    if (fileSize > int64_t(UINT32_MAX))
        return false;
    PlatAtomicFile file;
    if (!file.Open(path))
        return file.TellFailure(failure);

    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(header + 2, uint32_t(fileSize));
    PutLittle32(header + 10, 54);
    PutLittle32(header + 14, 40);
    PutLittle32(header + 18, uint32_t(raster.width));
    PutLittle32(header + 22, uint32_t(raster.height));
    PutLittle16(header + 26, 1);
    PutLittle16(header + 28, 24);
    file.Write(header, sizeof header);

    // Padding bytes are zero.
    std::vector<uint8_t> row(size_t(rowSize), 0);
    for (int32_t y = raster.height - 1; y >= 0 && !file.Failed(); --y) {
        const uint8_t* in = raster.pixels + ptrdiff_t(y) * raster.rowBytes;
        uint8_t* out = row.data();
        for (int32_t x = 0; x < raster.width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        file.Write(row.data(), row.size());
    }
    return file.Commit() || file.TellFailure(failure);
}
