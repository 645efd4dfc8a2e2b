/*
 * Declares the dialog for the sketchy effect: one radius field, a working copy to edit, and the
 * effect that receives it on commit.
 */
#pragma once

#include <cstdint>

#include "ss_sketchy.h"
#include "style_dialog.h"

class QV_TextControl;

// The sketchy effect's edit dialog.
class SS_SketchyDlog : public StyleDlog {
public:
    SS_SketchyDlog(const StyleDlogArgs& args, SS_Sketchy* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    SS_Sketchy* fStyle;
    SS_Sketchy fCopy;
    QV_TextControl* fRadius;
};
