#include <string>

extern "C" {
#include <lguest.h>
}

#include "layer_script_fixture.h"

// A suspended coroutine goes on in the frames it suspended in, with the rights they carry: a
// menu script's, resumed by layer code, either ran on for layer code (and stayed refused
// things for the menu script afterwards) or died at its first write of its own globals. Layer
// code resumes only the coroutines it made.
namespace {

// A menu script's counters, each resumed once by the menu script: Co by coroutine.resume,
// Wrapped by coroutine.wrap. Each step writes the menu script's globals and starts a program.
constexpr char kMenuCounters[] = R"(
local function count()
    local n = 0
    while true do
        n = n + 1
        Count = n
        Ran = os.execute('exit 3')
        coroutine.yield(n)
    end
end
Co = coroutine.create(count)
First = select(2, coroutine.resume(Co))
Wrapped = coroutine.wrap(count)
WrappedFirst = Wrapped()
Holder = { co = Co }
function Step() return coroutine.resume(Co) end
Indexed = setmetatable({}, { __index = function() return Wrapped() end })
)";

struct Resume {
    const char* name;
    // What the layer script does, in a pcall.
    const char* way;
};

void PrintTo(const Resume& resume, std::ostream* out) { *out << resume.name; }

const Resume kResumes[] = {
    { "resume", "coroutine.resume(Co, 'layer')" },
    { "wrap_function", "Wrapped('layer')" },
    { "wrap_as_iterator", "for n in Wrapped do break end" },
    { "through_a_table", "coroutine.resume(Holder.co)" },
    { "through_a_menu_functions_upvalue", "Step()" },
    { "through_a_menu_metamethod", "return Indexed.x" },
    { "through_its_own_metamethod", "return setmetatable({}, { __call = Wrapped })()" },
    { "through_pcall", "local ok, said = pcall(coroutine.resume, Co) error(said, 0)" },
    { "from_its_own_coroutine",
        "local ok, said = coroutine.resume(coroutine.create(function() return coroutine.resume(Co) end)) "
        "error(said, 0)" },
    { "yielded_across_its_own_wrap", "coroutine.wrap(function() coroutine.yield(Wrapped()) end)()" },
};

class LayerResumes : public LayerScriptFixture, public ::testing::WithParamInterface<Resume> {
protected:
    bool Guest(const char* global, bool upvalue)
    {
        lua_getglobal(host.fState, global);
        if (upvalue)
            lua_getupvalue(host.fState, -1, 1);
        const bool guest = lua_isguest(host.fState, -1) != 0;
        lua_settop(host.fState, 0);
        return guest;
    }
};

TEST_P(LayerResumes, OfAMenuScriptsCoroutineAreRefusedAndLeaveItAsItWas)
{
    Run(kMenuCounters);
    RunLayerScript((std::string("function LayerScript(si) Said = select(2, pcall(function() ") + GetParam().way
        + " end)) end")
                       .c_str());
    const std::string said = Output("print(Layer.Said)");
    EXPECT_NE(said.find(" refused: the coroutine was not made by layer code; layer code changes only what it made"),
        std::string::npos)
        << said;
    EXPECT_FALSE(Guest("Co", false));
    EXPECT_FALSE(Guest("Wrapped", true));
    // The menu script's next resumes go on where its last left off, with its rights.
    EXPECT_EQ(Output("print(First, WrappedFirst, coroutine.status(Co), select(2, coroutine.resume(Co)), Wrapped(), "
                     "Count, Ran ~= 0)"),
        "1\t1\tsuspended\t2\t2\t2\ttrue");
}

INSTANTIATE_TEST_SUITE_P(Ways, LayerResumes, ::testing::ValuesIn(kResumes),
    [](const ::testing::TestParamInfo<Resume>& info) { return std::string(info.param.name); });

using LayerCoroutines = LayerScriptFixture;

// Layer code's own coroutines are its to start, resume and read, from frame to frame; it reads a
// menu script's coroutine's status, a menu script's coroutine yields through a layer script's
// function, and a menu script resumes what layer code made.
TEST_F(LayerCoroutines, ItsOwnRunAsBeforeAndItReadsAndYieldsThroughTheMenuScripts)
{
    Run(kMenuCounters);
    RunLayerScript(R"(
Own = coroutine.wrap(function() local n = 0 while true do n = n + 1 coroutine.yield(n) end end)
Pair = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
function Yielder(x) coroutine.yield(x * 10) return 'back' end
function LayerScript(si)
    Steps = (Steps or '') .. Own() .. ','
    MenuStatus = coroutine.status(Co)
    if not Paired then
        local _, a = coroutine.resume(Pair, 1)
        local _, b = coroutine.resume(Pair, 5)
        Paired = a .. ' ' .. b .. ' ' .. coroutine.status(Pair)
    end
end
)");
    DrawFrame(2);
    EXPECT_EQ(Output("print(Layer.Steps, Layer.MenuStatus, Layer.Paired)"), "1,2,\tsuspended\t2 10 dead");
    EXPECT_EQ(Output("local through = coroutine.wrap(function() return Layer.Yielder(4) end) "
                     "print(through(), through(), Layer.Own(), select(2, coroutine.resume(Co)))"),
        "40\tback\t3\t2");
}

} // namespace
