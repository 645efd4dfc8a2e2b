// convert_old IN OUT: writes the version 11 text that the converter makes of the older document
// IN (format versions 8 to 10) to OUT. The file is first opened as the program opens it, so that
// the tool and the program give every file the same answer: when the program refuses it, the
// tool prints the program's message (with the reader's reason) on standard error and exits 1.
// The tests' way to look at a conversion; not installed.

#include <cstdio>
#include <vector>

#include "format_version.h"
#include "older_document.h"
#include "older_document_hook.h"
#include "plat_atomic_file.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

int main(int argc, char** argv)
{
    PlatIgnoreFileSizeSignal();
    if (argc != 3) {
        std::fprintf(stderr, "usage: convert_old IN OUT\n");
        return 2;
    }
    RegisterShapeStyles();
    SetOlderDocumentConverter(vorn_v4::ConvertOlderDocument);
    {
        QV_FileStream in;
        if (in.Open(argv[1], true) != 0) {
            std::fprintf(stderr, "%s\n", OlderFileRefusal(nullptr).CString());
            return 1;
        }
        VornDoc doc(&in);
        if (doc.fReadFailed) {
            std::fprintf(stderr, "%s\n", in.fError.CString());
            return 1;
        }
        if (!IsOlderGeneration(doc.fVersion)) {
            std::fprintf(stderr, "%s is a document of format version %d, not an older one\n", argv[1], doc.fVersion);
            return 1;
        }
    }
    QV_MemStream text;
    if (text.Open(0) != 0 || !vorn_v4::ConvertOlderDocument(argv[1], &text)) {
        std::fprintf(stderr, "%s\n", OlderFileDamage(text.fError.CString()).CString());
        return 1;
    }
    std::vector<char> bytes(size_t(text.Size()));
    text.Rewind();
    text.fReading = true;
    text.ReadBytes(bytes.data(), int32_t(bytes.size()));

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
