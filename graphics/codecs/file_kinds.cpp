/*
 * Tells the kind of a file from its path's extension alone, without opening it. MimeTypeForPath
 * does the lookup, asking the image formats first and then the table here; the MimeTypeOf and
 * MediaTypeOf forms wrap its answer. Movie kinds that are not read have a list of their own,
 * separate from the table, and the text naming the readable ones is built from the table's video
 * rows.
 */
#include "file_kinds.h"

#include <cstring>
#include <vector>

#include "image_formats.h"
#include "qv_path.h"

namespace {

// Extensions are written in lower case and without the dot, because they are compared with the
// lower-cased text after it.
struct MimeEntry {
    const char* extension;
    const char* mimeType;
};

// The kinds that are not pictures; those are the image formats' rows.
const MimeEntry kMimeTable[] = {
    { "txt", "text/plain" },
    { "celv", "application/x-vnd.qv_vorndoc" },
    { "vorn", "application/x-vnd.qv_vorndoc" },
    { "mov", "video/quicktime" },
    { "qt", "video/quicktime" },
    { "mpg", "video/mpeg" },
    { "mpeg", "video/mpeg" },
    { "mp4", "video/mpeg" },
    { "m4v", "video/mpeg" },
    { "ts", "video/mp2t" },
    { "m2ts", "video/mp2t" },
    { "mts", "video/mp2t" },
    { "avi", "video/x-msvideo" },
    { "wav", "audio/x-wav" },
    { "au", "audio/basic" },
    { "snd", "audio/basic" },
    { "aif", "audio/x-aiff" },
    { "aiff", "audio/x-aiff" },
    { "aifc", "audio/x-aiff" },
    { "mp3", "audio/mpeg" },
    { "m4a", "audio/mpeg" },
    { "m4p", "audio/mpeg" },
    { "m4b", "audio/mpeg" },
    { "mid", "audio/mid" },
    { "midi", "audio/mid" },
};

// Movies of these kinds are not read; they are told apart from pictures of an unknown kind.
const char* const kUnreadMovieExtensions[] = { "mkv", "webm", "wmv", "asf", "flv", "f4v", "ogv", "3gp", "3g2",
    "vob", "mxf", "rm", "rmvb" };

// The lower-cased text after the last '.', empty when there is none.
QV_String LowerExtension(const char* path)
{
    // The null test comes first so that QV_Path is never built from a null pointer.
    return path ? QV_Path(path).Extension() : QV_String();
}

} // namespace

const char* MimeTypeForPath(const char* path)
{
    const char* fallback = "application/octet-stream";
    const QV_String extension = LowerExtension(path);
    if (extension.Length() == 0)
        return fallback;
    // An extension known to the image formats wins over a row of the table below.
    if (const char* image = ImageMimeTypeForExtension(extension))
        return image;
    for (const auto& entry : kMimeTable) {
        if (extension == entry.extension)
            return entry.mimeType;
    }
    return fallback;
}

QV_String MimeTypeOf(const char* path)
{
    return QV_String(MimeTypeForPath(path));
}

QV_String MimeTypeOf(const QV_String& path)
{
    return MimeTypeOf(path.CString());
}

QV_String MediaTypeOf(const char* path)
{
    return MimeTypeOf(path).BeforeFirst('/');
}

QV_String MediaTypeOf(const QV_String& path)
{
    return MediaTypeOf(path.CString());
}

// These extensions have no row in kMimeTable, so the MIME lookup cannot tell them from unknown
// files; callers have to ask here.
bool IsUnreadMovieKind(const char* path)
{
    const QV_String extension = LowerExtension(path);
    for (const char* unread : kUnreadMovieExtensions) {
        if (extension == unread)
            return true;
    }
    return false;
}

// Any row added to the table with a "video/" type appears in this text, in table order.
QV_String ReadMovieExtensions()
{
    std::vector<const char*> movies;
    for (const auto& entry : kMimeTable) {
        if (std::strncmp(entry.mimeType, "video/", 6) == 0)
            movies.push_back(entry.extension);
    }
    QV_String list;
    for (size_t i = 0; i < movies.size(); i++) {
        // The last entry is joined with " and ", the ones between with commas: three entries would
        // read ".a, .b and .c". A single entry gets no joiner.
        if (i > 0)
            list.Append(i + 1 == movies.size() ? " and " : ", ");
        list.Append(".");
        list.Append(movies[i]);
    }
    return list;
}
