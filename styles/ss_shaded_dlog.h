/*
 * Declares the dialog that edits a shaded effect in fCopy and hands the result to the effect only
 * on commit.
 */
#pragma once

#include <cstdint>

#include "ss_shaded.h"
#include "style_dialog.h"

class QV_AngleWidget;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_TextControl;

// The shaded effect's edit dialog.
class SS_ShadedDlog : public StyleDlog {
public:
    SS_ShadedDlog(const StyleDlogArgs& args, SS_Shaded* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    // Written by CommitStyle, so the effect must still exist then.
    SS_Shaded* fStyle;
    SS_Shaded fCopy;
    QV_AngleWidget* fAngle;
    QV_TextControl* fOffset;
    QV_TextControl* fBlur;
    QV_ColorSwatch* fColor;
    QV_CheckBox* fShadowOnly;
};
