#include <string>

#include "script_test_support.h"

// The bindings' library reads its own tables (a class's userdata cache and field tables, an
// object's peer, the io library's environment) without looking at what they hold: a script
// that wrote a number there crashed the program at the next object pushed or file closed.
namespace {

class BindingTables : public HostTest { };

TEST_F(BindingTables, AScriptNeverWritesWhereTheBindingsReadAndPeersAreTablesOfObjectsOnly)
{
    const struct {
        const char* body;
        const char* said;
    } cases[] = {
        // The class's userdata cache, written through the object's metatable or the class.
        { "print(pcall(function() getmetatable(QV.Vector2:new_local()).tolua_ubox = 1 end)) "
          "print(QV.Vector2:new_local().x)",
            "QV_Vector2 is a class of the program: scripts do not change it\n0\n" },
        { "print(pcall(function() QV.Vector2.tolua_ubox = 1 end)) print(QV.Vector2:new_local().x)",
            "QV_Vector2 is a class of the program: scripts do not change it\n0\n" },
        { "print(pcall(function() getmetatable(QV.Matrix:new_local()).__add = os.execute end))",
            "QV_Matrix is a class of the program: scripts do not change it\n" },
        // What a script can write on its own: the stand-in's own slots, read by no binding.
        { "rawset(QV.Rect, 'tolua_ubox', 1) rawset(QV.Rect, 'Normalize', 2) "
          "print(QV.Rect:new_local().left, QV.Rect.Normalize, QV.Vector3:new_local().z)",
            "0\t2\t0\n" },
        // The bindings' own slots are never read out, whatever indexes them.
        { "local v = QV.Vector2:new_local() "
          "print(v.tolua_ubox, v['.get'], getmetatable(v).tolua_ubox, QV.Vector2['.set'], "
          "QV.Vector2['.collector'], QV.Vector2.__index(v, 'tolua_ubox'))",
            "nil\tnil\tnil\tnil\tnil\tnil\n" },
        { "print(getmetatable(QV.Vector2), debug.getmetatable(QV.Vector2), "
          "getmetatable(QV.Vector2:new_local()) == QV.Vector2)",
            "false\tfalse\ttrue\n" },
        // The classes still work as classes through what scripts hold.
        { "local a, b = QV.Vector2:new_local(), QV.Vector2:new() a.x, b.x = 1, 2 "
          "print((a + b).x, QV.Vector2.new_local(QV.Vector2).y, tolua.type(b)) b:delete()",
            "3\t0\tQV_Vector2\n" },
        // A finaliser that is no function would be called by the collector wherever it runs.
        { "print(pcall(function() getmetatable(newproxy(true)).__gc = 1 end)) "
          "print(pcall(debug.setmetatable, newproxy(), { __gc = 'x' })) collectgarbage() print('after')",
            "__gc: a finaliser is a function\nafter\n" },
        // A peer is a table given to an object of the program.
        { "print(pcall(tolua.setpeer, newproxy(), 12345))",
            "false\ttolua.setpeer: userdata is not an object of the program\n" },
        { "print(pcall(tolua.setpeer, QV.Vector2:new_local(), 12345))",
            "false\ttolua.setpeer: a peer is a table or nil, not a number\n" },
        { "print(pcall(tolua.setpeer, coroutine.create(function() end), {}))",
            "false\ttolua.setpeer: thread is not an object of the program\n" },
        { "local v = QV.Vector2:new_local() tolua.setpeer(v, { w = 4 }) print(v.w, tolua.getpeer(v).w) "
          "tolua.setpeer(v, nil) print(tolua.getpeer(v), v.w) v.own = 5 print(tolua.getpeer(v).own)",
            "4\t4\nnil\tnil\n5\n" },
        // The io library's environment holds how a file is closed and the default files.
        { "print(pcall(tolua.getpeer, io.stdout)) local f = io.tmpfile() f:close() print(io.type(f))",
            "false\ttolua.getpeer: userdata is not an object of the program\nclosed file\n" },
        { "print(pcall(tolua.getpeer, io.tmpfile()))", "false\ttolua.getpeer: userdata is not an object" },
    };
    for (const auto& c : cases) {
        const std::string said = RunCase(c.body);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.body << "\nsaid: " << said.substr(0, 2000);
    }
}

} // namespace
