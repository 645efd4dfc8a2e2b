/*
 * Converts between an export format's number, its place in a format list and its kind, and derives
 * file extensions, output paths and frame and window sizes. The numbering rests on the registry's
 * writer count and on whether the movie libraries are present, both read on each call, so movie
 * and SWF numbers shift when either changes. KindOfFormat sorts a number, FormatExtension picks by
 * that kind, and OutputPathBeside appends the result.
 */
#include "export_formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image_format_registry.h"
#include "media_presence.h"
#include "qv_movie_writer.h"
#include "qv_path.h"
#include "render_settings.h"
#include "vorndoc.h"

int32_t ExportWriterCount()
{
    return ImageFormatRegistry::CountWriters();
}

int32_t ExportMovieKindCount()
{
    return gQuickTimePresent ? 2 : 1;
}

// PSD takes a place in the list but none in the run of numbers, so later positions are one ahead
// of their formats: with 5 writers, position 5 is PSD and position 6 is format 5, AVI.
int32_t FormatOfListPosition(int32_t position)
{
    const int32_t n = ExportWriterCount();
    if (position < n)
        return position;
    if (position == n)
        return kRenderFormatPSD;
    return position - 1;
}

int32_t ListPositionOfFormat(int32_t format)
{
    const int32_t n = ExportWriterCount();
    if (format == kRenderFormatPSD)
        return n;
    if (format < n)
        return format;
    return format + 1;
}

ExportKind KindOfFormat(int32_t format)
{
    const int32_t n = ExportWriterCount();
    if (format >= 0 && format < n)
        return ExportKind::Images;
    if (format == kRenderFormatPSD)
        return ExportKind::LayeredPSD;
    if (format >= n && format < n + ExportMovieKindCount())
        return ExportKind::Movie;
    // Whatever is left counts as SWF, negative and too large numbers included.
    return ExportKind::SWF;
}

int32_t MovieKindOfFormat(int32_t format)
{
    return format - ExportWriterCount();
}

QV_String FormatExtension(int32_t format)
{
    switch (KindOfFormat(format)) {
    case ExportKind::Images:
        return ImageFormatRegistry::WriterExtension(format);
    case ExportKind::LayeredPSD:
        return "psd";
    case ExportKind::Movie:
        return MovieFileExtension(MovieKindOfFormat(format));
    case ExportKind::SWF:
        break;
    }
    return "swf";
}

int32_t AviListPosition()
{
    return ExportWriterCount() + 1;
}

int32_t SwfListPosition()
{
    return ExportWriterCount() + 1 + ExportMovieKindCount();
}

int32_t DefaultEndFrame(VornDoc* document)
{
    if (!document)
        return 0;
    // An end frame of zero or less counts as not set.
    return document->fEndFrame > 0 ? document->fEndFrame : document->AnimDuration();
}

QV_String OutputPathBeside(const char* projectPath, const char* documentName, int32_t format)
{
    QV_String folder = QV_Path(projectPath ? projectPath : "").Folder();
    QV_String name = documentName ? documentName : "";
    QV_String out = folder;
    if (!out.IsEmpty() && out.CString()[out.Length() - 1] != '/' && name.CString()[0] != '/')
        out.Append("/");
    const char* text = name.CString();
    // The last dot decides: "walk.v2.vorn" gives "walk.v2".
    const char* dot = std::strrchr(text, '.');
    QV_String base = dot ? name.Left(int32_t(dot - text)) : name;
    out.Append(base.CString());
    const QV_String extension = FormatExtension(format);
    if (!extension.IsEmpty()) {
        out.Append(".");
        out.Append(extension.CString());
    }
    return out;
}

void ClampSwfSize(int32_t& width, int32_t& height)
{
    if (width <= 1024 && height <= 1024)
        return;
    if (width > height) {
        // Worked out before width is overwritten, since the ratio needs the old one: 2048 x 1000
        // becomes 1024 x 500.
        height = int32_t(std::lround(double(height) * 1024.0 / double(width)));
        width = 1024;
    } else {
        width = int32_t(std::lround(double(width) * 1024.0 / double(height)));
        height = 1024;
    }
}

void ExportWindowSize(int32_t documentWidth, int32_t documentHeight, int32_t screenWidth, int32_t screenHeight,
    int32_t& width, int32_t& height)
{
    // A document 1920 wide on a screen 1920 wide gets min(1952, 1824) = 1824.
    width = std::min(documentWidth + 32, screenWidth - 96);
    height = std::min(documentHeight + 32, screenHeight - 96);
}
