/*
 * Builds the addresses of three web commands from localized strings and opens them; an empty
 * address opens nothing.
 */
#include "web_addresses.h"

#include "command_ids.h"
#include "qv_app.h"
#include "shell_open.h"

QV_String ContentStoreAddress()
{
    return Localize("/Application/ContentStoreURL=");
}

QV_String WebCommandAddress(int32_t command)
{
    const char* suffix = nullptr;
    switch (command) {
    case CMD_BUY_CONTENT:
        return ContentStoreAddress();
    case CMD_CHECK_FOR_UPDATES:
        suffix = "&f=iSupdt";
        break;
    case CMD_ONLINE_TUTORIALS:
        suffix = "&f=iShelp";
        break;
    default:
        return "";
    }
    QV_String support = Localize("/Application/SupportURL=");
    // The suffix alone is no address, so the empty string goes back as it is.
    if (support.IsEmpty())
        return support;
    // Each suffix starts with "&", so the localized address must already hold a "?" query.
    return support + suffix;
}

bool OpenWebCommand(int32_t command)
{
    if (command != CMD_BUY_CONTENT && command != CMD_CHECK_FOR_UPDATES && command != CMD_ONLINE_TUTORIALS)
        return false;
    const QV_String address = WebCommandAddress(command);
    if (!address.IsEmpty())
        OpenURL(address.CString());
    // True means the command was one of the three, even if nothing was opened.
    return true;
}
