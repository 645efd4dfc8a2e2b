// File > Upload To YouTube with a stand-in uploader of the installation, and the maker's web pages
// with and without the addresses an installation may give, as a user meets them.
#include <sys/stat.h>

#include "desktop_scenario.h"
#include "interface_fonts.h"
#include "qv_font.h"

namespace {

constexpr int kFileMenu = 0;
constexpr int kHelpMenu = 8;
constexpr int kUploadItem = 14;
constexpr int kHelpItem = 1;
constexpr int kOnlineTutorialsItem = 4;
constexpr int kBuyContentItem = 10;
constexpr int kCheckForUpdatesItem = 11;
// The welcome picture's content store region, and the colour its button is drawn in.
constexpr int kStoreX = 100;
constexpr int kStoreY = 360;
const char* kStoreButton = "240,168,64";
// The badge of the Video Uploads tab is drawn in that colour.
const char* kBadge = "rgb(240,168,64)";
const char* kFieldBackground = "rgb(213,213,213)";

const char* kStore = "https://store.example/celvane";
const char* kSupport = "https://support.example/page?p=cv6";

class UploadWebScenarios : public DesktopScenario {
protected:
    // The program's folder with its resources, and the texts file holding `texts` when given;
    // with `uploader`, a stand-in uploader that writes its program path, arguments and standard
    // input to upload.txt.
    void InstallApp(bool uploader, const std::string& texts)
    {
        // A long folder name: the path of the uploader is then wider than any message's own text.
        const std::filesystem::path app = fRoot.File("installed-application-folder-of-celvane-for-this-scenario");
        const std::filesystem::path real = std::filesystem::path(CELVANE_APP).parent_path();
        std::filesystem::create_directories(app / "Resources");
        for (const auto& entry : std::filesystem::directory_iterator(real)) {
            if (entry.path().filename() != "Resources")
                std::filesystem::create_symlink(entry.path(), app / entry.path().filename());
        }
        for (const auto& entry : std::filesystem::directory_iterator(real / "Resources"))
            std::filesystem::create_symlink(entry.path(), app / "Resources" / entry.path().filename());
        if (!texts.empty())
            std::ofstream(app / "Resources" / "Celvane Pomra.strings") << texts;
        fUploader = (app / "Video Uploader" / "video_upload").string();
        if (uploader) {
            std::filesystem::create_directories(app / "Video Uploader");
            const std::string out = fRoot.File("upload.txt");
            std::ofstream(fUploader) << "#!/bin/sh\n"
                                     << "{ printf 'program:%s\\n' \"$0\"; for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; "
                                        "done; printf 'stdin:'; cat; } > '"
                                     << out << ".part'\nmv '" << out << ".part' '" << out << "'\n";
            std::filesystem::permissions(fUploader, std::filesystem::perms::owner_all);
        }
        fExtraEnv.push_back("CELVANE_APP_FOLDER=" + app.string());
    }
    // A fake xdg-open first on the PATH: it writes what it was handed to opened.txt, and the
    // contents of the program's redirect page (with "&amp;" read back as "&") when it was that.
    void StubOpener()
    {
        const std::string out = fRoot.File("opened.txt");
        StandInOpener("printf 'open:%s\\n' \"$1\" >> '" + out + "'\ncase \"$1\" in *.temp.html) sed 's/&amp;/\\&/g' \"$1\" >> '"
            + out + "';; esac\n");
    }
    bool WaitForOpened(const std::string& part)
    {
        return WaitUntil([&] { return fRoot.Get("opened.txt").find(part) != std::string::npos; });
    }
    // The stored form of the account texts: printable ASCII turned 47 places within itself.
    static std::string Scrambled(const std::string& text)
    {
        std::string out;
        for (char c : text)
            out += (c < 32 || c > 126) ? c : char(32 + (c - 32 + 47) % 95);
        return out;
    }
    // Settings with the movie exported last, the account, no welcome screen and no library; the
    // file is left readable by everyone, as an older program wrote it.
    void Settings(const std::string& movie, const std::string& user, const std::string& password)
    {
        PutSettings("\"VornVersion\" \"20090526\"\n\"PreviousExportedMovie\" \"" + movie + "\"\n\"YTU\" \""
            + Scrambled(user) + "\"\n\"YTP\" \"" + Scrambled(password) + "\"\n");
        chmod(SettingsPath().c_str(), 0644);
    }
    std::string Movie()
    {
        std::filesystem::create_directories(fRoot.File("Movies"));
        fRoot.Put("Movies/My Film.avi", "not really a movie");
        return fRoot.File("Movies/My Film.avi");
    }
    // The upload dialog, confirmed with Return.
    void ConfirmUpload()
    {
        ChooseFromMenu(kFileMenu, kUploadItem);
        ASSERT_TRUE(WaitForTitle("Video Upload")) << Output();
        KeysTo("Video Upload", "Return");
        ASSERT_TRUE(WaitForNoTitle("Video Upload"));
    }
    // The width an interface text takes in the program's widget font.
    static int TextWidth(const std::string& text)
    {
        CreateInterfaceFonts();
        const int width = gWidgetFont ? gWidgetFont->StringWidth(text.c_str()) : 0;
        DeleteInterfaceFonts();
        return width;
    }
    // Until the Preferences window shows the badge of the Video Uploads tab.
    bool ShowsVideoUploadsTab()
    {
        const ScreenBox dialog = ClientBox("Preferences");
        return WaitUntil([&] { return ColourIn(dialog, kBadge, "prefs").width > 20; });
    }
    static int Mode(const std::string& path)
    {
        struct stat info { };
        return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }

    std::string fUploader;
};

// An account with an empty password: the warning, then Preferences on the Video Uploads tab;
// cancelled, nothing starts. Entered there, the upload starts the uploader with the service, the
// user name, the movie and its title as arguments and the password on its standard input alone,
// and says it is in progress. The settings file, which now holds the password, is its owner's.
TEST_F(UploadWebScenarios, UploadAsksForTheAccountThenStartsTheUploader)
{
    InstallApp(true, "");
    const std::string movie = Movie();
    Settings(movie, "someone@example.org", "");
    Start();
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();

    ConfirmUpload();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the account warning: " << Output();
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForTitle("Preferences")) << Output();
    EXPECT_TRUE(ShowsVideoUploadsTab()) << "Preferences opened on another tab";
    KeysTo("Preferences", "Escape");
    ASSERT_TRUE(WaitForNoTitle("Preferences"));
    EXPECT_FALSE(WaitForTitle(kAppName, 1500)) << "a message after the account was left empty";
    EXPECT_FALSE(fRoot.Exists("upload.txt")) << "the uploader started without a password";

    ConfirmUpload();
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForTitle("Preferences")) << Output();
    ASSERT_TRUE(ShowsVideoUploadsTab());
    // The two fields, user name above password: the password field is the lower one.
    const ScreenBox dialog = ClientBox("Preferences");
    const ScreenBox fields = ColourIn(dialog, kFieldBackground, "fields");
    ASSERT_GT(fields.height, 10) << "the account fields";
    Click(fields.x + 20, fields.y + fields.height - 6);
    TypeTo("Preferences", "s3cret pass");
    KeysTo("Preferences", "Return");
    ASSERT_TRUE(WaitForNoTitle("Preferences"));

    ASSERT_TRUE(WaitUntil([&] { return fRoot.Exists("upload.txt"); })) << Output();
    const std::string expected = "program:" + fUploader + "\narg:YouTube\narg:someone@example.org\narg:" + movie
        + "\narg:My Film\nstdin:s3cret pass\n";
    EXPECT_EQ(fRoot.Get("upload.txt"), expected);
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the in-progress message";
    ScreenBox alert;
    ASSERT_TRUE(WindowBox(kAppName, alert));
    EXPECT_LT(alert.width, TextWidth(fUploader)) << "the message names the uploader: it did not start";
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForNoTitle(kAppName));

    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
    EXPECT_EQ(Mode(SettingsPath()), 0600);
    EXPECT_EQ(Setting("YTP"), Scrambled("s3cret pass"));
}

// Change Movie, then a cancelled movie chooser: the movie is forgotten, and the next upload asks
// for one first.
TEST_F(UploadWebScenarios, ChangeMovieThenCancelForgetsTheMovie)
{
    InstallApp(true, "");
    Settings(Movie(), "someone@example.org", "s3cret pass");
    Start();
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();
    ChooseFromMenu(kFileMenu, kUploadItem);
    ASSERT_TRUE(WaitForTitle("Video Upload")) << Output();
    // Change Movie is the last button of the bottom row.
    ScreenBox dialog;
    ASSERT_TRUE(WindowBox("Video Upload", dialog));
    ClickInWindow("Video Upload", dialog.width - 30, dialog.height - 18);
    ASSERT_TRUE(WaitForTitle("Select Movie")) << Output();
    EXPECT_FALSE(WindowShown("^Video Upload$")) << "the upload dialog stays up";
    KeysTo("Select Movie", "Escape");
    ASSERT_TRUE(WaitForNoTitle("Select Movie"));
    EXPECT_FALSE(WaitForTitle(kAppName, 1500)) << "a message after the chooser was cancelled";

    ChooseFromMenu(kFileMenu, kUploadItem);
    ASSERT_TRUE(WaitForTitle("Select Movie")) << "the next upload asks for a movie: " << Output();
    KeysTo("Select Movie", "Escape");
    ASSERT_TRUE(WaitForNoTitle("Select Movie"));
    EXPECT_FALSE(fRoot.Exists("upload.txt"));
    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
    EXPECT_EQ(Setting("PreviousExportedMovie"), "");
}

