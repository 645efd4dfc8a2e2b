#pragma once
// celvane run as a person runs it: a private X server, a fresh HOME, XDG_CONFIG_HOME and
// TMPDIR, keys and clicks from xdotool, the screen read by ImageMagick.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../core/scratch_folder.h"
#include "../support/ordinary_user.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "scoped_env.h"
#include "xvfb_session.h"

class CelvaneSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string tool = MissingTool({ "xdotool", "import", "convert", "compare" }); !tool.empty())
            GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh test brings it)";
        std::string why;
        if (!fServer.Start(1280, 1024, why))
            GTEST_SKIP() << "no X server could be started: " << why;
        fDisplay = std::make_unique<ScopedEnv>("DISPLAY", fServer.Display().c_str());
        for (const char* folder : { "home", "config", "tmp", "work" })
            std::filesystem::create_directories(fRoot.File(folder));
        StandInOpener();
    }
    void TearDown() override
    {
        if (fPid > 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
        // The program never reports an index out of range for a fault of its own (its accessors
        // say that to scripts that ask for what is not there): no scenario may meet one.
        if (!IsSkipped()) {
            const std::string lines = OutOfRangeLines();
            EXPECT_TRUE(lines.empty()) << "the program printed script errors of its own making:\n" << lines;
        }
        // For a developer looking into a failed scenario: its screenshots, files and output.
        if (const char* keep = std::getenv("CELVANE_KEEP_FAILED"); keep && HasFailure()) {
            std::error_code ignored;
            std::filesystem::copy(fRoot.Path(), std::string(keep) + "/"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks, ignored);
        }
    }

    std::string SettingsPath() const
    {
        return fRoot.File("config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings");
    }
    void PutSettings(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
        std::ofstream(SettingsPath()) << text;
    }
    // A stand-in for the desktop's opener, first on the PATH: the shell commands given run with
    // the path to open as $1. Every scenario has one from the start: with the machine's own, a
    // scenario would meet the program's "Failed to open" alert wherever no viewer is installed.
    void StandInOpener(const std::string& commands)
    {
        const std::string bin = fRoot.File("bin");
        std::filesystem::create_directories(bin);
        fRoot.Put("bin/xdg-open", "#!/bin/sh\n" + commands);
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        if (fOpenerPath)
            return;
        const char* path = std::getenv("PATH");
        fOpenerPath = std::make_unique<ScopedEnv>("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    }
    // The stand-in that writes each path it was asked to open into opened.txt, a line each.
    void StandInOpener() { StandInOpener("printf '%s\\n' \"$1\" >> '" + fRoot.File("opened.txt") + "'\n"); }
    // The quoted value of a settings entry, or "<absent>".
    std::string Setting(const std::string& key) const
    {
        std::ifstream in(SettingsPath());
        std::string line;
        const std::string prefix = "\"" + key + "\"";
        while (std::getline(in, line)) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const size_t open = line.find('"', prefix.size());
            const size_t close = line.rfind('"');
            if (open != std::string::npos && close > open)
                return line.substr(open + 1, close - open - 1);
        }
        return "<absent>";
    }

    // The application's name: the title of its splash, welcome screen and alerts.
    static constexpr const char* kAppName = "Celvane Pomra";

    // Starts celvane. Unless fFreshStart is set, the settings skip the welcome screen and the
    // library window (where the scenario's own settings say nothing of them), and the splash
    // screen has gone before this returns, so the scenario meets the main window alone.
    void Start(const std::vector<std::string>& args = {})
    {
        if (!fFreshStart) {
            if (!std::filesystem::exists(SettingsPath()))
                PutSettings("\"VornVersion\" \"20090526\"\n");
            std::string text;
            {
                std::ifstream in(SettingsPath());
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            std::ofstream out(SettingsPath(), std::ios::app);
            if (text.find("\"WelcomeScreen\"") == std::string::npos)
                out << "\"WelcomeScreen\" \"FALSE\"\n";
            if (text.find("\"LibraryWnd_Open\"") == std::string::npos)
                out << "\"LibraryWnd_Open\" \"FALSE\"\n";
        }
        Spawn(args);
        if (!fFreshStart)
            PassSplash();
    }
    // The program's own folder, but with the test scripts of tests/data/dispatch_app: the
    // recording tool (current at start) logs to tool.log and draws a filled rectangle on mouse
    // up. Call before Start.
    void UseTestScripts()
    {
        const std::filesystem::path app = LinkedAppFolder("scripts");
        std::filesystem::copy(std::string(CELVANE_TEST_DATA) + "/dispatch_app/scripts", app / "scripts",
            std::filesystem::copy_options::recursive);
        fExtraEnv.push_back("CELVANE_APP_FOLDER=" + app.string());
        fExtraEnv.push_back("CELVANE_TOOL_LOG=" + fRoot.File("tool.log"));
    }
    // A folder "app" of links to everything in the program's own folder but `leaveOut`, for a
    // scenario that puts its own in its place (CELVANE_APP_FOLDER still to be pointed at it).
    // Links of a scenario run as an ordinary user lead into the copy that user can reach.
    std::filesystem::path LinkedAppFolder(const char* leaveOut)
    {
        std::filesystem::path real = std::filesystem::path(CELVANE_APP).parent_path();
        if (fOrdinaryUser && geteuid() == 0) {
            std::string why;
            const std::string reachable = ordinary_user::ReachableProgram(CELVANE_APP, true, fAppCopy.Path(), why);
            if (!reachable.empty())
                real = std::filesystem::path(reachable).parent_path();
        }
        const std::filesystem::path app = fRoot.File("app");
        std::filesystem::create_directories(app);
        for (const auto& entry : std::filesystem::directory_iterator(real)) {
            if (entry.path().filename() != leaveOut)
                std::filesystem::create_symlink(entry.path(), app / entry.path().filename());
        }
        return app;
    }
    // A build without every interface picture warns once per missing name; the scenarios that
    // meet those alerts do not test them.
    void DismissMissingPictureAlerts()
    {
        for (int i = 0; i < 100; i++) {
            if (Output().find("Missing resource image") == std::string::npos)
                return;
            if (!WaitForTitle(kAppName, 1500))
                return;
            KeysTo(kAppName, "Return");
        }
    }
    // Until the splash screen has shown and gone (an alert of the same title may follow it).
    void PassSplash()
    {
        if (WaitForTitle(kAppName))
            WaitForNoTitle(kAppName, 8000);
    }
    // A click at that point of the window of that title (window coordinates).
    void ClickIn(const std::string& title, int x, int y)
    {
        ScreenBox box;
        ASSERT_TRUE(WindowBox(title, box)) << title;
        PointerTo(box.x + x, box.y + y);
        ClickHere();
    }

    // Input as a person gives it, whatever the load: every press, release, move with a button
    // held and key goes out only once the program has taken the one before it from its queue
    // (it writes a line for each to input.log), so nothing is coalesced, reordered or taken
    // against a window the program has not laid out yet.
    //
    // How many inputs of the kind ("down", "up", "move", "wheel", "keydown", "keyup") the
    // program has taken.
    size_t InputsSeen(const std::string& kind) const
    {
        std::ifstream in(fRoot.File("input.log"));
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line == kind ? 1 : 0;
        return count;
    }
    // Runs the xdotool command, then waits until the program has taken `count` more inputs of
    // the kind; whether it did.
    bool InputAndWait(const std::vector<std::string>& command, const std::string& kind, size_t count = 1)
    {
        const size_t before = InputsSeen(kind);
        if (RunProgram(command, "", nullptr) != 0)
            return false;
        return WaitUntil([&] { return InputsSeen(kind) >= before + count; }, kPatienceMs, 20);
    }
    // The pointer to the point, without a button held: the program need not see the move.
    void PointerTo(int x, int y)
    {
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) }, "", nullptr);
        fPointerX = x;
        fPointerY = y;
    }
    // Buttons 4 to 7 are the wheel's notches, which come as one turn each.
    static bool IsWheel(const std::string& button) { return button >= "4" && button <= "7" && button.size() == 1; }
    void Press(const std::string& button = "1")
    {
        InputAndWait({ "xdotool", "mousedown", button }, "down");
        fButtonsHeld++;
    }
    void Release(const std::string& button = "1")
    {
        InputAndWait({ "xdotool", "mouseup", button }, "up");
        fButtonsHeld = std::max(0, fButtonsHeld - 1);
    }
    // A click, or `times` in quick succession (a double click is one gesture: its clicks go out
    // together and are waited for together).
    void ClickHere(const std::string& button = "1", int times = 1, int delayMs = 80)
    {
        if (IsWheel(button)) {
            for (int i = 0; i < times; i++)
                InputAndWait({ "xdotool", "click", button }, "wheel");
        } else if (times == 1) {
            Press(button);
            Release(button);
        } else {
            InputAndWait({ "xdotool", "click", "--repeat", std::to_string(times), "--delay", std::to_string(delayMs),
                             button },
                "up", size_t(times));
        }
    }
    // With a button held, the pointer to the point, once the program has taken the move.
    void MoveHeld(int x, int y)
    {
        if (x == fPointerX && y == fPointerY)
            return;
        InputAndWait({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) }, "move");
        fPointerX = x;
        fPointerY = y;
    }
    // xdotool's words for the pointer and keys ("mousemove [--window ID] X Y", "click [--repeat N]
    // [--delay MS] B", "mousedown B", "mouseup B", "keydown K", "keyup K", "key K"), given one
    // action at a time as above.
    void Mouse(const std::vector<std::string>& words)
    {
        size_t i = 0;
        const auto next = [&]() { return i < words.size() ? words[i++] : std::string(); };
        while (i < words.size()) {
            const std::string word = next();
            std::vector<std::string> options;
            while (i < words.size() && words[i].rfind("--", 0) == 0) {
                options.push_back(next());
                if (options.back() != "--sync")
                    options.push_back(next());
            }
            const auto option = [&](const std::string& name, int fallback) {
                for (size_t k = 0; k + 1 < options.size(); k++) {
                    if (options[k] == name)
                        return std::atoi(options[k + 1].c_str());
                }
                return fallback;
            };
            if (word == "mousemove") {
                const std::string x = next(), y = next();
                const auto window = std::find(options.begin(), options.end(), "--window");
                if (window == options.end()) {
                    if (fButtonsHeld > 0)
                        MoveHeld(std::atoi(x.c_str()), std::atoi(y.c_str()));
                    else
                        PointerTo(std::atoi(x.c_str()), std::atoi(y.c_str()));
                    continue;
                }
                RunProgram({ "xdotool", "mousemove", "--sync", "--window", *(window + 1), x, y }, "", nullptr);
                fPointerX = fPointerY = -1;
            } else if (word == "click") {
                ClickHere(next(), option("--repeat", 1), option("--delay", 80));
            } else if (word == "mousedown") {
                Press(next());
            } else if (word == "mouseup") {
                Release(next());
            } else if (word == "keydown" || word == "keyup") {
                InputAndWait({ "xdotool", word, next() }, word);
            } else if (word == "key") {
                Key(next());
            } else {
                ADD_FAILURE() << "no such input word: " << word;
                return;
            }
        }
    }
    // One key or chord (xdotool's names, "ctrl+s"), to whichever window has the focus, once the
    // program has taken the presses of all its keys (a key may close the window its release
    // would have gone to).
    void Key(const std::string& key)
    {
        InputAndWait({ "xdotool", "key", key }, "keydown", size_t(std::count(key.begin(), key.end(), '+') + 1));
    }
    // On a machine many times busier than its processors a click can be lost or a menu outlast
    // the wait for it: the attempt is made again, after reset has closed what the one before left
    // open, up to three times. Whether one of them succeeded; a window that takes no click still
    // fails all three.
    bool GivenAgain(const std::function<bool()>& attempt, const std::function<void()>& reset)
    {
        for (int tries = 0; tries < 3; tries++) {
            if (tries > 0)
                reset();
            if (attempt())
                return true;
        }
        return false;
    }
    // A window left working after another went: a click on its File menu opens it (the screen
    // under the menu changes), then Escape closes it.
    void ExpectTakesAClick(const std::string& title)
    {
        ScreenBox window;
        ASSERT_TRUE(WindowBox(title, window));
        // Under a window manager xdotool's box counts the frame in: the client's corner is where
        // the pointer lands when put at the window's own 0,0 (a click below the menu bar would
        // only open the tool options' menu, and only where a document has one).
        RunProgram({ "xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$", "mousemove", "--sync",
                       "--window", "%1", "0", "0" },
            "", nullptr);
        RunProgram({ "xdotool", "getmouselocation", "--shell" }, fRoot.File("pointer.txt"), nullptr);
        std::istringstream corner(fRoot.Get("pointer.txt"));
        for (std::string line; std::getline(corner, line);) {
            if (line.rfind("X=", 0) == 0)
                window.x = std::atoi(line.c_str() + 2);
            else if (line.rfind("Y=", 0) == 0)
                window.y = std::atoi(line.c_str() + 2);
        }
        const std::string closed = Screenshot("main-after");
        const bool taken = GivenAgain(
            [&] {
                int x = 0, y = 0, line = 0;
                OpenMenu(window, 0, 0, x, y, line);
                const bool open
                    = BoxDiffers(closed, Screenshot("main-menu"), { window.x, window.y + 20, 200, 200 }) > 500;
                KeysTo(title, "Escape");
                return open;
            },
            [] {});
        EXPECT_TRUE(taken) << "the click on the File menu was not taken";
    }
    // Opens the menu of that index in the menu bar of the window in that box; the screen point of
    // its item of that index in x and y, and the menu's line height in line, found where the
    // menu bar and the menu font put them.
    void OpenMenu(const ScreenBox& window, int menu, int item, int& x, int& y, int& line)
    {
        CreateInterfaceFonts();
        QV_MenuBar bar;
        for (const char* title : { "File", "Edit", "Draw", "Bone", "Animation", "Scripts", "View", "Window", "Help" })
            bar.AddMenu(new QV_Menu(title));
        const QV_Rect rect = bar.TitleRect(menu);
        line = gMenuFont ? gMenuFont->LineHeight() : 15;
        DeleteInterfaceFonts();
        // At most this long for what lies under the menu to hold still (something may be playing).
        constexpr int kSettleMs = 10000;
        // The menu opens over what stood under its title: its items are there once that changed,
        // down to the item's own row. What stood there is taken once it holds still: on a busy
        // machine the window may still be drawing what lies under the menu, which would pass for
        // the menu and have the item's click land before the menu is there.
        const ScreenBox items { window.x + rect.left + 4, window.y + rect.bottom + 3, 60, (item + 1) * line };
        const ScreenBox row { items.x, items.y + item * line, items.width, line };
        std::string closed = Screenshot("menu-closed");
        WaitUntil([&] {
            const std::string again = Screenshot("menu-closed-again");
            const bool still = BoxDiffers(closed, again, items) == 0;
            std::filesystem::rename(again, closed);
            return still;
        }, kSettleMs);
        PointerTo(window.x + (rect.left + rect.right) / 2, window.y + (rect.top + rect.bottom) / 2);
        ClickHere();
        ShotWhen("menu-open", [&](const std::string& shot) {
            return BoxDiffers(closed, shot, items) > 20 && BoxDiffers(closed, shot, row) > 20;
        });
        x = window.x + rect.left + 30;
        y = window.y + rect.bottom + 3 + item * line + line / 2;
    }
    // Opens that menu and chooses its item.
    void ChooseMenuItem(const ScreenBox& window, int menu, int item)
    {
        int x = 0, y = 0, line = 0;
        OpenMenu(window, menu, item, x, y, line);
        PointerTo(x, y);
        ClickHere();
    }
    // Opens the File menu's submenu at that item and clicks its entry at row within it.
    void ChooseInSubmenu(const ScreenBox& window, int item, int row)
    {
        int x = 0, y = 0, line = 0;
        OpenMenu(window, 0, item, x, y, line);
        const ScreenBox submenu { x + 240, y, 60, (row + 1) * line };
        const std::string closed = Screenshot("submenu-closed");
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) }, "", nullptr);
        ShotWhen(
            "submenu-open", [&](const std::string& shot) { return BoxDiffers(closed, shot, submenu) > 20; });
        RunProgram(
            { "xdotool", "mousemove", "--sync", std::to_string(x + 270), std::to_string(y) }, "", nullptr);
        PointerTo(x + 270, y + row * line);
        ClickHere();
    }
    // Gives the chooser of that title the path.
    void ChoosePath(const std::string& title, const std::string& path)
    {
        ASSERT_TRUE(WaitForTitle(title)) << Output();
        KeysTo(title, "ctrl+a");
        TypeTo(title, path);
        KeysTo(title, "Return");
    }
    void Spawn(const std::vector<std::string>& args)
    {
        std::vector<std::string> env = { "DISPLAY=" + fServer.Display(), "HOME=" + fRoot.File("home"),
            "XDG_CONFIG_HOME=" + fRoot.File("config"), "TMPDIR=" + fRoot.File("tmp"), "SDL_VIDEODRIVER=x11",
            "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:", "CELVANE_INPUT_ECHO=" + fRoot.File("input.log"),
            "CELVANE_CONSOLE_ECHO=" + fRoot.File("console.txt"),
            "LSAN_OPTIONS=suppressions=" + std::string(CELVANE_SOURCE_DIR)
                + "/tests/app/lsan_suppressions.txt:print_suppressions=0" };
        env.insert(env.end(), fExtraEnv.begin(), fExtraEnv.end());
        for (const char* keep : { "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "CELVANE_APP_FOLDER" }) {
            if (const char* value = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string workFolder = fRoot.File("work");
        ASSERT_EQ(chdir(workFolder.c_str()), 0);
        if (fOrdinaryUser && geteuid() == 0) {
            // As root every file is read whatever its permissions: the program gives up root
            // for the nobody user, who owns the session's folders. A build that user cannot
            // reach runs from a copy of its application folder, outside the session's folders
            // (whose owner changes: a linked file's would too).
            std::string why;
            const std::string app = ordinary_user::ReachableProgram(CELVANE_APP, true, fAppCopy.Path(), why);
            if (app.empty())
                GTEST_SKIP() << why;
            std::vector<std::string> wrapped = { "--reuid=65534", "--regid=65534", "--clear-groups" };
            const std::vector<std::string> launched = Launched(app, args);
            wrapped.insert(wrapped.end(), launched.begin(), launched.end());
            std::error_code ignored;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(fRoot.Path(), ignored))
                lchown(entry.path().c_str(), 65534, 65534);
            lchown(fRoot.Path().c_str(), 65534, 65534);
            ASSERT_TRUE(SpawnLogged("setpriv", wrapped, envp.data(), fRoot.File("output.txt"), true, fPid));
            return;
        }
        const std::vector<std::string> launched = Launched(CELVANE_APP, args);
        ASSERT_TRUE(SpawnLogged(launched[0], { launched.begin() + 1, launched.end() }, envp.data(),
            fRoot.File("output.txt"), true, fPid));
    }
    // The program and its arguments as started: with fStandardClosed through a shell that closes
    // descriptors 0, 1 and 2 first, as a launcher or a daemonising shell does.
    std::vector<std::string> Launched(const std::string& program, const std::vector<std::string>& args) const
    {
        std::vector<std::string> launched;
        if (fStandardClosed)
            launched = { "/bin/sh", "-c", "exec 0<&- 1>&- 2>&-; exec \"$0\" \"$@\"" };
        launched.push_back(program);
        launched.insert(launched.end(), args.begin(), args.end());
        return launched;
    }
    std::string Output() const { return fRoot.Get("output.txt"); }
    // The "- out of range" lines the program printed to its console so far.
    std::string OutOfRangeLines() const
    {
        std::istringstream lines(fRoot.Get("console.txt"));
        std::string found;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" - out of range") != std::string::npos)
                found += line + "\n";
        }
        return found;
    }

    // Until a shown window has exactly this title.
    bool WaitForTitle(const std::string& title, int ms = kPatienceMs)
    {
        return WaitUntilShown("^" + Escaped(title) + "$", ms, 100, 300);
    }
    // Until no shown window has this title.
    bool WaitForNoTitle(const std::string& title, int ms = kPatienceMs)
    {
        return WaitUntil([&] { return !WindowShown("^" + Escaped(title) + "$"); }, ms);
    }
    // What another client does to the shown window of this title (xdotool's windowclose destroys
    // it, windowunmap withdraws it): true when xdotool found the window and did it.
    bool FromOutside(const std::string& title, const char* action)
    {
        return RunProgram({ "xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$", action }, "",
                   nullptr)
            == 0;
    }
    static std::string Escaped(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (std::string(".[]()*+?^$|\\").find(c) != std::string::npos)
                out += '\\';
            out += c;
        }
        return out;
    }
    // Without a window manager a window has the keys only once it is given the focus.
    void Focus(const std::string& title)
    {
        RunProgram({ "xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$", "windowfocus",
                       "--sync" },
            "", nullptr);
    }
    // Keys to the window of that title, given the focus first, one after the other.
    void KeysTo(const std::string& title, const std::string& keys)
    {
        Focus(title);
        std::istringstream each(keys);
        for (std::string key; each >> key;)
            Key(key);
    }
    // The lines of the alert of that title once it shows (the program echoes them to alerts.txt
    // when CELVANE_ALERT_ECHO names it), and the alert answered; "no alert" when none showed.
    std::string AlertSaid(const std::string& title)
    {
        if (!WaitForTitle(title))
            return "no alert";
        std::string said;
        for (int tries = 0; tries < 100 && said.empty(); tries++) {
            said = fRoot.Get("alerts.txt");
            if (said.empty())
                usleep(50000);
        }
        std::filesystem::remove(fRoot.File("alerts.txt"));
        KeysTo(title, "Return");
        EXPECT_TRUE(WaitForNoTitle(title));
        return said;
    }
    void TypeTo(const std::string& title, const std::string& text)
    {
        Focus(title);
        // A capital's shift comes first: the program has the letter next in its queue.
        for (char c : text)
            InputAndWait({ "xdotool", "type", std::string(1, c) }, "keydown");
    }
    bool WindowBox(const std::string& title, ScreenBox& box)
    {
        return FindWindowBox("^" + Escaped(title) + "$", fRoot.File("geometry.txt"), box);
    }
    // The whole screen into the scratch folder; its path.
    std::string Screenshot(const std::string& name)
    {
        const std::string path = fRoot.File(name + ".png");
        EXPECT_EQ(RunProgram({ "import", "-window", "root", "png:" + path }, "", nullptr), 0);
        return path;
    }
    // Pixels of the crop of a picture that differ from the stored picture by more than a little.
    long CropDiffers(const std::string& shot, const ScreenBox& box, const std::string& golden)
    {
        const std::string crop = fRoot.File(golden + "-crop.png");
        EXPECT_EQ(RunProgram({ "convert", shot, "-crop",
                                  std::to_string(box.width) + "x" + std::to_string(box.height) + "+"
                                      + std::to_string(box.x) + "+" + std::to_string(box.y),
                                  "+repage", "png:" + crop },
                      "", nullptr),
            0);
        const std::string stored = std::string(CELVANE_TEST_DATA) + "/e2e/" + golden + ".png";
        if (!std::filesystem::exists(stored) && std::getenv("CELVANE_STORE_GOLDENS")) {
            // A deliberate change of the window's look: the run stores its picture for review.
            std::filesystem::copy_file(crop, stored);
            return 0;
        }
        if (!std::filesystem::exists(stored)) {
            ADD_FAILURE() << "no stored picture " << stored << "; this run's is " << crop;
            return -1;
        }
        // compare writes its count on standard error.
        const std::string count = fRoot.File("count.txt");
        RunProgram({ "sh", "-c", "compare -metric AE -fuzz 8% '" + stored + "' '" + crop + "' null: 2>'" + count + "'" },
            "", nullptr);
        return std::atol(fRoot.Get("count.txt").c_str());
    }
    // Until the screen's crop matches the stored picture to within that many pixels; the last
    // count. A window's title is set before its first picture reaches the screen.
    long ScreenSettlesTo(const ScreenBox& box, const std::string& golden, long tolerance)
    {
        long differs = -1;
        WaitUntil([&] {
            differs = CropDiffers(Screenshot(golden + "-screen"), box, golden);
            return differs >= 0 && differs <= tolerance;
        });
        return differs;
    }
    // Screenshots until one shows what the scenario waits for (a busy machine paints late); that
    // screenshot, or the last one taken when the wait ran out (the checks that follow then say
    // what is wrong with it).
    std::string ShotWhen(const std::string& name, const std::function<bool(const std::string& shot)>& holds,
        int ms = kPatienceMs)
    {
        std::string shot;
        WaitUntil([&] { return holds(shot = Screenshot(name)); }, ms);
        return shot;
    }
    // Presses keys in the window of that title that save the document at path, and waits until
    // the file has been written.
    bool SaveBy(const std::string& title, const std::string& keys, const std::string& path)
    {
        const FileStamp before = StampOf(path);
        KeysTo(title, keys);
        return WaitForWrite(path, before);
    }
    // "r,g,b" of one pixel.
    std::string PixelText(const std::string& picture, int x, int y)
    {
        return PixelRgb(picture, x, y, fRoot.File("pixel.txt"));
    }

    // The box of the pixels of exactly that colour in the picture; width 0 when there are none.
    ScreenBox ColourBox(const std::string& picture, const std::string& colour)
    {
        RunProgram({ "convert", picture, "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour,
                       "-format", "%@", "info:" },
            fRoot.File("box.txt"), nullptr);
        ScreenBox box;
        if (std::sscanf(fRoot.Get("box.txt").c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) != 4
            || box.width >= 1000)
            box.width = 0;
        return box;
    }
    // The width of the dark text inside the box of the picture (a status bar's), or -1.
    int InkWidth(const std::string& picture, const ScreenBox& box)
    {
        RunProgram({ "convert", picture, "-crop",
                       std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x)
                           + "+" + std::to_string(box.y),
                       "+repage", "-fuzz", "10%", "-fill", "white", "+opaque", "black", "-fill", "black", "-opaque",
                       "black", "-format", "%@", "info:" },
            fRoot.File("ink.txt"), nullptr);
        int width = 0, height = 0, x = 0, y = 0;
        if (std::sscanf(fRoot.Get("ink.txt").c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) != 4)
            return -1;
        return width;
    }
    // Ctrl+E, OK with the format the settings prefer, the path typed in Save As.
    // A start frame, when given, is typed into the dialog's first field.
    void ExportAs(const std::string& path, const std::string& mainTitle, const std::string& start = "")
    {
        KeysTo(mainTitle, "ctrl+e");
        ASSERT_TRUE(WaitForTitle("Export Animation")) << Output();
        if (!start.empty()) {
            KeysTo("Export Animation", "ctrl+a");
            TypeTo("Export Animation", start);
        }
        KeysTo("Export Animation", "Return");
        ASSERT_TRUE(WaitForTitle("Save As")) << Output();
        KeysTo("Save As", "ctrl+a");
        TypeTo("Save As", path);
        KeysTo("Save As", "Return");
    }
    // Colours a scenario finds the main window's parts by: the canvas's frame guide and the
    // palette's selected cell.
    static constexpr const char* kFrameGuide = "rgb(152,152,203)";
    static constexpr const char* kSelectedCell = "rgb(255,255,102)";
    // The canvas's frame guide once the main window has drawn it (its first picture may come
    // before), with the screenshot it was found in; width 0 when it never showed.
    ScreenBox WaitForFrameGuide(const std::string& name, std::string& shot)
    {
        ScreenBox frame;
        shot = ShotWhen(name, [&](const std::string& seen) {
            frame = ColourBox(seen, kFrameGuide);
            return frame.width >= 200;
        });
        // The window may still be laying itself out: scenarios compare later screens with this one.
        if (frame.width >= 200) {
            shot = SteadyShot(name, frame);
            frame = ColourBox(shot, kFrameGuide);
        }
        return frame;
    }
    // A screenshot once the box has stopped changing (two in a row alike): a busy machine may
    // still be painting when what a scenario waits for first shows, and a picture kept to compare
    // with later must be the finished one.
    std::string SteadyShot(const std::string& name, const ScreenBox& box)
    {
        std::string previous = Screenshot(name + "-0");
        std::string latest = previous;
        int taken = 0;
        WaitUntil([&] {
            latest = Screenshot(name + "-" + std::to_string(++taken % 2));
            const bool same = BoxDiffers(previous, latest, box) == 0;
            previous = latest;
            return same;
        });
        return latest;
    }
    // The "r,g,b" at a screen point once the screen shows the wanted one there (a busy machine
    // paints late); the last seen.
    std::string SettledPixel(const std::string& name, int x, int y, const std::string& want, int ms = kPatienceMs)
    {
        std::string seen;
        ShotWhen(name, [&](const std::string& shot) { return (seen = PixelText(shot, x, y)) == want; }, ms);
        return seen;
    }
    // Pixels that differ between the same box of two pictures.
    long BoxDiffers(const std::string& a, const std::string& b, const ScreenBox& box)
    {
        const std::string geometry = std::to_string(box.width) + "x" + std::to_string(box.height) + "+"
            + std::to_string(box.x) + "+" + std::to_string(box.y);
        RunProgram({ "sh", "-c",
                       "convert '" + a + "' -crop " + geometry + " +repage png:- | compare -metric AE - '" + b
                           + "[" + geometry + "]' null: 2>'" + fRoot.File("count.txt") + "'" },
            "", nullptr);
        return std::atol(fRoot.Get("count.txt").c_str());
    }
    // Where the docked timeline of a new main window puts frame 0 (x, from the window's left edge);
    // each next frame stands 8 pixels on. The red current-frame line crosses y 845 of the window.
    static constexpr int kTimelineFrame0X = 36;
    static constexpr int kTimelineMarkerY = 845;
    // The frame at the docked timeline's red current-frame line in a new main window, or -1.
    int FrameAtMarker(const std::string& shot, const ScreenBox& window)
    {
        const std::string out = fRoot.File("row.txt");
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(window.width) + "x1+" + std::to_string(window.x) + "+"
                           + std::to_string(window.y + kTimelineMarkerY),
                       "+repage", "txt:-" },
            out, nullptr);
        std::istringstream lines(fRoot.Get("row.txt"));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("#FF0000") != std::string::npos)
                return (std::atoi(line.c_str()) - kTimelineFrame0X + 4) / 8;
        }
        return -1;
    }
    // Until the marker shows the frame (a busy machine paints late); the frame last seen.
    int MarkerSettlesAt(int frame, const ScreenBox& window, const std::string& name)
    {
        int seen = -1;
        ShotWhen(name, [&](const std::string& shot) { return (seen = FrameAtMarker(shot, window)) == frame; });
        return seen;
    }
    // Press, moves in steps, release, each taken by the program before the next.
    void Drag(int x0, int y0, int x1, int y1, int steps = 5)
    {
        PointerTo(x0, y0);
        Press();
        for (int step = 1; step <= steps; ++step)
            MoveHeld(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps);
        Release();
    }
    // Until the program ends; its exit status, or -1 when it had to be killed.
    int WaitForExit(int ms = kPatienceMs)
    {
        int status = 0;
        if (!WaitUntil([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, ms, 50))
            return -1;
        fPid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ctrl+Q in the main window; the exit status.
    int Quit(const std::string& title)
    {
        KeysTo(title, "ctrl+q");
        return WaitForExit();
    }

    // Where the pointer was last sent (-1 when not known) and how many buttons are held.
    int fPointerX = -1;
    int fPointerY = -1;
    int fButtonsHeld = 0;
    // More NAME=value entries for the program's environment.
    std::vector<std::string> fExtraEnv;
    bool fFreshStart = false;
    // Starts the program with its standard input, output and error closed (see Launched).
    bool fStandardClosed = false;
    // Runs the program as an ordinary user when the tests run as root (see Spawn).
    bool fOrdinaryUser = false;
    XvfbSession fServer;
    std::unique_ptr<ScopedEnv> fDisplay;
    std::unique_ptr<ScopedEnv> fOpenerPath;
    ScratchFolder fRoot;
    // Where the program is copied for an ordinary user who cannot reach the build.
    ScratchFolder fAppCopy;
    pid_t fPid = 0;
};

// The same under a window manager (openbox) beside the X server, as on a desktop: for the
// scenarios where focus, stacking, closing or dialogs matter.
class CelvaneDesktopSession : public CelvaneSession {
protected:
    void SetUp() override
    {
        CelvaneSession::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directories(fRoot.File("wm"));
        std::string why;
        if (!fWindowManager.Start(fServer.Display(), fRoot.File("wm"), why))
            GTEST_SKIP() << why;
    }
    WindowManagerSession fWindowManager;
};
