/*
 * Declares a dialog that works on its own copy of the effect until CommitStyle.
 */
#pragma once

#include <cstdint>

#include "ss_angledpen.h"
#include "style_dialog.h"

class QV_AngleWidget;
class QV_TextControl;

// The angled pen effect's edit dialog.
class SS_AngledPenDlog : public StyleDlog {
public:
    SS_AngledPenDlog(const StyleDlogArgs& args, SS_AngledPen* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;
    void CommitStyle() override;

    // Has to stay alive until CommitStyle has run, since that writes through this pointer.
    SS_AngledPen* fStyle;
    SS_AngledPen fCopy;
    QV_TextControl* fRadius;
    QV_AngleWidget* fAngle;
};
