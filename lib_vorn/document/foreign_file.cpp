/*
 * Puts the opening bytes of a file into words, either spelled out byte by byte or as a guess at
 * the kind of file they belong to. The guess tests for UTF-16 first, then walks one constant table
 * in order and stops at the first entry that matches. Each entry holds keyed strings, which are
 * cut down to their text before they go into the hint. Neither function keeps state between calls
 * or reads past the count it is given.
 */
#include "foreign_file.h"

#include <cstdio>
#include <cstring>

#include "qv_app.h"
#include "utf_convert.h"

namespace {

// The length is stored because a signature may hold zero bytes: strlen would give 3 for "II*\0"
// and 0 for the icon's.
struct Signature {
    size_t offset;
    const char* bytes;
    size_t length;
    const char* kind;   // localisation key and text
    const char* remedy; // localisation key and text, or null
};

constexpr const char* kImportImage = "/File/Foreign/ImportImage=use File > Import > Image";
constexpr const char* kImportMovie = "/File/Foreign/ImportMovie=use File > Import > Movie";
constexpr const char* kImportAudio = "/File/Foreign/ImportAudio=use File > Import > Audio File";
constexpr const char* kImportEps = "/File/Foreign/ImportEPS=use File > Import > EPS File";

// The first match wins, so an entry whose bytes begin another's must come after it. The AVI, WAVE
// and WEBP marks sit at 8, behind the RIFF tag and its 4-byte size.
constexpr Signature kSignatures[] = {
    { 0, "\x89PNG\r\n\x1a\n", 8, "/File/Foreign/PNG=this is a PNG picture", kImportImage },
    { 0, "\xFF\xD8\xFF", 3, "/File/Foreign/JPEG=this is a JPEG picture", kImportImage },
    { 0, "GIF8", 4, "/File/Foreign/GIF=this is a GIF picture", kImportImage },
    { 0, "8BPS", 4, "/File/Foreign/PSD=this is a layered PSD picture", kImportImage },
    { 0, "II*\0", 4, "/File/Foreign/TIFF=this is a TIFF picture", kImportImage },
    { 0, "MM\0*", 4, "/File/Foreign/TIFF=this is a TIFF picture", kImportImage },
    { 8, "WEBP", 4, "/File/Foreign/WebP=this is a WebP picture", kImportImage },
    { 8, "AVI ", 4, "/File/Foreign/AVI=this is an AVI movie", kImportMovie },
    { 4, "ftyp", 4, "/File/Foreign/MOV=this is a QuickTime or MPEG-4 movie", kImportMovie },
    { 8, "WAVE", 4, "/File/Foreign/WAV=this is a WAV sound", kImportAudio },
    { 0, "ID3", 3, "/File/Foreign/MP3=this is an MP3 sound", kImportAudio },
    { 0, "OggS", 4, "/File/Foreign/Ogg=this is an Ogg sound", kImportAudio },
    { 0, "%PDF", 4, "/File/Foreign/PDF=this is a PDF document, which Celvane does not read", nullptr },
    { 0, "%!PS", 4, "/File/Foreign/EPS=this is a PostScript drawing", kImportEps },
    { 0, "\0\0\1\0", 4, "/File/Foreign/ICO=this is an icon picture", kImportImage },
    { 0, "BM", 2, "/File/Foreign/BMP=this is a BMP picture", kImportImage },
};

} // namespace

QV_String ReadableBytes(const char* bytes, size_t count, size_t limit)
{
    QV_String text;
    for (size_t i = 0; i < count && i < limit; i++) {
        // Unsigned, or a byte such as 0x89 could turn negative and print as \xFFFFFF89, cut off by
        // the buffer.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        char piece[8];
        if (c == '\\')
            std::snprintf(piece, sizeof piece, "\\\\");
        else if (c >= 0x20 && c < 0x7F)
            std::snprintf(piece, sizeof piece, "%c", c);
        else
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
        text.Append(piece);
    }
    // The limit counts bytes taken, not characters shown: 40 unprintable bytes become 160
    // characters before the dots.
    if (count > limit)
        text.Append("...");
    return text;
}

// The text after a key's "=": a document's reader never reaches the interface text table, which
// the render threads and the command-line tools do not load.
static const char* DefaultText(const char* keyed)
{
    // Cuts at the first '=', so a text may hold others; a string without one is returned whole.
    const char* equals = std::strchr(keyed, '=');
    return equals ? equals + 1 : keyed;
}

QV_String ForeignFileHint(const unsigned char* head, size_t count)
{
    // Text editors offer UTF-16 as "Unicode": the document is there, in a form it is not read in.
    if (LooksLikeUtf16(head, count))
        return QV_String("it is written in UTF-16; documents are read as UTF-8 text");
    for (const Signature& s : kSignatures) {
        // The length test comes first and keeps memcmp inside head: "WEBP" at 8 needs 12 bytes, so
        // with 11 it is skipped.
        if (s.offset + s.length > count || std::memcmp(head + s.offset, s.bytes, s.length) != 0)
            continue;
        QV_String hint(DefaultText(s.kind));
        if (s.remedy) {
            hint.Append(": ");
            hint.Append(DefaultText(s.remedy));
        }
        return hint;
    }
    return QV_String();
}
