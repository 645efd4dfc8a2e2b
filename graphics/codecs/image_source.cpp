#include "image_source_module.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jerror.h>

#include "image_read_note.h"
#include "picture_data_bound.h"
#include "plat_files.h"
#include "qv_baseimage.h"

namespace {

// Texts of the readers' own codes (image_source_module.h and the readers), from 1000 on, so that
// a refused file says why in words.
constexpr int kFirstReaderMessage = 1000;
const char* const kReaderMessages[] = {
    nullptr,
    "the BMP colour map holds more than 256 colours", // 1001
    "BMP pictures of %d bits per pixel are not supported",
    "the BMP header is damaged or of a kind that is not supported",
    "a BMP picture must have one plane",
    nullptr,
    "compressed BMP pictures are not supported",
    "this is not a BMP file",
    "%ux%d 24-bit BMP picture",
    "%ux%d 8-bit colour-mapped BMP picture",
    "%ux%d 24-bit OS/2 BMP picture",
    "%ux%d 8-bit colour-mapped OS/2 BMP picture", // 1011
    nullptr,
    "the GIF's code size %d is out of range", // 1013
    nullptr,
    "the GIF file holds no picture",
    "this is not a GIF file",
    "%ux%d GIF picture",
    "the GIF's version is not known",
    "GIF extension block of type 0x%02x ignored",
    "the GIF's pixel aspect ratio is ignored",
    "the GIF's picture data holds a bad code",
    "the GIF file holds extra bytes",
    "the GIF's picture data ends before the picture of its size does",
    "the GIF's picture data ends early", // 1024
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "the Targa colour map is damaged", // 1032
    "this kind of Targa picture is not supported",
    nullptr,
    "%ux%d true-colour Targa picture", // 1035
    "%ux%d greyscale Targa picture",
    "%ux%d colour-mapped Targa picture",
    nullptr, nullptr,
    "the picture's width or height is 0 or too large", // 1040
    "the file ends before its picture does", // 1041
    "the picture's data is damaged", // 1042
};

// Warnings by which the decoder says the picture's data is damaged: it goes on with the rest
// made up, so what is drawn is partly garbage and the user must hear of it.
bool SaysDataDamaged(int code)
{
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_MUST_RESYNC:
    case JWRN_ARITH_BAD_CODE:
    case kGifWarnBadCode:
    case kGifWarnNoMoreData:
    case kSourceDataDamaged:
        return true;
    default:
        return false;
    }
}

// The decoder's refusal in the user's words: its own texts ("Bogus Huffman table definition")
// speak to a developer.
std::string DecoderRefusal(int code, const std::string& kind)
{
    if (code == JERR_NO_SOI)
        return "this is not a JPEG file";
    if (code == JERR_NO_IMAGE)
        return kind + " holds no picture";
    if (code == JERR_IMAGE_TOO_BIG || code == JERR_WIDTH_OVERFLOW || code == JERR_EMPTY_IMAGE)
        return "the picture's width or height is 0 or too large";
    return "the JPEG picture is damaged";
}

std::string DataDamaged(const char* format)
{
    return std::string("the ") + (format ? format : "picture") + " picture's data is damaged";
}

// Notes that the decoder makes up the rest of a scan from here on. A picture of one scan is
// decoded a band of rows (an iMCU row) at a time: the rows of the band being decoded are made up
// in part, those after it wholly, and the rows before it are the file's. The band before's last
// row is made up in part too where smooth upsampling blends in the colour of the row below.
void NoteStarved(j_common_ptr codec)
{
    ImageErrorManager* manager = reinterpret_cast<ImageErrorManager*>(codec->err);
    manager->starved = true;
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(codec);
    const bool oneScan = !decompress->progressive_mode && decompress->comps_in_scan == decompress->num_components;
    if (!oneScan)
        return;
    const JDIMENSION band = JDIMENSION(decompress->max_v_samp_factor * decompress->min_DCT_scaled_size);
    JDIMENSION row = decompress->input_iMCU_row * band;
    if (row > 0 && decompress->do_fancy_upsampling && decompress->max_v_samp_factor > 1)
        row--;
    if (row < manager->endedAtRow)
        manager->endedAtRow = row;
}

