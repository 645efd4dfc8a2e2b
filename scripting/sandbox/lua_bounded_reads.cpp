#include "lua_bounded_reads.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua_layer_writes.h"
#include "lua_limits.h"

namespace {

// The longest text one read gives: the largest string less what Lua keeps beside its bytes.
constexpr size_t kMostRead = kScriptLargestBlock - 1024;
// Lua's own bound on a number's text: longer, it is no number any reader wrote.
constexpr int kMostNumberLength = 200;

FILE* OpenFileAt(lua_State* state, int index)
{
    FILE** file = static_cast<FILE**>(luaL_checkudata(state, index, LUA_FILEHANDLE));
    if (!*file)
        luaL_error(state, "attempt to use a closed file");
    return *file;
}

int TooLong(lua_State* state, const char* what)
{
    return luaL_error(state, "%s is longer than a string may be (%d MB): read it in parts with file:read(n)", what,
        int(kScriptLargestBlock >> 20));
}

// Bytes read between two looks at the budget once a read outgrows its first piece.
constexpr size_t kPiece = size_t(64) << 10;

// What a long read gathers, in one block of the state's memory (counted against its ceiling)
// that doubles as it fills: Lua's own buffer joins its pieces again and again, seconds of copying
// for tens of megabytes. Kept in a userdata whose finaliser frees it, so that a read stopped by
// the budget leaves nothing behind.
struct Gathered {
    char* fData;
    size_t fSize;
    size_t fCapacity;
};

void Release(lua_State* state, Gathered* gathered)
{
    if (!gathered->fData)
        return;
    void* limits = nullptr;
    const lua_Alloc allocate = lua_getallocf(state, &limits);
    allocate(limits, gathered->fData, gathered->fCapacity, 0);
    gathered->fData = nullptr;
    gathered->fCapacity = 0;
}

int ReleaseGathered(lua_State* state)
{
    Release(state, static_cast<Gathered*>(lua_touserdata(state, 1)));
    return 0;
}

// Room for `more` bytes past what the block holds; never asked past kMostRead in all.
char* Room(lua_State* state, Gathered* gathered, size_t more)
{
    if (gathered->fSize + more <= gathered->fCapacity)
        return gathered->fData + gathered->fSize;
    size_t capacity = gathered->fCapacity ? gathered->fCapacity : kPiece;
    while (capacity < gathered->fSize + more)
        capacity *= 2;
    if (capacity > kMostRead)
        capacity = kMostRead;
    void* limits = nullptr;
    const lua_Alloc allocate = lua_getallocf(state, &limits);
    void* grown = allocate(limits, gathered->fData, gathered->fCapacity, capacity);
    if (!grown)
        luaL_error(state, "not enough memory");
    gathered->fData = static_cast<char*>(grown);
    gathered->fCapacity = capacity;
    return gathered->fData + gathered->fSize;
}

// Pushes a block holding the bytes given.
Gathered* NewGathered(lua_State* state, const char* bytes, size_t size)
{
    auto* gathered = static_cast<Gathered*>(lua_newuserdata(state, sizeof(Gathered)));
    *gathered = Gathered { nullptr, 0, 0 };
    if (luaL_newmetatable(state, "celvane.gathered read")) {
        lua_pushcfunction(state, ReleaseGathered);
        lua_setfield(state, -2, "__gc");
    }
    lua_setmetatable(state, -2);
    std::memcpy(Room(state, gathered, size), bytes, size);
    gathered->fSize = size;
    return gathered;
}

// Replaces the block on top of the stack with the string it holds; its length.
size_t PushGathered(lua_State* state, Gathered* gathered)
{
    const size_t size = gathered->fSize;
    lua_pushlstring(state, gathered->fData, size);
    Release(state, gathered);
    lua_remove(state, -2);
    return size;
}

// Up to `most` bytes, in pieces with a look at the budget before each; true when any was read.
bool ReadChars(lua_State* state, FILE* file, size_t most, const char* what)
{
    char first[LUAL_BUFFERSIZE];
    const size_t want = most < sizeof first ? most : sizeof first;
    const size_t got = std::fread(first, 1, want, file);
    if (got < want || got == most) {
        lua_pushlstring(state, first, got);
        return got > 0;
    }
    Gathered* gathered = NewGathered(state, first, got);
    // Taken at once when the file says how much is left: growing by doubling copies it again and
    // again.
    struct stat info;
    const long at = std::ftell(file);
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && at >= 0 && info.st_size > at) {
        const size_t left = size_t(info.st_size - at);
        const size_t expected = left < most - got ? left : most - got;
        Room(state, gathered, expected < kMostRead - got ? expected : kMostRead - got);
    }
    while (gathered->fSize < most) {
        LuaLimits::StopIfSpent(state);
        if (gathered->fSize == kMostRead) {
            // At the longest string: refused only when the file really holds more.
            const int next = std::getc(file);
            if (next == EOF)
                break;
            std::ungetc(next, file);
            return TooLong(state, what);
        }
        size_t piece = most - gathered->fSize < kPiece ? most - gathered->fSize : kPiece;
        if (piece > kMostRead - gathered->fSize)
            piece = kMostRead - gathered->fSize;
        char* at = Room(state, gathered, piece);
        const size_t read = std::fread(at, 1, piece, file);
        gathered->fSize += read;
        if (read < piece)
            break;
    }
    return PushGathered(state, gathered) > 0;
}

