// The PostScript names the EPS reader knows, and the procedures a file defines in terms of them.

#include "eps_names.h"

#include <cstdlib>
#include <vector>

namespace {

struct Entry {
    const char* name;
    EPSName meaning;
};

// PostScript's operators by what they mean to the reader. Stack and dictionary work, fonts and
// line styles pass by; the painting the reader cannot follow is named so its loss is said.
const Entry kNames[] = {
    { "moveto", EPSName::MoveTo },
    { "rmoveto", EPSName::RMoveTo },
    { "lineto", EPSName::LineTo },
    { "rlineto", EPSName::RLineTo },
    { "curveto", EPSName::CurveTo },
    { "rcurveto", EPSName::RCurveTo },
    { "closepath", EPSName::ClosePath },
    { "newpath", EPSName::NewPath },
    { "fill", EPSName::Fill },
    { "eofill", EPSName::Fill },
    { "stroke", EPSName::Stroke },
    { "setrgbcolor", EPSName::SetRGBColor },
    { "setgray", EPSName::SetGray },
    { "setcmykcolor", EPSName::SetCMYKColor },
    { "setlinewidth", EPSName::SetLineWidth },
    { "gsave", EPSName::GSave },
    { "save", EPSName::GSave },
    { "grestore", EPSName::GRestore },
    { "restore", EPSName::GRestore },
    { "concat", EPSName::Concat },
    { "translate", EPSName::Translate },
    { "scale", EPSName::Scale },
    { "rotate", EPSName::Rotate },
    { "image", EPSName::Image },
    { "imagemask", EPSName::Image },
    { "colorimage", EPSName::Image },
    { "show", EPSName::Text },
    { "ashow", EPSName::Text },
    { "widthshow", EPSName::Text },
    { "awidthshow", EPSName::Text },
    { "kshow", EPSName::Text },
    { "cshow", EPSName::Text },
    { "xshow", EPSName::Text },
    { "yshow", EPSName::Text },
    { "xyshow", EPSName::Text },
    { "glyphshow", EPSName::Text },
    { "charpath", EPSName::Text },
    { "clip", EPSName::Clip },
    { "eoclip", EPSName::Clip },
    { "rectclip", EPSName::Clip },
    { "arc", EPSName::Unread },
    { "arcn", EPSName::Unread },
    { "arct", EPSName::Unread },
    { "arcto", EPSName::Unread },
    { "rectfill", EPSName::Unread },
    { "rectstroke", EPSName::Unread },
    { "ufill", EPSName::Unread },
    { "ueofill", EPSName::Unread },
    { "ustroke", EPSName::Unread },
    { "shfill", EPSName::Unread },
    { "setcolor", EPSName::Unread },
    { "sethsbcolor", EPSName::Unread },
    { "setpattern", EPSName::Unread },
    { "setmatrix", EPSName::Unread },
    { "initmatrix", EPSName::Unread },
    // A path made of another (a stroke's outline, the clip's, one turned about), or kept aside:
    // what the reader holds as the path is not it.
    { "strokepath", EPSName::Unread },
    { "clippath", EPSName::Unread },
    { "reversepath", EPSName::Unread },
    { "pathforall", EPSName::Unread },
    { "uappend", EPSName::Unread },
    { "ustrokepath", EPSName::Unread },
    { "initclip", EPSName::Unread },
    // A procedure run again and again, or on a condition, is read once by the token scanner.
    { "repeat", EPSName::Unread },
    { "for", EPSName::Unread },
    { "forall", EPSName::Unread },
    { "loop", EPSName::Unread },
    { "if", EPSName::Unread },
    { "ifelse", EPSName::Unread },
    // Arithmetic leaves a number the reader does not compute for the operator after it.
    { "add", EPSName::Unread },
    { "sub", EPSName::Unread },
    { "mul", EPSName::Unread },
    { "div", EPSName::Unread },
    { "idiv", EPSName::Unread },
    { "mod", EPSName::Unread },
    { "neg", EPSName::Unread },
    { "abs", EPSName::Unread },
    { "sqrt", EPSName::Unread },
    { "sin", EPSName::Unread },
    { "cos", EPSName::Unread },
    { "roll", EPSName::Unread },
    { "index", EPSName::Unread },
    { "setlinecap", EPSName::Harmless },
    { "setlinejoin", EPSName::Harmless },
    { "setmiterlimit", EPSName::Harmless },
    { "setdash", EPSName::Dash },
    { "setflat", EPSName::Harmless },
    { "setstrokeadjust", EPSName::Harmless },
    { "setoverprint", EPSName::Harmless },
    { "setcolorspace", EPSName::Harmless },
    { "findfont", EPSName::Harmless },
    { "scalefont", EPSName::Harmless },
    { "setfont", EPSName::Harmless },
    { "selectfont", EPSName::Harmless },
    { "showpage", EPSName::Harmless },
    { "begin", EPSName::Harmless },
    { "end", EPSName::Harmless },
    { "def", EPSName::Harmless },
    { "bind", EPSName::Harmless },
    { "pop", EPSName::Harmless },
    { "exch", EPSName::Harmless },
    { "dup", EPSName::Harmless },
};

const Entry kShortNames[] = {
    { "A", EPSName::Harmless },
    { "O", EPSName::Harmless },
    { "R", EPSName::Harmless },
    { "D", EPSName::Harmless },
    { "XR", EPSName::Harmless },
    { "M", EPSName::Harmless },
    { "J", EPSName::Harmless },
    { "j", EPSName::Harmless },
    { "d", EPSName::Dash },
    { "i", EPSName::Harmless },
    { "u", EPSName::Harmless },
    { "U", EPSName::Harmless },
    { "Lb", EPSName::Harmless },
    { "LB", EPSName::Harmless },
    { "Np", EPSName::Harmless },
    { "gs", EPSName::Harmless },
    { "ri", EPSName::Harmless },
    { "obj", EPSName::Harmless },
    { "endobj", EPSName::Harmless },
    { "stream", EPSName::Harmless },
    { "endstream", EPSName::Harmless },
    { "BDC", EPSName::Harmless },
    { "BMC", EPSName::Harmless },
    { "EMC", EPSName::Harmless },
    { "MP", EPSName::Harmless },
    { "DP", EPSName::Harmless },
    { "BX", EPSName::Harmless },
    { "EX", EPSName::Harmless },
    { "BT", EPSName::Harmless },
    { "ET", EPSName::Harmless },
    { "Tf", EPSName::Harmless },
    { "Td", EPSName::Harmless },
    { "TD", EPSName::Harmless },
    { "Tm", EPSName::Harmless },
    { "T*", EPSName::Harmless },
    { "Tc", EPSName::Harmless },
    { "Tw", EPSName::Harmless },
    { "Tz", EPSName::Harmless },
    { "TL", EPSName::Harmless },
    { "Tr", EPSName::Harmless },
    { "Ts", EPSName::Harmless },
    { "To", EPSName::Harmless },
    { "TO", EPSName::Harmless },
    { "Tp", EPSName::Harmless },
    { "TP", EPSName::Harmless },
    { "Tj", EPSName::Text },
    { "TJ", EPSName::Text },
    { "Tx", EPSName::Text },
    { "TX", EPSName::Text },
    { "'", EPSName::Text },
    { "\"", EPSName::Text },
    { "Do", EPSName::Image },
    { "BI", EPSName::Image },
    { "ID", EPSName::Image },
    { "EI", EPSName::Image },
    { "W", EPSName::Clip },
    { "W*", EPSName::Clip },
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// PostScript's white space and delimiters: each ends a name.
bool EndsName(char c)
{
    return IsSpace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == '/';
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    int32_t inString = 0;
    for (const char c : text) {
        if (c == '(')
            inString++;
        else if (c == ')' && inString > 0)
            inString--;
        const bool breaks = EndsName(c);
        if (breaks || inString > 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The braces of a token outside its strings: opened minus closed.
int32_t BraceBalance(const std::string& text)
{
    int32_t balance = 0;
    int32_t inString = 0;
    for (const char c : text) {
        if (c == '(')
            inString++;
        else if (c == ')' && inString > 0)
            inString--;
        else if (inString == 0 && c == '{')
            balance++;
        else if (inString == 0 && c == '}')
            balance--;
    }
    return balance;
}

// A procedure body past this is not a definition worth keeping whole; past the larger bound
// braces that never balance are taken as damage, and the tokens are obeyed again.
constexpr size_t kMaxBody = 4096;
// A procedure of more numbers than a matrix or a colour is data for the file's own procedures:
// put in for its name wherever used, it would multiply every token that names it.
constexpr size_t kMaxValueWords = 16;
constexpr int64_t kMaxCollected = 1 << 20;

} // namespace

EPSName LookUpEPSName(const std::string& word)
{
    for (const Entry& entry : kNames)
        if (word == entry.name)
            return entry.meaning;
    return EPSName::Unknown;
}

EPSName LookUpShortName(const std::string& word)
{
    for (const Entry& entry : kShortNames)
        if (word == entry.name)
            return entry.meaning;
    return EPSName::Unknown;
}

std::string EPSOperatorWord(const std::string& token)
{
    const std::vector<std::string> words = Words(token);
    return words.empty() ? std::string() : words.back();
}

bool EPSOperands(const std::string& token, float* values, int32_t count)
{
    std::vector<float> numbers;
    const std::vector<std::string> words = Words(token);
    for (size_t i = 0; i + 1 < words.size(); i++) {
        const char* text = words[i].c_str();
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        // Something other than a number between the operands and the operator sits on the stack
        // above them: the operator's operands are the numbers after it.
        if (end == text || *end != '\0') {
            numbers.clear();
            continue;
        }
        numbers.push_back(value);
    }
    if (int32_t(numbers.size()) < count)
        return false;
    for (int32_t i = 0; i < count; i++)
        values[i] = numbers[numbers.size() - size_t(count) + size_t(i)];
    return true;
}

bool EPSDefinitions::Token(const std::string& token)
{
    switch (fState) {
    case State::Idle:
        if (token.size() > 1 && token[0] == '/') {
            Begin(token);
            return fState != State::Idle;
        }
        return false;
    case State::Named:
        if (LiteralName(token))
            return true;
        if (token[0] != '{') {
            fState = State::Idle;
            return Token(token);
        }
        fState = State::Body;
        Collect(token);
        return true;
    case State::Body:
        Collect(token);
        return true;
    case State::Loaded:
    case State::AwaitLoadDef:
        return LoadDef(token);
    case State::AwaitDef:
        return EndOfDefinition(token);
    }
    return false;
}

// /M /moveto load def names the operator itself, as /M { moveto } def names a procedure that
// calls it. A literal name bound as it stands (/M /moveto def) is a value, no operator.
bool EPSDefinitions::LoadDef(const std::string& token)
{
    if (fState == State::Loaded && token == "load") {
        fState = State::AwaitLoadDef;
        return true;
    }
    if (fState == State::AwaitLoadDef && IsDef(token)) {
        fBody = fLoaded;
        Finish();
        return true;
    }
    fState = State::Idle;
    return Token(token);
}

bool EPSDefinitions::EndOfDefinition(const std::string& token)
{
    // "def/next {...}": a definition's end run together with the start of the next one, as
    // prologs packed on few lines write them.
    const size_t slash = token.find('/');
    if (slash != std::string::npos && slash > 0) {
        const std::vector<std::string> before = Words(token.substr(0, slash));
        bool ends = !before.empty() && IsDef(before.back());
        for (const std::string& word : before)
            ends = ends && (word == "bind" || IsDef(word));
        if (ends) {
            Finish();
            Token(token.substr(slash));
            return true;
        }
    }
    const std::vector<std::string> words = Words(token);
    bool def = false;
    for (const std::string& word : words)
        def = IsDef(word);
    bool onlyBinding = !words.empty();
    for (const std::string& word : words)
        onlyBinding = onlyBinding && (word == "bind" || IsDef(word));
    if (!onlyBinding) {
        fState = State::Idle;
        return Token(token);
    }
    if (def)
        Finish();
    return true;
}

// "/name" alone waits for its procedure; "/name{..." or "/name {..." starts it at once.
void EPSDefinitions::Begin(const std::string& token)
{
    size_t end = 1;
    while (end < token.size() && !IsSpace(token[end]) && token[end] != '{' && token[end] != '/'
        && token[end] != '[' && token[end] != '(' && token[end] != '<')
        end++;
    fName = token.substr(1, end - 1);
    fBody.clear();
    fDepth = 0;
    fCollected = 0;
    size_t rest = end;
    while (rest < token.size() && IsSpace(token[rest]))
        rest++;
    if (fName.empty()) {
        fState = State::Idle;
        return;
    }
    if (rest == token.size()) {
        fState = State::Named;
        return;
    }
    if (LiteralName(token.substr(rest)))
        return;
    if (token[rest] != '{') {
        fState = State::Idle;
        return;
    }
    fState = State::Body;
    Collect(token.substr(rest));
}

bool EPSDefinitions::LiteralName(const std::string& token)
{
    if (token.size() < 2 || token[0] != '/')
        return false;
    for (size_t i = 1; i < token.size(); i++)
        if (EndsName(token[i]))
            return false;
    fLoaded = token.substr(1);
    fState = State::Loaded;
    return true;
}

void EPSDefinitions::Collect(const std::string& text)
{
    fCollected += int64_t(text.size()) + 1;
    if (fCollected > kMaxCollected) {
        Abandon();
        return;
    }
    if (fBody.size() < kMaxBody)
        fBody += text + " ";
    fDepth += BraceBalance(text);
    if (fDepth > 0)
        return;
    // The procedure has closed: "def" may close the same token or follow it.
    const size_t close = text.rfind('}');
    const std::string after = close == std::string::npos ? std::string() : text.substr(close + 1);
    const std::vector<std::string> tail = Words(after);
    for (const std::string& word : tail) {
        if (IsDef(word)) {
            Finish();
            // "}bd/next {...": the next definition begins in the same token.
            const size_t slash = after.find('/');
            if (slash != std::string::npos)
                Token(after.substr(slash));
            return;
        }
        if (word != "bind") {
            fState = State::Idle;
            return;
        }
    }
    fState = State::AwaitDef;
}

bool IsNumber(const std::string& word)
{
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

void EPSDefinitions::Finish()
{
    fState = State::Idle;
    // A name of the file's own for def (matplotlib's /_d { bind def }) ends definitions as def does.
    bool defines = false, others = false;
    for (const std::string& word : Words(fBody)) {
        defines = defines || word == "def";
        others = others || (word != "def" && word != "bind" && word != "{" && word != "}");
    }
    if (defines && !others)
        fDefWords.insert(fName);
    std::vector<std::string> words;
    std::string numbers;
    bool onlyNumbers = true;
    for (const std::string& word : Words(fBody))
        if (word != "bind" && word != "def" && word != "exec") {
            words.push_back(word);
            onlyNumbers = onlyNumbers && IsNumber(word);
            numbers += (numbers.empty() ? "" : " ") + word;
        }
    fValues.erase(fName);
    fAliases.erase(fName);
    if (onlyNumbers && !words.empty() && words.size() <= kMaxValueWords && fBody.find('[') == std::string::npos) {
        fValues[fName] = numbers;
        fMeanings[fName] = EPSName::Harmless;
        return;
    }
    EPSName meaning = EPSName::Unread;
    if (words.empty()) {
        meaning = EPSName::Harmless;
        fAliases.insert(fName);
    } else if (words.size() == 1) {
        // A name for another: the operator's meaning, or the meaning the file gave that name.
        // A name for a longer procedure stays one: it is not that procedure's short operator.
        meaning = LookUpEPSName(words[0]);
        const bool alias = meaning != EPSName::Unknown || Alias(words[0]);
        if (meaning == EPSName::Unknown)
            meaning = Meaning(words[0]);
        if (meaning == EPSName::Unknown)
            meaning = EPSName::Unread;
        if (alias)
            fAliases.insert(fName);
    } else {
        // A procedure that draws is known by the content the reader leaves out of it.
        bool image = false, text = false, clip = false;
        for (const std::string& word : words) {
            EPSName inner = LookUpEPSName(word);
            if (inner == EPSName::Unknown)
                inner = Meaning(word);
            image = image || inner == EPSName::Image;
            text = text || inner == EPSName::Text;
            clip = clip || inner == EPSName::Clip;
        }
        meaning = image ? EPSName::Image : text ? EPSName::Text : clip ? EPSName::Clip : EPSName::Unread;
    }
    fMeanings[fName] = meaning;
}

void EPSDefinitions::Abandon()
{
    fState = State::Idle;
    fBody.clear();
    fDepth = 0;
}

std::string EPSDefinitions::Expand(const std::string& token) const
{
    if (fValues.empty())
        return token;
    std::string out;
    std::string word;
    bool literal = false; // a /name is the name itself, not its value
    int32_t inString = 0;
    auto flush = [&]() {
        const auto found = word.empty() || literal ? fValues.end() : fValues.find(word);
        out += found == fValues.end() ? word : found->second;
        word.clear();
        literal = false;
    };
    for (const char c : token) {
        if (c == '(')
            inString++;
        else if (c == ')' && inString > 0)
            inString--;
        const bool delimiter = EndsName(c);
        if (inString > 0 || delimiter) {
            flush();
            out += c;
            literal = inString == 0 && c == '/';
            continue;
        }
        word += c;
    }
    flush();
    return out;
}

bool EPSDefinitions::IsDef(const std::string& word) const { return word == "def" || fDefWords.count(word) != 0; }

bool EPSDefinitions::Alias(const std::string& word) const { return fAliases.count(word) != 0; }

EPSName EPSDefinitions::Meaning(const std::string& word) const
{
    const auto found = fMeanings.find(word);
    return found == fMeanings.end() ? EPSName::Unknown : found->second;
}
