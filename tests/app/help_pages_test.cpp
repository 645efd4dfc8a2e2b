// Help > Help, Help > Quick Start Guide and Help > Open Content Library on a main window that never
// reaches the screen, an xdg-open stand-in on the PATH recording what it was asked to open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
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
        { 3284, "app/Help/scripting/limits.html", false },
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

        std::filesystem::create_directories(c.folder ? std::filesystem::path(path) : std::filesystem::path(path).parent_path());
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
             "scripting/classes/qv_anglewidget.html", "scripting/limits.html" }) {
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

namespace {

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words of a text, split at white space.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// What a reader of the page sees: the tags taken out, the escapes read.
std::string Shown(const std::string& html)
{
    std::string text;
    for (size_t at = 0; at < html.size(); at++) {
        if (html[at] == '<') {
            const size_t end = html.find('>', at);
            if (end == std::string::npos)
                break;
            // Marks within a line join what they mark to what stands beside it; blocks and cells
            // stand apart.
            std::string tag = html.substr(at + 1, end - at - 1);
            tag = tag.substr(tag[0] == '/', tag.find_first_of(" >") - (tag[0] == '/'));
            if (tag != "code" && tag != "b" && tag != "a" && tag != "span")
                text += ' ';
            at = end;
            continue;
        }
        text += html[at];
    }
    for (const auto& [escape, character] : std::vector<std::pair<std::string, std::string>> {
             { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&amp;", "&" } }) {
        for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + 1))
            text.replace(at, escape.size(), character);
    }
    return text;
}

// What the Markdown says: its marks taken out (headings, list dashes, table bars and rules, bold
// and code marks).
std::string Said(const std::string& markdown)
{
    std::string text;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] == '|' && line.find_first_not_of("|-: ") == std::string::npos)
            continue;
        std::string kept;
        bool inCode = false;
        for (size_t at = 0; at < line.size(); at++) {
            const char c = line[at];
            if (c == '`') {
                inCode = !inCode;
                continue;
            }
            if (!inCode && c == '*' && at + 1 < line.size() && line[at + 1] == '*') {
                at++;
                continue;
            }
            if (!inCode && (c == '#' || c == '|')) {
                kept += ' ';
                continue;
            }
            kept += c;
        }
        const size_t word = kept.find_first_not_of(' ');
        if (word != std::string::npos && kept.compare(word, 2, "- ") == 0)
            kept[word] = ' ';
        text += kept + "\n";
    }
    return text;
}

} // namespace

// The Help page of what scripts may not do is made from the text kept beside the code when the
// program is built: it says that text, word for word, and the menu scripts' page names os.exit.
TEST(ShippedHelpPages, TheScriptLimitsPageSaysTheLimitsText)
{
    const std::filesystem::path help = std::filesystem::path(CELVANE_APP).parent_path() / "Help/scripting";
    const std::string source = FileText(std::filesystem::path(CELVANE_SOURCE_DIR) / "docs/scripting-limits.md");
    const std::string page = FileText(help / "limits.html");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(page.empty()) << "no limits page in " << help;
    const std::string body = page.substr(page.find("<body>"));
    std::vector<std::string> shown = Words(Shown(body));
    // The masthead's way back to the reference stands beside the title.
    const std::vector<std::string> back = { "Scripting", "reference" };
    const auto link = std::search(shown.begin(), shown.end(), back.begin(), back.end());
    ASSERT_NE(link, shown.end());
    shown.erase(link, link + 2);
    EXPECT_EQ(shown, Words(Said(source)));
    EXPECT_NE(page.find("<table"), std::string::npos) << "the tables are not tables";
    EXPECT_NE(page.find("<li><b>Time.</b>"), std::string::npos) << "the lists are not lists";

    const std::string menuScripts = FileText(help / "menu_scripts.html");
    EXPECT_NE(menuScripts.find("os.exit"), std::string::npos);
    EXPECT_NE(menuScripts.find("href=\"limits.html\""), std::string::npos);
    EXPECT_NE(FileText(help / "index.html").find("href=\"limits.html\""), std::string::npos);
}
