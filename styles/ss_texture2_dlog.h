#pragma once

#include "ss_texture2.h"
#include "texture_dlog.h"

// The image texture effect's edit dialog: the image and whether it repeats.
class SS_Texture2Dlog : public TextureDlog {
public:
    SS_Texture2Dlog(const StyleDlogArgs& args, SS_Texture2* style);
    SS_Texture2 fCopy;
};
