// The controls window of the widget demo: a scrolling view over numbered
// cells, loose scroll bars, a slider, a progress bar, a text list, an angle
// widget, colour swatches and the open chooser. Every message and value is
// printed, one line each; at start it prints where its widgets are, and
// while the chooser is open where its parts are, its rows and its file-type
// menu's items.
#include <cstdio>
#include <string>
#include <vector>

#include "chooser_folder_list.h"
#include "file_dialogs.h"
#include "interface_colors.h"
#include "plat_pump.h"
#include "plat_window.h"
#include "qv_angle_widget.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_color_swatch.h"
#include "qv_dialog.h"
#include "qv_dynamic_text.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_progress_bar.h"
#include "qv_scroll_bar.h"
#include "qv_scrolling_view.h"
#include "qv_slider.h"
#include "qv_text_control.h"
#include "qv_text_list.h"
#include "qv_wnd.h"
#include "qv_wnd_kind.h"
#include "toolkit_startup.h"
#include "widget_demo_controls.h"

namespace {

// Numbered in order from 301, so kStep is 303 and kWatchChooser 312. HandleMessage switches on
// these and on MSG_SLIDER together, so no value here may equal it. kChosenPath and kWatchChooser
// belong to no widget: one carries the chooser's answer, the other is the timer's.
enum : int32_t {
    kLooseV = 301,
    kLooseH,
    kStep,
    kList,
    kAdd,
    kRemove,
    kAngle,
    kSwatch,
    kAlphaSwatch,
    kOpenChooser,
    kChosenPath,
    kWatchChooser,
};

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Into a pipe, stdio holds lines back until its buffer fills, so without this a program
    // waiting for a line would wait on.
    std::fflush(stdout);
}

