/*
 * Declares the dialog for the splotchy effect, with a working copy and two number fields and a
 * check box to change it; the effect receives the copy on commit.
 */
#pragma once

#include <cstdint>

#include "ss_splotchy.h"
#include "style_dialog.h"

class QV_CheckBox;
class QV_TextControl;

// The splotchy effect's edit dialog.
class SS_SplotchyDlog : public StyleDlog {
public:
    SS_SplotchyDlog(const StyleDlogArgs& args, SS_Splotchy* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    SS_Splotchy* fStyle;
    SS_Splotchy fCopy;
    QV_TextControl* fMagnitude;
    QV_TextControl* fScale;
    QV_CheckBox* fMonochrome;
};
