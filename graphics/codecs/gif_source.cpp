/*
 * Reads the first picture of a GIF file as rows of RGB for libjpeg. Start walks the headers, the
 * colour maps and any extensions up to that picture, then sets up the LZW tables. Each pixel comes
 * from NextIndex, which calls ReadLzwByte, which takes codes from GetCode, which in turn refills
 * its buffer block by block. Plain pictures are decoded as rows are asked for; interlaced ones are
 * decoded whole at the first request and then handed out in display order. Data that ends early
 * gives warnings, not an error, and the columns really present are noted for the caller.
 */
#include "gif_source.h"

#include <cstring>
#include <initializer_list>

#include "image_source_module.h"
#include <jerror.h>

namespace {

// Codes of the reader, raised through the library's error manager.
constexpr int kGifBadCodeSize = 1013;
constexpr int kGifNoImage = 1015;
constexpr int kGifNotGif = 1016;
constexpr int kGifTraceImage = 1017;
constexpr int kGifTraceBadVersion = 1018;
constexpr int kGifTraceExtension = 1019;
constexpr int kGifTraceAspect = 1020;
constexpr int kGifWarnGarbage = 1022;

// Codes are at most 12 bits wide, so 4096 entries hold every code that can be read.
constexpr int kMaxLzwBits = 12;
constexpr int kLzwTableSize = 1 << kMaxLzwBits;

} // namespace

// pub has to stay the first member, because the callbacks cast the module pointer back to
// GifSource.
struct GifSource {
    ImageSourceModule pub;
    j_compress_ptr codec;
    // 256 entries whatever the file's table size, black beyond it: any index byte stays inside.
    JSAMPARRAY colormap;

    // Two bytes carried over from the block before, then a block of up to 255. GetCode reads three
    // bytes from the code's first one: with 2056 bits held and codes of at least 3 bits that byte
    // is at most 256, so index 258 is the highest touched.
    uint8_t codeBuffer[260];
    int lastByte;
    int lastBit;
    // Where the next code starts, in bits from the start of codeBuffer.
    int currentBit;
    // Set when no further block may be read: at a cut, at the empty block that closes the data, or
    // after the end code. Codes already in the buffer are still used.
    bool outOfBlocks;

    int inputCodeSize;
    int clearCode;
    int endCode;
    int codeSize;
    // The first code too large for the present code size; reaching it widens the codes by one bit.
    int limitCode;
    // The next free table entry, and so also the one code that may arrive before its entry exists.
    int maxCode;
    int firstCode;
    int oldCode;
    bool firstTime;

    // An entry is a string: symbolHead is the code of all but its last symbol, symbolTail that
    // last symbol.
    uint16_t* symbolHead;
    uint8_t* symbolTail;
    uint8_t* symbolStack;
    int stackCount;
    // Set once the end code came: every later pixel is left out.
    bool dataEnded;

    bool interlaced;
    jvirt_sarray_ptr wholeImage;
    // The next row to deliver, counted from the top of the picture.
    JDIMENSION currentRow;
    JDIMENSION pass2Offset;
    JDIMENSION pass3Offset;
    JDIMENSION pass4Offset;