std::string ColorText(rgb_color c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

// 1000 x 1000 pixels of 100-pixel cells, each with its number.
class Cells : public QV_BaseWidget {
public:
    Cells()
        : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
    {
        // Exactly the 10 by 10 cells of DrawWidget; change the two together.
        ResizeTo(1000, 1000);
    }
    void DrawWidget(QV_Graphics* graphics) override
    {
        for (int32_t row = 0; row < 10; ++row)
            for (int32_t col = 0; col < 10; ++col) {
                const int32_t x = col * 100;
                const int32_t y = row * 100;
                // Neighbours differ by one in row + col, which gives a chessboard: row 0, column 1
                // is dark, row 1, column 1 light.
                const bool dark = (row + col) % 2 != 0;
                graphics->SetColor(dark ? 200 : 235, dark ? 215 : 240, dark ? 235 : 250);
                graphics->FillRect(x, y, x + 99, y + 99);
                graphics->SetColorStruct(Text);
                graphics->MoveTo(x + 40, y + 50);
                // Row 3, column 7 shows 37.
                graphics->DrawText(std::to_string(row * 10 + col).c_str(), 2);
            }
    }
};

class DemoScroller : public QV_ScrollingView {
public:
    DemoScroller()
        : QV_ScrollingView(300, 300, FOLLOW_LEFT | FOLLOW_TOP)
    {
    }
    void HandleMessage(QV_Message* message) override
    {
        // The base class handles the message first, so the offsets printed below are those it
        // leaves behind.
        QV_ScrollingView::HandleMessage(message);
        if (message->fWhat == MSG_VSCROLL)
            Say("view y " + std::to_string(fScrollY));
        else if (message->fWhat == MSG_HSCROLL)
            Say("view x " + std::to_string(fScrollX));
    }
};

// Turns a point of the window's client area into a screen point. The window's place is asked for
// on each call, so the answer stays right after the window has moved.
QV_Point ScreenPoint(QV_Wnd* window, QV_Point at)
{
    int32_t x = 0;
    int32_t y = 0;
    PlatWindowClientPosition(window->fHwnd, x, y);
    return { x + at.x, y + at.y };
}

// The view must already be in a window, as its place is worked out through that window's handle.
std::string BoxLine(const std::string& name, QV_View* view)
{
    const QV_Point at = ScreenPoint(view->Window(), view->ConvertToWindow({ 0, 0 }));
    const QV_Point size = view->Size();
    return "rect " + name + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(size.x)
        + " " + std::to_string(size.y);
}

// Says what changed in the open chooser since it last looked: where its parts
// are once it shows, its rows, and the items of its file-type menu as it opens.
class ChooserWatch {
public:
    // Runs on each kWatchChooser message and prints only differences from the previous run. A menu
    // that opens and closes between two runs leaves no trace.
    void Look()
    {
        FileChooserDialog* chooser = OpenChooser();
        // fSeen is only compared, never followed, since the chooser it points to may be gone by
        // now.
        if (chooser != fSeen) {
            fSeen = chooser;
            // A chooser opened later must print its rows even when they equal the last one's. An
            // empty fRows ensures that, because the text built below has at least "rows" in it.
            fRows.clear();
            fMenuOpen = false;
            if (chooser) {
                Say(BoxLine("chooserpath", chooser->fPathField));
                Say(BoxLine("chooserlist", chooser->fList));
                Say(BoxLine("types", chooser->fTypes));
                Say(BoxLine("chooserok", chooser->fDefaultButton));
            }
        }
        if (!chooser)
            return;
        std::string rows = "rows";
        for (int32_t i = 0; i < chooser->fList->CountItems(); ++i)
            rows += std::string(" ") + chooser->fList->GetItem(i);
        if (rows != fRows)
            Say(fRows = rows);
        QV_Menu* menu = chooser->fTypes->Menu();
        // A menu counts as open while it has a window.
        const bool open = menu->fWindow != nullptr;
        if (open == fMenuOpen)
            return;
        fMenuOpen = open;
        if (!open)
            Say("closed types");
        // The items before the line a test waits for, so that it finds them all once it has it.
        for (int32_t item = 0; open && item < menu->fCount; ++item) {
            const QV_Rect r = menu->ItemRect(item);
            const QV_Rect frame = menu->Frame();
            // The item's middle, where a test can click. ItemRect counts from the menu's own
            // corner, so the frame is added before ScreenPoint adds the window's place: with
            // frame.left 100 and an item from 0 to 180, x is 190 within the window.
            const QV_Point at = ScreenPoint(
                menu->fWindow, { frame.left + (r.left + r.right) / 2, frame.top + (r.top + r.bottom) / 2 });
            Say("item types:" + std::string(menu->fLabels[item].CString()) + " " + std::to_string(at.x) + " "
                + std::to_string(at.y));
        }
        if (open)
            Say("open types");
    }

private:
    // Searches the app's windows for a dialog window that holds a file chooser and returns the
    // first, or null. Both casts give null for other kinds of window, which are passed over.
    static FileChooserDialog* OpenChooser()
    {
        for (int32_t i = 0; i < gWindowList.fCount; ++i) {
            auto* window
                = dynamic_cast<QV_DialogWnd*>(WindowOfHandle(static_cast<PlatWindow*>(gWindowList.fItems[i])));
            auto* chooser = window ? dynamic_cast<FileChooserDialog*>(window->fDialog) : nullptr;
            // Look reads fTypes and needs a window to work out screen places, so a chooser that
            // lacks either is left for a later look.
            if (chooser && chooser->fTypes && chooser->fWindow)
                return chooser;
        }
        return nullptr;
    }
    FileChooserDialog* fSeen = nullptr;
    std::string fRows;
    bool fMenuOpen = false;
};

class ControlsLayer : public QV_Layer {
public:
    ControlsLayer()
        : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    {
        auto* content = new QV_LayoutView(false, 12, 12, 12);
        // Each Push opens a column or row inside the current one and Pop steps back out, so they
        // must balance. The left column ends with two Pops: one for the row of the bar and the
        // angle, one for the column.
        content->PushV(ALIGN_TOP, 8);
        fScroller = Add(content, new DemoScroller, "view");
        fScroller->fAcceptsFocus = true;
        fScroller->fContent = new Cells;
        fScroller->fClipView->AddChild(fScroller->fContent);
        // Comes after the cells are in the clip view, as the bars depend on the content.
        fScroller->UpdateScrollBars();
        fLooseH = Add(content, new QV_ScrollBar(false, 300, kLooseH, FOLLOW_LEFT | FOLLOW_TOP), "hbar");
        content->PushH(ALIGN_LEFT, 8);
        fLooseV = Add(content, new QV_ScrollBar(true, 150, kLooseV, FOLLOW_LEFT | FOLLOW_TOP), "vbar");
        fAngle = Add(content, new QV_AngleWidget(kAngle), "angle");
        content->Pop();
        content->Pop();

        content->PushV(ALIGN_TOP, 8);
        content->PushH(ALIGN_LEFT, 8);
        fSlider = Add(content, new QV_Slider, "slider");
        fSlider->SetRange(0, 100);
        fSlider->ResetValue();
        fSliderValue = new QV_DynamicText("0", 40, QV_DynamicText::kAlignLeft);
        content->AddChild(fSliderValue);
        content->Pop();
        content->PushH(ALIGN_LEFT, 8);
        fProgress = Add(content, new QV_ProgressBar(200, FOLLOW_LEFT | FOLLOW_TOP), "progress");
        Add(content, new QV_Button("Step", kStep, 0, false, 3), "step");
        content->Pop();
        fList = Add(content, new QV_TextList(kList), "list");
        fList->SetSize(250, 160);
        // Labels count from 1 but indexes from 0, so Row 5 is item 4. The kAdd case carries on
        // from 50.
        for (int32_t i = 1; i <= 50; ++i)
            fList->AddItem(("Row " + std::to_string(i)).c_str());
        content->PushH(ALIGN_LEFT, 8);
        Add(content, new QV_Button("Add", kAdd, 0, false, 3), "add");
        Add(content, new QV_Button("Remove", kRemove, 0, false, 3), "remove");
        Add(content, new QV_Button("Open...", kOpenChooser, 0, false, 3), "open");
        content->Pop();
        content->PushH(ALIGN_LEFT, 8);
        fSwatch = Add(content, new QV_ColorSwatch(false, { 40, 90, 200, 255 }, kSwatch), "swatch");
        fAlphaSwatch = Add(content, new QV_ColorSwatch(true, { 200, 40, 40, 128 }, kAlphaSwatch), "alphaswatch");
        fAlphaSwatch->fLiveUpdate = true;
        content->Pop();
        content->Pop();
        AddView(content);
        // Has to be done before the constructor returns, because RunControlsDemo sizes the window
        // from the layer's frame.
        Layout();
    }

    // Puts the widget in whichever row or column is open and records its name for SayPlaces. It
    // returns the widget in its own type, so the caller can keep it in a typed member.
    template <class T> T* Add(QV_LayoutView* content, T* widget, const char* name)
    {
        content->AddChild(widget);
        fNamed.push_back({ name, widget });
        return widget;
    }

    // Needs fWindow, so the layer must have been added to its window. The places hold only for the
    // moment of the call; moving the window makes them stale.
    void SayPlaces()
    {
        int32_t x = 0;
        int32_t y = 0;
        PlatWindowClientPosition(fWindow->fHwnd, x, y);
        Say("window " + std::to_string(x) + " " + std::to_string(y));
        for (const auto& [name, view] : fNamed) {
            const QV_Point at = view->ConvertToWindow({ 0, 0 });
            const QV_Point size = view->Size();
            Say("rect " + name + " " + std::to_string(x + at.x) + " " + std::to_string(y + at.y) + " "
                + std::to_string(size.x) + " " + std::to_string(size.y));
        }
        const QV_Rect thumb = fScroller->fVScroll->ThumbRect();
        const QV_Point at = fScroller->fVScroll->ConvertToWindow({ 0, 0 });
        // A point 9 right of and 18 below the thumb's corner, where the scrolling test takes hold
        // to drag. ThumbRect counts from the bar's corner, so the bar's place is added.
        Say("vthumb " + std::to_string(x + at.x + thumb.left + 9) + " " + std::to_string(y + at.y + thumb.top + 18));
        // Must stay the last line: the tests start the demo with "vmax" as the text to look for,
        // and read the places printed before it.
        Say("vmax " + std::to_string(fScroller->fVScroll->fMax));
    }

    void HandleMessage(QV_Message* message) override
    {
        const int32_t what = message->fWhat;
        rgb_color color {};
        switch (what) {
        case MSG_SLIDER:
            fSliderValue->SetValue(fSlider->fValue);
            Say("slider " + std::to_string(what) + " " + std::to_string(fSlider->fValue));
            return;
        case kLooseV: Say("vbar " + std::to_string(fLooseV->fValue)); return;
        case kLooseH: Say("hbar " + std::to_string(fLooseH->fValue)); return;
        case kStep:
            // Ten steps of 0.1f from 0 add up to about 1.0000001, not exactly 1, hence >= rather
            // than ==. The eleventh step goes back to 0.
            fProgress->fValue = fProgress->fValue >= 1 ? 0 : fProgress->fValue + 0.1f;
            Say("progress " + std::to_string(fProgress->fValue));
            return;
        // The index counts from 0: the fifth row prints "list 4 Row 5".
        case kList: Say("list " + std::to_string(fList->SelItem()) + " " + fList->SelItemLabel()); return;
        case kAdd:
            // fAdded counts additions, not rows, so a label is not used twice: after one removal
            // from the first 50, Add makes Row 51 and the count is 50 again.
            fList->AddItem(("Row " + std::to_string(++fAdded + 50)).c_str());
            Say("list count " + std::to_string(fList->CountItems()));
            return;
        case kRemove:
            fList->RemoveItem(fList->SelItem());
            Say("list count " + std::to_string(fList->CountItems()));
            return;
        case kAngle: Say("angle " + std::string(fAngle->fField->Value())); return;
        case kSwatch:
        case kAlphaSwatch:
            // The colour comes from the message, not from the swatch; a message without one prints
            // nothing.
            if (message->FindColor("color", color))
                Say(std::string(what == kSwatch ? "swatch " : "alphaswatch ") + ColorText(color));
            return;
        case kOpenChooser:
            // Prints nothing itself: the choice comes back to this layer as a kChosenPath message.
            RunOpenFileDialog("Open", this, fWindow, kChosenPath, "Texts!*.txt!All Files", "*.*");
            return;
        case kWatchChooser: fWatch.Look(); return;
        case kChosenPath: {
            const char* path = nullptr;
            // Both checks are needed, since adding a null pointer to a std::string is undefined.
            if (message->FindString("path", &path) && path)
                Say(std::string("chosen ") + path);
            return;
        }
        default: break;
        }
        // DemoScroller prints the view's offsets itself, so scroll messages that get this far are
        // dropped instead of being printed as "message N".
        if (what == MSG_VSCROLL || what == MSG_HSCROLL)
            return;
        Say("message " + std::to_string(what));
    }

    // These have no initial values; the constructor sets them all before anything reads them. The
    // class does not delete them.
    QV_ScrollingView* fScroller;
    QV_ScrollBar* fLooseH;
    QV_ScrollBar* fLooseV;
    QV_AngleWidget* fAngle;
    QV_Slider* fSlider;
    QV_DynamicText* fSliderValue;
    QV_ProgressBar* fProgress;
    QV_TextList* fList;
    QV_ColorSwatch* fSwatch;
    QV_ColorSwatch* fAlphaSwatch;
    int32_t fAdded = 0;
    ChooserWatch fWatch;
    std::vector<std::pair<std::string, QV_View*>> fNamed;
};

class ControlsWnd : public QV_Wnd {
public:
    // Takes a size where the base class takes edges: a width of 600 becomes a right edge of 599.
    ControlsWnd(int32_t width, int32_t height)
        : QV_Wnd(kNormalWindow, "Controls", false, nullptr, 0, 0, width - 1, height - 1)
    {
    }
};

} // namespace

