#include "read_error_words.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "document_read_notes.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "text_scan.h"
#include "trailing_padding.h"

namespace {

constexpr const char* kReaderText = ". In code file ";
constexpr const char* kLinePrefix = "Read error at line ";

// The word the failed read took (the one ending at the position), or else the next one, which it
// could not take; empty at the end of the data. The position is kept.
std::string WordAtFailure(QV_IoStream* stream)
{
    const int32_t position = stream->Position();
    const int32_t from = position > 64 ? position - 64 : 0;
    char before[64] = {};
    stream->Seek(from);
    const int32_t gotBefore = position > from ? stream->ReadBytes(before, position - from) : 0;
    std::string word;
    if (gotBefore > 0 && !IsScanSpace(static_cast<unsigned char>(before[gotBefore - 1]))) {
        int32_t start = gotBefore;
        while (start > 0 && !IsScanSpace(static_cast<unsigned char>(before[start - 1])))
            start--;
        word.assign(before + start, size_t(gotBefore - start));
        // A read that failed inside the word took only its start.
        stream->Seek(position);
        char c = 0;
        while (word.size() < 40 && stream->ReadChar(c) && !IsScanSpace(static_cast<unsigned char>(c)))
            word += c;
        // A read that took nothing leaves the word before its value (the keyword): the value is
        // the next word on the line.
        while ((c == ' ' || c == '\t') && stream->ReadChar(c)) { }
        if (!IsScanSpace(static_cast<unsigned char>(c)) && c != 0 && stream->Position() > position + 1) {
            std::string next(1, c);
            while (next.size() < 40 && stream->ReadChar(c) && !IsScanSpace(static_cast<unsigned char>(c)))
                next += c;
            word = next;
        }
    } else {
        stream->Seek(position);
        char c;
        while (stream->ReadChar(c) && IsScanSpace(static_cast<unsigned char>(c))) { }
        if (!IsScanSpace(static_cast<unsigned char>(c)) && c != 0) {
            word += c;
            while (word.size() < 40 && stream->ReadChar(c) && !IsScanSpace(static_cast<unsigned char>(c)))
                word += c;
        }
        // A keyword followed by its value on the line: the value is what could not be read.
        while ((c == ' ' || c == '\t') && stream->ReadChar(c)) { }
        if (!word.empty() && !IsScanSpace(static_cast<unsigned char>(c)) && c != 0) {
            std::string next(1, c);
            while (next.size() < 40 && stream->ReadChar(c) && !IsScanSpace(static_cast<unsigned char>(c)))
                next += c;
            word = next;
        }
    }
    stream->Seek(position);
    return word;
}

// Whether exactly one word is left: a reader that gave back the keyword it could not finish
// stands before it, at the end of a cut file.
bool OneWordLeft(QV_IoStream* stream)
{
    const int32_t position = stream->Position();
    int words = 0;
    bool inWord = false;
    char c;
    while (words < 2 && stream->ReadChar(c)) {
        const bool space = IsScanSpace(static_cast<unsigned char>(c));
        if (!space && !inWord)
            words++;
        inWord = !space;
    }
    stream->Seek(position);
    return words == 1;
}

bool IsNumber(const std::string& word)
{
    if (word.empty() || word.find('\0') != std::string::npos)
        return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end && end != word.c_str() && *end == 0;
}

bool HoldsControlBytes(const std::string& word)
{
    for (const char c : word) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !IsScanSpace(byte)) || byte == 0x7f)
            return true;
    }
    return false;
}

// The line the reader's text names, or the failed read's.
int32_t LineOfFailure(QV_IoStream* stream)
{
    const char* text = stream->fError.CString();
    if (std::strncmp(text, kLinePrefix, std::strlen(kLinePrefix)) == 0)
        return std::atoi(text + std::strlen(kLinePrefix));
    return stream->ReadErrorLine();
}

} // namespace

