// convert_old IN OUT: writes the version 11 text that the converter makes of the older document
// IN (format versions 8 to 10) to OUT. When IN cannot be converted, or the program's reader
// refuses what the converter made of it, it prints the message the program shows (with the
// reader's reason) on standard error and exits 1. The tests' way to look at a conversion; not
// installed.

#include <cstdio>
#include <vector>

#include "older_document.h"
#include "older_document_hook.h"
#include "plat_atomic_file.h"
#include "qv_memstream.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

namespace {

int Refuse(const char* readerReason)
{
    std::fprintf(stderr, "%s\n", OlderFileRefusal(readerReason).CString());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    PlatIgnoreFileSizeSignal();
    if (argc != 3) {
        std::fprintf(stderr, "usage: convert_old IN OUT\n");
        return 2;
    }
    QV_MemStream text;
    if (text.Open(0) != 0 || !vorn_v4::ConvertOlderDocument(argv[1], &text))
        return Refuse(nullptr);
    std::vector<char> bytes(size_t(text.Size()));
    text.Rewind();
    text.fReading = true;
    text.ReadBytes(bytes.data(), int32_t(bytes.size()));

    // The text is only worth writing when the program opens it: read as the program reads it.
    RegisterShapeStyles();
    QV_MemStream check;
    if (check.Open(int32_t(bytes.size()) + 1) != 0)
        return Refuse(nullptr);
    check.WriteBytes(bytes.data(), int32_t(bytes.size()));
    check.Rewind();
    check.fReading = true;
    VornDoc doc(&check);
    if (doc.fReadFailed)
        return Refuse(check.fError.CString());

    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
