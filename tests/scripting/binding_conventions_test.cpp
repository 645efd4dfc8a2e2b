/*
 * Runs short Lua snippets against the bound classes and checks the exact error texts, argument
 * conversions and object lifetimes that result. Snippets expected to fail go through ErrorText,
 * which catches the error inside Lua and passes the message back through a global; the others go
 * through the fixture's Run and Number. Lifetimes are read from the static counters of
 * ProbeObject, which carry over from one test to the next, so they are compared with values taken
 * earlier in the same test. A collection is forced before a counter is read wherever the collector
 * could change it.
 */
#include <optional>

#include "probe_binding.h"
#include "script_object_record.h"
#include "script_test_support.h"

namespace {

class BindingConventions : public HostTest {
protected:
    // GoogleTest builds a new fixture for each test, so the Probe table is in the state before a
    // test body runs.
    BindingConventions() { OpenProbeModule(host.fState); }

    // The class's own table, which scripts never hold (they hold its stand-in): what the
    // bindings run on, reached as the program's code reaches it.
    void ExposeClass(const char* type, const char* global)
    {
        // Pushes the table registered under that type name, and lua_setglobal pops it again, so
        // the stack stays level. A name that was never registered gives a nil global.
        luaL_getmetatable(host.fState, type);
        lua_setglobal(host.fState, global);
    }