QV_String LayerBegunAt(const QV_String& name, int32_t type, int32_t line)
{
    QV_String text("the layer ");
    if (name.IsEmpty()) {
        text.Append("of type ");
        text.AppendInt(type);
    } else {
        text.Append("\"");
        text.Append(name);
        text.Append("\"");
    }
    text.Append(" begun at line ");
    text.AppendInt(line);
    return text;
}

namespace {

// " of "NAME"", NAME the file stream's file; empty for any other stream.
QV_String OfFile(QV_IoStream* stream)
{
    QV_String text;
    if (stream->IsFile()) {
        text.Append(" of \"");
        const std::string path = static_cast<QV_FileStream*>(stream)->Path().CString();
        text.Append(path.substr(path.find_last_of('/') + 1).c_str());
        text.Append("\"");
    }
    return text;
}

// "Read error at line L of "NAME": ", the file's name only on a file stream.
QV_String LineOfFile(QV_IoStream* stream, int32_t line)
{
    QV_String text(kLinePrefix);
    text.AppendInt(line);
    text.Append(OfFile(stream));
    text.Append(": ");
    return text;
}

} // namespace

void SayReadErrorAtLine(QV_IoStream* stream, int32_t line, const char* reason)
{
    QV_String text = LineOfFile(stream, line);
    text.Append(reason);
    stream->SetError(text.CString());
}

namespace {

constexpr const char* kUnknownKeyword = "Unknown keyword: ";

// Whether nothing but padding follows the position, with no line end: the last line stops there.
bool EndsOnThisLine(QV_IoStream* stream)
{
    const int32_t position = stream->Position();
    if (!OnlyPaddingFrom(stream, position))
        return false;
    char c;
    bool lineEnd = false;
    while (!lineEnd && stream->ReadChar(c))
        lineEnd = c == '\n' || c == '\r';
    stream->Seek(position);
    return !lineEnd;
}

// A record reader's "Unknown keyword: WORD at line L", said as what it is: a keyword cut short
// by the end of the file, a number left over from the values before it, or a word that is no
// keyword, named with its file.
void SayUnknownKeywordInWords(QV_IoStream* stream, const QV_String& what)
{
    const std::string said = stream->fError.CString();
    const size_t lineAt = said.rfind(" at line ");
    if (lineAt == std::string::npos || lineAt < std::strlen(kUnknownKeyword))
        return;
    const std::string word = said.substr(std::strlen(kUnknownKeyword), lineAt - std::strlen(kUnknownKeyword));
    const std::string number = said.substr(lineAt + 9);
    // Said once: a text that names its file already stays.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return;
    const int32_t line = std::atoi(number.c_str());
    QV_String text = LineOfFile(stream, line);
    const bool wholeDocument = what == QV_String("the document");
    if (EndsOnThisLine(stream)) {
        if (wholeDocument) {
            text.Append("the file ends in the middle of this line; it was cut short.");
        } else {
            text.Append("the file ends inside ");
            text.Append(what);
            text.Append(".");
        }
    } else if (IsNumber(word)) {
        text.Append(wholeDocument ? QV_String("the document") : what);
        text.Append(" is damaged (\"");
        text.Append(word.c_str());
        text.Append("\" stands where a keyword was expected).");
    } else if (stream->IsFile()) {
        // The words of old, with the file they are about.
        text = said.c_str();
        text.Append(OfFile(stream));
    } else {
        return;
    }
    stream->fError = text;
}

} // namespace

