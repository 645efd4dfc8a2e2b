/*
 * Gives Lua string search, match, substitution and repeat functions that a script cannot use to
 * outrun its time budget. FindOrMatch, NextMatch and GSub set up a Matcher on the C stack with
 * Begin, then call Reset and MatchFrom at successive subject positions until one matches.
 * MatchFrom walks the pattern and recurses through Nested wherever it may have to come back and
 * try another way. The work is counted in Step, which leaves by a Lua error once the budget is
 * spent. The state must allocate through LuaLimits, since the budget is found from its allocator
 * data, and the global table string must exist before InstallBoundedStringFunctions runs.
 */
#include "lua_patterns.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua_limits.h"

// Lua errors unwind with longjmp through these functions: nothing here may own a resource or
// have a destructor.

namespace {

constexpr int kMaxCaptures = 32;
// Nested pattern items deeper than this are refused rather than run out of C stack.
constexpr int kMaxNesting = 200;
// Matching steps between two looks at the clock.
constexpr uint32_t kStepsPerCheck = 1u << 12;
// Both markers are negative so that they can share fLength with real lengths, which are zero or
// more.
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;
constexpr char kSpecials[] = "^$*+?.([%-";

// A piece of the subject; fLength holds its byte count, or one of the two markers above while it
// is open or when it records just a position.
struct Capture {
    const char* fStart;
    ptrdiff_t fLength;
};

// The state of one search. The pointers lead into strings that Lua owns, so those strings must
// stay on the stack or in upvalues for as long as the Matcher is used.
struct Matcher {
    lua_State* fState;
    const char* fSubject;
    const char* fSubjectEnd;
    const char* fPatternEnd;
    int fNesting;
    int fCaptureCount;
    uint32_t fSteps;
    Capture fCaptures[kMaxCaptures];
};

// Callers may step over a leading '^' before or after this call, because only the end of the
// pattern is kept, not its start.
void Begin(Matcher& m, lua_State* state, const char* subject, size_t length, const char* pattern)
{
    m.fState = state;
    m.fSubject = subject;
    m.fSubjectEnd = subject + length;
    // Patterns end at their first zero byte, as the library's always have.
    m.fPatternEnd = pattern + std::strlen(pattern);
    m.fNesting = 0;
    m.fCaptureCount = 0;
    m.fSteps = 0;
}

// Drops the captures a previous successful match left behind. fSteps is kept on purpose: many
// short attempts, each under the threshold, still add up to a look at the clock.
void Reset(Matcher& m)
{
    m.fNesting = 0;
    m.fCaptureCount = 0;
}

// Counts work done: one step, or for a scan of pattern text (a set, which may be megabytes
// long), a step for every few bytes of it.
void Step(Matcher& m, size_t bytesScanned = 0)
{
    // The scan's share is capped before the cast, so the sum cannot overflow: at most 4095 + 1 +
    // 4096. A set of 800 bytes costs 101 steps.
    m.fSteps += 1 + uint32_t(bytesScanned / 8 < kStepsPerCheck ? bytesScanned / 8 : kStepsPerCheck);
    if (m.fSteps >= kStepsPerCheck) {
        m.fSteps = 0;
        LuaLimits::StopIfSpent(m.fState);
    }
}

int Byte(char c)
{
    return static_cast<unsigned char>(c);
}

// Where the single-character item that starts at p ends.
const char* ItemEnd(Matcher& m, const char* p)
{
    const char c = *p++;
    if (c == '%') {
        // A '%' needs a character after it; without this test the return would point past the
        // pattern's end.
        if (p >= m.fPatternEnd)
            luaL_error(m.fState, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c != '[')
        return p;
    const char* open = p;
    if (p < m.fPatternEnd && *p == '^')
        p++;
    // The first character of a set is itself even when it is ']'.
    do {
        // The loop goes on at the pattern's end just to reach this error, so a set without its ']'
        // never yields an item end.
        if (p >= m.fPatternEnd)
            luaL_error(m.fState, "malformed pattern (missing ']')");
        const char d = *p++;
        // The character after '%' is skipped unseen, so "[%]]" is a set holding ']' and ends at
        // the second bracket.
        if (d == '%' && p < m.fPatternEnd)
            p++;
    } while (p >= m.fPatternEnd || *p != ']');
    Step(m, size_t(p - open));
    return p + 1;
}

// The letter is lowered to choose the test and its own case then decides the sign: for '7' and 'D'
// isdigit is true, so the result is false. Letters that name no class, and punctuation, stand for
// themselves, which is how "%." matches a dot. c must be 0 to 255, as Byte gives it, for the ctype
// calls.
bool InClass(int c, int letter)
{
    bool result;
    switch (std::tolower(letter)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return letter == c;
    }
    // An upper-case class letter is the complement.
    return std::isupper(letter) ? !result : result;
}

// Whether c is in the set from open ('[') to close (its ']').
bool InSet(int c, const char* open, const char* close)
{
    const char* p = open + 1;
    // The answer a hit gives; falling out of the loop gives the opposite. For "[^a]" it is false,
    // so 'a' returns false and 'b' returns true at the end.
    bool member = true;
    if (*p == '^') {
        member = false;
        p++;
    }
    while (p < close) {
        if (*p == '%' && p + 1 < close) {
            if (InClass(c, Byte(p[1])))
                return member;
            // A class is consumed before ranges are considered, so in "[%a-z]" the '-' and the 'z'
            // are plain members.
            p += 2;
        } else if (p + 2 < close && p[1] == '-') {
            // Both ends are included and compared as unsigned bytes. A '-' just before the closing
            // bracket forms no range: in "[a-]" both characters are members.
            if (Byte(p[0]) <= c && c <= Byte(p[2]))
                return member;
            p += 3;
        } else {
            if (Byte(*p) == c)
                return member;
            p++;
        }
    }
    return !member;
}

// Whether the subject character at s matches the item from p to itemEnd.
bool ItemMatches(Matcher& m, const char* s, const char* p, const char* itemEnd)
{
    // No item matches at the end of the subject, not even '.' or "%z"; this is also what ends the
    // loops in Greedy and Lazy.
    if (s >= m.fSubjectEnd)
        return false;
    const int c = Byte(*s);
    switch (*p) {
    case '.': return true;
    case '%': return InClass(c, Byte(p[1]));
    // The set is read again for each subject character tested, so its length is charged each time.
    // itemEnd - 1 is its closing bracket.
    case '[': Step(m, size_t(itemEnd - p)); return InSet(c, p, itemEnd - 1);
    default: return Byte(*p) == c;
    }
}

const char* MatchFrom(Matcher& m, const char* s, const char* p);

// Used for each match of the rest of the pattern that the caller may have to retry. The count goes
// down again on return, so it measures depth and not the number of tries: 200 levels may be open
// at once and the next raises the error. A capture such as "(a)" takes two levels, one for each
// bracket.
const char* Nested(Matcher& m, const char* s, const char* p)
{
    if (++m.fNesting > kMaxNesting)
        luaL_error(m.fState, "pattern too complex");
    const char* end = MatchFrom(m, s, p);
    m.fNesting--;
    return end;
}

// Takes as many characters as the item matches, then gives them back one at a time until the rest
// of the pattern fits. With "a*ab" on "aaab" it counts 3, the rest fails there, and at 2 the rest
// matches up to offset 4. itemEnd + 1 steps over the quantifier.
const char* Greedy(Matcher& m, const char* s, const char* p, const char* itemEnd)
{
    ptrdiff_t count = 0;
    while (ItemMatches(m, s + count, p, itemEnd)) {
        Step(m);
        count++;
    }
    for (; count >= 0; count--) {
        Step(m);
        if (const char* end = Nested(m, s + count, itemEnd + 1))
            return end;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only when that fails, so the
// shortest run wins: "a.-c" on "abcbc" ends at offset 3, not 5.
const char* Lazy(Matcher& m, const char* s, const char* p, const char* itemEnd)
{
    for (;;) {
        Step(m);
        if (const char* end = Nested(m, s, itemEnd + 1))
            return end;
        if (!ItemMatches(m, s, p, itemEnd))
            return nullptr;
        s++;
    }
}

const char* OpenCapture(Matcher& m, const char* s, const char* p, ptrdiff_t kind)
{
    if (m.fCaptureCount >= kMaxCaptures)
        luaL_error(m.fState, "too many captures");
    m.fCaptures[m.fCaptureCount] = Capture { s, kind };
    m.fCaptureCount++;
    const char* end = Nested(m, s, p);
    // A failed attempt must leave the captures as it found them, since the caller may go on to try
    // another way that opens this slot again.
    if (!end)
        m.fCaptureCount--;
    return end;
}

const char* CloseCapture(Matcher& m, const char* s, const char* p)
{
    int open = m.fCaptureCount - 1;
    // Closes the innermost open capture: in "(a(b))" the first ')' closes the second capture and
    // the next one the first. Position captures carry another marker and are passed over.
    while (open >= 0 && m.fCaptures[open].fLength != kCaptureOpen)
        open--;
    if (open < 0)
        luaL_error(m.fState, "invalid pattern capture");
    m.fCaptures[open].fLength = s - m.fCaptures[open].fStart;
    const char* end = Nested(m, s, p);
    // Opened again so that a shorter or longer try can close it elsewhere: "(a*)b" may reach this
    // bracket several times.
    if (!end)
        m.fCaptures[open].fLength = kCaptureOpen;
    return end;
}

// %bxy: a run from x to its matching y.
const char* Balanced(Matcher& m, const char* s, const char* p)
{
    if (p + 1 >= m.fPatternEnd)
        luaL_error(m.fState, "missing arguments to '%%b'");
    if (s >= m.fSubjectEnd || *s != p[0])
        return nullptr;
    int depth = 1;
    for (const char* t = s + 1; t < m.fSubjectEnd; t++) {
        Step(m);
        // The closing character is tested first, so when both are the same the next occurrence
        // ends the run. With "%b()" on "(a(b)c)" the depth goes 1, 2, 1, 0 and the end is offset
        // 7.
        if (*t == p[1]) {
            if (--depth == 0)
                return t + 1;
        } else if (*t == p[0]) {
            depth++;
        }
    }
    return nullptr;
}

// %1 to %9: the text an earlier capture took, again.
const char* SameAsCapture(Matcher& m, const char* s, int digit)
{
    const int index = digit - '1';
    // Refuses "%0", whose index is -1, as well as captures not begun or not yet closed.
    if (index < 0 || index >= m.fCaptureCount || m.fCaptures[index].fLength == kCaptureOpen)
        luaL_error(m.fState, "invalid capture index");
    const ptrdiff_t length = m.fCaptures[index].fLength;
    // Only the position marker can still be negative here; such a capture has no text, so the
    // match fails without an error.
    if (length < 0)
        return nullptr;
    // The remaining length is checked first, which keeps memcmp inside the subject. An empty
    // capture matches anywhere and moves nothing.
    if (m.fSubjectEnd - s >= length && std::memcmp(m.fCaptures[index].fStart, s, size_t(length)) == 0)
        return s + length;
    return nullptr;
}

// %f[set]: the place between a character outside the set and one inside it.
const char* Frontier(Matcher& m, const char* s, const char* p)
{
    if (p >= m.fPatternEnd || *p != '[')
        luaL_error(m.fState, "missing '[' after '%%f' in pattern");
    const char* itemEnd = ItemEnd(m, p);
    // The edges of the subject count as zero bytes. The character before s is looked up in the
    // whole subject, so one that lies before the search's start position still counts.
    const int before = s == m.fSubject ? 0 : Byte(s[-1]);
    const int after = s < m.fSubjectEnd ? Byte(*s) : 0;
    Step(m, 2 * size_t(itemEnd - p));
    // Returns a place in the pattern, unlike the other helpers, because a frontier consumes no
    // subject text. "%f[%a]" on "1ab" holds at offset 1, between '1' and 'a'.
    if (!InSet(before, p, itemEnd - 1) && InSet(after, p, itemEnd - 1))
        return itemEnd;
    return nullptr;
}

// The end of the match of the pattern from p at subject position s, or null.
const char* MatchFrom(Matcher& m, const char* s, const char* p)
{
    // Plain items, and the pattern after an item that cannot be retried, are handled by going
    // round again, so long literal patterns use no nesting.
    for (;;) {
        Step(m);
        // Using up the pattern is success, wherever s stands; the subject need not be used up.
        if (p >= m.fPatternEnd)
            return s;
        if (*p == '(') {
            if (p + 1 < m.fPatternEnd && p[1] == ')')
                return OpenCapture(m, s, p + 2, kCapturePosition);
            return OpenCapture(m, s, p + 1, kCaptureOpen);
        }
        if (*p == ')')
            return CloseCapture(m, s, p + 1);
        // '$' is an anchor only as the pattern's last character; elsewhere it falls through and
        // matches itself.
        if (*p == '$' && p + 1 == m.fPatternEnd)
            return s == m.fSubjectEnd ? s : nullptr;
        if (*p == '%' && p + 1 < m.fPatternEnd) {
            const char next = p[1];
            if (next == 'b') {
                s = Balanced(m, s, p + 2);
                if (!s)
                    return nullptr;
                // Steps over the '%', the 'b' and the two delimiters.
                p += 4;
                continue;
            }
            if (next == 'f') {
                p = Frontier(m, s, p + 2);
                if (!p)
                    return nullptr;
                continue;
            }
            if (std::isdigit(Byte(next))) {
                s = SameAsCapture(m, s, next);
                if (!s)
                    return nullptr;
                // No quantifier is looked for here: in "%1*" the star becomes the next item and
                // matches a literal star.
                p += 2;
                continue;
            }
        }
        const char* itemEnd = ItemEnd(m, p);
        const bool matches = ItemMatches(m, s, p, itemEnd);
        const char quantifier = itemEnd < m.fPatternEnd ? *itemEnd : 0;
        // Tries with the character first, nested because it may fail, then carries on without it
        // in the same loop.
        if (quantifier == '?') {
            if (matches) {
                if (const char* end = Nested(m, s + 1, itemEnd + 1))
                    return end;
            }
            p = itemEnd + 1;
            continue;
        }
        if (quantifier == '*')
            return Greedy(m, s, p, itemEnd);
        // The first character is required and already matched, so Greedy starts after it and may
        // go down to zero more.
        if (quantifier == '+')
            return matches ? Greedy(m, s + 1, p, itemEnd) : nullptr;
        if (quantifier == '-')
            return Lazy(m, s, p, itemEnd);
        if (!matches)
            return nullptr;
        s++;
        p = itemEnd;
    }
}

// Pushes capture i of the match from s to end; without captures, capture 0 is the whole match.
void PushCapture(Matcher& m, int i, const char* s, const char* end)
{
    // With no captures in the pattern, index 0 stands for the whole match; any other index missing
    // from the match is an error.
    if (i >= m.fCaptureCount) {
        if (i != 0)
            luaL_error(m.fState, "invalid capture index");
        lua_pushlstring(m.fState, s, size_t(end - s));
        return;
    }
    const Capture& capture = m.fCaptures[i];
    // Reached when the pattern ends before the ')' of a capture, as in "(a": the match itself
    // succeeds and the fault shows only here.
    if (capture.fLength == kCaptureOpen)
        luaL_error(m.fState, "unfinished capture");
    // Positions are given to Lua counting from 1, so one at the subject's start is 1.
    if (capture.fLength == kCapturePosition)
        lua_pushinteger(m.fState, lua_Integer(capture.fStart - m.fSubject + 1));
    else
        lua_pushlstring(m.fState, capture.fStart, size_t(capture.fLength));
}

// Pushes every capture (the whole match when there are none and s is given); their count.
int PushCaptures(Matcher& m, const char* s, const char* end)
{
    // A null s means that the caller has already reported where the match lies, so a pattern
    // without captures pushes nothing.
    const int count = m.fCaptureCount == 0 && s ? 1 : m.fCaptureCount;
    luaL_checkstack(m.fState, count, "too many captures");
    for (int i = 0; i < count; i++)
        PushCapture(m, i, s, end);
    return count;
}

// A start position relative to a subject of the given length, from 0.
size_t StartOffset(lua_Integer position, size_t length)
{
    // Negative positions count from the end: -1 in a subject of 5 becomes 5, so offset 4. Those
    // before the start become 0, and those past the end become the length, which still allows an
    // empty match there.
    if (position < 0)
        position += lua_Integer(length) + 1;
    if (position <= 0)
        return 0;
    return size_t(position - 1) > length ? length : size_t(position - 1);
}

int FindOrMatch(lua_State* state, bool find)
{
    size_t subjectLength = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checklstring(state, 2, &patternLength);
    const size_t start = StartOffset(luaL_optinteger(state, 3, 1), subjectLength);
    // Plain search is chosen by the fourth argument or when the pattern has no special character.
    // It uses the pattern's full length, whereas the Matcher stops at the first zero byte.
    if (find && (lua_toboolean(state, 4) || !std::strpbrk(pattern, kSpecials))) {
        // memmem does not slow down to the product of the two lengths, as a plain scan would.
        const void* at = patternLength == 0
            ? subject + start
            : memmem(subject + start, subjectLength - start, pattern, patternLength);
        if (!at) {
            lua_pushnil(state);
            return 1;
        }
        // An empty pattern is found at the start position with an end one lower: on "abc" the
        // results are 1 and 0.
        const ptrdiff_t offset = static_cast<const char*>(at) - subject;
        lua_pushinteger(state, lua_Integer(offset + 1));
        lua_pushinteger(state, lua_Integer(offset + ptrdiff_t(patternLength)));
        return 2;
    }
    Matcher m;
    Begin(m, state, subject, subjectLength, pattern);
    const bool anchored = *pattern == '^';
    if (anchored)
        pattern++;
    const char* s = subject + start;
    // The position just past the last character is tried too, so that an empty match can be found
    // there: a subject of 2 bytes has the starts 0, 1 and 2. An anchored pattern gets a single
    // try, at the start position and not at the subject's beginning.
    do {
        Reset(m);
        Step(m);
        if (const char* end = MatchFrom(m, s, pattern)) {
            if (!find)
                return PushCaptures(m, s, end);
            lua_pushinteger(state, lua_Integer(s - subject + 1));
            // end is one past the match counting from 0, which equals its last character counting
            // from 1, so nothing is added.
            lua_pushinteger(state, lua_Integer(end - subject));
            return PushCaptures(m, nullptr, nullptr) + 2;
        }
    } while (s++ < m.fSubjectEnd && !anchored);
    lua_pushnil(state);
    return 1;
}

int Find(lua_State* state)
{
    return FindOrMatch(state, true);
}

int MatchFunction(lua_State* state)
{
    return FindOrMatch(state, false);
}

// The iterator of gmatch; its upvalues are the subject, the pattern and the next start offset.
int NextMatch(lua_State* state)
{
    size_t subjectLength = 0;
    const char* subject = lua_tolstring(state, lua_upvalueindex(1), &subjectLength);
    const char* pattern = lua_tostring(state, lua_upvalueindex(2));
    const auto offset = size_t(lua_tointeger(state, lua_upvalueindex(3)));
    Matcher m;
    // The pattern is passed on whole: a leading '^' is no anchor here and matches itself.
    Begin(m, state, subject, subjectLength, pattern);
    for (const char* s = subject + offset; s <= m.fSubjectEnd; s++) {
        Reset(m);
        Step(m);
        const char* end = MatchFrom(m, s, pattern);
        if (!end)
            continue;
        // An empty match moves on by one, or the iterator would find it for ever.
        const ptrdiff_t next = end == s ? end - subject + 1 : end - subject;
        // Stored before returning, since the iterator keeps no other state between calls. After an
        // empty match at the very end it is the length plus 1, which makes the next call's loop
        // end at once.
        lua_pushinteger(state, lua_Integer(next));
        lua_replace(state, lua_upvalueindex(3));
        return PushCaptures(m, s, end);
    }
    return 0;
}

int GMatch(lua_State* state)
{
    luaL_checkstring(state, 1);
    luaL_checkstring(state, 2);
    // Drops extra arguments so that the subject, the pattern and the 0 pushed next are exactly the
    // three upvalues, in the order NextMatch reads them.
    lua_settop(state, 2);
    lua_pushinteger(state, 0);
    lua_pushcclosure(state, NextMatch, 3);
    return 1;
}

// Adds a replacement string with its %0 to %9 and %% to the buffer.
void AddReplacementText(Matcher& m, luaL_Buffer& buffer, const char* s, const char* end)
{
    size_t length = 0;
    const char* text = lua_tolstring(m.fState, 3, &length);
    for (size_t i = 0; i < length; i++) {
        Step(m);
        // A lone '%' at the end of the replacement is copied as it is.
        if (text[i] != '%' || i + 1 == length) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        const char next = text[++i];
        if (!std::isdigit(Byte(next))) {
            luaL_addchar(&buffer, next);
        } else if (next == '0') {
            luaL_addlstring(&buffer, s, size_t(end - s));
        } else {
            // "%1" is capture 0 here, so in a pattern without captures it gives the whole match,
            // the same as "%0".
            PushCapture(m, next - '1', s, end);
            luaL_addvalue(&buffer);
        }
    }
}

// Adds exactly one replacement to the buffer. The buffer may keep pieces of its own on the stack,
// so the replacement argument is reached by its fixed index 3, and each path must take off what it
// pushed.
void AddReplacement(Matcher& m, luaL_Buffer& buffer, const char* s, const char* end)
{
    lua_State* state = m.fState;
    const int kind = lua_type(state, 3);
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING) {
        AddReplacementText(m, buffer, s, end);
        return;
    }
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(state, 3);
        const int count = PushCaptures(m, s, end);
        lua_call(state, count, 1);
    } else {
        // A table is asked with the first capture as the key, or the whole match when there are
        // none.
        PushCapture(m, 0, s, end);
        lua_gettable(state, 3);
    }
    if (!lua_toboolean(state, -1)) {
        // nil or false keeps the matched text.
        lua_pop(state, 1);
        lua_pushlstring(state, s, size_t(end - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(&buffer);
}

int GSub(lua_State* state)
{
    size_t subjectLength = 0;
    const char* subject = luaL_checklstring(state, 1, &subjectLength);
    const char* pattern = luaL_checkstring(state, 2);
    const int kind = lua_type(state, 3);
    luaL_argcheck(state,
        kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
        "string/function/table expected");
    // The default can never cut the work short: a subject of n bytes has n + 1 places to match,
    // each used at most once.
    const lua_Integer most = luaL_optinteger(state, 4, lua_Integer(subjectLength) + 1);
    const bool anchored = *pattern == '^';
    if (anchored)
        pattern++;
    Matcher m;
    Begin(m, state, subject, subjectLength, pattern);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    const char* s = subject;
    lua_Integer count = 0;
    while (count < most) {
        Reset(m);
        Step(m);
        const char* end = MatchFrom(m, s, pattern);
        if (end) {
            count++;
            AddReplacement(m, buffer, s, end);
        }
        // Each turn moves on or ends the loop. After an empty match one character is copied, so
        // replacing "" by "-" in "abc" gives "-a-b-c-" with a count of 4. After a longer match an
        // empty one may follow at its end: "%w*" replaced by "x" in "abc" gives "xx" and 2.
        if (end && end > s)
            s = end;
        else if (s < m.fSubjectEnd)
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored)
            break;
    }
    // Copies what the loop did not reach, when the count or the anchor stopped it early.
    luaL_addlstring(&buffer, s, size_t(m.fSubjectEnd - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(state, count);
    return 2;
}

// Builds the whole result in one block, doubling what is written: an empty piece asked for
// 10^15 times, or a one-byte piece asked for a billion times, costs no loop of that length.
int Repeat(lua_State* state)
{
    size_t length = 0;
    const char* piece = luaL_checklstring(state, 1, &length);
    const lua_Integer times = luaL_checkinteger(state, 2);
    if (times <= 0 || length == 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    // Dividing avoids the overflow that multiplying first could cause. For a piece of 3 bytes the
    // quotient is 22369621, so that many repeats pass and one more is refused.
    if (size_t(times) > kScriptLargestBlock / length)
        return luaL_error(state, "resulting string too large (longer than %d MB)", int(kScriptLargestBlock >> 20));
    const size_t total = length * size_t(times);
    // Memory owned by Lua, so if a later call raises an error the collector frees it. It and the
    // final string exist together for a moment, about twice the result's size.
    auto* block = static_cast<char*>(lua_newuserdata(state, total));
    std::memcpy(block, piece, length);
    size_t done = length;
    while (done < total) {
        // Never more than is already written, so source and target do not overlap. For 3 bytes 5
        // times, done goes 3, 6, 12, and the last copy is the 3 left of 15.
        const size_t more = done < total - done ? done : total - done;
        std::memcpy(block + done, block, more);
        done += more;
    }
    lua_pushlstring(state, block, total);
    return 1;
}

} // namespace

void InstallBoundedStringFunctions(lua_State* state)
{
    static const luaL_Reg kFunctions[] = {
        { "find", Find },
        { "match", MatchFunction },
        { "gmatch", GMatch },
        { "gfind", GMatch },
        { "gsub", GSub },
        { "rep", Repeat },
        { nullptr, nullptr },
    };
    lua_getglobal(state, "string");
    // Without a string table nothing is installed, so the string library has to be opened before
    // this.
    if (lua_istable(state, -1)) {
        for (const luaL_Reg* f = kFunctions; f->name; f++) {
            // gfind is the old name, present only when the library was built with it.
            lua_getfield(state, -1, f->name);
            const bool present = !lua_isnil(state, -1);
            lua_pop(state, 1);
            if (!present && std::strcmp(f->name, "gfind") == 0)
                continue;
            lua_pushcfunction(state, f->func);
            lua_setfield(state, -2, f->name);
        }
    }
    lua_pop(state, 1);
}
