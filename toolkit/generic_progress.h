#pragma once

#include <cstdint>

#include "qv_layer.h"

class QV_ProgressBar;
class QV_StaticText;
class QV_Wnd;

// How a pane is driven. ByLoop: long work runs on the interface thread and calls
// GenericProgressUpdate, which lets only repaints and timers through; input and commands wait
// until the pane is gone, so nothing changes the document under the work. ByTimer: the work runs
// elsewhere and a timer of the window moves the bar (Step) and asks for presses (TakePress)
// while the window goes on taking input.
enum class ProgressDriven { ByLoop, ByTimer };

// A pane with a message and a progress bar laid over a window while long work runs.
class GenericProgress : public QV_Layer {
public:
    // Centred on the owner's client area. Driven by a loop, it becomes the live pane; driven by
    // a timer it never does, so a loop's GenericProgressUpdate cannot take it away from its
    // timer. The caller pushes it onto the window, and takes it off and deletes it when driven
    // by a timer.
    GenericProgress(const char* message, QV_Wnd* owner, ProgressDriven driven = ProgressDriven::ByLoop);
    ~GenericProgress() override;
    void Draw() override;
    // Presses reach the pane only while the window takes input, that is when driven by a timer.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;

    // The bar shows the fraction, on the screen at once when the pane is on a window.
    void Step(float fraction);
    // Whether a mouse button was pressed on the pane since the last call.
    bool TakePress();
    // Work of more than one pass says which one is under way: the pane shows the new words at once.
    void SetMessage(const char* message);

    QV_ProgressBar* fBar;
    float fUnused;

private:
    QV_StaticText* fText = nullptr;
    bool fPressed = false;
};

// The live pane, or null.
extern GenericProgress* gGenericProgress;

// The progress function of long operations: the bar shows the fraction; done removes and
// destroys the pane. Each call lets one waiting repaint or timer through. Nothing at all
// happens while no pane is live.
void GenericProgressUpdate(bool done, float fraction);

// Takes the mouse presses waiting in the queue and says whether one fell inside pane, shown in
// window; presses elsewhere are used up and ignored. False without a window or a pane.
bool TakePressInPane(const QV_Wnd* window, const GenericProgress* pane);
