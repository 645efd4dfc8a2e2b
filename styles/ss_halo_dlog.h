/*
 * Declares a style dialog that holds a pointer to the halo it was opened for, a separate SS_Halo
 * working copy, and one pointer for each input widget.
 */
#pragma once

#include <cstdint>

#include "ss_halo.h"
#include "style_dialog.h"

class QV_CheckBox;
class QV_ColorSwatch;
class QV_TextControl;

// The halo effect's edit dialog.
class SS_HaloDlog : public StyleDlog {
public:
    SS_HaloDlog(const StyleDlogArgs& args, SS_Halo* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    SS_Halo* fStyle;
    SS_Halo fCopy;
    QV_TextControl* fInset;
    QV_TextControl* fBlur;
    QV_ColorSwatch* fColor;
    QV_CheckBox* fHaloOnly;
};