// Up to `room` bytes of a line into `at`; how many, and the byte that ended them (the line's end,
// EOF, or the last byte taken when the room was filled).
size_t TakeLine(FILE* file, char* at, size_t room, int& last)
{
    size_t got = 0;
    int c = 0;
    flockfile(file);
    while (got < room && (c = getc_unlocked(file)) != EOF && c != '\n')
        at[got++] = char(c);
    funlockfile(file);
    last = c;
    return got;
}

// One line, its end taken off; true when a line was there (an empty last one without its end is
// none). Bytes of every value are kept, NUL included.
bool ReadLine(lua_State* state, FILE* file)
{
    char first[LUAL_BUFFERSIZE];
    int last = 0;
    const size_t got = TakeLine(file, first, sizeof first, last);
    if (last == EOF || last == '\n') {
        lua_pushlstring(state, first, got);
        return last == '\n' || got > 0;
    }
    Gathered* gathered = NewGathered(state, first, got);
    for (;;) {
        LuaLimits::StopIfSpent(state);
        if (gathered->fSize == kMostRead)
            return TooLong(state, "the line");
        const size_t piece = kMostRead - gathered->fSize < kPiece ? kMostRead - gathered->fSize : kPiece;
        gathered->fSize += TakeLine(file, Room(state, gathered, piece), piece, last);
        if (last == EOF || last == '\n')
            break;
    }
    PushGathered(state, gathered);
    return true;
}

struct NumberText {
    FILE* fFile;
    int fNext;
    int fLength;
    char fText[kMostNumberLength + 1];
};

bool Take(NumberText& number)
{
    if (number.fLength >= kMostNumberLength) {
        number.fText[0] = '\0';
        return false;
    }
    number.fText[number.fLength++] = char(number.fNext);
    number.fNext = std::getc(number.fFile);
    return true;
}

bool TakeOneOf(NumberText& number, const char* set)
{
    return number.fNext != EOF && std::strchr(set, number.fNext) && Take(number);
}

int TakeDigits(NumberText& number, bool hex)
{
    int count = 0;
    while (number.fNext != EOF && (hex ? std::isxdigit(number.fNext) : std::isdigit(number.fNext)) && Take(number))
        count++;
    return count;
}

// A number as Lua writes one: a sign, decimal or hexadecimal digits, a point, an exponent. What
// does not make a number reads as nil, as does one longer than Lua's bound.
bool ReadNumber(lua_State* state, FILE* file)
{
    NumberText number {};
    number.fFile = file;
    int64_t skipped = 0;
    do {
        if ((++skipped & 0xffff) == 0)
            LuaLimits::StopIfSpent(state);
        number.fNext = std::getc(file);
    } while (number.fNext != EOF && std::isspace(number.fNext));
    TakeOneOf(number, "-+");
    bool hex = false;
    int count = 0;
    if (TakeOneOf(number, "0")) {
        if (TakeOneOf(number, "xX"))
            hex = true;
        else
            count = 1;
    }
    count += TakeDigits(number, hex);
    if (TakeOneOf(number, "."))
        count += TakeDigits(number, hex);
    if (count > 0 && TakeOneOf(number, hex ? "pP" : "eE")) {
        TakeOneOf(number, "-+");
        TakeDigits(number, false);
    }
    if (number.fNext != EOF)
        std::ungetc(number.fNext, file);
    number.fText[number.fLength < kMostNumberLength ? number.fLength : kMostNumberLength] = '\0';
    char* end = nullptr;
    const double value = number.fText[0] ? std::strtod(number.fText, &end) : 0;
    if (!end || end == number.fText || *end != '\0') {
        lua_pushnil(state);
        return false;
    }
    lua_pushnumber(state, value);
    return true;
}

bool AtEnd(lua_State* state, FILE* file)
{
    const int c = std::getc(file);
    std::ungetc(c, file);
    lua_pushliteral(state, "");
    return c != EOF;
}

int Failure(lua_State* state)
{
    const int error = errno;
    lua_pushnil(state);
    lua_pushstring(state, std::strerror(error));
    lua_pushinteger(state, error);
    return 3;
}

