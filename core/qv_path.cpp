/*
 * Converts and joins path text in place, and cuts folder, name and extension out of it as new
 * strings.
 */
#include "qv_path.h"

#include <algorithm>

#include "plat_files.h"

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

void QV_Path::ToLocalSlashes(int32_t from)
{
    // The search for '\' comes first, so a path without one costs no disk lookup.
    if (FindChar('\\') < 0 || PlatKindOfFile(CString()) != PlatFileKind::kMissing)
        return;
    for (int32_t i = std::max(from, 0); i < fLength; i++) {
        if (fBuffer[i] == '\\')
            fBuffer[i] = '/';
    }
}

QV_String QV_Path::Folder() const
{
    int32_t index = FindLastChar('/');
    // Index 0 is the root's own slash, so "/a" gives an empty folder just as a bare "a" does.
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
    // A '\' left in the last part still splits it here: "a/b\c.txt" gives "c.txt".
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
    // An empty part still adds the separator: "a" becomes "a/".
    if (fLength > 0 && fBuffer[fLength - 1] != '/' && part[0] != '/')
        QV_String::Append('/');
    QV_String::Append(part);
}

void QV_Path::Append(const QV_String& part)
{
    Append(part.CString());
}
