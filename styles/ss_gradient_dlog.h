#pragma once

#include <cstdint>

#include "ss_gradient.h"
#include "style_dialog.h"

class QV_AngleWidget;
class QV_CheckBox;
class QV_ColorSwatch;

// The two-colour gradient effect's edit dialog.
class SS_GradientDlog : public StyleDlog {
public:
    SS_GradientDlog(const StyleDlogArgs& args, SS_Gradient* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    void CommitStyle() override;

    SS_Gradient* fStyle;
    SS_Gradient fCopy;
    // The document's frame: this kind is evaluated and keyed there.
    int32_t fFrame;
    QV_AngleWidget* fAngle;
    QV_ColorSwatch* fColor1;
    QV_ColorSwatch* fColor2;
    QV_CheckBox* fRadial;
};
