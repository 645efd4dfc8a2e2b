#include "lua_trimmed_libraries.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "layer_script_host.h"
#include "lua_layer_code.h"
#include "layer_script_trust.h"
#include "lua_layer_globals.h"
#include "lua_limits.h"
#include "plat_files.h"
#include "plat_system_files.h"
#include "utf_convert.h"

namespace {

bool IsBinary(char first)
{
    return first == LUA_SIGNATURE[0];
}

int RefuseBinary(lua_State* state, const char* name)
{
    lua_pushfstring(state, "%s: precompiled chunks are not loaded, only Lua source text", name);
    return LUA_ERRSYNTAX;
}

// The parser runs in C, where the budget's hook never does: a chunk of hundreds of megabytes
// would parse for seconds. Text is handed to it in pieces, the budget looked at before each;
// a stop raised here is the load's error, and the script meets it again at its next instruction.
constexpr size_t kPieceSize = size_t(64) << 10;

struct TextReader {
    const char* fText;
    size_t fLeft;
};

const char* ReadTextPiece(lua_State* state, void* data, size_t* size)
{
    auto* reader = static_cast<TextReader*>(data);
    LuaLimits::StopIfSpent(state);
    *size = reader->fLeft < kPieceSize ? reader->fLeft : kPieceSize;
    const char* piece = reader->fText;
    reader->fText += *size;
    reader->fLeft -= *size;
    return *size > 0 ? piece : nullptr;
}

int RefuseUtf16(lua_State* state, const char* name)
{
    lua_pushfstring(state, "%s: it is written in UTF-16; scripts are read as UTF-8 text", name);
    return LUA_ERRSYNTAX;
}

// How many bytes of a file's head to pass over: the mark of UTF-8 that text editors save before
// the first line, which Lua would take for a stray symbol.
size_t Utf8MarkLength(const char* head, size_t size)
{
    const size_t mark = std::strlen(kUtf8Mark);
    return size >= mark && std::memcmp(head, kUtf8Mark, mark) == 0 ? mark : 0;
}

// `shown` names the loader in a refusal of a binary chunk. A file's text (skipHashLine) may
// begin with a mark of UTF-8, and is refused in words when it is UTF-16.
int LoadText(lua_State* state, const char* text, size_t size, const char* chunkName, bool skipHashLine, const char* shown)
{
    if (skipHashLine) {
        if (LooksLikeUtf16(reinterpret_cast<const unsigned char*>(text), size < 512 ? size : 512))
            return RefuseUtf16(state, shown);
        const size_t mark = Utf8MarkLength(text, size);
        text += mark;
        size -= mark;
    }
    if (skipHashLine && size > 0 && text[0] == '#') {
        // The newline stays, so that the lines keep their numbers.
        const void* end = std::memchr(text, '\n', size);
        const size_t skipped = end ? size_t(static_cast<const char*>(end) - text) : size;
        text += skipped;
        size -= skipped;
    }
    if (size > 0 && IsBinary(text[0]))
        return RefuseBinary(state, shown);
    TextReader reader { text, size };
    return lua_load(state, ReadTextPiece, &reader, chunkName);
}

struct FileReader {
    FILE* fFile;
    bool fExtraLine;
    char fBuffer[LUAL_BUFFERSIZE];
};

const char* ReadFilePiece(lua_State* state, void* data, size_t* size)
{
    auto* reader = static_cast<FileReader*>(data);
    if (reader->fExtraLine) {
        reader->fExtraLine = false;
        *size = 1;
        return "\n";
    }
    LuaLimits::StopIfSpent(state);
    if (std::feof(reader->fFile)) {
        *size = 0;
        return nullptr;
    }
    *size = std::fread(reader->fBuffer, 1, sizeof reader->fBuffer, reader->fFile);
    return *size > 0 ? reader->fBuffer : nullptr;
}

// The function load reads its chunk from, at index 1; the piece it gave is kept at index 3 so
// that it stays alive while the parser reads it. Upvalue-free: the state's stack is the reader's.
struct PieceReader {
    lua_State* fState;
    bool fFirst;
    bool fBinary;
};

const char* ReadCalledPiece(lua_State* state, void* data, size_t* size)
{
    auto* reader = static_cast<PieceReader*>(data);
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    lua_replace(state, 3);
    const char* piece = lua_tolstring(state, 3, size);
    if (reader->fFirst && *size > 0) {
        reader->fFirst = false;
        if (IsBinary(piece[0])) {
            reader->fBinary = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

// What layer code loads runs in the layer scripts' globals, as the layer script itself does.
int InLayerGlobals(lua_State* state, int status, bool layerCode)
{
    if (status == 0 && layerCode) {
        PushLayerGlobals(state);
        lua_setfenv(state, -2);
    }
    return status;
}

int LoadResult(lua_State* state, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int Load(lua_State* state)
{
    const char* name = luaL_optstring(state, 2, "=(load)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 3);
    const bool layerCode = LayerCodeRunning(state);
    lua_pushstring(state, name);
    PieceReader reader { state, true, false };
    int status = lua_load(state, ReadCalledPiece, &reader, lua_tostring(state, 4));
    if (status == 0 && reader.fBinary) {
        lua_pop(state, 1);
        status = RefuseBinary(state, "load");
    }
    return LoadResult(state, InLayerGlobals(state, status, layerCode));
}

int LoadString(lua_State* state)
{
    size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    const char* name = luaL_optstring(state, 2, text);
    lua_settop(state, 2);
    const bool layerCode = LayerCodeRunning(state);
    lua_pushstring(state, name);
    return LoadResult(state,
        InLayerGlobals(state, LoadText(state, text, size, lua_tostring(state, 3), false, "loadstring"), layerCode));
}

int LoadFile(lua_State* state)
{
    return LoadResult(state, LoadScriptFile(state, luaL_optstring(state, 1, nullptr)));
}

int DoFile(lua_State* state)
{
    const char* path = luaL_optstring(state, 1, nullptr);
    const int top = lua_gettop(state);
    if (LoadScriptFile(state, path) != 0)
        return lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - top;
}

int RefuseNativeLibrary(lua_State* state)
{
    lua_pushnil(state);
    lua_pushliteral(state, "package.loadlib is not available: scripts load no native code");
    lua_pushliteral(state, "absent");
    return 3;
}

// require's searcher of Lua files along package.path, loading source text only.
int SearchLuaFile(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    lua_getfield(state, LUA_ENVIRONINDEX, "path");
    const char* path = lua_tostring(state, -1);
    if (!path)
        return luaL_error(state, "'package.path' must be a string");
    const char* file = luaL_gsub(state, name, ".", LUA_DIRSEP);
    lua_pushliteral(state, "");
    const int tried = lua_gettop(state);
    while (*path) {
        if (*path == *LUA_PATHSEP) {
            path++;
            continue;
        }
        const char* end = std::strchr(path, *LUA_PATHSEP);
        if (!end)
            end = path + std::strlen(path);
        lua_pushlstring(state, path, size_t(end - path));
        path = end;
        const char* candidate = luaL_gsub(state, lua_tostring(state, -1), LUA_PATH_MARK, file);
        lua_remove(state, -2);
        if (PlatKindOfFile(candidate) != PlatFileKind::kMissing) {
            if (LoadScriptFile(state, candidate) != 0) {
                return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(state, 1),
                    candidate, lua_tostring(state, -1));
            }
            return 1;
        }
        lua_pushfstring(state, "\n\tno file '%s'", candidate);
        lua_remove(state, -2);
        // The message so far and this line: one message again, at `tried`.
        lua_concat(state, 2);
    }
    lua_settop(state, tried);
    return 1;
}

void SetFunction(lua_State* state, int table, const char* name, lua_CFunction function)
{
    lua_pushcfunction(state, function);
    lua_setfield(state, table, name);
}

void TrimPackage(lua_State* state)
{
    lua_getglobal(state, "package");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    const int package = lua_gettop(state);
    SetFunction(state, package, "loadlib", RefuseNativeLibrary);
    lua_pushliteral(state, "");
    lua_setfield(state, package, "cpath");
    lua_getfield(state, package, "loaders");
    if (lua_istable(state, -1)) {
        // Preloaded modules stay; Lua files are searched as text; the C searchers go.
        const int loaders = lua_gettop(state);
        for (int i = int(lua_objlen(state, loaders)); i >= 3; i--) {
            lua_pushnil(state);
            lua_rawseti(state, loaders, i);
        }
        lua_pushcfunction(state, SearchLuaFile);
        // Its environment is the package table, where it reads the path as the library's does.
        lua_pushvalue(state, package);
        lua_setfenv(state, -2);
        lua_rawseti(state, loaders, 2);
    }
    lua_settop(state, package - 1);
}

// debug.getinfo without the option '>': given a level or a thread, the library would take the
// function from whatever lies on top of the stack. Upvalue: the library's getinfo.
int GetInfo(lua_State* state)
{
    const int options = lua_type(state, 1) == LUA_TTHREAD ? 3 : 2;
    if (lua_type(state, options) == LUA_TSTRING && std::strchr(lua_tostring(state, options), '>'))
        return luaL_argerror(state, options, "invalid option");
    // Called in this frame, not through Lua: a level counts from the script as it does for the
    // library's own.
    return lua_tocfunction(state, lua_upvalueindex(1))(state);
}

void TrimDebug(lua_State* state)
{
    lua_getglobal(state, "debug");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    const int debug = lua_gettop(state);
    static const char* const kKept[] = { "traceback", "getinfo", "getmetatable", "setmetatable" };
    lua_newtable(state);
    const int kept = lua_gettop(state);
    for (const char* name : kKept) {
        lua_getfield(state, debug, name);
        if (std::strcmp(name, "getinfo") == 0)
            lua_pushcclosure(state, GetInfo, 1);
        lua_setfield(state, kept, name);
    }
    // The table itself stays (package.loaded holds it too): emptied, then given what is kept.
    lua_pushnil(state);
    while (lua_next(state, debug) != 0) {
        lua_pop(state, 1);
        lua_pushvalue(state, -1);
        lua_pushnil(state);
        lua_rawset(state, debug);
    }
    lua_pushnil(state);
    while (lua_next(state, kept) != 0) {
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, debug);
    }
    lua_settop(state, debug - 1);
}

// A file layer code loads is covered by its script's allowance: its whole text is read first (no
// more than a layer script may hold), and what runs is the text judged. Closes the file; the
// chunk's name at `name` is taken off the stack.
int LoadLayerFile(lua_State* state, const char* path, std::FILE* file, int name)
{
    // No C++ object outlives this block: the pushes after it may raise past destructors.
    char reason[1024] = "";
    char* text = nullptr;
    size_t size = 0;
    bool allowed = false;
    {
        const int64_t length = PlatOpenFileSize(file);
        if (length < 0 || length > kLargestLayerScriptBytes) {
            std::snprintf(reason, sizeof reason, "%s: it is larger than a layer script may be (%d MB)", path,
                int(kLargestLayerScriptBytes >> 20));
        } else if (!(text = static_cast<char*>(std::malloc(size_t(length) + 1)))) {
            std::snprintf(reason, sizeof reason, "%s: there is not enough memory to read it", path);
        } else {
            size = std::fread(text, 1, size_t(length) + 1, file);
            std::string why;
            if (std::ferror(file) || size > size_t(length))
                why = std::string(path) + ": it changed while it was read";
            else
                allowed = LayerLoadedFileMayRun(RunningLayerScript(), path, text, size, PlatOpenFileRealPath(file), &why);
            std::snprintf(reason, sizeof reason, "%s", why.c_str());
        }
        std::fclose(file);
    }
    int status = LUA_ERRFILE;
    if (allowed)
        status = LoadText(state, text, size, lua_tostring(state, name), true, path);
    std::free(text);
    if (!allowed)
        lua_pushfstring(state, "cannot load %s", reason);
    lua_remove(state, name);
    return status;
}

} // namespace

int LoadScriptText(lua_State* state, const char* text, size_t size, const char* chunkName)
{
    return LoadText(state, text, size, chunkName, true, chunkName && chunkName[0] == '@' ? chunkName + 1 : "chunk");
}

int LoadScriptFile(lua_State* state, const char* path)
{
    if (!path) {
        lua_pushliteral(state, "scripts have no standard input: name a file");
        return LUA_ERRFILE;
    }
    // Whoever asks (a script's loadfile, dofile or require, or the host), a file loaded while
    // layer code runs is the layer script's.
    const bool layerCode = LayerCodeRunning(state);
    lua_pushfstring(state, "@%s", path);
    const int name = lua_gettop(state);
    FileReader reader {};
    // Never waits on a FIFO or a device, whoever named it. No C++ object lives across the
    // pushes below: an error raised there jumps past destructors.
    char reason[512] = "";
    {
        std::string problem;
        reader.fFile = PlatOpenForReading(path, &problem);
        // What was opened is asked where it lies: a name looked at before may lead elsewhere now.
        const std::string tree = PlatOpenSystemTreeOf(reader.fFile);
        if (!tree.empty()) {
            std::fclose(reader.fFile);
            reader.fFile = nullptr;
            problem = PlatSystemTreeProblem(path, tree);
        }
        std::snprintf(reason, sizeof reason, "%s", problem.c_str());
    }
    if (!reader.fFile) {
        lua_pushfstring(state, "cannot open %s", reason);
        lua_remove(state, name);
        return LUA_ERRFILE;
    }
    if (layerCode)
        return InLayerGlobals(state, LoadLayerFile(state, path, reader.fFile, name), true);
    {
        char head[512];
        const size_t got = std::fread(head, 1, sizeof head, reader.fFile);
        if (LooksLikeUtf16(reinterpret_cast<const unsigned char*>(head), got)) {
            std::fclose(reader.fFile);
            RefuseUtf16(state, path);
            lua_remove(state, name);
            return LUA_ERRSYNTAX;
        }
        if (std::fseek(reader.fFile, long(Utf8MarkLength(head, got)), SEEK_SET) != 0) {
            std::fclose(reader.fFile);
            lua_pushfstring(state, "cannot read %s: it cannot be read from its start again", path);
            lua_remove(state, name);
            return LUA_ERRFILE;
        }
    }
    int first = std::getc(reader.fFile);
    if (first == '#') {
        reader.fExtraLine = true;
        while (first != EOF && first != '\n')
            first = std::getc(reader.fFile);
        if (first == '\n')
            first = std::getc(reader.fFile);
    }
    if (first != EOF && IsBinary(char(first))) {
        std::fclose(reader.fFile);
        RefuseBinary(state, path);
        lua_remove(state, name);
        return LUA_ERRSYNTAX;
    }
    if (first != EOF)
        std::ungetc(first, reader.fFile);
    int status = lua_load(state, ReadFilePiece, &reader, lua_tostring(state, name));
    const bool failed = std::ferror(reader.fFile) != 0;
    std::fclose(reader.fFile);
    if (failed) {
        lua_settop(state, name);
        lua_pushfstring(state, "cannot read %s: %s", path, std::strerror(errno));
        status = LUA_ERRFILE;
    }
    lua_remove(state, name);
    return status;
}

void TrimScriptLibraries(lua_State* state)
{
    const int top = lua_gettop(state);
    SetFunction(state, LUA_GLOBALSINDEX, "load", Load);
    SetFunction(state, LUA_GLOBALSINDEX, "loadstring", LoadString);
    SetFunction(state, LUA_GLOBALSINDEX, "loadfile", LoadFile);
    SetFunction(state, LUA_GLOBALSINDEX, "dofile", DoFile);
    lua_getglobal(state, "string");
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        lua_setfield(state, -2, "dump");
    }
    lua_settop(state, top);
    TrimPackage(state);
    TrimDebug(state);
    lua_settop(state, top);
}
