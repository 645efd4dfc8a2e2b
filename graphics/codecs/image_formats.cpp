#include "image_formats.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "bmp_codec.h"
#include "gif_source.h"
#include "image_format_registry.h"
#include "jpeg_codec.h"
#include "png_codec.h"
#include "targa_codec.h"

namespace {

template <auto Open>
bool OpenAtSize(
    const char* path, int maxSize, void** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    ImageSourceContext* context = nullptr;
    if (!Open(path, maxSize, &context, outWidth, outHeight, outHasAlpha))
        return false;
    *outContext = context;
    return true;
}

template <auto Open, class Context>
bool OpenWhole(const char* path, int, void** outContext, int* outWidth, int* outHeight, bool* outHasAlpha)
{
    Context* context = nullptr;
    if (!Open(path, &context, outWidth, outHeight, outHasAlpha))
        return false;
    *outContext = context;
    return true;
}

bool ReadJpeg(void* context, const QV_PixelBuffer& raster)
{
    return ReadJpegRows(static_cast<ImageSourceContext*>(context), raster);
}

bool ReadSource(void* context, const QV_PixelBuffer& raster)
{
    return ReadSourceRows(static_cast<ImageSourceContext*>(context), raster);
}

bool ReadPng(void* context, const QV_PixelBuffer& raster)
{
    return ReadPngRows(static_cast<PngReadContext*>(context), raster);
}

void CloseSourceContext(void* context)
{
    CloseSource(static_cast<ImageSourceContext*>(context));
}

void ClosePngContext(void* context)
{
    ClosePng(static_cast<PngReadContext*>(context));
}

// BMP and Targa only for rasters of 4 bytes per pixel.
template <auto Write>
bool WriteFourBytes(const char* path, const QV_PixelBuffer& raster, int, std::string* failure)
{
    return raster.bytesPerPixel == 4 && Write(raster, path, failure);
}

bool WritePngFile(const char* path, const QV_PixelBuffer& raster, int, std::string* failure)
{
    return WritePng(path, raster, failure);
}

constexpr ImageFormat kImageFormats[] = {
    { .plugin = 0,
        .name = "JPEG",
        .mimeType = "image/jpeg",
        .extensions = { "jpg", "jpeg" },
        .open = OpenAtSize<OpenJpeg>,
        .readRows = ReadJpeg,
        .close = CloseSourceContext,
        .write = WriteJpeg,
        // Huffman codes are a bit long at least, and the first scan of the component of the
        // finest sampling gives each of its 8 x 8 blocks one (its DC value) at least. Arithmetic
        // coding has no such floor: its decisions cost a fraction of a bit, and a scan whose
        // data is missing decodes as a flat picture, so that the headers alone can name a whole
        // picture honestly. Only the ceiling on pixels bounds what it may cost.
        .codings = { { "Huffman", 8.0 * 64, false }, { "arithmetic", kNoDensityFloor, false } } },
    { .plugin = 1,
        .name = "PNG",
        .mimeType = "image/png",
        .extensions = { "png" },
        .open = OpenWhole<OpenPng, PngReadContext>,
        .readRows = ReadPng,
        .close = ClosePngContext,
        .write = WritePngFile,
        // Each pixel takes the bits of its channels before deflate packs the rows, and deflate
        // gives at most 258 bytes for a code pair of two bits.
        .codings = { { "deflate", 1032.0 * 8, true } } },
    { .plugin = 0,
        .name = "BMP",
        .mimeType = "image/x-bmp",
        .extensions = { "bmp" },
        .open = OpenWhole<OpenBmp, ImageSourceContext>,
        .readRows = ReadSource,
        .close = CloseSourceContext,
        .write = WriteFourBytes<WriteBmp>,
        // Rows are stored as they are, of at least the pixels' bits.
        .codings = { { "raw", 8, true } } },
    { .plugin = 0,
        .name = "GIF",
        .mimeType = "image/gif",
        .extensions = { "gif" },
        .open = OpenWhole<OpenGif, ImageSourceContext>,
        .readRows = ReadSource,
        .close = CloseSourceContext,
        .write = nullptr,
        // A code takes three bits at least and gives a string of the table, of at most its 4096 entries.
        .codings = { { "LZW", 4096.0 * 8 / 3, false } } },
    { .plugin = 0,
        .name = "Targa",
        .mimeType = "image/x-targa",
        .extensions = { "tga" },
        .open = OpenWhole<OpenTarga, ImageSourceContext>,
        .readRows = ReadSource,
        .close = CloseSourceContext,
        .write = WriteFourBytes<WriteTarga>,
        // A run packet gives 128 pixels for its count byte and one pixel of one byte at least; a
        // file of raw rows cut short is drawn in part, within the same bound.
        .codings = { { "run-length", 128.0 / 2, false } } },
};

// The registry copies the texts into blocks of fixed size and keeps a few readers per plug-in
// (and as many writers, which every row's reader outnumbers): a row that does not fit fails the
// build.
constexpr bool FitsTheRegistry()
{
    int readers[ImageFormatRegistry::kMaxPlugins] = {};
    const auto fits
        = [](const char* text, int size) { return text && int(std::char_traits<char>::length(text)) < size; };
    for (const ImageFormat& format : kImageFormats) {
        if (format.plugin < 0 || format.plugin >= ImageFormatRegistry::kMaxPlugins)
            return false;
        if (++readers[format.plugin] > ImagePlugin::kMaxEntries)
            return false;
        if (!fits(format.mimeType, ImagePlugin::kMimeSize) || !fits(format.name, ImagePlugin::kNameSize)
            || !fits(format.extensions[0], ImagePlugin::kExtensionSize))
            return false;
        for (const char* extension : format.extensions) {
            if (extension && !fits(extension, ImagePlugin::kExtensionSize))
                return false;
        }
        // A reader weighs what a file claims by its codings: a row without one could not.
        if (!format.codings[0].name || !(format.codings[0].mostPixelsPerByte > 0))
            return false;
    }
    return true;
}
static_assert(FitsTheRegistry(), "an image format row that the registry cannot hold, or without its codings");

} // namespace

std::span<const ImageFormat> ImageFormats()
{
    return kImageFormats;
}

const char* ImageMimeTypeForExtension(const QV_String& extension)
{
    for (const ImageFormat& format : kImageFormats) {
        for (const char* name : format.extensions) {
            if (name && extension == name)
                return format.mimeType;
        }
    }
    return nullptr;
}

const ImageFormat* ImageFormatNamed(const char* name)
{
    for (const ImageFormat& format : kImageFormats) {
        if (name && std::strcmp(format.name, name) == 0)
            return &format;
    }
    return nullptr;
}

const PictureCoding* PictureCodingOf(const char* format, const char* coding)
{
    const ImageFormat* row = ImageFormatNamed(format);
    if (!row || !coding)
        return nullptr;
    for (const PictureCoding& each : row->codings) {
        if (each.name && std::strcmp(each.name, coding) == 0)
            return &each;
    }
    return nullptr;
}

QV_String ReadImageKinds()
{
    QV_String list;
    const size_t count = std::size(kImageFormats);
    for (size_t i = 0; i < count; i++) {
        if (i > 0)
            list.Append(i + 1 == count ? " and " : ", ");
        list.Append(kImageFormats[i].name);
    }
    return list;
}