    // The message of the error the code raises, without the position Lua puts in front.
    std::string ErrorText(const std::string& code)
    {
        // The snippet becomes a function body, so it may use `return` or `local` but must be made
        // of statements: a bare expression does not compile. A snippet that runs through yields
        // 'no error', which lets the same helper check for success.
        const std::string wrapped
            = "local ok, e = pcall(function() " + code + " end) ErrorMessage = ok and 'no error' or e";
        // pcall catches what the snippet raises, so a failure here means that the wrapped text
        // itself did not compile.
        EXPECT_EQ(luaL_dostring(host.fState, wrapped.c_str()), 0) << code;
        lua_getglobal(host.fState, "ErrorMessage");
        // Copied before the pop, since Lua keeps the characters only while the value is
        // referenced. An error value that is neither string nor number gives an empty text.
        std::string text = lua_tostring(host.fState, -1) ? lua_tostring(host.fState, -1) : "";
        lua_pop(host.fState, 1);
        // The position reads like `[string "local ok..."]:1: message`. The quoted source may
        // itself hold a colon and a space, so the search first finds the closing `]:` and only
        // then the `: ` after the line number. If `]:` is missing, end + 2 wraps round to 1, and
        // the test below discards that result. A message without a position is returned unchanged.
        if (text.rfind("[string ", 0) == 0) {
            const size_t end = text.find("]:");
            const size_t after = text.find(": ", end + 2);
            if (end != std::string::npos && after != std::string::npos)
                text.erase(0, after + 2);
        }
        return text;
    }
};

TEST_F(BindingConventions, ErrorTextsAreWhole)
{
    // Needed by the '.add' row alone, which calls the operator's function directly with nil as its
    // self.
    ExposeClass("QV_Vector2", "Vector2Class");
    struct Case {
        const char* code;
        const char* text;
    };
    // Arguments are counted as Lua passes them, so a colon call has its object as #1:
    // `Vector2():Set(1)` has 1 as #2 and lacks #3. '[no object]' stands for an absent argument, as
    // the value found when one is missing and as the value expected when there is one too many.
    // The function named is the one the binding reports, which can differ from the one called:
    // Transform gives 'TransformHomo' for a bad self, and new_local gives 'new'.
    const Case cases[] = {
        { "QV.Round(1, 2)",
            "error in function 'Round'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
        { "QV.Beep(1)",
            "error in function 'Beep'.\n     argument #1 is 'number'; '[no object]' expected.\n" },
        { "QV.Vector2():Set(1)",
            "error in function 'Set'.\n     argument #3 is '[no object]'; 'number' expected.\n" },
        { "QV.Vector2():Set(QV.Point())",
            "error in function 'Set'.\n     argument #2 is 'QV_Point'; 'number' expected.\n" },
        { "local v = QV.Vector2() + 1",
            "error in function '.add'.\n     argument #2 is 'number'; 'const QV_Vector2' expected.\n" },
        { "Vector2Class['.add'](nil, QV.Vector2())", "invalid 'self' in function 'operator+'" },
        { "local l = QV.Rect.left", "invalid 'self' in accessing variable 'left'" },
        { "QV.Rect().left = 'wide'",
            "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
        { "QV.Rect().Contains(QV.Point())",
            "error in function 'Contains'.\n     argument #1 is 'QV_Point'; 'QV_Rect' expected.\n" },
        { "QV.Rect().Contains(nil, QV.Point())", "invalid 'self' in function 'Contains'" },
        { "QV.Rect():Contains(nil)",
            "error in function 'Contains'.\n     argument #2 is 'nil'; 'value' expected.\n" },
        { "local m = QV.Matrix(); m:Transform(QV.Point())",
            "error in function 'Transform'.\n     argument #2 is 'QV_Point'; 'QV_Vector2' expected.\n" },
        { "QV.Matrix().Transform(nil, QV.Vector3())", "invalid 'self' in function 'TransformHomo'" },
        { "QV.ColorVector():Set()",
            "error in function 'Set'.\n     argument #2 is '[no object]'; 'number' expected.\n" },
        { "local c = QV.ColorVector() * QV.Vector2()",
            "error in function '.mul'.\n     argument #2 is 'QV_Vector2'; 'const QV_ColorVector' "
            "expected.\n" },
        { "QV.Point.new(1)",
            "error in function 'new'.\n     argument #1 is 'number'; 'QV_Point' expected.\n" },
        { "QV.Point.new_local({})",
            "error in function 'new'.\n     argument #1 is 'table'; 'QV_Point' expected.\n" },
        { "QV.Point():delete(1)",
            "error in function 'delete'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
        { "local p = Probe.ProbeObject(); p:Defaults(nil)",
            "error in function 'Defaults'.\n     argument #2 is 'nil'; 'number' expected.\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
}

TEST_F(BindingConventions, ArgumentsTakeTheirDefaultsOnlyWhenLeftOut)
{
    Run("P = Probe.ProbeObject()");
    // With everything left out, n is 7 and the text is "plain"; the flag's default, true, shows in
    // the call with 1 alone further down.
    EXPECT_EQ(Number("P:Defaults()"), 7);
    EXPECT_STREQ(ProbeObject::lastText, "plain");
    // A string that reads as a number is accepted, and fractions are cut towards zero: 2.9 gives 2
    // and -2.9 gives -2.
    EXPECT_EQ(Number("P:Defaults('3')"), 3);
    EXPECT_EQ(Number("P:Defaults(2.9)"), 2);
    EXPECT_EQ(Number("P:Defaults(-2.9)"), -2);
    // An explicit nil is a given argument: it makes the flag false instead of taking the default.
    // Defaults returns 1, which is true in Lua, so the right side of `and` runs and turns the flag
    // into a number.
    EXPECT_EQ(Number("P:Defaults(1, nil) and (P:Flag() and 1 or 0)"), 0);
    EXPECT_EQ(Number("P:Defaults(1) and (P:Flag() and 1 or 0)"), 1);
    // For the text parameter an explicit nil arrives as a null pointer, not as "plain".
    Run("P:Defaults(1, true, nil)");
    EXPECT_EQ(ProbeObject::lastText, nullptr);
    Run("P:Defaults(1, true, 42)");
    EXPECT_STREQ(ProbeObject::lastText, "42");
}

TEST_F(BindingConventions, IntegersSaturateAndNaNGivesZero)
{
    Run("P = QV.Point()");
    struct Case {
        const char* value;
        double x;
    };
    // Values beyond the int range stop at its ends, so 1e300 and 1/0 both store 2147483647, and
    // -0.5 is cut to 0.
    for (const Case& c : { Case { "0/0", 0 }, Case { "1e300", 2147483647 }, Case { "-1e300", -2147483648.0 },
             Case { "1/0", 2147483647 }, Case { "-0.5", 0 }, Case { "'200'", 200 } }) {
        Run((std::string("P.x = ") + c.value).c_str());
        EXPECT_EQ(Number("P.x"), c.x) << c.value;
    }
}

TEST_F(BindingConventions, NewLivesUntilDeleteAndCollectedObjectsAreFreedOnce)
{
    const int live = ProbeObject::live;
    // Makes four objects: two with new, which the collector leaves alone, and two that Lua owns,
    // from the plain call and from new_local. The locals end with this chunk, so the collection
    // below frees those two and leaves live + 2.
    Run("Kept = Probe.ProbeObject:new(); Dropped = Probe.ProbeObject:new()\n"
        "local a, b = Probe.ProbeObject(), Probe.ProbeObject:new_local()");
    Run("Dropped = nil");
    lua_gc(host.fState, LUA_GCCOLLECT, 0);
    EXPECT_EQ(ProbeObject::live, live + 2); // a script-made object stays, even unreachable

    const int deletions = ProbeObject::deletions;
    Run("Kept:delete()");
    EXPECT_EQ(ProbeObject::deletions, deletions + 1);
    // The script value outlives the object but has been emptied, so later uses raise an error
    // instead of reaching freed memory.
    EXPECT_EQ(ErrorText("return Kept.value"), "invalid 'self' in accessing variable 'value'");
    EXPECT_EQ(ErrorText("Kept:delete()"), "invalid 'self' in function 'delete'");

    // Deleting a Lua-owned object releases it first: the collector does not free it again.
    Run("local owned = Probe.ProbeObject(); owned:delete()");
    // delete also works on an object that Lua has already given up.
    Run("local owned = Probe.ProbeObject(); tolua.releaseownership(owned); owned:delete()");
    // Taking ownership hands an object made with new to the collector, which then frees it like a
    // local one.
    Run("local made = Probe.ProbeObject:new(); tolua.takeownership(made)");
    // Kept is already deleted and Dropped remains, which leaves live + 1. The three objects made
    // above are gone after the first pass; freeing one of them again would push the count below
    // that.
    lua_gc(host.fState, LUA_GCCOLLECT, 0);
    lua_gc(host.fState, LUA_GCCOLLECT, 0);
    EXPECT_EQ(ProbeObject::live, live + 1); // the one unreachable `new` object
}

TEST(BindingOwnership, ClosingTheStateFreesWhatScriptsMadeAndKept)
{
    const int live = ProbeObject::live;
    const int deletions = ProbeObject::deletions;
    {
        // The context is local to this block instead of coming from the fixture, so that the state
        // closes before the counters are read again.
        QV_LuaContext host;
        OpenProbeModule(host.fState);
        luaL_dostring(host.fState,
            "Kept = Probe.ProbeObject:new(); local lost = Probe.ProbeObject:new()\n"
            "local gone = Probe.ProbeObject:new(); gone:delete()");
        lua_gc(host.fState, LUA_GCCOLLECT, 0);
        // Kept and lost are still alive, although no script can reach lost any more.
        EXPECT_EQ(ProbeObject::live, live + 2);
    }
    EXPECT_EQ(ProbeObject::live, live);
    // One deletion by the script's own delete and two when the state closed.
    EXPECT_EQ(ProbeObject::deletions, deletions + 3);
}

TEST_F(BindingConventions, ApplicationObjectsCannotBeTakenOrDeleted)
{
    // Called before the count is taken, so that an object made on the first call is already
    // included.
    ApplicationObject();
    const int live = ProbeObject::live;
    EXPECT_EQ(ErrorText("tolua.takeownership(Probe.ApplicationObject())"),
        "tolua.takeownership: the object belongs to the application");
    EXPECT_EQ(ErrorText("Probe.ApplicationObject():delete()"),
        "invalid 'self' in function 'delete': the object belongs to the application");
    lua_gc(host.fState, LUA_GCCOLLECT, 0);
    EXPECT_EQ(ProbeObject::live, live);
    Run("App = Probe.ApplicationObject(); App.value = 4");
    EXPECT_EQ(ApplicationObject()->value, 4);
}

TEST_F(BindingConventions, AnInvalidatedObjectRaisesTheSelfError)
{
    ProbeObject dying;
    Run("probe_push = nil");
    // Pushed without ownership: the object is on the C++ stack, so the collector must not delete
    // it.
    tolua_pushusertype(host.fState, &dying, "ProbeObject");
    lua_setglobal(host.fState, "Dying");
    EXPECT_EQ(ErrorText("Dying.value = 1"), "no error");
    // Empties the script object held in Dying while the C++ object lives on, so the errors below
    // come from the lost link alone.
    QV_LuaInvalidateObject(host.fState, &dying, "ProbeObject");
    EXPECT_EQ(ErrorText("return Dying.value"), "invalid 'self' in accessing variable 'value'");
    EXPECT_EQ(ErrorText("Dying:Flag()"), "invalid 'self' in function 'Flag'");
    // The same address reaches Lua afresh.
    tolua_pushusertype(host.fState, &dying, "ProbeObject");
    lua_setglobal(host.fState, "Again");
    EXPECT_EQ(ErrorText("Again.value = 2"), "no error");
    EXPECT_EQ(dying.value, 2);
}

TEST_F(BindingConventions, GettersAndSettersReachedThroughTheClassTableCheckTheirSelf)
{
    Run("Point = QV.Point() Rect = QV.Rect() Color = QV.Vector2()");
    ExposeClass("QV_Point", "PointClass");
    ExposeClass("QV_Rect", "RectClass");
    struct Case {
        const char* code;
        const char* text;
    };
    // The functions in '.get' take the object as their argument, those in '.set' the object and
    // the value, so a script holding them could pass any object. The last two rows pass the right
    // type to show that the check lets it through.
    const Case cases[] = {
        { "return PointClass['.get'].x(Rect)", "invalid 'self' in accessing variable 'x'" },
        { "RectClass['.set'].left(Point, 5)", "invalid 'self' in accessing variable 'left'" },
        { "return RectClass['.get'].bottom(Color)", "invalid 'self' in accessing variable 'bottom'" },
        { "return PointClass['.get'].y({})", "invalid 'self' in accessing variable 'y'" },
        { "return PointClass['.get'].x(Point)", "no error" },
        { "RectClass['.set'].left(Rect, 5)", "no error" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
    EXPECT_EQ(Number("Rect.left"), 5);
}

// Destroying an object empties every script object in its extent, its own and its first
// member's (of another type, at the same address), whether each is emptied as it goes or in a
// batch by the batch's end; an object beside it stays usable.
TEST_F(BindingConventions, ADestroyedObjectEmptiesItsMembersToo)
{
    for (const bool batched : { false, true }) {
        SCOPED_TRACE(batched);
        auto* pair = new ProbePair;
        ProbeObject beside;
        QV_LuaPushObject(host.fState, pair, "ProbePair");
        lua_setglobal(host.fState, "Pair");
        // The address equals that of the pair, so only the type name tells the two script objects
        // apart.
        QV_LuaPushObject(host.fState, &pair->first, "ProbeObject");
        lua_setglobal(host.fState, "First");
        QV_LuaPushObject(host.fState, &beside, "ProbeObject");
        lua_setglobal(host.fState, "Beside");
        ASSERT_EQ(ErrorText("Pair.second = 1; First.value = 2; Beside.value = 3"), "no error");
        const size_t held = QV_ScriptObjectRecordCount();
        {
            // Ends at the closing brace, after the delete, so the batch is over before the checks
            // below. In the first round it stays empty and the delete runs without a batch.
            std::optional<QV_ScriptObjectBatch> batch;
            if (batched)
                batch.emplace();
            delete pair;
        }
        // Pair and First lose their records, while Beside keeps its own.
        EXPECT_EQ(QV_ScriptObjectRecordCount(), held - 2);
        EXPECT_EQ(ErrorText("return Pair.second"), "invalid 'self' in accessing variable 'second'");
        EXPECT_EQ(ErrorText("return First.value"), "invalid 'self' in accessing variable 'value'");
        EXPECT_EQ(ErrorText("Beside.value = Beside.value + 1"), "no error");
        EXPECT_EQ(beside.value, 4);
    }
}

} // namespace
