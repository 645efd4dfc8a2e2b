#include <chrono>
#include <fstream>
#include <thread>

#include "doc_script_test.h"
#include "eps_parser.h"

namespace {

// A reader as slow as Ghostscript's flattening on a busy machine: longer than the script's whole
// budget, by the clock.
void SlowReader(QV_IoStream*, M_Mesh*, int32_t, ImportProgress)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class ProgramWork : public DocScriptTest {
protected:
    ProgramWork() { fSaved = SetEPSParser(SlowReader); }
    ~ProgramWork() override { SetEPSParser(fSaved); }

    EPSParser fSaved = nullptr;
};

// The program's own work inside a binding (an import, with a limit of its own) pauses the
// script's budget: the script goes on after it, and is still stopped by its own time.
TEST_F(ProgramWork, TheProgramsWorkInABindingIsNotTheScriptsTime)
{
    const std::string drawing = (app / "drawing.eps").string();
    std::ofstream(drawing) << "%!PS-Adobe-3.0 EPSF-3.0\n";
    Registry().SetTimeBudget(300);
    ASSERT_EQ(Run("T = { Run = function() si:ImportEPS('" + drawing + "') print('after the import') end,\n"
                  "  Loop = function() si:ImportEPS('" + drawing + "') while true do end end }"),
        "");
    const size_t before = console.lines.size();
    ASSERT_EQ(Registry().BeginScriptCall("T", "Run"), kScriptOK);
    Registry().CallScript();
    QV_LuaConsole::FlushPending();
    std::string said;
    for (size_t i = before; i < console.lines.size(); i++)
        said += console.lines[i].text + "\n";
    EXPECT_EQ(said, "after the import\n");

    const size_t looped = console.lines.size();
    ASSERT_EQ(Registry().BeginScriptCall("T", "Loop"), kScriptOK);
    Registry().CallScript();
    QV_LuaConsole::FlushPending();
    ASSERT_GT(console.lines.size(), looped);
    EXPECT_NE(console.lines.back().text.find("stopped, it ran longer than 0.3 seconds"), std::string::npos)
        << console.lines.back().text;
}

} // namespace