// The library's message, kept as the reason of the file being read instead of printed.
extern "C" void NoteCodecMessage(j_common_ptr codec)
{
    if (codec->err->msg_code == kSourceNoted)
        return;
    char text[JMSG_LENGTH_MAX];
    (*codec->err->format_message)(codec, text);
    const int code = codec->err->msg_code;
    const char* format = reinterpret_cast<ImageErrorManager*>(codec->err)->format;
    const std::string kind = std::string("the ") + (format ? format : "picture") + " file";
    // The decoder goes on past the end of a cut JPEG file with the rest of the picture made up;
    // the other readers' cut files end with an error.
    const std::string endsEarly = kind + " ends before its picture does";
    ImageErrorManager* manager = reinterpret_cast<ImageErrorManager*>(codec->err);
    if (code == JWRN_JPEG_EOF || code == kSourceEndsEarly) {
        // Said now, since the headers may be what is missing; taken back once the picture
        // turns out whole (only its end marker was lost).
        NoteImageReadInPart(manager->endsAtDamage ? DataDamaged(format).c_str() : endsEarly.c_str());
        if (code == JWRN_JPEG_EOF) {
            manager->ranOut = true;
            // The arithmetic decoder makes up what is missing without a word: its loss is taken
            // to start where the bytes ran out.
            if (reinterpret_cast<j_decompress_ptr>(codec)->arith_code)
                NoteStarved(codec);
        }
    } else if (code == JWRN_HIT_MARKER && manager->ranOut && codec->is_decompressor) {
        // The decoder looks ahead of what it decodes, so running out of bytes is no loss by
        // itself: the loss starts where a scan wanted data past the file's end.
        NoteStarved(codec);
    } else if (codec->is_decompressor && code < codec->err->first_addon_message && ImageReadInPart() == endsEarly
        && !SaysDataDamaged(code)) {
        // An error after the end of the file is the end of the file: its made-up end marker
        // stands where the headers or the picture go on.
        AddImageReadNote(endsEarly.c_str());
    } else if (code == kGifWarnEndCode)
        NoteImageReadInPart("the GIF picture's data ends before the picture of its size does; the rest is left out");
    else if (SaysDataDamaged(code))
        NoteImageReadInPart(DataDamaged(format).c_str());
    else if (code == JERR_INPUT_EOF)
        AddImageReadNote((kind + " ends before its picture does").c_str());
    else if (code == JERR_INPUT_EMPTY)
        AddImageReadNote((kind + " is empty").c_str());
    else if (!codec->is_decompressor || code >= codec->err->first_addon_message)
        AddImageReadNote(text);
    else
        AddImageReadNote(DecoderRefusal(code, kind).c_str());
}

// The library's own says only the first warning of a file: one about the file's end must be
// said even after a harmless one.
extern "C" void NoteCodecWarnings(j_common_ptr codec, int level)
{
    jpeg_error_mgr* err = codec->err;
    ImageErrorManager* manager = reinterpret_cast<ImageErrorManager*>(err);
    if (level < 0) {
        if (err->num_warnings == 0 || err->msg_code != manager->lastWarning)
            (*err->output_message)(codec);
        manager->lastWarning = err->msg_code;
        err->num_warnings++;
    } else if (err->trace_level >= level) {
        (*err->output_message)(codec);
    }
}

} // namespace

extern "C" void JpegErrorExit(j_common_ptr codec)
{
    (*codec->err->output_message)(codec);
    ImageErrorManager* manager = reinterpret_cast<ImageErrorManager*>(codec->err);
    longjmp(manager->jump, 1);
}

void InstallImageErrorManager(ImageSourceContext* context)
{
    jpeg_std_error(&context->error.pub);
    context->error.pub.error_exit = JpegErrorExit;
    context->error.pub.output_message = NoteCodecMessage;
    context->error.pub.emit_message = NoteCodecWarnings;
    context->error.pub.trace_level = 0;
    context->error.pub.addon_message_table = kReaderMessages;
    context->error.pub.first_addon_message = kFirstReaderMessage;
    context->error.pub.last_addon_message
        = kFirstReaderMessage + int(sizeof kReaderMessages / sizeof kReaderMessages[0]) - 1;
}

ImageSourceContext* NewImageSourceContext(const char* path, bool decompressing, const char* format)
{
    ImageSourceContext* context = static_cast<ImageSourceContext*>(calloc(1, sizeof(ImageSourceContext)));
    if (!context)
        return nullptr;
    // Regular files only: a FIFO or device named as a picture would block the reader.
    context->file = path ? PlatOpenForReading(path) : nullptr;
    if (!context->file) {
        free(context);
        return nullptr;
    }
    context->decompressing = decompressing;
    InstallImageErrorManager(context);
    context->error.format = format;
    context->error.endedAtRow = ~JDIMENSION(0);
    if (decompressing)
        context->decompress.err = &context->error.pub;
    else
        context->compress.err = &context->error.pub;
    return context;
}

void RaiseCodecError(j_common_ptr codec, int code, int parm0)
{
    codec->err->msg_code = code;
    codec->err->msg_parm.i[0] = parm0;
    (*codec->err->error_exit)(codec);
    abort(); // the error exit never returns
}

void RaiseSourceError(j_compress_ptr codec, int code, int parm0)
{
    RaiseCodecError(reinterpret_cast<j_common_ptr>(codec), code, parm0);
}

void SourceWarning(j_compress_ptr codec, int code)
{
    codec->err->msg_code = code;
    (*codec->err->emit_message)(reinterpret_cast<j_common_ptr>(codec), -1);
}