// What the formats from `first` on ask of the file, as the library's read answers them.
int Read(lua_State* state, FILE* file, int first)
{
    int formats = lua_gettop(state) - first + 1;
    std::clearerr(file);
    bool success = true;
    int n = first;
    if (formats == 0) {
        success = ReadLine(state, file);
        n = first + 1;
    } else {
        luaL_checkstack(state, formats + LUA_MINSTACK, "too many arguments");
        for (; formats-- > 0 && success; n++) {
            if (lua_type(state, n) == LUA_TNUMBER) {
                const lua_Number asked = lua_tonumber(state, n);
                // A negative count, as the library's reads it, is the largest there is.
                const size_t most = asked >= 0 && asked < lua_Number(kScriptLargestBlock) ? size_t(asked) : ~size_t(0);
                success = most == 0 ? AtEnd(state, file) : ReadChars(state, file, most, "what is asked");
                continue;
            }
            const char* format = lua_tostring(state, n);
            luaL_argcheck(state, format && format[0] == '*', n, "invalid option");
            switch (format[1]) {
            case 'n':
                success = ReadNumber(state, file);
                break;
            case 'l':
                success = ReadLine(state, file);
                break;
            case 'a':
                ReadChars(state, file, ~size_t(0), "the rest of the file");
                success = true;
                break;
            default:
                return luaL_argerror(state, n, "invalid format");
            }
        }
    }
    // A program the script reads from is ended once the budget is spent, which ends the read as
    // the end of its output would: the read ends with the budget, not as though the output had.
    LuaLimits::StopIfSpent(state);
    if (std::ferror(file))
        return Failure(state);
    if (!success) {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
    return n - first;
}

int FileRead(lua_State* state)
{
    FILE* file = OpenFileAt(state, 1);
    RefuseLayerFileUse(state, "file:read", 1, nullptr);
    return Read(state, file, 2);
}

// Upvalue: io.input, which gives the default input.
int IoRead(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_call(state, 0, 1);
    FILE* file = OpenFileAt(state, -1);
    RefuseLayerFileUse(state, "io.read", -1, "the default input");
    lua_pop(state, 1);
    return Read(state, file, 1);
}

// The iterator of lines; upvalues: the file, whether to close it at its end, the library's
// closing.
int NextLine(lua_State* state)
{
    FILE* file = *static_cast<FILE**>(lua_touserdata(state, lua_upvalueindex(1)));
    if (!file)
        return luaL_error(state, "file is already closed");
    RefuseLayerFileUse(state, "file:lines()", lua_upvalueindex(1), nullptr);
    std::clearerr(file);
    const bool success = ReadLine(state, file);
    LuaLimits::StopIfSpent(state);
    if (std::ferror(file))
        return luaL_error(state, "%s", std::strerror(errno));
    if (success)
        return 1;
    if (lua_toboolean(state, lua_upvalueindex(2))) {
        lua_settop(state, 0);
        lua_pushvalue(state, lua_upvalueindex(3));
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_call(state, 1, 0);
    }
    return 0;
}

// Pushes the iterator over the file at the index; upvalue 1 of the caller is the closing.
void PushLines(lua_State* state, int index, bool close)
{
    lua_pushvalue(state, index);
    lua_pushboolean(state, close);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushcclosure(state, NextLine, 3);
}

// Upvalue: the library's closing.
int FileLines(lua_State* state)
{
    OpenFileAt(state, 1);
    PushLines(state, 1, false);
    return 1;
}

// Upvalues: the library's closing, io.open, io.input.
int IoLines(lua_State* state)
{
    if (lua_isnoneornil(state, 1)) {
        lua_pushvalue(state, lua_upvalueindex(3));
        lua_call(state, 0, 1);
        OpenFileAt(state, -1);
        PushLines(state, lua_gettop(state), false);
        return 1;
    }
    const char* name = luaL_checkstring(state, 1);
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushstring(state, name);
    lua_pushliteral(state, "r");
    lua_call(state, 2, 2);
    if (lua_isnil(state, -2))
        return lua_error(state);
    lua_pop(state, 1);
    OpenFileAt(state, -1);
    PushLines(state, lua_gettop(state), true);
    return 1;
}

} // namespace

void InstallBoundedReads(lua_State* state)
{
    const int top = lua_gettop(state);
    luaL_getmetatable(state, LUA_FILEHANDLE);
    const int methods = lua_gettop(state);
    if (!lua_istable(state, methods)) {
        lua_settop(state, top);
        return;
    }
    lua_getfield(state, methods, "close");
    const int close = lua_gettop(state);
    lua_pushcfunction(state, FileRead);
    lua_setfield(state, methods, "read");
    lua_pushvalue(state, close);
    lua_pushcclosure(state, FileLines, 1);
    lua_setfield(state, methods, "lines");
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        const int io = lua_gettop(state);
        lua_getfield(state, io, "input");
        lua_pushcclosure(state, IoRead, 1);
        lua_setfield(state, io, "read");
        lua_pushvalue(state, close);
        lua_getfield(state, io, "open");
        lua_getfield(state, io, "input");
        lua_pushcclosure(state, IoLines, 3);
        lua_setfield(state, io, "lines");
    }
    lua_settop(state, top);
}