void SayReadErrorInWords(QV_IoStream* stream, const QV_String& what)
{
    if (std::strncmp(stream->fError.CString(), kUnknownKeyword, std::strlen(kUnknownKeyword)) == 0) {
        SayUnknownKeywordInWords(stream, what);
        return;
    }
    // Texts that give their reason are the person's already; they name the file they are about.
    if (!stream->fError.IsEmpty() && !std::strstr(stream->fError.CString(), kReaderText)) {
        stream->fError = NameFileInReadError(stream->fError, stream);
        return;
    }
    const bool empty = stream->Size() == 0;
    const int32_t line = empty ? 1 : LineOfFailure(stream);
    QV_String text = LineOfFile(stream, line);
    if (empty) {
        text.Append("the file is empty.");
    } else if (stream->Position() >= stream->Size() || OneWordLeft(stream)) {
        text.Append("the file ends inside ");
        text.Append(what);
        text.Append(".");
    } else {
        const std::string word = WordAtFailure(stream);
        text.Append(what);
        text.Append(" is damaged");
        if (HoldsControlBytes(word)) {
            text.Append(" (the line holds bytes that are not text)");
        } else if (IsNumber(word) || word == "true" || word == "false") {
            // Values are checked together once read: the last one read need not be the culprit.
            text.Append(" (a value there is out of range)");
        } else if (!word.empty()) {
            text.Append(" (\"");
            text.Append(word.c_str());
            text.Append("\" stands where a value was expected)");
        }
        text.Append(".");
    }
    stream->fError = text;
}

QV_String NameFileInReadError(const QV_String& text, QV_IoStream* stream)
{
    const char* read = text.CString();
    const size_t prefix = std::strlen(kLinePrefix);
    if (!stream || std::strncmp(read, kLinePrefix, prefix) != 0)
        return text;
    const char* number = read + prefix;
    const char* end = number;
    while (*end >= '0' && *end <= '9')
        end++;
    if (end == number || std::strncmp(end, ": ", 2) != 0)
        return text;
    QV_String named = LineOfFile(stream, std::atoi(number));
    named.Append(end + 2);
    return named;
}

void SayUnknownLayerType(QV_IoStream* stream, int32_t type, int32_t typeLine)
{
    const int32_t failedAt = stream->ReadErrorLine();
    QV_String reason("the layer type ");
    reason.AppendInt(type);
    reason.Append(" is no kind of layer, and the record that follows it does not read as a vector layer's (it "
                  "stops at line ");
    reason.AppendInt(failedAt);
    reason.Append(").");
    stream->fError = "";
    SayReadErrorAtLine(stream, typeLine, reason.CString());
}

void NoteUnknownLayerType(QV_IoStream* stream, int32_t type, int32_t typeAt)
{
    NoteDocumentReadFrom(stream, typeAt, "layer type",
        "the layer type " + std::to_string(type) + " is no kind of layer; the layer is read as a vector layer");
}

namespace {

// Whether the text after an opening quote runs to the end of the file or over a line that reads
// as a record's keyword line (a tab, then a lower-case word): no text a person writes does.
bool QuoteSwallowsRecordLines(QV_IoStream* stream, int32_t quoteAt)
{
    stream->Seek(quoteAt + 1);
    char c;
    bool lineStart = false;
    for (int32_t read = 0; read < (1 << 20); read++) {
        if (!stream->ReadChar(c))
            return true;
        if (c == '"')
            return false;
        if (lineStart && c == '\t') {
            char next = c;
            while (next == '\t' && stream->ReadChar(next)) { }
            if ((next >= 'a' && next <= 'z') || next == '{' || next == '}')
                return true;
            if (next == '"')
                return false;
        }
        lineStart = c == '\n' || c == '\r';
    }
    return false;
}

} // namespace

void SayUnclosedQuote(QV_IoStream* stream)
{
    if (!stream->IsFile())
        return;
    const int32_t quoteAt = static_cast<QV_FileStream*>(stream)->OpenQuoteAt();
    if (quoteAt < 0)
        return;
    const int32_t kept = stream->Position();
    const int32_t failedAt = LineOfFailure(stream);
    const bool swallowed = QuoteSwallowsRecordLines(stream, quoteAt);
    stream->Seek(quoteAt);
    const int32_t quoteLine = stream->LineNumber();
    stream->Seek(kept);
    if (!swallowed || quoteLine >= failedAt)
        return;
    QV_String reason("a quote opened on this line is not closed on it, and the lines after it were read as its "
                     "text (reading broke down at line ");
    reason.AppendInt(failedAt);
    reason.Append(").");
    stream->fError = "";
    SayReadErrorAtLine(stream, quoteLine, reason.CString());
}