    static void Start(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION GetRow(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION LoadInterlaced(j_compress_ptr codec, ImageSourceModule* module);
    static JDIMENSION GetInterlacedRow(j_compress_ptr codec, ImageSourceModule* module);
    static void ReadColormap(j_compress_ptr codec, GifSource* source, int count);
    static void SkipExtension(j_compress_ptr codec, GifSource* source);
    static void SkipDataBlocks(j_compress_ptr codec, GifSource* source);
    static int ReadDataBlock(j_compress_ptr codec, GifSource* source, uint8_t* buffer);
    // A data block of the picture: its bytes up to the end of the file, which is said.
    static int ReadPictureBlock(GifSource* source, uint8_t* buffer);
    // An interlaced picture's row as stored, of the row counted from the top.
    static JDIMENSION StoredRow(const GifSource* source, JDIMENSION row);
    static void ResetLzw(GifSource* source);
    static int GetCode(GifSource* source);
    static int ReadLzwByte(GifSource* source);
    static void MapRow(j_compress_ptr codec, GifSource* source, const JSAMPLE* indices);
    // The next pixel's index; false (and 0) once the data has ended.
    static bool NextIndex(GifSource* source, int& index);
};

// The mask keeps the index inside the 256-entry map, since code sizes up to 11 let a plain symbol
// reach 2047. The flag is tested again after the read because that very call may have met the end
// of the data.
bool GifSource::NextIndex(GifSource* source, int& index)
{
    index = source->dataEnded ? 0 : ReadLzwByte(source) & 0xFF;
    if (!source->dataEnded)
        return true;
    index = 0;
    return false;
}

void GifSource::ReadColormap(j_compress_ptr codec, GifSource* source, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t entry[3];
        ReadSourceBytes(codec, &source->pub, entry, 3);
        source->colormap[0][i] = entry[0];
        source->colormap[1][i] = entry[1];
        source->colormap[2][i] = entry[2];
    }
}

// Returns the block's length, 0 for the empty block that ends a sequence. The length is one byte,
// so the buffer needs room for 255. Used outside the picture data, where a cut file is an error.
int GifSource::ReadDataBlock(j_compress_ptr codec, GifSource* source, uint8_t* buffer)
{
    const int count = ReadSourceByte(codec, &source->pub);
    if (count > 0)
        ReadSourceBytes(codec, &source->pub, buffer, size_t(count));
    return count;
}

void GifSource::SkipDataBlocks(j_compress_ptr codec, GifSource* source)
{
    uint8_t scratch[256];
    while (ReadDataBlock(codec, source, scratch) > 0) { }
}

// Reads with getc and fread directly, so that a cut file gives a warning and its remaining bytes.
// An empty block returns 0 without setting outOfBlocks, which is how GetCode tells a closed
// sequence from a cut one.
int GifSource::ReadPictureBlock(GifSource* source, uint8_t* buffer)
{
    FILE* file = source->pub.inputFile;
    const int count = getc(file);
    const size_t got = count > 0 ? fread(buffer, 1, size_t(count), file) : 0;
    if (count == EOF || got < size_t(count)) {
        // The bytes before a cut still hold codes of the picture; nothing follows them.
        source->outOfBlocks = true;
        SourceWarning(source->codec, kSourceEndsEarly);
    }
    return int(got);
}

// The contents are dropped whatever the label says, so what extensions state, transparency among
// it, has no effect on the picture.
void GifSource::SkipExtension(j_compress_ptr codec, GifSource* source)
{
    const int label = ReadSourceByte(codec, &source->pub);
    SourceTrace(codec, 1, kGifTraceExtension, label);
    SkipDataBlocks(codec, source);
}

// Needs inputCodeSize checked beforehand, as it is used as a shift. With a size of 2 the clear
// code is 4, the end code 5, the first free entry 6, and codes begin 3 bits wide with 8 as the
// limit.
void GifSource::ResetLzw(GifSource* source)
{
    // The buffer starts as two carried bytes holding no bits, so the first GetCode refills it at
    // once and begins at bit 16, the first bit of the new block.
    source->lastByte = 2;
    source->lastBit = 0;
    source->currentBit = 0;
    source->outOfBlocks = false;
    source->codeSize = source->inputCodeSize + 1;
    source->clearCode = 1 << source->inputCodeSize;
    source->endCode = source->clearCode + 1;
    source->limitCode = source->clearCode << 1;
    source->maxCode = source->clearCode + 2;
    source->firstTime = true;
    source->stackCount = 0;
    source->dataEnded = false;
}

// Returns the next code, lowest bit first. When the data runs out it returns the end code, so that
// ReadLzwByte needs no separate case for it.
int GifSource::GetCode(GifSource* source)
{
    j_compress_ptr codec = source->codec;
    while (source->currentBit + source->codeSize > source->lastBit) {
        if (source->outOfBlocks) {
            SourceWarning(codec, kGifWarnNoMoreData);
            return source->endCode;
        }
        // Fewer than 12 bits can be left over, so the last two bytes are enough to carry a code
        // across the block boundary.
        source->codeBuffer[0] = source->codeBuffer[source->lastByte - 2];
        source->codeBuffer[1] = source->codeBuffer[source->lastByte - 1];
        const int count = ReadPictureBlock(source, &source->codeBuffer[2]);
        if (count == 0) {
            // A cut has already been warned of in ReadPictureBlock; this warning is for data that
            // was closed too early.
            if (!source->outOfBlocks)
                SourceWarning(codec, kGifWarnNoMoreData);
            source->outOfBlocks = true;
            return source->endCode;
        }
        // Moves the position along with the carried bytes. At bit 2050 of 2056 with 9-bit codes, 6
        // bits are left and the new position is 10, so they are bits 10 to 15, right before the
        // new block.
        source->currentBit = source->currentBit - source->lastBit + 16;
        source->lastByte = 2 + count;
        source->lastBit = source->lastByte * 8;
    }
    const int offset = source->currentBit >> 3;
    // Three bytes always cover a code: at most 7 bits are skipped and 12 used, 19 of the 24. Bits
    // beyond the code are masked off.
    uint32_t accumulator = uint32_t(source->codeBuffer[offset + 2]);
    accumulator = (accumulator << 8) | source->codeBuffer[offset + 1];
    accumulator = (accumulator << 8) | source->codeBuffer[offset];
    accumulator >>= (source->currentBit & 7);
    source->currentBit += source->codeSize;
    return int(accumulator & ((1u << source->codeSize) - 1));
}

// A code stands for a string of symbols. The first is returned at once and the others wait on the
// stack for the next calls; a new code is read only when the stack is empty.
int GifSource::ReadLzwByte(GifSource* source)
{
    j_compress_ptr codec = source->codec;
    int code;
    // The first call acts as if a clear code had come, so a file that leaves out the opening clear
    // code decodes too.
    if (source->firstTime) {
        source->firstTime = false;
        code = source->clearCode;
    } else {
        if (source->stackCount > 0)
            return source->symbolStack[--source->stackCount];
        code = GetCode(source);
    }

    if (code == source->clearCode) {
        source->codeSize = source->inputCodeSize + 1;
        source->limitCode = source->clearCode << 1;
        source->maxCode = source->clearCode + 2;
        source->stackCount = 0;
        do {
            code = GetCode(source);
        } while (code == source->clearCode);
        // After a clear the table is empty, so only a plain symbol can follow. Anything higher is
        // replaced by index 0, which also gives oldCode and firstCode a valid start.
        if (code > source->clearCode) {
            SourceWarning(codec, kGifWarnBadCode);
            code = 0;
        }
        source->firstCode = source->oldCode = code;
        return code;
    }

    // Met only while pixels are still wanted, because decoding stops with the last pixel; hence
    // the warning. dataEnded then keeps NextIndex from calling here again.
    if (code == source->endCode) {
        // The blocks after the end code hold nothing of the picture: a file cut among them is whole.
        for (int count = 0; !source->outOfBlocks && (count = getc(source->pub.inputFile)) > 0;)
            if (fseeko(source->pub.inputFile, count, SEEK_CUR) != 0)
                break;
        source->outOfBlocks = true;
        SourceWarning(codec, kGifWarnEndCode);
        source->dataEnded = true;
        return 0;
    }

    int incode = code;
    // The code equal to maxCode is the entry about to be made: the previous string plus its own
    // first symbol. With a clear code of 4, the codes 1 and 6 give 1, then 1 1: 6 is still free,
    // so firstCode 1 is pushed and oldCode 1 is expanded. A higher code is damage; it is expanded
    // the same way, and 0 is remembered in its place.
    if (code >= source->maxCode) {
        if (code > source->maxCode) {
            SourceWarning(codec, kGifWarnBadCode);
            incode = 0;
        }
        source->symbolStack[source->stackCount++] = uint8_t(source->firstCode);
        code = source->oldCode;
    }
    // Table entries always point to smaller codes, so the chain ends within the table; the bound
    // on the stack only guards against a table this reader did not build.
    while (code >= source->clearCode && source->stackCount < kLzwTableSize) {
        source->symbolStack[source->stackCount++] = source->symbolTail[code];
        code = source->symbolHead[code];
    }
    source->firstCode = code;

    // Adds the previous string plus this one's first symbol. Once 4096 entries exist nothing is
    // added, and the table stays as it is until a clear code.
    if (source->maxCode < kLzwTableSize) {
        source->symbolHead[source->maxCode] = uint16_t(source->oldCode);
        source->symbolTail[source->maxCode] = uint8_t(source->firstCode);
        source->maxCode++;
        // With a clear code of 4, filling entries 6 and 7 brings maxCode to 8, the limit, so the
        // next code is read with 4 bits and the limit becomes 16. At 12 bits the width stays.
        if (source->maxCode >= source->limitCode && source->codeSize < kMaxLzwBits) {
            source->codeSize++;
            source->limitCode <<= 1;
        }
    }
    source->oldCode = incode;
    return source->firstCode;
}

// Leaves the file at the first data block of the picture, where GetCode reads on.
void GifSource::Start(j_compress_ptr codec, ImageSourceModule* module)
{
    GifSource* source = reinterpret_cast<GifSource*>(module);
    source->codec = codec;
    source->colormap
        = (*codec->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, 256, 3);
    for (int c = 0; c < 3; ++c)
        memset(source->colormap[c], 0, 256);

    uint8_t header[10];
    if (fread(header, 1, 6, module->inputFile) != 6 || memcmp(header, "GIF", 3) != 0)
        RaiseSourceError(codec, kGifNotGif);
    if (memcmp(header + 3, "87a", 3) != 0 && memcmp(header + 3, "89a", 3) != 0)
        SourceTrace(codec, 1, kGifTraceBadVersion, header[3], header[4], header[5]);

    ReadSourceBytes(codec, module, header, 7);
    const int flags = header[4];
    const int aspect = header[6];
    // The ratio is (value + 15) / 64, so 49 means square pixels; 0 means that none is given.
    // Others are noted in the trace and not applied.
    if (aspect != 0 && aspect != 49)
        SourceTrace(codec, 1, kGifTraceAspect);
    // The low three bits give the map's size: 0 means 2 entries and 7 means 256, so the count
    // cannot exceed the map.
    if (flags & 0x80)
        ReadColormap(codec, source, 2 << (flags & 7));

    // Looks for the first picture. Stray bytes are warned of and passed over one at a time; the
    // end marker before any picture is an error.
    for (;;) {
        const int c = ReadSourceByte(codec, module);
        if (c == ';')
            RaiseSourceError(codec, kGifNoImage);
        if (c == '!') {
            SkipExtension(codec, source);
            continue;
        }
        if (c == ',')
            break;
        SourceWarning(codec, kGifWarnGarbage);
    }

    ReadSourceBytes(codec, module, header, 9);
    // The picture's own size is used. Its place on the GIF's screen, in the first four bytes, is
    // ignored.
    const int64_t width = int64_t(header[4]) | int64_t(header[5]) << 8;
    const int64_t height = int64_t(header[6]) | int64_t(header[7]) << 8;
    source->interlaced = (header[8] & 0x40) != 0;
    // The picture's own map is read over the first entries of the file's map, so it has to come
    // second.
    if (header[8] & 0x80)
        ReadColormap(codec, source, 2 << (header[8] & 7));

    source->inputCodeSize = ReadSourceByte(codec, module);
    // The upper bound leaves room for the clear and end codes: 11 makes them 2048 and 2049, in
    // codes that start at the 12-bit maximum.
    if (source->inputCodeSize < 2 || source->inputCodeSize > 11)
        RaiseSourceError(codec, kGifBadCodeSize, source->inputCodeSize);
    CheckSourceImageSize(codec, width, height);
    CheckPictureClaim(reinterpret_cast<j_common_ptr>(codec), module->inputFile, width, height, "LZW", 8);

    j_common_ptr common = reinterpret_cast<j_common_ptr>(codec);
    source->symbolHead = static_cast<uint16_t*>(
        (*codec->mem->alloc_small)(common, JPOOL_IMAGE, kLzwTableSize * sizeof(uint16_t)));
    source->symbolTail
        = static_cast<uint8_t*>((*codec->mem->alloc_small)(common, JPOOL_IMAGE, kLzwTableSize));
    source->symbolStack
        = static_cast<uint8_t*>((*codec->mem->alloc_small)(common, JPOOL_IMAGE, kLzwTableSize));
    memset(source->symbolHead, 0, kLzwTableSize * sizeof(uint16_t));
    memset(source->symbolTail, 0, kLzwTableSize);
    ResetLzw(source);
    ResetStoredEnd(module);

    if (source->interlaced) {
        source->wholeImage = (*codec->mem->request_virt_sarray)(
            common, JPOOL_IMAGE, FALSE, JDIMENSION(width), JDIMENSION(height), 1);
        module->getRows = LoadInterlaced;
    } else {
        module->getRows = GetRow;
    }
    module->buffer = (*codec->mem->alloc_sarray)(common, JPOOL_IMAGE, JDIMENSION(width) * 3, 1);
    module->bufferHeight = 1;

    codec->in_color_space = JCS_RGB;
    codec->input_components = 3;
    codec->data_precision = 8;
    codec->image_width = JDIMENSION(width);
    codec->image_height = JDIMENSION(height);
    SourceTrace(codec, 1, kGifTraceImage, int(width), int(height), 2 << (flags & 7));
}

void GifSource::MapRow(j_compress_ptr codec, GifSource* source, const JSAMPLE* indices)
{
    MapIndexedRow(indices, codec->image_width, source->colormap, source->pub.buffer[0]);
}

JDIMENSION GifSource::GetRow(j_compress_ptr codec, ImageSourceModule* module)
{
    GifSource* source = reinterpret_cast<GifSource*>(module);
    JSAMPLE* out = module->buffer[0];
    for (JDIMENSION x = 0; x < codec->image_width; ++x, out += 3) {
        // Past the end of the data the picture is left out; the warnings were given once.
        int index;
        // Only a smaller column is stored, so the first missing pixel of the row sets the count
        // and the later ones leave it alone.
        if (!NextIndex(source, index) && x < module->givenColumns)
            module->givenColumns = x;
        PutMapEntry(out, source->colormap, index);
    }
    return 1;
}

// Serves the first request of an interlaced picture. The rows are kept in stored order, pass after
// pass, because the top rows of the display are spread over the whole data.
JDIMENSION GifSource::LoadInterlaced(j_compress_ptr codec, ImageSourceModule* module)
{
    GifSource* source = reinterpret_cast<GifSource*>(module);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(codec);
    for (JDIMENSION row = 0; row < codec->image_height; ++row) {
        JSAMPARRAY image = (*codec->mem->access_virt_sarray)(common, source->wholeImage, row, 1, TRUE);
        JSAMPLE* out = image[0];
        for (JDIMENSION x = 0; x < codec->image_width; ++x) {
            int index;
            if (!NextIndex(source, index))
                NoteStoredEnd(module, row, x);
            out[x] = JSAMPLE(index);
        }
    }
    const JDIMENSION height = codec->image_height;
    // Where each later pass starts in the stored order. For 10 rows, pass one holds rows 0 and 8,
    // so pass two starts at 2; it holds row 4, so pass three starts at 3; that holds rows 2 and 6,
    // so pass four starts at 5.
    source->pass2Offset = (height + 7) / 8;
    source->pass3Offset = source->pass2Offset + (height + 3) / 8;
    source->pass4Offset = source->pass3Offset + (height + 1) / 4;
    source->currentRow = 0;
    module->getRows = GetInterlacedRow;
    return GetInterlacedRow(codec, module);
}

// The passes hold rows 0, 8, 16 and on; 4, 12 and on; 2, 6 and on; and the odd rows. In a picture
// of 10 rows, row 6 is the second of pass three, so it is stored at 1 + 3 = 4.
JDIMENSION GifSource::StoredRow(const GifSource* source, JDIMENSION r)
{
    if ((r & 7) == 0)
        return r >> 3;
    if ((r & 7) == 4)
        return (r >> 3) + source->pass2Offset;
    if ((r & 3) == 2)
        return (r >> 2) + source->pass3Offset;
    return (r >> 1) + source->pass4Offset;
}

JDIMENSION GifSource::GetInterlacedRow(j_compress_ptr codec, ImageSourceModule* module)
{
    GifSource* source = reinterpret_cast<GifSource*>(module);
    const JDIMENSION r = source->currentRow;
    const JDIMENSION width = codec->image_width;
    JDIMENSION bufferRow = StoredRow(source, r);
    // A row the data did not reach whole shows the nearest whole row of an earlier pass above
    // it, as the passes are meant to be seen while the rest is on its way.
    if (StoredRowColumns(module, bufferRow, width) < width)
        for (const JDIMENSION coarser : { r & ~JDIMENSION(1), r & ~JDIMENSION(3), r & ~JDIMENSION(7) })
            if (coarser != r && StoredRowColumns(module, StoredRow(source, coarser), width) == width) {
                bufferRow = StoredRow(source, coarser);
                break;
            }
    JSAMPARRAY image = (*codec->mem->access_virt_sarray)(
        reinterpret_cast<j_common_ptr>(codec), source->wholeImage, bufferRow, 1, FALSE);
    MapRow(codec, source, image[0]);
    // Counts the columns of the row actually shown, so a row replaced by a whole one is reported
    // as whole.
    module->givenColumns = StoredRowColumns(module, bufferRow, width);
    source->currentRow++;
    return 1;
}

bool OpenGif(
    const char* path, ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    return OpenSourceModule(
        path, "GIF", sizeof(GifSource), GifSource::Start, outContext, outWidth, outHeight, outHasAlpha);
}
