// The checks made of an EPS file as a whole. Only its head and tail are looked at: the reader
// goes through the rest token by token, and a file of tens of megabytes is not read twice.

#include "eps_file_check.h"

#include <algorithm>
#include <cstring>

#include "qv_iostream.h"

namespace {

// The binary header of an EPS with a preview picture: its mark, then the offset and length of
// the PostScript, of a WMF preview and of a TIFF preview, and a checksum.
constexpr unsigned char kPreviewMark[4] = { 0xC5, 0xD0, 0xD3, 0xC6 };
constexpr int32_t kPreviewHeader = 30;
// How much of the head and of the tail is looked at.
constexpr int32_t kLook = 1024;
// The first bytes of PostScript are its header comment or its first operators: text.
constexpr int32_t kTextHead = 64;

uint32_t Le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Bytes(QV_IoStream* stream, int32_t at, int32_t count)
{
    std::string bytes(size_t(std::max(count, 0)), '\0');
    stream->Seek(at);
    const int32_t got = count > 0 ? stream->ReadBytes(bytes.data(), count) : 0;
    bytes.resize(size_t(std::max(got, 0)));
    return bytes;
}

// ^D ends a job sent to a printer and ^Z is the old end-of-file mark: files written for either
// carry them, before or after the PostScript, as NUL padding may follow it.
bool IsPadding(unsigned char c) { return c == 0 || c == 0x04 || c == 0x1a; }

bool IsText(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x04; }

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The PostScript part a preview header names, or why it names none that can be read.
void CheckPreviewHeader(QV_IoStream* stream, int32_t size, EPSFileCheck& check)
{
    const std::string header = Bytes(stream, 0, kPreviewHeader);
    if (int32_t(header.size()) < kPreviewHeader) {
        check.refused = "the file ends inside its binary header";
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(header.data());
    const uint32_t at = Le32(p + 4), length = Le32(p + 8), wmfLength = Le32(p + 16), tiffLength = Le32(p + 24);
    if (length == 0) {
        if (tiffLength > 0 || wmfLength > 0)
            check.refused = std::string("it holds only a ") + (tiffLength > 0 ? "TIFF" : "WMF")
                + " preview picture and no PostScript drawing";
        else
            check.refused = "its binary header gives its PostScript drawing no length";
    } else if (at < uint32_t(kPreviewHeader)) {
        check.refused = "its binary header places its PostScript drawing over the header itself";
    } else if (at >= uint32_t(size)) {
        check.refused = "its binary header places its PostScript drawing past the end of the file";
    } else {
        check.at = int32_t(at);
        // A part that runs past the end is a file cut short: what there is of it is read.
        check.length = int32_t(std::min<uint32_t>(length, uint32_t(size) - at));
        check.cutShort = length > uint32_t(check.length);
    }
}

// Whether the PostScript ends before it should: its last line broken off. A file that ends
// with %%EOF is whole, with or without a line end after it. One that ends at a line end is
// taken as whole: writers end their files with a trailer of their own or none (a %%Trailer
// without %%EOF, a %EOF), and a cut there loses nothing the drawing paints.
bool CutShort(const std::string& tail)
{
    std::string end = tail;
    while (!end.empty() && IsPadding(static_cast<unsigned char>(end.back())))
        end.pop_back();
    if (!end.empty() && (end.back() == '\n' || end.back() == '\r'))
        return false;
    while (!end.empty() && std::strchr(" \t\f", end.back()))
        end.pop_back();
    const size_t lineStart = end.find_last_of("\r\n");
    const std::string last = end.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    return !StartsWith(last, "%%EOF");
}

} // namespace

EPSFileCheck CheckEPSFile(QV_IoStream* stream)
{
    EPSFileCheck check;
    const int32_t size = stream->Size();
    check.length = size;
    if (size <= 0) {
        check.refused = "the file is empty";
        stream->Rewind();
        return check;
    }
    const std::string mark = Bytes(stream, 0, 4);
    if (mark.size() == 4 && std::memcmp(mark.data(), kPreviewMark, 4) == 0)
        CheckPreviewHeader(stream, size, check);
    if (check.refused.empty()) {
        const std::string head = Bytes(stream, check.at, std::min(kTextHead, check.length));
        for (const char c : head)
            if (!IsText(static_cast<unsigned char>(c))) {
                check.refused = "it is no EPS or Illustrator drawing: it begins with bytes that are not text";
                break;
            }
        const int32_t tailLength = std::min(kLook, check.length);
        const std::string tail = Bytes(stream, check.at + check.length - tailLength, tailLength);
        if (check.refused.empty() && CutShort(tail))
            check.cutShort = true;
    }
    stream->Rewind();
    return check;
}
