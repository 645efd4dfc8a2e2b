/*
 * Reads Targa pictures as rows for the JPEG library's compressor and writes 32-bit rasters as
 * uncompressed Targa files. On the reading side, Start parses the header and picks two function
 * pointers: one takes a pixel from plain or run-length data, the other turns a row of such pixels
 * into samples. Top-down files then go out row by row as they are decoded, while bottom-up ones
 * are first gathered in a virtual array and handed out in reverse. The pixel position, the bytes
 * left and the end mark sit in one shared TargaSource, so rows have to be decoded strictly in file
 * order.
 */
#include "targa_codec.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "image_source_module.h"
#include <jerror.h>

#include "plat_atomic_file.h"
#include "plat_files.h"

namespace {

// Codes of the reader, raised through the library's error manager.
constexpr int kTargaBadColormap = 1032;
constexpr int kTargaUnsupported = 1033;
constexpr int kTargaTraceTrueColour = 1035;
constexpr int kTargaTraceGrey = 1036;
constexpr int kTargaTraceMapped = 1037;

// i x 255 / 31 rounded to nearest.
constexpr uint8_t kFiveBitToByte[32] = { 0, 8, 16, 25, 33, 41, 49, 58, 66, 74, 82, 90, 99, 107, 115, 123, 132,
    140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255 };

} // namespace

// The row functions get an ImageSourceModule pointer and cast it to TargaSource, so pub has to
// stay the first member.
struct TargaSource {
    ImageSourceModule pub;
    j_compress_ptr codec;
    void (*readPixel)(TargaSource* source);
    // Bytes per stored pixel, 1 to 4 after the checks in Start, which is why pixelBytes has room
    // for four.
    int pixelSize;
    // Bytes of the file that can hold pixel data. A file with the closing signature is whole:
    // its data running out is damage, and the areas after the data are not pixels.
    int64_t bytesLeft;
    bool whole;
    uint8_t pixelBytes[4];
    // Packet state that survives the end of a row: blockCount is how many pixels of the current
    // packet are still to be read from the file, dupCount how many more times pixelBytes is to be
    // repeated.
    int blockCount;
    int dupCount;
    // Set once the file ended or its data turned out damaged: the warning is given once, and
    // nothing more is read.
    bool ended;
    // Pixels taken so far, in file order.
    int64_t pixelsTaken;
    // Of run-length data: packets that ended at the end of a row, and whether the writer lets
    // packets run on into the next row. A writer that ends every packet with its row is told by
    // the rows before the first that crosses: a crossing after them is damage.
    int64_t rowEndingPackets;
    bool packetsCrossRows;
    // Index of the next row of a top-down file, used to look up how much of it the file really
    // held.
    JDIMENSION directRow;
    // 256 entries, black beyond the file's own map: any index byte stays inside.
    JSAMPARRAY colormap;
    // Decodes the next row in file order into the module's buffer; called by GetDirectRow or
    // Preload, whichever Start installed.
    JDIMENSION (*getRow)(j_compress_ptr codec, ImageSourceModule* module);
    // Rows of a bottom-up file in file order, so row 0 is the bottom of the picture.
    jvirt_sarray_ptr wholeImage;
    // Number of rows already handed out from wholeImage, counted from the top of the picture.
    JDIMENSION currentRow;

