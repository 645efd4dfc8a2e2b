// Help > Help, Help > Quick Start Guide and Help > Open Content Library on a main window that never
// reaches the screen, an xdg-open stand-in on the PATH recording what it was asked to open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "help_pages.h"
#include "qv_alert.h"
#include "qv_message.h"
#include "scoped_env.h"
#include "vorn_wnd.h"

namespace {

class AlertRecordingWindow : public VornWnd {
public:
    AlertRecordingWindow()
        : VornWnd("")
    {
    }
    std::vector<std::string> alerts; // kind, first and second line

protected:
    int32_t ShowAlert(int32_t kind, const char* line1, const char* line2, const char*, const char*, const char*,
        const char*) override
    {
        alerts.push_back(std::to_string(kind) + "|" + (line1 ? line1 : "") + "|" + (line2 ? line2 : ""));
        return 0;
    }
};

class HelpPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(fFolder.File("bin"));
        fFolder.Put("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + fFolder.File("opened.txt") + "'\n");
        std::filesystem::permissions(fFolder.File("bin/xdg-open"), std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        fPath = std::make_unique<ScopedEnv>(
            "PATH", (fFolder.File("bin") + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        fAppFolder = std::make_unique<ScopedEnv>("CELVANE_APP_FOLDER", fFolder.File("app").c_str());
        std::filesystem::create_directories(fFolder.File("app"));
        fWindow = std::make_unique<AlertRecordingWindow>();
    }
    void Send(int32_t what)
    {
        QV_Message message(what);
        fWindow->HandleMessage(&message);
    }
    std::string Opened() const
    {
        return std::filesystem::exists(fFolder.File("opened.txt")) ? fFolder.Get("opened.txt") : "";
    }

    ScratchFolder fFolder;
    std::unique_ptr<ScopedEnv> fPath;
    std::unique_ptr<ScopedEnv> fAppFolder;
    std::unique_ptr<AlertRecordingWindow> fWindow;
};

} // namespace

// Each command opens its page of the application folder, without an alert, once the page is
// there; before, it starts nothing and says which page is missing, with its path.
TEST_F(HelpPagesTest, EachCommandOpensItsPageOrNamesTheMissingOne)
{
    const struct {
        int32_t command;
        std::string page;
        bool folder;
    } cases[] = {
        { 3280, "app/Help/user_guide.html", false },
        { 3290, "app/Help/quick_start.html", false },
        { 3287, "app/Library", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string path = fFolder.File(c.page);
        std::filesystem::remove(fFolder.File("opened.txt"));
        fWindow->alerts.clear();
        Send(c.command);
        ASSERT_EQ(fWindow->alerts.size(), 1u);
        EXPECT_EQ(fWindow->alerts[0], std::to_string(ALERT_WARNING) + "|This page is not installed:|" + path);
        EXPECT_EQ(Opened(), "");

        std::filesystem::create_directories(c.folder ? path : fFolder.File("app/Help"));
        if (!c.folder)
            fFolder.Put(c.page, "<html></html>\n");
        fWindow->alerts.clear();
        Send(c.command);
        EXPECT_TRUE(fWindow->alerts.empty());
        EXPECT_EQ(Opened(), path + "\n");
    }
    EXPECT_EQ(std::string(QuickStartGuidePath().CString()), fFolder.File("app/Help/quick_start.html"));
}

// The shipped pages are where the commands look for them, beside the built program, and every
// page they link to or show is shipped with them.
TEST(ShippedHelpPages, ThePagesAndWhatTheyLinkToAreInstalled)
{
    const std::filesystem::path help = std::filesystem::path(CELVANE_APP).parent_path() / "Help";
    for (const char* page : { "user_guide.html", "quick_start.html", "scripting/index.html",
             "scripting/first_tool.html", "scripting/classes/scriptinterface.html",
             "scripting/menu_scripts.html", "scripting/layer_scripts.html", "scripting/tool_callbacks.html",
             "scripting/units.html", "scripting/functions.html", "scripting/constants.html",
             "scripting/classes/qv_anglewidget.html" }) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(std::filesystem::exists(help / page));
        std::ifstream in(help / page);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("</html>"), std::string::npos);
        for (const char* attribute : { "href=\"", "src=\"" }) {
            for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
                const size_t start = at + std::string(attribute).size();
                std::string target = text.substr(start, text.find('"', start) - start);
                target = target.substr(0, target.find('#'));
                if (target.empty() || target.find(':') != std::string::npos)
                    continue;
                EXPECT_TRUE(std::filesystem::exists((help / page).parent_path() / target)) << target;
            }
        }
    }
}
