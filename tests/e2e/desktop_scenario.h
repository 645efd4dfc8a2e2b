#pragma once
// Scenarios under a window manager share these: clicks relative to a window (whose frame the
// window manager draws), the canvas found by its frame guides, boxes of the screen compared
// until they settle, the main window's menus opened once the screen shows them.
#include "celvane_session.h"

class DesktopScenario : public CelvaneDesktopSession {
protected:
    void Click(int x, int y, const std::string& button = "1")
    {
        PointerTo(x, y);
        ClickHere(button);
    }
    // The part of the picture inside the box, as a file of its own ("" when the box lies outside
    // the picture).
    std::string Crop(const std::string& shot, const ScreenBox& box, const std::string& name)
    {
        const std::string crop = fRoot.File(name + ".png");
        std::filesystem::remove(crop);
        if (box.width <= 0 || box.height <= 0 || box.x < 0 || box.y < 0)
            return "";
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x)
                           + "+" + std::to_string(box.y),
                       "+repage", "png:" + crop },
            "", nullptr);
        return std::filesystem::exists(crop) ? crop : "";
    }
    // The box of that colour inside the box of the screen (screen pixels); width 0 when none.
    ScreenBox ColourIn(const ScreenBox& within, const std::string& colour, const std::string& name)
    {
        const std::string crop = Crop(Screenshot(name), within, name + "-crop");
        if (crop.empty())
            return {};
        ScreenBox box = ColourBox(crop, colour);
        box.x += within.x;
        box.y += within.y;
        return box;
    }
    // Until the box of the screen differs from the picture by more than `pixels` (or, with more
    // false, by no more than that); the last count.
    long BoxSettles(const std::string& before, const ScreenBox& box, long pixels, bool more)
    {
        long differs = -1;
        WaitUntil([&] {
            differs = BoxDiffers(Screenshot("settling"), before, box);
            return more ? differs > pixels : differs <= pixels;
        });
        return differs;
    }
    // The screen box of what differs between the box of two pictures; width 0 when nothing.
    ScreenBox DifferenceBox(const std::string& a, const std::string& b, const ScreenBox& box)
    {
        const std::string diff = fRoot.File("difference.png");
        RunProgram({ "sh", "-c",
                       "compare -fuzz 8% -metric AE -compose src -highlight-color white -lowlight-color black '"
                           + Crop(a, box, "diff-a") + "' '" + Crop(b, box, "diff-b") + "' png:'" + diff
                           + "' 2>/dev/null" },
            "", nullptr);
        ScreenBox found = ColourBox(diff, "rgb(255,255,255)");
        found.x += box.x;
        found.y += box.y;
        return found;
    }
    // The canvas inside the frame guides, once two looks in a row find them in one place (the
    // window manager may still be sizing the window at the first).
    ScreenBox Canvas()
    {
        std::string shot;
        ScreenBox frame = WaitForFrameGuide("frame", shot);
        WaitUntil([&] {
            const ScreenBox again = WaitForFrameGuide("frame", shot);
            const bool same = again.x == frame.x && again.y == frame.y && again.width == frame.width
                && again.height == frame.height;
            frame = again;
            return same;
        });
        return { frame.x + 4, frame.y + 4, frame.width - 8, frame.height - 8 };
    }
    // A window manager's frame puts the client area below its title bar, which xdotool's window
    // box does not tell; points given relative to the window itself land where they should.
    std::string WindowId(const std::string& title)
    {
        RunProgram({ "xdotool", "search", "--onlyvisible", "--name", "^" + Escaped(title) + "$" },
            fRoot.File("id.txt"), nullptr);
        const std::string ids = fRoot.Get("id.txt");
        return ids.substr(0, ids.find('\n'));
    }
    // The screen box of the client area of the window of that title, found by putting the
    // pointer at its corner; width 0 when there is no such window.
    ScreenBox ClientBox(const std::string& title)
    {
        ScreenBox box;
        if (!WindowBox(title, box))
            return {};
        RunProgram({ "xdotool", "mousemove", "--sync", "--window", WindowId(title), "0", "0" }, "", nullptr);
        RunProgram({ "xdotool", "getmouselocation", "--shell" }, fRoot.File("pointer.txt"), nullptr);
        std::istringstream lines(fRoot.Get("pointer.txt"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0)
                box.x = std::atoi(line.c_str() + 2);
            else if (line.rfind("Y=", 0) == 0)
                box.y = std::atoi(line.c_str() + 2);
        }
        return box;
    }
    void ClickInWindow(const std::string& title, int x, int y)
    {
        RunProgram({ "xdotool", "mousemove", "--sync", "--window", WindowId(title), std::to_string(x),
                       std::to_string(y) },
            "", nullptr);
        ClickHere();
    }
    // Opens the menu of that index of the main window's menu bar, once the screen shows it; the
    // window point of its item of that index in x and y. Whether the menu was seen open.
    bool OpenMenuOf(int menu, int item, int& x, int& y)
    {
        CreateInterfaceFonts();
        QV_MenuBar bar;
        for (const char* title : { "File", "Edit", "Draw", "Bone", "Animation", "Scripts", "View", "Window", "Help" })
            bar.AddMenu(new QV_Menu(title));
        const QV_Rect rect = bar.TitleRect(menu);
        const int line = gMenuFont ? gMenuFont->LineHeight() : 15;
        DeleteInterfaceFonts();
        const std::string before = Screenshot("menu-closed");
        ClickInWindow(fMainTitle, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const ScreenBox screen { 0, 0, 1280, 1024 };
        const bool open = WaitUntil([&] { return BoxDiffers(Screenshot("menu-open"), before, screen) > 500; });
        x = rect.left + 30;
        y = rect.bottom + 3 + item * line + line / 2;
        return open;
    }
    void ChooseFromMenu(int menu, int item)
    {
        int x = 0, y = 0;
        // A click on the menu's title taken before the window was ready to open it, on a busy
        // machine: the menu is closed and asked for again, so that the item's click never lands
        // on the canvas.
        GivenAgain([&] { return OpenMenuOf(menu, item, x, y); }, [&] { KeysTo(fMainTitle, "Escape Escape"); });
        ClickInWindow(fMainTitle, x, y);
    }
    // File > Import > the item at that place, and the file typed into the chooser of that title.
    // The submenu opens beside the File menu once the pointer has rested on Import.
    void ImportByMenu(int item, const std::string& chooser, const std::string& path)
    {
        CreateInterfaceFonts();
        const int line = gMenuFont ? gMenuFont->LineHeight() : 15;
        DeleteInterfaceFonts();
        const ScreenBox client = ClientBox(fMainTitle);
        // The menus are seen open by what changes under them: what the window drew last must
        // have settled first.
        SteadyShot("settled", { client.x, client.y, client.width, 400 });
        int x = 0, y = 0;
        // A menu that missed the wait for it: both menus are closed and opened again, so that the
        // click never lands on nothing.
        GivenAgain(
            [&] {
                if (!OpenMenuOf(0, 10, x, y))
                    return false;
                const ScreenBox submenu { client.x + x + 240, client.y + y, 60, (item + 1) * line };
                const std::string closed = Screenshot("submenu-closed");
                RunProgram({ "xdotool", "mousemove", "--sync", "--window", WindowId(fMainTitle), std::to_string(x),
                               std::to_string(y) },
                    "", nullptr);
                return WaitUntil([&] { return BoxDiffers(Screenshot("submenu-open"), closed, submenu) > 20; });
            },
            [&] { KeysTo(fMainTitle, "Escape Escape"); });
        RunProgram({ "xdotool", "mousemove", "--sync", "--window", WindowId(fMainTitle), std::to_string(x + 270),
                       std::to_string(y) },
            "", nullptr);
        ClickInWindow(fMainTitle, x + 270, y + item * line);
        ASSERT_TRUE(WaitForTitle(chooser)) << Output();
        KeysTo(chooser, "ctrl+a");
        TypeTo(chooser, path);
        KeysTo(chooser, "Return");
        ASSERT_TRUE(WaitForNoTitle(chooser)) << Output();
    }
    void Keys(const std::vector<std::string>& keys)
    {
        Focus(fMainTitle);
        for (const std::string& key : keys)
            Key(key);
    }

    // The title of the main window the menus and keys go to.
    std::string fMainTitle = "Untitled.celv - Celvane";
};
