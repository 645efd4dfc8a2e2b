#pragma once

#include <cstdint>

#include "plat_time.h"
#include "ss_gradient2.h"
#include "style_dialog.h"

class QV_ColorSwatch;
class QV_PopupMenu;
struct GradientStop;

// The multi-stop gradient's edit dialog: its type, the selected stop's colour, and the bar of
// stops, dragged, added by a click and deleted with Delete.
class SS_Gradient2Dlog;

// The bar under the type and colour widgets showing the gradient; its stop markers hang below it.
class GradientStopBar : public QV_PadView {
public:
    static constexpr int32_t kWidth = 256;
    static constexpr int32_t kHeight = 24;
    explicit GradientStopBar(SS_Gradient2Dlog* dialog);
    void Draw() override;
    SS_Gradient2Dlog* fDialog;
};

class SS_Gradient2Dlog : public StyleDlog {
public:
    static constexpr int32_t kTypeLinear = 8000;
    static constexpr int32_t kTypeAngle = 8003;
    static constexpr int32_t kStopColor = 8004;

    SS_Gradient2Dlog(const StyleDlogArgs& args, SS_Gradient2* style);
    void BuildWidgets(QV_LayoutView* column) override;
    void ExchangeData(bool apply) override;
    void CommitStyle() override;
    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void KeyDown(int32_t key, int32_t modifiers) override;

    // Opens the swatch's colour picker as a click on it does (a modal picker).
    virtual void OpenStopPicker();
    // The bar's rectangle in the dialog's coordinates.
    QV_Rect BarRect() const;
    // A stop's marker x in the dialog's coordinates.
    int32_t MarkerX(const GradientStop* stop) const;
    // The bar position of a dialog x, clamped to 0..1.
    float PositionAt(int32_t x) const;
    void DrawStopBar();
    void RedrawStopBar();
    int32_t IndexOf(const GradientStop* stop) const;

    SS_Gradient2* fStyle;
    SS_Gradient2 fCopy;
    // The frame the copy's stops were brought to; a stop added to an empty gradient is keyed here.
    int32_t fFrame;
    QV_PopupMenu* fType;
    QV_ColorSwatch* fColor;
    GradientStopBar* fBar;
    // Kept as stops rather than indices so that they follow their stops through every sort.
    GradientStop* fDragStop;
    GradientStop* fLastPressed;
    int32_t fPressCount;
    // When the first of the presses counted happened.
    PlatEventTime fFirstPress;
};
