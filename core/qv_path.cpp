#include "qv_path.h"

#include <cstring>
#include <vector>

QV_Path::QV_Path()
    : QV_String()
{
}

QV_Path::QV_Path(const char* text)
    : QV_String(text)
{
}

QV_Path::QV_Path(const QV_String& text)
    : QV_String(text)
{
}

void QV_Path::ToSlashes()
{
    for (int32_t i = 0; i < fLength; i++) {
        if (fBuffer[i] == '\\')
            fBuffer[i] = '/';
    }
}

QV_String QV_Path::Folder() const
{
    int32_t index = FindLastChar('/');
    if (index <= 0)
        return QV_String("");
    return Left(index);
}

QV_String QV_Path::FileName() const
{
    // A path with no separator at all names no file here: bare names are not file names yet.
    if (FindLastChar('/') < 0)
        return QV_String("");
    QV_String name = AfterLast('/');
    if (name.FindChar('\\') >= 0)
        return AfterLast('\\');
    return name;
}

QV_String QV_Path::BaseName() const
{
    return FileName().WithoutExtension();
}

QV_String QV_Path::Extension() const
{
    QV_String extension = AfterLast('.');
    extension.ToLower();
    return extension;
}

void QV_Path::Append(const char* part)
{
    if (!part)
        return;
    if (fLength > 0 && fBuffer[fLength - 1] != '/' && part[0] != '/')
        QV_String::Append('/');
    QV_String::Append(part);
}

void QV_Path::Append(const QV_String& part)
{
    Append(part.CString());
}

QV_String QV_Path::MimeType() const
{
    return QV_String(MimeTypeForPath(fBuffer));
}

QV_String QV_Path::MediaType() const
{
    return MimeType().BeforeFirst('/');
}

namespace {

struct MimeEntry {
    const char* extension;
    const char* mimeType;
};

const MimeEntry kMimeTable[] = {
    { "txt", "text/plain" },
    { "celv", "application/x-vnd.qv_vorndoc" },
    { "vorn", "application/x-vnd.qv_vorndoc" },
    { "gif", "image/gif" },
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "png", "image/png" },
    { "tga", "image/x-targa" },
    { "bmp", "image/x-bmp" },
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
    if (!path)
        return QV_String();
    QV_String extension = QV_String(path).AfterLast('.');
    extension.ToLower();
    return extension;
}

} // namespace

const char* MimeTypeForPath(const char* path)
{
    const char* fallback = "application/octet-stream";
    const QV_String extension = LowerExtension(path);
    if (extension.Length() == 0)
        return fallback;
    for (const auto& entry : kMimeTable) {
        if (extension == entry.extension)
            return entry.mimeType;
    }
    return fallback;
}

bool IsUnreadMovieKind(const char* path)
{
    const QV_String extension = LowerExtension(path);
    for (const char* unread : kUnreadMovieExtensions) {
        if (extension == unread)
            return true;
    }
    return false;
}

QV_String ReadMovieExtensions()
{
    std::vector<const char*> movies;
    for (const auto& entry : kMimeTable) {
        if (std::strncmp(entry.mimeType, "video/", 6) == 0)
            movies.push_back(entry.extension);
    }
    QV_String list;
    for (size_t i = 0; i < movies.size(); i++) {
        if (i > 0)
            list.Append(i + 1 == movies.size() ? " and " : ", ");
        list.Append(".");
        list.Append(movies[i]);
    }
    return list;
}
