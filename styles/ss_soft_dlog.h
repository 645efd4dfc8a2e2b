/*
 * Declares the dialog for the soft edge effect, which edits the blur radius in fCopy and passes it
 * to fStyle on commit.
 */
#pragma once

#include <cstdint>

#include "ss_soft.h"
#include "style_dialog.h"

class QV_TextControl;

// The soft edge effect's edit dialog.
class SS_SoftDlog : public StyleDlog {
public:
    SS_SoftDlog(const StyleDlogArgs& args, SS_Soft* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    SS_Soft* fStyle;
    SS_Soft fCopy;
    QV_TextControl* fRadius;
};