void SourceTrace(j_compress_ptr codec, int level, int code, int parm0, int parm1, int parm2)
{
    codec->err->msg_code = code;
    codec->err->msg_parm.i[0] = parm0;
    codec->err->msg_parm.i[1] = parm1;
    codec->err->msg_parm.i[2] = parm2;
    (*codec->err->emit_message)(reinterpret_cast<j_common_ptr>(codec), level);
}

int ReadSourceByte(j_compress_ptr codec, ImageSourceModule* module)
{
    int c = getc(module->inputFile);
    if (c == EOF)
        RaiseSourceError(codec, JERR_INPUT_EOF);
    return c;
}

void ReadSourceBytes(j_compress_ptr codec, ImageSourceModule* module, uint8_t* bytes, size_t count)
{
    if (count > 0 && fread(bytes, 1, count, module->inputFile) != count)
        RaiseSourceError(codec, JERR_INPUT_EOF);
}

void SkipSourceBytes(j_compress_ptr codec, ImageSourceModule* module, int64_t count)
{
    uint8_t scratch[4096];
    while (count > 0) {
        size_t chunk = count > int64_t(sizeof scratch) ? sizeof scratch : size_t(count);
        ReadSourceBytes(codec, module, scratch, chunk);
        count -= int64_t(chunk);
    }
}

void CheckSourceImageSize(j_compress_ptr codec, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > QV_BaseImage::kMaxPixels
        || height > QV_BaseImage::kMaxPixels / width)
        RaiseSourceError(codec, kSourceBadImageSize);
}

void CheckPictureClaim(
    j_common_ptr codec, FILE* file, int64_t width, int64_t height, const char* coding, int bitsPerPixel)
{
    const char* format = reinterpret_cast<ImageErrorManager*>(codec->err)->format;
    if (!PictureClaimHeld(format, coding, file, width, height, bitsPerPixel))
        RaiseCodecError(codec, kSourceNoted);
}

namespace {

void FinishNothing(j_compress_ptr, ImageSourceModule*) { }

} // namespace

void ReleaseImageSourceContext(ImageSourceContext* context)
{
    if (context->decompressing)
        jpeg_destroy_decompress(&context->decompress);
    else
        jpeg_destroy_compress(&context->compress);
    fclose(context->file);
    free(context->bytes);
    free(context);
}

bool OpenSourceModule(const char* path, const char* format, size_t moduleSize, SourceStartFunction start,
    ImageSourceContext** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    ImageSourceContext* context = NewImageSourceContext(path, false, format);
    if (!context)
        return false;
    // Before the object exists: creating it can fail too, and destroying a zeroed object is safe.
    if (setjmp(context->error.jump)) {
        ReleaseImageSourceContext(context);
        return false;
    }
    jpeg_create_compress(&context->compress);
    j_compress_ptr codec = &context->compress;
    codec->mem->max_memory_to_use = kMaxCodecMemory;
    codec->in_color_space = JCS_RGB;
    void* record = (*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_IMAGE, moduleSize);
    memset(record, 0, moduleSize);
    ImageSourceModule* module = static_cast<ImageSourceModule*>(record);
    module->start = start;
    module->finish = FinishNothing;
    module->inputFile = context->file;
    context->source = module;
    (*module->start)(codec, module);
    CheckSourceImageSize(codec, codec->image_width, codec->image_height);
    (*codec->mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(codec));

    *outContext = context;
    *outWidth = int(codec->image_width);
    *outHeight = int(codec->image_height);
    *outHasAlpha = false;
    return true;
}

bool ReadSourceRows(ImageSourceContext* context, const QV_PixelBuffer& raster)
{
    if (!context)
        return false;
    if (setjmp(context->error.jump)) {
        ReleaseImageSourceContext(context);
        return false;
    }
    j_compress_ptr codec = &context->compress;
    ImageSourceModule* module = context->source;
    const JDIMENSION width = codec->image_width;
    const JDIMENSION height = codec->image_height;
    const int components = codec->input_components;
    const bool copy = raster.pixels && raster.bytesPerPixel == 4;
    for (JDIMENSION y = 0; y < height; ++y) {
        module->givenColumns = width;
        (*module->getRows)(codec, module);
        if (!copy || y >= JDIMENSION(raster.height))
            continue;
        const JSAMPLE* in = module->buffer[0];
        uint8_t* out = raster.pixels + ptrdiff_t(y) * raster.rowBytes;
        const JDIMENSION columns = width < JDIMENSION(raster.width) ? width : JDIMENSION(raster.width);
        for (JDIMENSION x = 0; x < columns; ++x, out += 4) {
            if (x >= module->givenColumns) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            if (components == 1) {
                out[0] = out[1] = out[2] = in[x];
            } else {
                out[0] = in[3 * x + 2];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x];
            }
            out[3] = 255;
        }
    }
    (*module->finish)(codec, module);
    ReleaseImageSourceContext(context);
    return true;
}

void CloseSource(ImageSourceContext* context)
{
    if (context)
        ReleaseImageSourceContext(context);
}
