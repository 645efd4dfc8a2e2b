/*
 * Binds the shared TextureDlog to the tiled or stretched image effect, with its own labels and
 * working copy.
 */
#include "ss_texture_dlog.h"

namespace {

const char* const kTextureKeys[4] = { "/Dialogs/Styles/Texture/SelectImage=Select Texture...",
    "/Dialogs/Styles/Texture/FillMode=Fill mode:", "/Dialogs/Styles/Texture/Tile=Tile",
    "/Dialogs/Styles/Texture/Stretch=Stretch" };

} // namespace

SS_TextureDlog::SS_TextureDlog(const StyleDlogArgs& args, SS_Texture* style)
    : TextureDlog(args, "/Dialogs/Styles/Texture/Title=Texture", &style->fSource, &fCopy, kTextureKeys)
{
    // The base constructor runs before fCopy exists, so the copy is filled only here.
    fCopySource = &fCopy.fSource;
    TakeSource(style->fSource, fCopy.fSource);
}