int RunControlsDemo()
{
    ToolkitStartup();
    {
        // The block around this ends the app before ToolkitShutdown runs.
        QV_App app;
        auto* layer = new ControlsLayer;
        const QV_Rect frame = layer->Frame();
        auto* window = new ControlsWnd(frame.right + 1, frame.bottom + 1);
        if (!window->fHwnd) {
            std::fprintf(stderr, "widget_demo: no window\n");
            return 1;
        }
        // Closing the window may destroy the object behind the pointer, so the loop below asks for
        // it by this number instead.
        const uint32_t id = PlatWindowId(window->fHwnd);
        window->AddLayer(layer);
        window->Center();
        window->Show();
        // Lets the window's first events be handled before SayPlaces reads where it is.
        PlatPumpMessageWithin(50);
        layer->SayPlaces();
        window->AddTimer(0.05f, layer, kWatchChooser);
        // The window is looked up before each pump, so the loop does not wait for events once it
        // has gone. It also ends when the pump returns 0 or less; the window may then still be
        // there, and only then is it destroyed below.
        while (PlatWindowFromId(id) && PlatPumpMessage() > 0) { }
        if (PlatWindowFromId(id))
            PlatWindowDestroy(window->fHwnd);
    }
    ToolkitShutdown();
    return 0;
}
