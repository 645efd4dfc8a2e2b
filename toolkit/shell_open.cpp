#include "shell_open.h"

#include <cstdio>
#include <string>

#include "app_folders.h"
#include "plat_atomic_file.h"
#include "plat_spawn.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_path.h"

namespace {

// How long the interface waits for the opener to answer; one that still
// runs then is taken as having succeeded.
constexpr uint32_t kOpenWaitMs = 1500;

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
    return file.Commit() && PlatStartProgram({ "xdg-open", path.CString() }, kOpenWaitMs);
}

} // namespace

void ShellOpen(const char* path)
{
    if (!path || !*path)
        return;
    if (PlatStartProgram({ "xdg-open", path }, kOpenWaitMs))
        return;
    // The whole path, so that the user can find the file and open it some other way.
    QV_String extension = QV_Path(path).Extension();
    extension.ToLower();
    const char* advice = extension == "pdf"
        ? Localize("/Strings/Application/InstallAdobeReader=Check to make sure you have Adobe Reader installed.")
        : Localize("/Strings/Application/OpenByHand=No program opened it: open it by hand.");
    Alert(nullptr, ALERT_WARNING, Localize("/Strings/Application/FailedToOpenTheFile=Failed to open the file:"),
        path, advice, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void OpenURL(const char* address)
{
    if (!address)
        return;
    if (!OpenRedirectPage(address))
        Alert(nullptr, ALERT_WARNING,
            Localize("/Strings/Application/FailedToOpenTheAddress=Failed to open the web address:"), address,
            Localize("/Strings/Application/OpenAddressByHand=Open it in a web browser by hand."),
            Localize("/Strings/OK=OK"), nullptr, nullptr);
}
