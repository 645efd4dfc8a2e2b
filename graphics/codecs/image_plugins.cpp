/*
 * Adapts the table of image formats to a plug-in's plain function pointers by stamping out one set
 * of template functions per plug-in number. Nothing is stored for an index: each call walks
 * ImageFormats() again and counts matching rows, so the order of the table is the numbering. Open,
 * ReadRows and Close need the same reader index, since the context one row's open makes goes to
 * the row that index finds.
 */
#include "image_plugins.h"

#include "image_formats.h"

namespace {

// The index-th row of plug-in P that reads (readers) or writes (writers); null past the last.
template <int P> const ImageFormat* Reader(int index)
{
    for (const ImageFormat& format : ImageFormats()) {
        // index drops only on rows of plug-in P, as && stops before it on others: with rows of
        // plug-ins 0, 1, 0, index 1 gives Reader<0> the third row.
        if (format.plugin == P && index-- == 0)
            return &format;
    }
    return nullptr;
}

template <int P> const ImageFormat* Writer(int index)
{
    for (const ImageFormat& format : ImageFormats()) {
        // Rows that cannot write are passed over uncounted, so one format's writer index may be
        // lower than its reader index.
        if (format.plugin == P && format.write && index-- == 0)
            return &format;
    }
    return nullptr;
}

template <int P> int ReaderCount()
{
    int count = 0;
    // Probes 0, 1, 2 and so on up to the first null, so the count always agrees with the lookup.
    while (Reader<P>(count))
        count++;
    return count;
}

template <int P> int WriterCount()
{
    int count = 0;
    while (Writer<P>(count))
        count++;
    return count;
}

template <int P> const char* ReaderMime(int index)
{
    const ImageFormat* format = Reader<P>(index);
    return format ? format->mimeType : nullptr;
}

template <int P> const char* ReaderExtension(int index)
{
    const ImageFormat* format = Reader<P>(index);
    return format ? format->extensions[0] : nullptr;
}

template <int P> const char* WriterName(int index)
{
    const ImageFormat* format = Writer<P>(index);
    return format ? format->name : nullptr;
}

template <int P> const char* WriterExtension(int index)
{
    const ImageFormat* format = Writer<P>(index);
    return format ? format->extensions[0] : nullptr;
}

template <int P>
bool Open(int reader, const char* path, int maxSize, void** outContext, int* outWidth, int* outHeight,
    bool* outHasAlpha)
{
    const ImageFormat* format = Reader<P>(reader);
    return format && format->open(path, maxSize, outContext, outWidth, outHeight, outHasAlpha);
}

template <int P> bool ReadRows(int reader, void* context, const QV_PixelBuffer& raster)
{
    const ImageFormat* format = Reader<P>(reader);
    return format && format->readRows(context, raster);
}

template <int P> void Close(int reader, void* context)
{
    if (const ImageFormat* format = Reader<P>(reader))
        format->close(context);
}

// The unnamed int is ignored. An index past the last writer returns false with failure untouched.
template <int P>
bool Write(int writer, const char* path, const QV_PixelBuffer& raster, int, int quality, std::string* failure)
{
    const ImageFormat* format = Writer<P>(writer);
    return format && format->write(path, raster, quality, failure);
}

template <int P> void Install(ImagePlugin& plugin)
{
    plugin.fReaderCountFunction = ReaderCount<P>;
    plugin.fReaderMimeFunction = ReaderMime<P>;
    plugin.fReaderExtensionFunction = ReaderExtension<P>;
    plugin.fWriterCountFunction = WriterCount<P>;
    plugin.fWriterNameFunction = WriterName<P>;
    plugin.fWriterExtensionFunction = WriterExtension<P>;
    plugin.OpenImage = Open<P>;
    plugin.ReadImageRows = ReadRows<P>;
    plugin.CloseImage = Close<P>;
    plugin.WriteImage = Write<P>;
}

} // namespace

void InstallPlugin(int index, ImagePlugin& plugin)
{
    // The else below takes every index but 0, so a third plug-in would silently get the rows of
    // plug-in 1.
    static_assert(ImageFormatRegistry::kMaxPlugins == 2, "a plug-in without its Install below");
    if (index == 0)
        Install<0>(plugin);
    else
        Install<1>(plugin);
}
