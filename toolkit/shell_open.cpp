#include "shell_open.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_folders.h"
#include "plat_atomic_file.h"
#include "plat_spawn.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_message.h"
#include "qv_wnd.h"
#include "qv_path.h"

namespace {

// How long the interface waits for the opener to answer before it watches
// it from the main window's timer instead; without a main window an opener
// still running then is taken as having succeeded.
constexpr uint32_t kOpenWaitMs = 200;
constexpr uint32_t kOpenWaitAloneMs = 1500;

// What an opener was asked to open, told to the user should it fail.
struct Opening {
    int64_t opener;
    bool address;
    std::string text;
};

void TellFailure(const Opening& opening);

// Openers still running, looked at a few times a second from the main
// window's timer, which goes once none is left.
class OpenerWatch : public QV_Handler {
public:
    static constexpr int32_t kLook = 0x4f70576c;

    void Add(QV_Wnd* window, Opening opening)
    {
        fOpenings.push_back(std::move(opening));
        if (fWindow != window || fTimer == 0 || !fWatch || fWatch->Gone()) {
            Stop();
            fWindow = window;
            fWatch = std::make_unique<QV_Wnd::Watch>(window);
            fTimer = window->AddTimer(0.25f, this, kLook);
        }
    }

    void HandleMessage(QV_Message* message) override
    {
        if (!message || message->fWhat != kLook) {
            QV_Handler::HandleMessage(message);
            return;
        }
        std::vector<Opening> failed;
        for (size_t i = 0; i < fOpenings.size();) {
            const int ended = PlatProgramEnded(fOpenings[i].opener);
            if (ended == 0) {
                ++i;
                continue;
            }
            if (ended < 0)
                failed.push_back(fOpenings[i]);
            fOpenings.erase(fOpenings.begin() + long(i));
        }
        if (fOpenings.empty())
            Stop();
        // After the bookkeeping: the alert runs a loop of its own, in which this timer fires.
        for (const Opening& opening : failed)
            TellFailure(opening);
    }

private:
    void Stop()
    {
        if (fWindow && fWatch && !fWatch->Gone() && fTimer != 0)
            fWindow->RemoveTimer(fTimer);
        fTimer = 0;
        fWindow = nullptr;
        fWatch.reset();
    }

    std::vector<Opening> fOpenings;
    QV_Wnd* fWindow = nullptr;
    std::unique_ptr<QV_Wnd::Watch> fWatch;
    uint32_t fTimer = 0;
};

// Never destroyed: its timer may outlive every static at exit.
OpenerWatch& Watcher()
{
    static auto* watch = new OpenerWatch;
    return *watch;
}

// Hands the path to the desktop's opener: false when it failed at once or
// (watched to its end) later; true when it succeeded or is being watched.
bool StartOpener(const char* path, bool address, const char* told)
{
    QV_Wnd* window = gApp ? gApp->fMainWindow : nullptr;
    int64_t running = -1;
    const PlatStarted started
        = PlatStartWatchedProgram({ "xdg-open", path }, window ? kOpenWaitMs : kOpenWaitAloneMs, running);
    if (started != PlatStarted::kRunning)
        return started == PlatStarted::kSucceeded;
    if (window)
        Watcher().Add(window, Opening { running, address, told });
    else
        PlatForgetProgram(running);
    return true;
}

// The address as text of the page: the characters that end an attribute or
// start markup are written as entities.
std::string Escaped(const char* address)
{
    std::string out;
    for (const char* c = address; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *c;
        }
    }
    return out;
}

// Writes the redirect page and hands it to the desktop's opener; false when either fails.
bool OpenRedirectPage(const char* address)
{
    QV_Path path = UserAppDataFolder();
    path.Append(".temp.html");
    PlatAtomicFile file;
    if (!file.Open(path.CString()))
        return false;
    const std::string a = Escaped(address);
    const std::string lines[] = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">",
        "<html>",
        "<head>",
        "<title>Redirect</title>",
        "<meta http-equiv=\"REFRESH\" content=\"0;url=" + a + "\">",
        "</head>",
        "<body>",
        "<a href=\"" + a + "\">" + a + "</a>",
        "</body>",
        "</html>",
    };
    // A failed write makes the commit fail; the writes after it do nothing.
    for (const std::string& line : lines) {
        file.Write(line.data(), line.size());
        file.Write("\r\n", 2);
    }
    return file.Commit() && StartOpener(path.CString(), true, address);
}

void TellFileFailure(const char* path)
{
    // The whole path, so that the user can find the file and open it some other way.
    QV_String extension = QV_Path(path).Extension();
    extension.ToLower();
    const char* advice = extension == "pdf"
        ? Localize("/Strings/Application/InstallAdobeReader=Check to make sure you have Adobe Reader installed.")
        : Localize("/Strings/Application/OpenByHand=No program opened it: open it by hand.");
    Alert(nullptr, ALERT_WARNING, Localize("/Strings/Application/FailedToOpenTheFile=Failed to open the file:"),
        path, advice, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void TellAddressFailure(const char* address)
{
    Alert(nullptr, ALERT_WARNING,
        Localize("/Strings/Application/FailedToOpenTheAddress=Failed to open the web address:"), address,
        Localize("/Strings/Application/OpenAddressByHand=Open it in a web browser by hand."),
        Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void TellFailure(const Opening& opening)
{
    if (opening.address)
        TellAddressFailure(opening.text.c_str());
    else
        TellFileFailure(opening.text.c_str());
}

} // namespace

void ShellOpen(const char* path)
{
    if (!path || !*path)
        return;
    if (!StartOpener(path, false, path))
        TellFileFailure(path);
}

void OpenURL(const char* address)
{
    if (!address)
        return;
    if (!OpenRedirectPage(address))
        TellAddressFailure(address);
}
