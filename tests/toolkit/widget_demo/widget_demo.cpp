// A window of every widget, for trying them by hand and for the tests that
// drive it under a private X server. It prints one line per event on the
// standard output: messages, committed texts, answers, chosen paths and
// beeps. At start it prints where the window and its main widgets are.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file_dialogs.h"
#include "message_ids.h"
#include "plat_atomic_file.h"
#include "plat_beep.h"
#include "plat_pump.h"
#include "plat_window.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_dialog.h"
#include "qv_divider.h"
#include "qv_dynamic_text.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_static_picture.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_wnd.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "shell_open.h"
#include "toolkit_startup.h"
#include "widget_demo_codec.h"
#include "widget_demo_controls.h"

namespace {

// These numbers arrive as fWhat and are printed in the "message" lines, so a change here also
// changes the output. Commands run from 101 to 112. Text fields use kFieldBase plus their type,
// 200 to 207, which keeps the two groups apart.
enum : int32_t {
    kModal = 101,
    kModeless,
    kPopup,
    kAlert,
    kOpen,
    kSave,
    kShellOpen,
    kOpenURL,
    kToggle,
    kShort,
    kChosen,
    kCloseModeless,
    kFieldBase = 200,
};

// The index is the field type handed to QV_TextControl, so the order must match the FIELD_
// constants. Both the labels and the commit lines read their name from here.
const char* const kFieldNames[]
    = { "text", "int", "float", "uint", "ufloat", "nodigits", "password", "multiline" };

void Say(const std::string& line)
{
    // Flushing after each line lets a program reading through a pipe see an event as it happens;
    // piped output is otherwise held back in a buffer.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The number dialog: one value that must lie between 0 and 100.
class NumberDialog : public QV_Dialog {
public:
    // The dialog keeps the pointer and writes through it when it is applied, so the float must
    // outlive the dialog. DemoLayer passes the address of its own member.
    NumberDialog(QV_Wnd* owner, float* value)
        : QV_Dialog("Number", owner)
        , fValue(value)
    {
        auto* content = new QV_LayoutView(true, 8, 8, 8);
        // Each PushH opens a row that needs its own Pop; the field row is closed before the button
        // row starts, which puts the buttons beneath it.
        content->PushH(ALIGN_LEFT, 8);
        content->AddChild(new QV_StaticText("Number (0 to 100):"));
        fField = new QV_TextControl(80, "", 0, FIELD_FLOAT);
        content->AddChild(fField);
        content->Pop();
        content->PushH(ALIGN_RIGHT, 8);
        auto* ok = new QV_Button("OK", MSG_OK, 64, true, 3);
        auto* cancel = new QV_Button("Cancel", MSG_CANCEL, 64, false, 3);
        content->AddChild(ok);
        content->AddChild(cancel);
        content->Pop();
        AddView(content);
        // The base dialog learns its default button, cancel button and first focus through these
        // members.
        fDefaultButton = ok;
        fCancelButton = cancel;
        fInitialFocus = fField;
    }
    // A false answer means the text is not a number from 0 to 100. DemoWnd relies on it to keep
    // the popup open and the stored number unchanged.
    bool OnValidate() override { return ValidateFloat(fField, 0, 100); }
    void ExchangeData(bool apply) override
    {
        // With apply set, the field's number goes to the caller's float; without it, the float
        // fills the field. The printed line shows the text as typed, not the parsed number.
        if (apply) {
            *fValue = fField->FloatValue();
            Say(std::string("applied ") + fField->Value());
        } else
            fField->SetValue(*fValue);
    }
    void DialogClosed(int32_t id) override
    {
        // The text is printed for a cancel as well, where it may differ from the number still
        // stored. An id other than MSG_OK counts as cancel.
        Say(std::string(id == MSG_OK ? "dialog ok " : "dialog cancel ") + fField->Value());
    }
    QV_TextControl* fField;
    float* fValue;
};

// Holds the demo's widgets and answers their messages. The layout is finished in the constructor
// because main sizes the window from this layer's frame before the window exists.
class DemoLayer : public QV_Layer {
public:
    DemoLayer()
        : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    {
        auto* content = new QV_LayoutView(true, 8, 12, 12);
        content->PushH(ALIGN_LEFT, 8);
        fModalButton = Add(content, new QV_Button("Modal...", kModal, 64, true, 3), "modal");
        Add(content, new QV_Button("Modeless...", kModeless, 64, false, 3), "modeless");
        fPopupButton = Add(content, new QV_ShortButton("Popup", kPopup), "popup");
        Add(content, new QV_Button("Alert...", kAlert, 64, false, 3), "alert");
        content->AddChild(new QV_Divider(true), ALIGN_FILL);
        Add(content, new QV_Button("Open...", kOpen, 64, false, 3), "open");
        Add(content, new QV_Button("Save...", kSave, 64, false, 3), "save");
        content->Pop();
        content->PushH(ALIGN_LEFT, 8);
        Add(content, new QV_Button("Shell open", kShellOpen, 0, false, 3), "shellopen");
        Add(content, new QV_Button("Open URL", kOpenURL, 0, false, 3), "openurl");
        fToggle = Add(content,
            new QV_Button(GetResourceImage("information"), "A toggle with a tip", true, kToggle, 3),
            "toggle");
        auto* picture = new QV_StaticPicture(GetResourceImage("question"), "Opens the web page");
        // The address has an ampersand in its query, so it must reach the browser as one piece for
        // both parameters to survive.
        picture->fLink = "https://example.com/help?topic=widgets&lang=en";
        Add(content, picture, "picture");
        content->Pop();
        content->AddChild(new QV_Divider(false), ALIGN_FILL);

        auto* box = new QV_Box("Fields");
        auto* fields = new QV_LayoutView(true, 4, 0, 0);
        // The loop variable serves as field type, name index and offset from kFieldBase at once,
        // which lets HandleMessage get back from a message number to its field.
        for (int32_t type = 0; type < 8; ++type) {
            fields->PushH(ALIGN_LEFT, 8);
            auto* label = new QV_StaticText(kFieldNames[type]);
            // Giving the labels one width of 80 makes the fields beside them start at the same x.
            label->ResetSize(80, label->Size().y);
            fields->AddChild(label);
            // Lines in the multiline field's starting text are separated by a carriage return, not
            // a newline.
            const char* start = type == FIELD_MULTILINE ? "two\rlines" : "";
            fFields[type] = new QV_TextControl(200, start, kFieldBase + type, type);
            if (type == FIELD_MULTILINE)
                fFields[type]->ResetSize(200, 40);
            fields->AddChild(fFields[type]);
            fields->Pop();
        }
        box->AddChild(fields);
        content->AddChild(box, ALIGN_LEFT);
        fStatus = new QV_DynamicText("Ready", 300, QV_DynamicText::kAlignLeft);
        content->AddChild(fStatus, ALIGN_LEFT);
        AddView(content);
        Layout();
    }

    // Puts the widget into the current row and remembers it under a name for SayPlaces. The typed
    // pointer comes back so that the caller can keep it in a member.
    template <class T> T* Add(QV_LayoutView* content, T* widget, const char* name)
    {
        content->AddChild(widget);
        fNamed.push_back({ name, widget });
        return widget;
    }

    // Where the named widgets' centres are on the screen.
    void SayPlaces()
    {
        // Views know their place inside the window only, so the window's client position is added
        // to each centre. With the client area at (100, 50) and a centre at (40, 20) the line ends
        // in "140 70".
        int32_t x = 0;
        int32_t y = 0;
        PlatWindowClientPosition(fWindow->fHwnd, x, y);
        Say("window " + std::to_string(x) + " " + std::to_string(y));
        auto place = [&](const std::string& name, QV_View* view) {
            const QV_Point at = view->ConvertToWindow({ view->Size().x / 2, view->Size().y / 2 });
            Say("at " + name + " " + std::to_string(x + at.x) + " " + std::to_string(y + at.y));
        };
        for (const auto& [name, view] : fNamed)
            place(name, view);
        for (int32_t type = 0; type < 8; ++type)
            place(std::string("field-") + kFieldNames[type], fFields[type]);
    }

    void HandleMessage(QV_Message* message) override
    {
        const int32_t what = message->fWhat;
        // Field commits are handled first and return, so they print a "commit" line and no
        // "message" line. 203 less the base is 3, the "uint" field.
        if (what >= kFieldBase && what < kFieldBase + 8) {
            Say(std::string("commit ") + kFieldNames[what - kFieldBase] + " "
                + fFields[what - kFieldBase]->Value());
            fStatus->SetValue(fFields[what - kFieldBase]->Value());
            return;
        }
        // File dialogs report back through this message, with the chosen file under "path".
        if (what == kChosen) {
            QV_String path;
            message->FindString("path", path);
            Say(std::string("path ") + path.CString());
            return;
        }
        // Printed before the switch, so numbers without a case of their own still show up in the
        // output.
        Say("message " + std::to_string(what));
        switch (what) {
        case kModal: {
            // DoModal returns only once the dialog has ended, so fNumber already holds an applied
            // value here. The cast drops the fraction: 12.7 prints as 12.
            const int32_t result = (new NumberDialog(fWindow, &fNumber))->DoModal();
            Say("modal " + std::to_string(result) + " " + std::to_string(int(fNumber)));
            break;
        }
        case kModeless: {
            // The watch tells whether the earlier dialog's window still exists; while it does,
            // another press opens no second dialog.
            if (fModeless && !fModeless->Gone())
                break;
            auto* dialog = new NumberDialog(fWindow, &fNumber);
            dialog->DoModeless();
            // The watch is set on the dialog's window, so it can only be made after DoModeless has
            // brought that window up.
            fModeless = std::make_unique<QV_Wnd::Watch>(dialog->fWindow);
            break;
        }
        case kPopup: {
            // The popup is built on first use and then shown again on later presses. It gets no
            // owner here, since ShowPopup is told the window each time.
            if (!fPopup)
                fPopup = new NumberDialog(nullptr, &fNumber);
            const QV_Rect frame = fPopupButton->FrameInLayer();
            // Lines the popup up with the button's left edge, two pixels below its bottom.
            fPopup->ShowPopup(fWindow, frame.left, frame.bottom + 2, false);
            break;
        }
        case kAlert: {
            const int32_t answer = Alert(fWindow, ALERT_QUESTION, "Keep the changes?",
                "Yes keeps, No drops them.", nullptr, "Yes", "No", "Cancel");
            Say("answer " + std::to_string(answer));
            break;
        }
        // The 1 or 0 only says what the call returned; the file itself is named in the separate
        // kChosen message sent to this layer.
        case kOpen:
            Say(std::string("open ")
                + (RunOpenFileDialog("Open", this, fWindow, kChosen, nullptr, nullptr) ? "1" : "0"));
            break;
        case kSave:
            RunSaveFileDialog("Save", this, fWindow, kChosen, "scene.celv", nullptr);
            break;
        case kShellOpen: {
            // getenv gives null when HOME is not set, and a null pointer must not be passed on as
            // a path, so the root folder stands in.
            const char* home = std::getenv("HOME");
            ShellOpen(home ? home : "/");
            break;
        }
        case kOpenURL:
            // The ampersand and angle brackets have a special meaning to a shell, so they show
            // whether the address arrives whole.
            OpenURL("https://example.com/?a=1&b=<2>");
            break;
        case kToggle:
            Say(std::string("toggle ") + (fToggle->Value() ? "on" : "off"));
            break;
        default:
            break;
        }
    }

    // The layer made the reusable popup and deletes it here; deleting null is harmless if it was
    // never shown.
    ~DemoLayer() override { delete fPopup; }
    bool TabNavigation() override { return true; }

    // Pairs of printed name and view, in the order they were added, which is also the order
    // SayPlaces prints them. The text fields are kept apart in fFields.
    std::vector<std::pair<std::string, QV_View*>> fNamed;
    QV_TextControl* fFields[8] = {};
    QV_Button* fModalButton = nullptr;
    QV_ShortButton* fPopupButton = nullptr;
    QV_Button* fToggle = nullptr;
    QV_DynamicText* fStatus = nullptr;
    NumberDialog* fPopup = nullptr;
    // The window of the modeless dialog while it is open.
    std::unique_ptr<QV_Wnd::Watch> fModeless;
    // Each NumberDialog gets the address of this one number, so a value applied in one is what the
    // others start from when they next fill their field.
    float fNumber = 50;
};

// Takes the OK and Cancel of the popup (they climb to the window that hosts
// it) and what the modeless dialog's buttons send on.
class DemoWnd : public QV_Wnd {
public:
    // The frame's right and bottom edges are inclusive, hence the subtraction of one from the
    // width and height.
    DemoWnd(DemoLayer* layer, int32_t width, int32_t height)
        : QV_Wnd(kNormalWindow, "Widgets", false, nullptr, 0, 0, width - 1, height - 1)
        , fDemo(layer)
    {
    }
    void HandleMessage(QV_Message* message) override
    {
        NumberDialog* popup = fDemo->fPopup;
        const int32_t what = message->fWhat;
        // The popup counts only while this window hosts it. At other times the same OK and Cancel
        // numbers belong to the modeless dialog and are handled further down.
        if (popup && popup->fWindow == this && (what == MSG_OK || what == MSG_CANCEL)) {
            if (what == MSG_OK) {
                // A number out of range leaves the popup open with its text, so it can be
                // corrected.
                if (!popup->OnValidate())
                    return;
                // Applying comes before the "popup" line and before closing, so "applied" is
                // printed first, while the field can still be read.
                popup->ExchangeData(true);
            }
            Say(std::string("popup ") + (what == MSG_OK ? "ok " : "cancel ") + popup->fField->Value());
            popup->ClosePopup();
            return;
        }
        if (what == MSG_OK || what == MSG_CANCEL) {
            Say("message " + std::to_string(what));
            // The modeless dialog's buttons close its window (which applies
            // its values when they are valid) once the button is done.
            if (fCloseTimer == 0)
                fCloseTimer = AddTimer(0.01f, this, kCloseModeless);
            return;
        }
        if (what == kCloseModeless) {
            // The timer is removed at its first tick, and clearing the id lets a later button
            // press start a new one.
            RemoveTimer(fCloseTimer);
            fCloseTimer = 0;
            // The cast gives null for other kinds of window, which are passed over. A dialog that
            // refuses to quit stays open. The loop stops after destroying a window because the
            // list it walks may have changed by then.
            for (int32_t i = 0; i < gWindowList.fCount; ++i) {
                auto* window = dynamic_cast<QV_ModelessDialogWnd*>(
                    WindowOfHandle(static_cast<PlatWindow*>(gWindowList.fItems[i])));
                if (window && window->QuitRequested()) {
                    PlatWindowDestroy(window->fHwnd);
                    break;
                }
            }
        }
    }
    // Zero means that no close is pending, which keeps repeated presses from starting more than
    // one timer.
    uint32_t fCloseTimer = 0;
    DemoLayer* fDemo;
};

} // namespace

int RunMenusDemo();

int main(int argc, char** argv)
{
    // Done before a mode is chosen, so it also holds for the menus, controls and codec runs.
    PlatIgnoreFileSizeSignal();
    if (argc > 1 && std::string(argv[1]) == "menus")
        return RunMenusDemo();
    if (argc > 1 && std::string(argv[1]) == "controls")
        return RunControlsDemo();
    if (argc > 1 && std::string(argv[1]) == "codec")
        return RunCodecDemo(argc, argv);
    ToolkitStartup();
    PlatSetBeepHook([] { Say("beep"); });
    {
        // The inner block makes sure that the application object is gone before ToolkitShutdown
        // runs.
        QV_App app;
        auto* layer = new DemoLayer;
        const QV_Rect frame = layer->Frame();
        auto* window = new DemoWnd(layer, frame.right + 1, frame.bottom + 1);
        if (!window->fHwnd) {
            std::fprintf(stderr, "widget_demo: no window\n");
            return 1;
        }
        // The window may be destroyed while events are pumped, so the loop asks for it by this id
        // and never has to follow a stale pointer.
        const uint32_t id = PlatWindowId(window->fHwnd);
        window->AddLayer(layer);
        window->Center();
        window->Show();
        // Lets the window system's first events through, so the window has its real position when
        // SayPlaces reads it.
        PlatPumpMessageWithin(50);
        layer->SayPlaces();
        // Runs until the window is gone or the pump returns zero or less. In the second case the
        // window still exists and is destroyed below, ahead of the application object.
        while (PlatWindowFromId(id) && PlatPumpMessage() > 0) { }
        if (PlatWindowFromId(id))
            PlatWindowDestroy(window->fHwnd);
    }
    ToolkitShutdown();
    return 0;
}
