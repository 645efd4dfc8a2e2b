#pragma once

#include "qv_string.h"

// Paths in memory are '/'-separated. Stored paths made on Windows may arrive with '\'; readers
// pass them through ToLocalSlashes before anything below looks at them. A name here may hold a
// '\' of its own, which is no separator.
class QV_Path : public QV_String {
public:
    QV_Path();
    QV_Path(const char* text);
    QV_Path(const QV_String& text);
    QV_Path(const QV_Path& other) = default;
    QV_Path& operator=(const QV_Path& other) = default;
    using QV_String::operator=;

    // In place: every '\' becomes '/'.
    void ToSlashes();
    // ToSlashes on the bytes from `from` on (what was stored, after a folder of this system),
    // unless the path names something on disk as it stands: then each '\' is a byte of a name,
    // and the path is kept whole.
    void ToLocalSlashes(int32_t from = 0);
    QV_String Folder() const;
    QV_String FileName() const;
    QV_String BaseName() const;
    QV_String Extension() const;
    // In place join: one '/' between the path and the part unless either side already has it
    // or the path is empty.
    void Append(const char* part);
    void Append(const QV_String& part);
};
