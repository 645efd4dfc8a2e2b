/*
 * Declares the dialog for the spots effect: four size fields, an angle and a colour that change
 * fCopy, which reaches the effect only on commit.
 */
#pragma once

#include <cstdint>

#include "ss_spots.h"
#include "style_dialog.h"

class QV_AngleWidget;
class QV_ColorSwatch;
class QV_TextControl;

// The spots effect's edit dialog.
class SS_SpotsDlog : public StyleDlog {
public:
    SS_SpotsDlog(const StyleDlogArgs& args, SS_Spots* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    // The target of CommitStyle, so it must still exist when the dialog commits.
    SS_Spots* fStyle;
    SS_Spots fCopy;
    QV_TextControl* fLength;
    QV_TextControl* fWidth;
    QV_TextControl* fLengthSpacing;
    QV_TextControl* fWidthSpacing;
    QV_AngleWidget* fAngle;
    QV_ColorSwatch* fColor;
};
