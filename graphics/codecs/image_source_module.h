#pragma once

// The form of the readers of plug-in 0: BMP, GIF and Targa files are read by source modules shaped
// like the JPEG library's compressor input modules, so that the library's memory manager (pools
// and whole-image arrays) and its error manager (codes, trace notes, warnings, the error exit)
// carry them. JPEG files use the same context with a decompression object.
//
// Every error ends in a longjmp to the context's jump buffer. Code between a setjmp and the
// library calls that may jump must not own objects with destructors.

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "image_source.h"

// The input module record the JPEG library's sample programs declare in a header that is not
// installed; the readers extend it with their own fields.
struct ImageSourceModule {
    void (*start)(j_compress_ptr codec, ImageSourceModule* module);
    JDIMENSION (*getRows)(j_compress_ptr codec, ImageSourceModule* module);
    void (*finish)(j_compress_ptr codec, ImageSourceModule* module);
    FILE* inputFile;
    JSAMPARRAY buffer;
    JDIMENSION bufferHeight;
    // The columns of the row just got that the file's data gave: getRows lowers it (from the
    // width) for a row the data ended inside or before, and the rest is left out (transparent).
    JDIMENSION givenColumns;
    // Of readers that store the picture before giving its rows: where the file's data ended, in
    // the rows as stored. Rows before endRow are whole, endRow holds endColumn pixels, the later
    // ones none; endRow stays at its highest value while the data is whole.
    JDIMENSION endRow;
    JDIMENSION endColumn;
};

// Marks the data as whole; readers that store rows call it in their start operation.
inline void ResetStoredEnd(ImageSourceModule* module)
{
    module->endRow = ~JDIMENSION(0);
    module->endColumn = 0;
}

// Notes, once, that the data ended at this stored row and column.
inline void NoteStoredEnd(ImageSourceModule* module, JDIMENSION row, JDIMENSION column)
{
    if (module->endRow == ~JDIMENSION(0)) {
        module->endRow = row;
        module->endColumn = column;
    }
}

// The columns of a stored row that the data gave: all of them, some or none.
inline JDIMENSION StoredRowColumns(const ImageSourceModule* module, JDIMENSION row, JDIMENSION width)
{
    if (row < module->endRow)
        return width;
    return row == module->endRow ? module->endColumn : 0;
}

using SourceStartFunction = void (*)(j_compress_ptr codec, ImageSourceModule* module);

// The library's standard error manager followed by the jump target of JpegErrorExit.
struct ImageErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    // "JPEG", "BMP", ...: the messages name the kind of file being read.
    const char* format;
    // The code of the last warning said: each kind is said once in a row, not once per file.
    int lastWarning;
    // Of a JPEG of one scan: the first output row not drawn whole once the file ended; the
    // rows from it on are made up by the decoder and left out. Past the last row otherwise.
    JDIMENSION endedAtRow;
    // Of a whole JPEG: its bytes are given up to where its data is damaged, so that their end is
    // said as damage.
    bool endsAtDamage;
    // Of a JPEG: the file's bytes ran out (the decoder put an end marker of its own there).
    bool ranOut;
    // Of a JPEG: after that, the decoder wanted more of a scan's data than the file held and
    // made the rest up. A file that ran out without this lost nothing of its picture.
    bool starved;
};

struct ImageSourceContext {
    FILE* file;
    bool decompressing;
    union {
        jpeg_decompress_struct decompress;
        jpeg_compress_struct compress;
    };
    ImageErrorManager error;
    ImageSourceModule* source;
    // A JPEG file's bytes, read whole (malloc).
    uint8_t* bytes;
};

// Codes of the readers' own, raised through the library's error manager. The library has no
// texts for them, so printed messages read "Bogus message code N".
constexpr int kSourceBadImageSize = 1040;
// A warning: the file ended before the picture did, and the rest of it is made up.
constexpr int kSourceEndsEarly = 1041;
// A warning: the picture's data is damaged from here on; what follows is left out.
constexpr int kSourceDataDamaged = 1042;
// The reason was noted already (AddImageReadNote): the error exit says nothing more.
constexpr int kSourceNoted = 1043;
// Warnings of the GIF reader that the picture's data is damaged: what follows is made up.
constexpr int kGifWarnBadCode = 1021;
constexpr int kGifWarnNoMoreData = 1024;
// A warning of the GIF reader: the data's end code came before the picture of the size the file
// says was whole; the rest of it is left out.
constexpr int kGifWarnEndCode = 1023;

// Largest memory the library may hand one context (whole-image arrays included); above it the
// open fails instead of the process running out of memory.
constexpr long kMaxCodecMemory = 1L << 30;

// Refuses a file whose bytes could not hold a picture of the size even at the densest of the
// format's coding of that name, or whose picture has more pixels than a picture may
// (picture_data_bound.h), before anything of the picture's size is made.
void CheckPictureClaim(
    j_common_ptr codec, FILE* file, int64_t width, int64_t height, const char* coding, int bitsPerPixel);

// Prints the library's message for the code and jumps to the context's jump buffer.
extern "C" void JpegErrorExit(j_common_ptr codec);

// Installs the standard error manager with JpegErrorExit, trace level 0.
void InstallImageErrorManager(ImageSourceContext* context);

// A zeroed context with the file open for reading and the error manager, naming the format, installed
// on the decompress or compress object (not yet created); nullptr when either fails.
ImageSourceContext* NewImageSourceContext(const char* path, bool decompressing, const char* format);

[[noreturn]] void RaiseCodecError(j_common_ptr codec, int code, int parm0 = 0);
[[noreturn]] void RaiseSourceError(j_compress_ptr codec, int code, int parm0 = 0);
void SourceWarning(j_compress_ptr codec, int code);
void SourceTrace(j_compress_ptr codec, int level, int code, int parm0 = 0, int parm1 = 0, int parm2 = 0);

// Byte reads that raise JERR_INPUT_EOF (43) at the end of the file.
int ReadSourceByte(j_compress_ptr codec, ImageSourceModule* module);
void ReadSourceBytes(j_compress_ptr codec, ImageSourceModule* module, uint8_t* bytes, size_t count);
// Skips count bytes; the end of the file raises 43.
void SkipSourceBytes(j_compress_ptr codec, ImageSourceModule* module, int64_t count);

// Raises kSourceBadImageSize unless 0 < width, 0 < height and width x height stays within the
// largest image, so no reader asks for memory on the word of a forged header.
void CheckSourceImageSize(j_compress_ptr codec, int64_t width, int64_t height);

// Colour map entry `index` as the red, green and blue bytes at out; the map holds one row per
// component.
inline void PutMapEntry(JSAMPLE* out, JSAMPARRAY colormap, int index)
{
    out[0] = colormap[0][index];
    out[1] = colormap[1][index];
    out[2] = colormap[2][index];
}

// A row of width colour indices through the map into red, green, blue bytes at out.
inline void MapIndexedRow(const JSAMPLE* indices, JDIMENSION width, JSAMPARRAY colormap, JSAMPLE* out)
{
    for (JDIMENSION x = 0; x < width; ++x, out += 3)
        PutMapEntry(out, colormap, indices[x]);
}

// Destroys the library object, closes the file and frees the context.
void ReleaseImageSourceContext(ImageSourceContext* context);

// The common open of the BMP, GIF and Targa readers: opens the file, allocates a module record of
// moduleSize bytes from the library's image pool, runs its start operation and realises the
// whole-image arrays it requested. False, with nothing left allocated, on any failure.
bool OpenSourceModule(const char* path, const char* format, size_t moduleSize, SourceStartFunction start,
    ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha);
