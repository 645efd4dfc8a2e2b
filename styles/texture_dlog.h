#pragma once

#include <cstdint>

#include "style_dialog.h"

class QV_Button;
class QV_RadioButton;
class TextureSource;

// The texture dialogs of both kinds: a file button and two fill-mode radio buttons.
class TextureDlog : public StyleDlog {
public:
    static constexpr int32_t kChooseImage = -454;
    static constexpr int32_t kFirstMode = -455;
    static constexpr int32_t kSecondMode = -456;

    // The kind's dialog points fCopySource at its copy's source once the copy is made.
    TextureDlog(const StyleDlogArgs& args, const char* titleKey, TextureSource* source, M_ShapeStyle* copy,
        const char* const keys[4]);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    void CommitStyle() override;
    void HandleMessage(QV_Message* message) override;

    TextureSource* fSource;
    TextureSource* fCopySource;
    const char* const* fKeys;
    QV_Button* fChoose;
    QV_RadioButton* fTile;
    QV_RadioButton* fSecond;
};

// The kind's copy of its effect's image: the same path and fill mode, the image left to load.
void TakeSource(TextureSource& source, TextureSource& copy);
