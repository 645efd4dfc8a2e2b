#pragma once

#include "ss_texture.h"
#include "texture_dlog.h"

// The texture effect's edit dialog: the image and whether it tiles or stretches.
class SS_TextureDlog : public TextureDlog {
public:
    SS_TextureDlog(const StyleDlogArgs& args, SS_Texture* style);
    SS_Texture fCopy;
};
