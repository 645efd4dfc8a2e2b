/*
 * Edits an image effect through the shared TextureDlog, giving it this effect's labels and a
 * working copy.
 */
#include "ss_texture2_dlog.h"

namespace {

const char* const kTexture2Keys[4] = { "/Dialogs/Styles/Texture2/SelectImage=Select Texture...",
    "/Dialogs/Styles/Texture2/FillMode=Fill mode:", "/Dialogs/Styles/Texture2/Tile=Tile",
    "/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat" };

} // namespace

SS_Texture2Dlog::SS_Texture2Dlog(const StyleDlogArgs& args, SS_Texture2* style)
    : TextureDlog(args, "/Dialogs/Styles/Texture2/Title=Texture", &style->fSource, &fCopy, kTexture2Keys)
{
    // Set here because fCopy is constructed only after the base constructor has run.
    fCopySource = &fCopy.fSource;
    TakeSource(style->fSource, fCopy.fSource);
}