// Without the uploader the message names the program looked for, and no in-progress message
// follows.
TEST_F(UploadWebScenarios, AMissingUploaderIsNamed)
{
    InstallApp(false, "");
    Settings(Movie(), "someone@example.org", "s3cret pass");
    // The alert's words: a long path wraps within an alert of a readable width.
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    Start();
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();
    ConfirmUpload();
    const std::string said = AlertSaid(kAppName);
    EXPECT_NE(said.find(fUploader + ": "), std::string::npos) << said;
    EXPECT_FALSE(WaitForTitle(kAppName, 1500)) << "an in-progress message after the failure";
    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
}

// With the addresses of the installation, each web page item hands its address to the desktop's
// opener, and the welcome screen's store region both shows its button and opens the store while
// the welcome screen stays.
TEST_F(UploadWebScenarios, WebItemsOpenTheInstallationsAddresses)
{
    StubOpener();
    InstallApp(false,
        std::string("/Application/ContentStoreURL=") + kStore + "\n/Application/SupportURL=" + kSupport + "\n");
    PutSettings("\"VornVersion\" \"20090526\"\n\"WelcomeScreen\" \"TRUE\"\n\"LibraryWnd_Open\" \"FALSE\"\n");
    fFreshStart = true;
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the splash screen: " << Output();
    ASSERT_TRUE(WaitForNoTitle(kAppName, 8000));
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the welcome screen: " << Output();
    const ScreenBox welcome = ClientBox(kAppName);
    EXPECT_EQ(SettledPixel("store", welcome.x + kStoreX, welcome.y + 345, kStoreButton), kStoreButton);
    ClickInWindow(kAppName, kStoreX, kStoreY);
    EXPECT_TRUE(WaitForOpened(kStore)) << fRoot.Get("opened.txt");
    EXPECT_TRUE(WaitForTitle(kAppName, 1000)) << "the store leaves the welcome screen up";
    ClickInWindow(kAppName, 300, 20);
    ASSERT_TRUE(WaitForNoTitle(kAppName));
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();

    const struct {
        int item;
        std::string address;
    } items[] = { { kOnlineTutorialsItem, std::string(kSupport) + "&f=iShelp" },
        { kBuyContentItem, kStore }, { kCheckForUpdatesItem, std::string(kSupport) + "&f=iSupdt" } };
    for (const auto& item : items) {
        SCOPED_TRACE(item.address);
        std::filesystem::remove(fRoot.File("opened.txt"));
        ChooseFromMenu(kHelpMenu, item.item);
        EXPECT_TRUE(WaitForOpened(item.address)) << fRoot.Get("opened.txt");
    }
    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
}

// Without addresses the web page items are disabled, and the welcome screen's store region is
// neither drawn as a button nor leads anywhere: it closes the welcome screen as any other point.
TEST_F(UploadWebScenarios, WithoutAddressesNothingLeadsToTheWeb)
{
    StubOpener();
    InstallApp(false, "");
    PutSettings("\"VornVersion\" \"20090526\"\n\"WelcomeScreen\" \"TRUE\"\n\"LibraryWnd_Open\" \"FALSE\"\n");
    fFreshStart = true;
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the splash screen: " << Output();
    ASSERT_TRUE(WaitForNoTitle(kAppName, 8000));
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the welcome screen: " << Output();
    const ScreenBox welcome = ClientBox(kAppName);
    const std::string shot = Screenshot("welcome");
    EXPECT_NE(PixelText(shot, welcome.x + kStoreX, welcome.y + 345), kStoreButton);
    ClickInWindow(kAppName, kStoreX, kStoreY);
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << "the store region closes the welcome screen";
    ASSERT_TRUE(WaitForTitle(fMainTitle)) << Output();

    // Each disabled item does nothing; Help > Help, chosen after them, shows they had their turn.
    const std::string closed = Screenshot("closed");
    const ScreenBox screen { 0, 0, 1280, 1024 };
    for (int item : { kOnlineTutorialsItem, kBuyContentItem, kCheckForUpdatesItem }) {
        ChooseFromMenu(kHelpMenu, item);
        // A disabled item leaves its menu open.
        KeysTo(fMainTitle, "Escape");
        BoxSettles(closed, screen, 50, false);
    }
    ChooseFromMenu(kHelpMenu, kHelpItem);
    ASSERT_TRUE(WaitForOpened("user_guide.html")) << fRoot.Get("opened.txt");
    EXPECT_EQ(fRoot.Get("opened.txt").find("http"), std::string::npos) << fRoot.Get("opened.txt");
    EXPECT_EQ(Quit(fMainTitle), 0) << Output();
}

} // namespace
