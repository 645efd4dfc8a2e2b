/*
 * Resets a channel row record to its defaults and fills in its icon and translated label.
 */
#include "channelinfo.h"

#include "qv_app.h"
#include "resource_images.h"

void ChannelInfo::Reset()
{
    // The same values as the member initialisers; the two must agree.
    fID = 0;
    fIcon = nullptr;
    fLabel = "";
    fSeparator = false;
    fSubChannels = 1;
    fSelectionOnly = false;
    fBoolGroup = false;
    fVisibilityRow = false;
    fSingleChannel = true;
    fAngle = false;
}

void ChannelInfo::SetLook(const char* iconName, const char* labelLiteral)
{
    fIcon = GetResourceImage(iconName);
    fLabel = Localize(labelLiteral);
}