    static void Start(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Get8BitGrayRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Get8BitRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Get16BitRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Get24BitRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION Preload(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION GetMemoryRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION GetDirectRow(j_compress_ptr codec, ImageSourceModule* module);
    // Ends the data at the pixel about to be taken, or at the start of its row, with the warning.
    static void EndData(TargaSource* source, int warning, bool wholeRow);
    // Checks a run-length packet of count pixels that starts at the next pixel.
    static void CheckPacket(TargaSource* source, int64_t count);
    static void ReadPixel(TargaSource* source);
    static void ReadRlePixel(TargaSource* source);
    static void ReadColormap(j_compress_ptr codec, TargaSource* source, int count, int entryBits);
    static void FindDataEnd(TargaSource* source);
    // Takes count bytes of pixel data; false, with the end said, when the data has no more.
    static bool TakeBytes(TargaSource* source, uint8_t* bytes, size_t count);
};

// Works out how many bytes from the current position can be pixel data. The file must stand at the
// first pixel byte, after the identification text and the colour map, because that position is the
// lower bound for the offsets tested here.
void TargaSource::FindDataEnd(TargaSource* source)
{
    FILE* file = source->pub.inputFile;
    const int64_t start = ftello(file);
    const int64_t size = PlatOpenFileSize(file);
    source->bytesLeft = size - start;
    uint8_t footer[26];
    // The footer is 8 bytes of offsets followed by 18 bytes of signature; the 18 include the
    // string's terminating zero.
    if (size - start >= 26 && fseeko(file, size - 26, SEEK_SET) == 0 && fread(footer, 1, 26, file) == 26
        && memcmp(footer + 8, "TRUEVISION-XFILE.", 18) == 0) {
        source->whole = true;
        int64_t end = size - 26;
        // The two little-endian offsets point at areas stored after the pixels. The nearest one
        // inside the data wins, and a zero offset fails the test. With start 18, size 1044 and
        // offsets 900 and 0, end goes from 1018 to 900 and 882 bytes are left.
        for (const int at : { 0, 4 }) {
            const int64_t offset = int64_t(footer[at]) | int64_t(footer[at + 1]) << 8 | int64_t(footer[at + 2]) << 16
                | int64_t(footer[at + 3]) << 24;
            if (offset >= start && offset < end)
                end = offset;
        }
        source->bytesLeft = end - start;
    }
    // Reading the footer moved the file position; the pixel readers go on from here.
    fseeko(file, start, SEEK_SET);
}

bool TargaSource::TakeBytes(TargaSource* source, uint8_t* bytes, size_t count)
{
    // The count is tested before the read, so bytes of the footer or of the areas before it are
    // not taken for pixels.
    if (source->bytesLeft < int64_t(count) || fread(bytes, 1, count, source->pub.inputFile) != count) {
        EndData(source, source->whole ? kSourceDataDamaged : kSourceEndsEarly, false);
        return false;
    }
    source->bytesLeft -= int64_t(count);
    return true;
}

void TargaSource::EndData(TargaSource* source, int warning, bool wholeRow)
{
    // The first end found is the one that stands; later calls change nothing and give no second
    // warning.
    if (source->ended)
        return;
    source->ended = true;
    const int64_t width = int64_t(source->codec->image_width);
    // With a width of 100 and 250 pixels taken, the end is row 2, column 50, or row 2, column 0
    // when the whole row is given up. Rows here are counted in file order.
    const int64_t at = wholeRow ? source->pixelsTaken - source->pixelsTaken % width : source->pixelsTaken;
    NoteStoredEnd(&source->pub, JDIMENSION(at / width), JDIMENSION(at % width));
    SourceWarning(source->codec, warning);
}

void TargaSource::ReadPixel(TargaSource* source)
{
    // What the file does not hold is left out; the reader says that it was cut.
    if (!source->ended)
        TakeBytes(source, source->pixelBytes, size_t(source->pixelSize));
    // Counted after TakeBytes, so that an end noted there names the pixel that could not be read.
    source->pixelsTaken++;
}

// Must run before the packet's first pixel is counted, since pixelsTaken is taken as the packet's
// start.
void TargaSource::CheckPacket(TargaSource* source, int64_t count)
{
    const int64_t width = int64_t(source->codec->image_width);
    const int64_t total = width * int64_t(source->codec->image_height);
    const int64_t column = source->pixelsTaken % width;
    // No writer lets a packet run past the picture's last pixel.
    if (source->pixelsTaken + count > total) {
        // Tested before the row crossing, because such a packet also leaves its row. It draws a
        // warning only: the data is not ended, and the pixels that still fit are used.
        SourceWarning(source->codec, kSourceDataDamaged);
    } else if (column + count > width && !source->packetsCrossRows) {
        // With a width of 10, a packet of 5 starting at pixel 18 leaves row 1. If an earlier
        // packet ended exactly with its row, the data ends at the start of row 1; otherwise
        // crossing is accepted from now on.
        if (source->rowEndingPackets > 0)
            EndData(source, kSourceDataDamaged, true);
        else
            source->packetsCrossRows = true;
    } else if (column + count == width) {
        source->rowEndingPackets++;
    }
}

// Delivers one pixel per call. Header 0x82 sets dupCount to 2 and reads one pixel, which the next
// two calls repeat; header 0x02 sets blockCount to 2 and reads a fresh pixel on this call and on
// the next two. Either way three pixels come out before blockCount drops below zero and a new
// header is read.
void TargaSource::ReadRlePixel(TargaSource* source)
{
    if (source->ended) {
        source->pixelsTaken++;
        return;
    }
    // A repeat leaves pixelBytes as it is, so the row function sees the same pixel again.
    if (source->dupCount > 0) {
        source->dupCount--;
        source->pixelsTaken++;
        return;
    }
    if (--source->blockCount < 0) {
        uint8_t header;
        if (!TakeBytes(source, &header, 1)) {
            source->pixelsTaken++;
            return;
        }
        // This may end the data. ReadPixel below then reads nothing and just counts the pixel.
        CheckPacket(source, (header & 0x7F) + 1);
        if (header & 0x80) {
            source->dupCount = header & 0x7F;
            source->blockCount = 0;
        } else {
            source->blockCount = header & 0x7F;
        }
    }
    ReadPixel(source);
}

// The caller has limited count to 256, the size of the allocated map. Entries are stored blue,
// green, red, while colormap[0] holds red.
void TargaSource::ReadColormap(j_compress_ptr codec, TargaSource* source, int count, int entryBits)
{
    if (entryBits != 24)
        RaiseSourceError(codec, kTargaBadColormap);
    for (int i = 0; i < count; ++i) {
        uint8_t entry[3];
        ReadSourceBytes(codec, &source->pub, entry, 3);
        source->colormap[2][i] = entry[0];
        source->colormap[1][i] = entry[1];
        source->colormap[0][i] = entry[2];
    }
}

JDIMENSION TargaSource::Get8BitGrayRow(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    JSAMPLE* out = module->buffer[0];
    for (JDIMENSION x = 0; x < codec->image_width; ++x) {
        (*source->readPixel)(source);
        out[x] = source->pixelBytes[0];
    }
    return 1;
}

JDIMENSION TargaSource::Get8BitRow(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    JSAMPLE* out = module->buffer[0];
    for (JDIMENSION x = 0; x < codec->image_width; ++x, out += 3) {
        (*source->readPixel)(source);
        PutMapEntry(out, source->colormap, source->pixelBytes[0]);
    }
    return 1;
}

JDIMENSION TargaSource::Get16BitRow(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    JSAMPLE* out = module->buffer[0];
    for (JDIMENSION x = 0; x < codec->image_width; ++x, out += 3) {
        (*source->readPixel)(source);
        // Two little-endian bytes with five bits each for red, green and blue from bit 14 down;
        // the top bit is ignored. 0x7C00 gives 255, 0, 0.
        const uint32_t v = uint32_t(source->pixelBytes[0]) | uint32_t(source->pixelBytes[1]) << 8;
        out[0] = kFiveBitToByte[(v >> 10) & 31];
        out[1] = kFiveBitToByte[(v >> 5) & 31];
        out[2] = kFiveBitToByte[v & 31];
    }
    return 1;
}

JDIMENSION TargaSource::Get24BitRow(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    JSAMPLE* out = module->buffer[0];
    for (JDIMENSION x = 0; x < codec->image_width; ++x, out += 3) {
        (*source->readPixel)(source);
        // Stored order is blue, green, red. A 32-bit pixel has its fourth byte read by readPixel
        // and dropped here.
        out[0] = source->pixelBytes[2];
        out[1] = source->pixelBytes[1];
        out[2] = source->pixelBytes[0];
    }
    return 1;
}

// Serves the first row request of a bottom-up file: the last row stored is the first one wanted,
// so the whole picture is decoded before anything is returned. It then puts GetMemoryRow in its
// own place and so runs once.
JDIMENSION TargaSource::Preload(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(codec);
    const size_t rowSize = size_t(codec->image_width) * size_t(codec->input_components);
    for (JDIMENSION row = 0; row < codec->image_height; ++row) {
        (*source->getRow)(codec, module);
        // The pointer is asked for again on each row because the library may keep just part of a
        // virtual array in memory; TRUE marks the row as written.
        JSAMPARRAY image = (*codec->mem->access_virt_sarray)(common, source->wholeImage, row, 1, TRUE);
        memcpy(image[0], module->buffer[0], rowSize);
    }
    source->currentRow = 0;
    module->getRows = GetMemoryRow;
    return GetMemoryRow(codec, module);
}

JDIMENSION TargaSource::GetMemoryRow(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    // Turns a picture row into a file row: with a height of 100, the first call fetches row 99.
    // Calling more often than there are rows would wrap this unsigned value.
    const JDIMENSION row = codec->image_height - 1 - source->currentRow;
    JSAMPARRAY image = (*codec->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(codec), source->wholeImage, row, 1, FALSE);
    memcpy(module->buffer[0], image[0], size_t(codec->image_width) * size_t(codec->input_components));
    // Takes the file row, not the picture row, because EndData noted the end in file order.
    module->givenColumns = StoredRowColumns(module, row, codec->image_width);
    source->currentRow++;
    return 1;
}

JDIMENSION TargaSource::GetDirectRow(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    (*source->getRow)(codec, module);
    // Looked up after the row is decoded, since the data may have ended within this very row.
    module->givenColumns = StoredRowColumns(module, source->directRow++, codec->image_width);
    return 1;
}

// Reads the parts in the order they are stored: header, identification text, colour map, pixels.
// Image size and component count are set on the codec at the end, and the row functions depend on
// them.
void TargaSource::Start(j_compress_ptr codec, ImageSourceModule* module)
{
    TargaSource* source = reinterpret_cast<TargaSource*>(module);
    source->codec = codec;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(codec);

    uint8_t header[18];
    ReadSourceBytes(codec, module, header, sizeof header);
    const int idLength = header[0];
    const int mapType = header[1];
    int imageType = header[2];
    const int mapFirst = header[3] | header[4] << 8;
    const int mapLength = header[5] | header[6] << 8;
    const int mapEntryBits = header[7];
    const int64_t width = header[12] | header[13] << 8;
    const int64_t height = header[14] | header[15] << 8;
    int bitsPerPixel = header[16];
    const int descriptor = header[17];
    // 15-bit pixels also take two bytes, and the row function ignores the spare bit.
    if (bitsPerPixel == 15)
        bitsPerPixel = 16;
    source->pixelSize = bitsPerPixel / 8;
    // The depth tests leave 8, 16, 24 and 32 bits. A descriptor above 63 has one of its two
    // interleaving bits set, and such files are refused.
    if (mapType > 1 || bitsPerPixel < 8 || bitsPerPixel > 39 || (bitsPerPixel & 7) != 0 || descriptor > 63)
        RaiseSourceError(codec, kTargaUnsupported);

    // Run-length types are the plain ones plus 8, so 9, 10 and 11 become 1, 2 and 3 and share the
    // switch below.
    if (imageType > 8) {
        source->readPixel = ReadRlePixel;
        // With both at zero the first call of ReadRlePixel goes straight to a packet header.
        source->blockCount = source->dupCount = 0;
        imageType -= 8;
    } else {
        source->readPixel = ReadPixel;
    }

    int components = 3;
    codec->in_color_space = JCS_RGB;
    switch (imageType) {
    case 1:
        if (source->pixelSize != 1 || mapType != 1)
            RaiseSourceError(codec, kTargaUnsupported);
        source->getRow = Get8BitRow;
        SourceTrace(codec, 1, kTargaTraceMapped, int(width), int(height));
        break;
    case 2:
        if (source->pixelSize == 2)
            source->getRow = Get16BitRow;
        else if (source->pixelSize == 3 || source->pixelSize == 4)
            source->getRow = Get24BitRow;
        else
            RaiseSourceError(codec, kTargaUnsupported);
        SourceTrace(codec, 1, kTargaTraceTrueColour, int(width), int(height));
        break;
    case 3:
        components = 1;
        codec->in_color_space = JCS_GRAYSCALE;
        if (source->pixelSize != 1)
            RaiseSourceError(codec, kTargaUnsupported);
        source->getRow = Get8BitGrayRow;
        SourceTrace(codec, 1, kTargaTraceGrey, int(width), int(height));
        break;
    default:
        RaiseSourceError(codec, kTargaUnsupported);
    }
    CheckSourceImageSize(codec, width, height);
    // A file of raw rows cut short is drawn in part, within the bound of run packets.
    CheckPictureClaim(common, module->inputFile, width, height, "run-length", 8 * source->pixelSize);

    ResetStoredEnd(module);
    // Bit 5 set means that the top row is stored first, so rows can be passed on without being
    // kept.
    if (descriptor & 0x20) {
        module->getRows = GetDirectRow;
    } else {
        // Only requested here; the library has to realize its virtual arrays before Preload may
        // access this one.
        source->wholeImage = (*codec->mem->request_virt_sarray)(
            common, JPOOL_IMAGE, FALSE, JDIMENSION(width) * JDIMENSION(components), JDIMENSION(height), 1);
        module->getRows = Preload;
    }

    SkipSourceBytes(codec, module, idLength);

    source->colormap = (*codec->mem->alloc_sarray)(common, JPOOL_IMAGE, 256, 3);
    for (int c = 0; c < 3; ++c)
        memset(source->colormap[c], 0, 256);
    // Goes by the length and not by the image type: a true-colour file may carry a map too, and
    // its bytes have to be consumed to reach the pixels. The limit of 256 keeps ReadColormap
    // within the allocation.
    if (mapLength > 0) {
        if (mapLength > 256 || mapFirst != 0)
            RaiseSourceError(codec, kTargaBadColormap);
        ReadColormap(codec, source, mapLength, mapEntryBits);
    } else if (mapType != 0) {
        RaiseSourceError(codec, kTargaUnsupported);
    }

    // Has to follow the colour map, when the file position is the first pixel byte.
    FindDataEnd(source);
    module->buffer
        = (*codec->mem->alloc_sarray)(common, JPOOL_IMAGE, JDIMENSION(width) * JDIMENSION(components), 1);
    module->bufferHeight = 1;
    codec->input_components = components;
    codec->data_precision = 8;
    codec->image_width = JDIMENSION(width);
    codec->image_height = JDIMENSION(height);
}

bool OpenTarga(
    const char* path, ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    // Start casts the module it is given to TargaSource, so the size passed must be that of the
    // whole struct and not of ImageSourceModule.
    return OpenSourceModule(
        path, "Targa", sizeof(TargaSource), TargaSource::Start, outContext, outWidth, outHeight, outHasAlpha);
}

bool WriteTarga(const QV_PixelBuffer& raster, const char* path, std::string* failure)
{
    // Width and height are stored in two bytes each, hence the limit. These early refusals leave
    // failure untouched.
    if (!raster.pixels || raster.bytesPerPixel != 4 || raster.width <= 0 || raster.height <= 0
        || raster.width > 65535 || raster.height > 65535)
        return false;
    PlatAtomicFile file;
    if (!file.Open(path))
        return file.TellFailure(failure);
    // Fields left at zero say that there is no identification text and no colour map, so the
    // pixels follow the header directly.
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(raster.width);
    header[13] = uint8_t(raster.width >> 8);
    header[14] = uint8_t(raster.height);
    header[15] = uint8_t(raster.height >> 8);
    header[16] = 32;
    // Marks the rows as top-down, matching the order of the loop below.
    header[17] = 0x20;
    file.Write(header, sizeof header);
    // Rows are rowBytes apart in memory, but only width x 4 bytes of each are written, so padding
    // stays out of the file. The loop stops at the first failed write.
    for (int32_t y = 0; y < raster.height && !file.Failed(); ++y)
        file.Write(raster.pixels + ptrdiff_t(y) * raster.rowBytes, size_t(raster.width) * 4);
    return file.Commit() || file.TellFailure(failure);
}
