/*
 * Builds and runs the inside of the main window: menus, bars, canvas and the panels docked beside
 * it. CurrentLayout reads the frames as they stand and has them turned into one set of rectangles;
 * placing, painting and mouse hits all work from that set, so they agree. A splitter drag changes
 * one panel's frame and lets Arrange move the rest. SetDocument and ClearDocument borrow and let
 * go of a document without owning it. Messages go through a chain of handlers, and most of what
 * none takes is passed on.
 */
#include "main_layer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app_folders.h"
#include "app_prefs.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "document_shell.h"
#include "file_kinds.h"
#include "follow_flags.h"
#include "imagelayer.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "plat_files.h"
#include "qv_app.h"
#include "qv_base_widget.h"
#include "qv_button.h"
#include "qv_file_lister.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "qv_sound_mixer.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_wnd.h"
#include "resource_images.h"
#include "scripts_menu.h"
#include "shell_hooks.h"
#include "shell_panel.h"
#include "status_bar.h"
#include "vorn_app.h"
#include "vorn_view.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

// What fills the canvas area until the canvas view is given by its hook: the editor's
// background with the document's frame in its background colour.
class CanvasPlaceholder : public QV_View {
public:
    explicit CanvasPlaceholder(VornDoc* document)
        : QV_View(kFollowAll)
        , fDocument(document)
    {
    }
    void Draw() override
    {
        QV_Graphics* graphics = GetGraphics();
        if (!graphics)
            return;
        const QV_Rect bounds = Bounds();
        graphics->SetColorStruct(gPrefs.colBack);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        // A document without a size would divide by zero below, so only the background is painted
        // for it.
        if (fDocument && fDocument->Width() > 0 && fDocument->Height() > 0) {
            const int32_t width = bounds.right - bounds.left + 1;
            const int32_t height = bounds.bottom - bounds.top + 1;
            // The smaller ratio fits both ways, with 10 pixels free on each side: a view of 820 by
            // 620 and a document of 1600 by 1200 give 0.5, a frame of 800 by 600 starting 10
            // pixels in. A view of 20 pixels or less gives no positive scale and no frame.
            const float scale = std::fmin(
                float(width - 20) / float(fDocument->Width()), float(height - 20) / float(fDocument->Height()));
            if (scale > 0) {
                const int32_t w = int32_t(float(fDocument->Width()) * scale);
                const int32_t h = int32_t(float(fDocument->Height()) * scale);
                const int32_t left = bounds.left + (width - w) / 2;
                const int32_t top = bounds.top + (height - h) / 2;
                graphics->SetColorStruct(fDocument->fBackColor);
                graphics->FillRect(left, top, left + w - 1, top + h - 1);
                graphics->SetColorStruct(WidgetOutline);
                graphics->FrameRect(left, top, left + w - 1, top + h - 1);
            }
        }
        QV_View::Draw();
    }
    // Borrowed and possibly null; the placeholder has to go before the document does.
    VornDoc* fDocument;
};

// One menu for every CtrlView, made at the first press that needs it. The layer's destructor
// deletes it and sets this back to null, so that a later layer makes a new one.
QV_Menu* gResetMenu = nullptr;

} // namespace

CtrlView::CtrlView(int32_t follow, bool edgeAtBottom, bool resetPopup)
    : QV_View(follow)
    , fEdgeAtBottom(edgeAtBottom)
    , fResetPopup(resetPopup)
{
}

void CtrlView::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (graphics) {
        const QV_Rect b = Bounds();
        graphics->FillGradientRect(0, true, BoxGradient1, BoxGradient2, b.left, b.top, b.right, b.bottom);
        // The dark line takes the outermost row and the light one the row inside it: at the bottom
        // for the tool bar, at the top for the playback bar. Both are drawn after the gradient,
        // which would cover them.
        const int32_t dark = fEdgeAtBottom ? b.bottom : b.top;
        const int32_t light = fEdgeAtBottom ? b.bottom - 1 : b.top + 1;
        graphics->SetColorStruct(WidgetShadow);
        graphics->DrawHLine(b.left, b.right, dark);
        graphics->SetColorStruct(WidgetHighlight);
        graphics->DrawHLine(b.left, b.right, light);
    }
    QV_View::Draw();
}

void CtrlView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // The place that opens the menu is known by its position among the children. BuildBars adds
    // the Library button first, so the view added next is number 1; adding another in between
    // would move the menu to that one.
    if (fResetPopup && fChildCount > 1 && fChildren[1]->Frame().Contains(x, y)) {
        if (!gResetMenu) {
            gResetMenu = new QV_Menu("Reset Tool");
            gResetMenu->AddItem(Localize("/Menus/ResetTool/ResetTool=Reset Tool"), 0, CMD_RESET_TOOL);
            gResetMenu->AddItem(
                Localize("/Menus/ResetTool/ResetAllTools=Reset All Tools"), 0, CMD_RESET_ALL_TOOLS);
        }
        // Set at each press, since the menu is shared and outlives the press that made it.
        gResetMenu->fTarget = OwnerLayer();
        const QV_Point at = ConvertToWindow(QV_Point { x, y });
        if (QV_Wnd* window = Window())
            gResetMenu->Popup(window, at.x, at.y);
    }
    QV_View::MouseDown(x, y, button, modifiers, message);
}

// The last character of a menu text is its shortcut, and a space there means none: "OpenO" gives
// "Open" and O, "Close " gives "Close" and 0. It is cut off in either case, so a text without a
// shortcut has to end in a space or it loses its last letter. Texts of one character or less are
// kept whole.
void SplitMenuLabel(const char* text, QV_String& label, char& shortcut)
{
    label = text ? text : "";
    shortcut = 0;
    if (label.Length() <= 1)
        return;
    const char last = label.CString()[label.Length() - 1];
    label = label.Left(label.Length() - 1);
    if (last != ' ')
        shortcut = last;
}

// A null text adds an entry with no label, shortcut or message.
void AddMenuItem(QV_Menu* menu, const char* text, int32_t message, int32_t modifiers)
{
    if (!text) {
        menu->AddItem(nullptr, 0, 0);
        return;
    }
    QV_String label;
    char shortcut = 0;
    SplitMenuLabel(text, label, shortcut);
    menu->AddItem(label.CString(), shortcut, message, modifiers);
}

namespace {

// The part after the last dot in lower case, "mov" for "Clip.MOV". An empty result is what makes
// BuildLibraryMenuIn try the name as a folder.
QV_String LowerExtensionOf(const char* name)
{
    const QV_String text(name);
    if (text.FindLastChar('.') < 0)
        return "";
    QV_String extension = text.AfterLast('.');
    extension.ToLower();
    return extension;
}

// Tells by opening: a file that exists but cannot be opened counts as not there.
bool Readable(const QV_String& path)
{
    FILE* file = PlatOpenForReading(path.CString());
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void BuildLibraryMenuIn(QV_Menu* menu, const char* folder, LibraryItems& items, std::set<std::string>& visited)
{
    // Links are resolved first, so a folder reached by two ways has one name in the set. That ends
    // a link leading back to a parent, which would recurse without end, and lists each folder
    // once.
    char* real = realpath(folder, nullptr);
    if (!real)
        return;
    const bool fresh = visited.insert(real).second;
    std::free(real);
    if (!fresh)
        return;
    QV_FileLister lister(folder);
    while (const char* name = lister.NextFile()) {
        QV_Path path(folder);
        path.Append(name);
        const QV_String extension = LowerExtensionOf(name);
        const QV_String media = MediaTypeOf(path);
        const bool candidate = extension == "celv" || extension == "vorn" || media == "video" || media == "audio"
            || media == "image";
        if (candidate) {
            // A PNG beside a file of the same name is taken as that file's thumbnail: "Walk.png"
            // is left out when "Walk.celv" can be opened, and listed when it stands alone.
            if (MimeTypeOf(path) == "image/png") {
                const QV_String base = path.WithoutExtension();
                bool thumbnail = false;
                for (const char* sibling : { ".celv", ".vorn", ".mov", ".jpg" }) {
                    if (Readable(base + sibling)) {
                        thumbnail = true;
                        break;
                    }
                }
                if (thumbnail)
                    continue;
            }
            // A full list skips further files but goes on reading, and submenus that stay empty
            // because of it are deleted below.
            if (int32_t(items.paths.size()) >= LibraryItems::kMaxItems)
                continue;
            // The message is the file's index in paths, counted before it is added: the third file
            // found gets kFirstMessage + 2. The menu is sorted by name, so an item's position in
            // it does not tell its file; only the message does.
            const int32_t message = LibraryItems::kFirstMessage + int32_t(items.paths.size());
            items.paths.push_back(path);
            menu->AddItemAlphabetically(QV_String(name).WithoutExtension().CString(), 0, message);
        } else if (extension.IsEmpty()) {
            if (PlatKindOfFile(path.CString()) != PlatFileKind::kFolder)
                continue;
            auto* submenu = new QV_Menu(name);
            BuildLibraryMenuIn(submenu, path.CString(), items, visited);
            // A submenu with items is handed to the parent menu; an empty one was never attached
            // and has to be deleted here.
            if (submenu->CountItems() > 0)
                menu->AddSubmenu(submenu, name);
            else
                delete submenu;
        }
    }
}

} // namespace

// The set of visited folders lasts for one call, while items is added to and not emptied. A caller
// building the menu afresh has to pass an empty list, or the old files keep their numbers and
// count towards the limit.
void BuildLibraryMenu(QV_Menu* menu, const char* folder, LibraryItems& items)
{
    std::set<std::string> visited;
    BuildLibraryMenuIn(menu, folder, items, visited);
}

MainLayer::MainLayer(VornWnd* window, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QV_Layer(kFollowAll)
    , fMainWindow(window)
    , fDoc(nullptr)
    , fEndFrame(1)
    , fMenuBar(nullptr)
    , fFileMenu(nullptr)
    , fRecentMenu(nullptr)
    , fStatusBar(nullptr)
    , fPlaybackBar(nullptr)
    , fPlaybackButtons(nullptr)
    , fPlaybackButton {}
    , fMuteButton(nullptr)
    , fFrameField(nullptr)
    , fEndField(nullptr)
    , fToolBar(nullptr)
    , fViewMode(0)
    , fCanvasViews {}
    , fCurrentView(nullptr)
    , fCurrentTool(nullptr)
    , fToolRow(nullptr)
    , fToolIcon(nullptr)
    , fSplitDrag(false)
    , fSplitKind(0)
    , fLastStaticState(false)
    , fPlaying(false)
{
    // The order matters: BuildBars measures the layer's frame and puts the tool bar under the menu
    // bar, so the size and the menus must be there first.
    MoveTo(left, top);
    ResizeTo(right - left + 1, bottom - top + 1);
    BuildMenus();
    BuildBars();
    ClearDocument();
    HandleMovieCount(nullptr);
}

// The window and the document may outlive the layer, so the timers and the watch, which is a
// member of this object, are taken back. The watch is withdrawn only while it is still this
// layer's, so that one set by another owner stays.
MainLayer::~MainLayer()
{
    if (fPlayTimer && fMainWindow)
        fMainWindow->RemoveTimer(fPlayTimer);
    if (fMovieCountTimer && fMainWindow)
        fMainWindow->RemoveTimer(fMovieCountTimer);
    if (fDoc && fDoc->MovieCounts() == &fMovieCountWatch)
        fDoc->SetMovieCountWatch(nullptr);
    delete fMixer;
    delete gResetMenu;
    gResetMenu = nullptr;
}

void MainLayer::BuildBars()
{
    const int32_t width = fFrame.right - fFrame.left + 1;
    const int32_t height = fFrame.bottom - fFrame.top + 1;
    const int32_t row = ScaledMetric20();
    const int32_t menuBottom = fMenuBar->Frame().bottom;

    fToolBar = new CtrlView(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, true, true);
    fToolBar->MoveTo(0, menuBottom + 1);
    // A row of 20 gives round(24.44) + 8 = 32 pixels.
    fToolBar->ResizeTo(width, int32_t(std::lround(1.222 * row)) + 8);
    auto* library = new QV_Button("Library", CMD_LIBRARY, 0, false, FOLLOW_RIGHT | FOLLOW_TOP);
    const QV_Point librarySize = library->Size();
    fToolBar->AddChild(library);
    library->MoveTo(width - librarySize.x - 9, (fToolBar->Size().y - librarySize.y) / 2);
    AddView(fToolBar);

    const int32_t line = gWidgetFont ? gWidgetFont->LineHeight() : 15;
    const int32_t statusHeight = line + line / 4;
    const int32_t toolBottom = fToolBar->Frame().bottom;
    // The corners given are inclusive: from toolBottom + 1 to toolBottom + statusHeight is exactly
    // statusHeight rows. With a line of 15 that is 15 + 3 = 18.
    if (gPrefs.topStatusBar)
        fStatusBar = new StatusBar(false, 0, toolBottom + 1, width - 1, toolBottom + statusHeight);
    else
        fStatusBar = new StatusBar(true, 0, height - statusHeight, width - 1, height - 1);
    AddView(fStatusBar);

    fPlaybackBar = new CtrlView(FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM, false, false);
    const int32_t barHeight = row + 4;
    // The playback bar sits on the status bar, or on the layer's lower edge when the status bar is
    // at the top. In a layer 600 high with a status bar of 18 and a row of 20, the status bar
    // starts at 582 and this bar, 24 high, at 558.
    const int32_t barTop = gPrefs.topStatusBar ? height - barHeight : fStatusBar->Frame().top - barHeight;
    fPlaybackBar->MoveTo(0, barTop);
    fPlaybackBar->ResizeTo(width, barHeight);

    fPlaybackButtons = new QV_LayoutView(false, 1, 0, 0);
    struct ButtonSpec {
        const char* image;
        const char* tip;
        int32_t message;
    };
    // The position here is also the index in fPlaybackButton, so Play is number 3. Adding or
    // moving an entry shifts the ones after it and needs the loop's count changed with it.
    static const ButtonSpec specs[7] = {
        { "prev_key", "/Controls/Playback/PreviousKeyframe=Previous Keyframe", CMD_PREVIOUS_KEYFRAME },
        { "rewind", "/Controls/Playback/Rewind=Rewind", CMD_REWIND },
        { "step_back", "/Controls/Playback/StepBack=Step Back", CMD_STEP_BACK },
        { "play", "/Controls/Playback/Play=Play", CMD_PLAY },
        { "step_forward", "/Controls/Playback/StepForward=Step Forward", CMD_STEP_FORWARD },
        { "forward", "/Controls/Playback/JumpToEnd=Jump To End", CMD_JUMP_TO_END },
        { "next_key", "/Controls/Playback/NextKeyframe=Next Keyframe", CMD_NEXT_KEYFRAME },
    };
    for (int32_t i = 0; i < 7; i++) {
        fPlaybackButton[i] = new QV_Button(
            GetResourceImage(specs[i].image), Localize(specs[i].tip), false, specs[i].message, FOLLOW_LEFT | FOLLOW_TOP);
        fPlaybackButtons->AddChild(fPlaybackButton[i], ALIGN_CENTER);
    }
    fPlaybackButtons->AddPadding(8);
    fPlaybackButtons->AddChild(new QV_StaticText(Localize("/Controls/Playback/Frame=Frame")), ALIGN_CENTER);
    // Wide enough for a time code of four pairs, with 8 pixels to spare, whatever the font.
    const int32_t fieldWidth = (gWidgetFont ? gWidgetFont->StringWidth("00:00:00:00") : 70) + 8;
    fFrameField = new QV_TextControl(fieldWidth, "", CMD_FRAME_FIELD, FIELD_TEXT);
    fPlaybackButtons->AddChild(fFrameField, ALIGN_CENTER);
    fPlaybackButtons->AddPadding(2);
    fPlaybackButtons->AddChild(new QV_StaticText(Localize("/Controls/Playback/Of=of")), ALIGN_CENTER);
    fEndField = new QV_TextControl(fieldWidth, "", CMD_END_FRAME_FIELD, FIELD_TEXT);
    fPlaybackButtons->AddChild(fEndField, ALIGN_CENTER);
    fPlaybackButtons->AddPadding(8);
    fMuteButton = new QV_Button(GetResourceImage("nomute"), Localize("/Controls/Playback/Mute=Mute"), false,
        CMD_MUTE_AUDIO, FOLLOW_LEFT | FOLLOW_TOP);
    fPlaybackButtons->AddChild(fMuteButton, ALIGN_CENTER);
    // Asked only once all the children are in, since the row's size comes from them.
    const QV_Point preferred = fPlaybackButtons->PreferredSize();
    fPlaybackButtons->ResizeTo(preferred.x, preferred.y);
    fPlaybackButtons->Layout();
    fPlaybackBar->AddChild(fPlaybackButtons);
    // The left edge is provisional: Arrange, at the end, centres the row and keeps the top set
    // here.
    fPlaybackButtons->MoveTo(1, (barHeight - preferred.y) / 2);
    AddView(fPlaybackBar);
    Arrange();
}

void MainLayer::HandleMessage(QV_Message* message)
{
    // A script reload brings its own messages here; the Scripts menu follows it.
    if (fScriptsMenu)
        fScriptsMenu->Refresh(Registry(), this);
    // Every edit, undo and redo ends in a message here: what the history could not keep, or a
    // step that could not be taken, the status bar says.
    if (fDoc && fStatusBar)
        ShowUndoNotice();
    // A null message gets the refreshes above and nothing more. Otherwise the handlers are asked
    // in this order, and the first to return true keeps the message from the ones after it.
    if (!message || HandleMovieCount(message) || HandleCommand(message) || HandlePlayback(message))
        return;
    const int32_t what = message->fWhat;
    // The frame fields, playback and the notifications with an entry of their own stay here;
    // the rest is the main window's.
    const bool playback = (what >= MSG_UPDATE_CONTROLS && what <= MSG_PLAY_TICK && what != MSG_REDRAW_VIEWS
                              && what != MSG_REDRAW_NOW && what != MSG_REFRESH_PANELS
                              && what != MSG_DOCUMENT_CHANGED && what != MSG_FOCUS_CANVAS)
        || what == CMD_FRAME_FIELD || what == CMD_END_FRAME_FIELD;
    if (!playback)
        PassOn(message);
}

// Needs both a document and a status bar; HandleMessage checks for them before the call.
void MainLayer::ShowUndoNotice()
{
    std::string text;
    switch (fDoc->TakeUndoNotice()) {
    case VornDoc::UndoNotice::kNone:
        return;
    case VornDoc::UndoNotice::kBudget:
        text = fDoc->UndoLevelsLeft() == 1
            ? Localize("/Windows/MainLayer/UndoBudgetOne=The oldest undo steps were let go to keep memory free: "
                       "1 step can be undone")
            : Localize("/Windows/MainLayer/UndoBudgetSteps=The oldest undo steps were let go to keep memory free: "
                       "%1 steps can be undone");
        break;
    case VornDoc::UndoNotice::kHistoryCleared:
        text = Localize("/Windows/MainLayer/UndoCleared=The undo history was cleared: it cannot follow this change");
        break;
    case VornDoc::UndoNotice::kStepsLost:
        text = Localize("/Windows/MainLayer/UndoStepsLost=Undo steps of layers no longer in the document were let go: "
                        "%1 steps can be undone");
        break;
    case VornDoc::UndoNotice::kUndoFailed:
        text = Localize("/Windows/MainLayer/UndoFailed=Could not undo (not enough memory): the document is as it was");
        break;
    case VornDoc::UndoNotice::kRedoFailed:
        text = Localize("/Windows/MainLayer/RedoFailed=Could not redo (not enough memory): the document is as it was");
        break;
    }
    // Texts without %1, such as the one for a single step, are shown as they are. With 12 levels
    // left the budget text ends in "12 steps can be undone".
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(fDoc->UndoLevelsLeft()));
    fStatusBar->SetLeftText(text.c_str());
}

// The document must not be null. It is stored before SetViewMode, which builds the canvas view
// from fDoc. One shown earlier is let go by ClearDocument, not here.
void MainLayer::SetDocument(VornDoc* document)
{
    fDoc = document;
    // The movies of the document shown are counted aside, from the first drawing on.
    document->SetMovieCountWatch(&fMovieCountWatch);
    // An end frame below 1 means that none is set, and the whole animation is taken: 0 with a
    // duration of 240 gives 240.
    fEndFrame = document->EndFrame() < 1 ? document->AnimDuration() : document->EndFrame();
    fLastStaticState = false;
    SetViewMode(1);
    if (fEndField) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d", int(fEndFrame));
        fEndField->SetValue(text);
        fFrameField->SetValue(document->CurFrame());
    }
    if (fWindow) {
        Draw();
        Flush();
    }
    RefreshPanels();
    PostMessage(MSG_DOCUMENT_CHANGED);
    PostMessage(MSG_FRAME_CHANGED);
}

void MainLayer::ShowStatusNote(const char* note)
{
    if (fStatusBar)
        fStatusBar->SetNote(note);
}

// Also runs with no document, as from the constructor. The document itself is not deleted here,
// only forgotten.
void MainLayer::ClearDocument()
{
    PostMessage(CMD_STOP);
    if (fStatusBar) {
        fStatusBar->fLeftText = "";
        fStatusBar->fRightText = "";
        if (fWindow) {
            fStatusBar->Draw();
            fStatusBar->Refresh();
        }
    }
    // The views were made with a pointer to the document, so they go before it is let go. Each is
    // taken out of the layer before it is deleted, and its slot cleared through the reference, so
    // that nothing draws a dead view.
    for (QV_View*& view : fCanvasViews) {
        if (view) {
            RemoveView(view);
            delete view;
            view = nullptr;
        }
    }
    // It pointed at one of the views just deleted.
    fCurrentView = nullptr;
    // The tracks name the layers of the document that goes.
    if (fMixer)
        fMixer->fTrackCount = 0;
    if (fDoc) {
        if (fDoc->MovieCounts() == &fMovieCountWatch)
            fDoc->SetMovieCountWatch(nullptr);
        fDoc = nullptr;
        fEndFrame = 1;
        if (fEndField) {
            fEndField->SetValue("");
            fFrameField->SetValue("");
        }
        if (fWindow) {
            Draw();
            Flush();
        }
    }
    PostMessage(MSG_UPDATE_CONTROLS);
}

void MainLayer::RefreshPanels(bool selectionOnly)
{
    if (!fDoc)
        return;
    PostMessage(MSG_UPDATE_CONTROLS);
    RefreshViews(selectionOnly);
}

// With selectionOnly a real canvas redraws just what a new selection changes. The placeholder is
// no CanvasView, so the cast gives null and it is drawn in full.
void MainLayer::RefreshViews(bool selectionOnly)
{
    if (!fWindow)
        return;
    for (QV_View* view : fCanvasViews) {
        if (!view)
            continue;
        auto* canvas = selectionOnly ? dynamic_cast<CanvasView*>(view) : nullptr;
        if (canvas)
            canvas->DrawAfterSelection();
        else
            view->Draw();
        view->Refresh();
    }
}

// Relabels entries that must already be in the menu and adds none. Settings count from 1 and
// messages from 0, so RecentFile1 belongs to CMD_RECENT_FIRST. A slot without a file shows "-" and
// is disabled.
void MainLayer::UpdateRecentMenu()
{
    if (!fRecentMenu)
        return;
    for (int32_t i = 0; i < kRecentFileCount; i++) {
        char key[32];
        std::snprintf(key, sizeof(key), "RecentFile%d", int(i + 1));
        QV_String path;
        const bool present = gApp && gApp->fUserSettings.FindString(key, path);
        const int32_t message = CMD_RECENT_FIRST + i;
        fRecentMenu->SetItemLabel(message, present ? QV_Path(path).FileName().CString() : "-");
        fRecentMenu->SetEnabled(message, present);
    }
}

int32_t MainLayer::TitleHeight() const
{
    return gPanelFont ? gPanelFont->LineHeight() : 15;
}

// The panel must be a QV_DockingView, as the cast is not checked at run time. Null and a panel
// docked in another layer both give false, so a true result also tells callers that the pointer
// can be used.
bool MainLayer::Docked(QV_View* panel) const
{
    auto* docking = static_cast<QV_DockingView*>(panel);
    return docking && docking->fDockLayer == this;
}

// Moves nothing. A bar not yet built counts as having no height, and a panel's frame is read only
// when it is docked here. The optional input returns the measurements, so that a caller sees which
// panels the layout counted.
MainLayout MainLayer::CurrentLayout(MainLayoutInput* input)
{
    MainLayoutInput in;
    in.width = fFrame.right - fFrame.left + 1;
    in.height = fFrame.bottom - fFrame.top + 1;
    in.toolBarBottom = fToolBar ? fToolBar->Frame().bottom : 0;
    // The panels and the canvas lie between these two edges. The status bar narrows the space from
    // above or from below, depending on the preference, and never both.
    in.topEdge = gPrefs.topStatusBar && fStatusBar ? fStatusBar->Frame().bottom : in.toolBarBottom;
    in.bottomEdge = gPrefs.topStatusBar || !fStatusBar ? in.height : fStatusBar->Frame().top;
    in.titleHeight = TitleHeight();
    in.minPanelWidth = gStylePanelWidth;
    in.menuBarHeight = fMenuBar ? RectHeight(fMenuBar->Frame()) : 0;
    in.toolBarHeight = fToolBar ? RectHeight(fToolBar->Frame()) : 0;
    in.statusBarHeight = fStatusBar ? RectHeight(fStatusBar->Frame()) : 0;
    in.playbackHeight = fPlaybackBar ? RectHeight(fPlaybackBar->Frame()) : 0;
    if (fMainWindow) {
        in.toolsDocked = Docked(fMainWindow->fToolWnd);
        in.styleDocked = Docked(fMainWindow->fStyleWnd);
        in.layersDocked = Docked(fMainWindow->fLayerWnd);
        in.timelineDocked = Docked(fMainWindow->fTimelineWnd);
        if (in.toolsDocked)
            in.tools = fMainWindow->fToolWnd->Frame();
        if (in.styleDocked)
            in.style = fMainWindow->fStyleWnd->Frame();
        if (in.layersDocked)
            in.layers = fMainWindow->fLayerWnd->Frame();
        if (in.timelineDocked)
            in.timeline = fMainWindow->fTimelineWnd->Frame();
    }
    if (input)
        *input = in;
    return ComputeMainLayout(in);
}

namespace {

void Place(QV_View* view, const QV_Rect& rect)
{
    view->MoveTo(rect.left, rect.top);
    view->ResizeTo(RectWidth(rect), RectHeight(rect));
}

} // namespace

// All rectangles are worked out before the first view moves, so no placement affects another. The
// docked panels' present frames are part of the input, which is how a size changed by a drag is
// carried over. Panels that float are left alone.
void MainLayer::Arrange()
{
    if (!fPlaybackBar)
        return;
    MainLayoutInput in;
    const MainLayout layout = CurrentLayout(&in);
    if (in.toolsDocked)
        Place(fMainWindow->fToolWnd, layout.tools);
    if (in.styleDocked)
        Place(fMainWindow->fStyleWnd, layout.style);
    if (in.layersDocked)
        Place(fMainWindow->fLayerWnd, layout.layers);
    if (in.timelineDocked)
        Place(fMainWindow->fTimelineWnd, layout.timeline);
    Place(fPlaybackBar, layout.playback);
    if (fViewMode == 1 && fCanvasViews[0])
        Place(fCanvasViews[0], layout.canvas);
    // Last, because it measures the layout again and needs the frames just set.
    CenterPlaybackButtons();
}

void MainLayer::CenterPlaybackButtons()
{
    if (!fPlaybackButtons || !fPlaybackBar)
        return;
    const QV_Rect area = CanvasArea();
    const int32_t width = RectWidth(fPlaybackButtons->Frame());
    int32_t left = area.left + (RectWidth(area) - width) / 2;
    // Centred under the canvas, but never cut by the bar's ends: a canvas narrower than the row
    // (a narrow window, a wide docked column) would hide the frame fields otherwise.
    left = std::min(left, RectWidth(fPlaybackBar->Frame()) - width - 1);
    // The left limit is applied last and so wins when the bar is narrower than the row: a bar of
    // 380 and a row of 400 give 380 - 400 - 1 = -21, raised to 1. The row's start then stays in
    // view and its end is cut.
    left = std::max(left, 1);
    fPlaybackButtons->MoveTo(left, fPlaybackButtons->Frame().top);
}

QV_Rect MainLayer::CanvasArea()
{
    return CurrentLayout().canvas;
}

QV_Rect MainLayer::RightSplitterRect()
{
    return CurrentLayout().splitter;
}

int32_t MainLayer::MaxTimelineHeight()
{
    MainLayoutInput in;
    CurrentLayout(&in);
    // Without the :: the name would find this method itself, which takes no argument.
    return ::MaxTimelineHeight(in);
}

// Makes a new view even when the mode stays the same, and always in the first slot. The mode is
// only recorded, but Arrange places the canvas in mode 1 alone.
void MainLayer::SetViewMode(int32_t mode)
{
    for (QV_View*& view : fCanvasViews) {
        if (view) {
            RemoveView(view);
            delete view;
            view = nullptr;
        }
    }
    fViewMode = mode;
    const QV_Rect area = CanvasArea();
    QV_View* view = nullptr;
    // main.cpp sets this hook before the application starts. Without it, or when it gives null,
    // the placeholder stands in, which can do without a document.
    if (gShellHooks.makeCanvasView)
        view = gShellHooks.makeCanvasView(this, fDoc, area.left, area.top, area.right, area.bottom);
    if (!view)
        view = new CanvasPlaceholder(fDoc);
    fCanvasViews[0] = view;
    AddView(view);
    // The hook was told the area, but the placeholder has no size until it is placed.
    Place(view, area);
    fCurrentView = view;
    if (view->AcceptsFocus())
        SetFocus(view);
}

void MainLayer::FrameResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_Layer::FrameResized(oldWidth, oldHeight, newWidth, newHeight);
    // The window gives the layer its new frame only after this returns; the canvas area the row
    // is centred under is that of the new size.
    const QV_Rect old = fFrame;
    fFrame.right = fFrame.left + newWidth - 1;
    fFrame.bottom = fFrame.top + newHeight - 1;
    CenterPlaybackButtons();
    // Put back, so that the window finds the old frame when it sets the new one itself.
    fFrame = old;
}

void MainLayer::ViewDocked(QV_View*)
{
    Arrange();
}

void MainLayer::ViewUndocked(QV_View*)
{
    Arrange();
}

// The title is painted by the layer, in the strip just above the panel's frame. With the frame at
// 200 and a title height of 15 it covers rows 182 to 199. MouseDown and MouseMoved test the same
// strip for the timeline, so a change of its height has to be made in all three.
void MainLayer::DrawTitleBar(QV_View* panel)
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics || !Docked(panel))
        return;
    const QV_Rect frame = panel->Frame();
    const int32_t titleHeight = TitleHeight();
    const int32_t top = frame.top - titleHeight - 3;
    const int32_t bottom = frame.top - 1;
    graphics->FillGradientRect(0, true, TabGradient1, TabGradient2, frame.left, top, frame.right, bottom);
    if (gPanelFont) {
        const char* title = static_cast<QV_DockingView*>(panel)->fTitle.CString();
        graphics->SetFont(gPanelFont);
        const int32_t x = frame.left + (RectWidth(frame) - gPanelFont->StringWidth(title)) / 2;
        const int32_t middle = (top + bottom) / 2;
        // The light copy, one pixel right and down, goes first so that the text lies over it.
        graphics->SetColorStruct(WidgetHighlight);
        DrawLineCentredAt(graphics, x + 1, middle + 1, title);
        graphics->SetColorStruct(Text);
        DrawLineCentredAt(graphics, x, middle, title);
    }
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRect(frame.left, top, frame.right, bottom);
}

// Paints from back to front: the background covers the whole layer, so the splitter, the canvas
// edge and the titles come after it and the child views last.
void MainLayer::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (graphics) {
        const QV_Rect bounds = Bounds();
        graphics->SetColorStruct(WindowBackground);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        MainLayoutInput in;
        const MainLayout layout = CurrentLayout(&in);
        if (in.layersDocked || in.styleDocked) {
            const QV_Rect s = layout.splitter;
            // One colour for each pixel column from the splitter's left edge, five in all; a
            // splitter of another width needs this list changed too.
            const rgb_color columns[5] = { WidgetShadow, WidgetFill, BoxGradient1, WidgetHighlight, WidgetShadow };
            for (int32_t i = 0; i < 5; i++) {
                graphics->SetColorStruct(columns[i]);
                graphics->DrawVLine(s.top, s.bottom, s.left + i);
            }
        }
        if (fCanvasViews[0]) {
            const QV_Rect a = layout.canvas;
            graphics->SetColorStruct(WidgetShadow);
            // One pixel outside the canvas on every side, where the canvas view does not paint
            // over it.
            graphics->FrameRect(a.left - 1, a.top - 1, a.right + 1, a.bottom + 1);
        }
        if (fMainWindow) {
            DrawTitleBar(fMainWindow->fToolWnd);
            DrawTitleBar(fMainWindow->fLayerWnd);
            DrawTitleBar(fMainWindow->fTimelineWnd);
            DrawTitleBar(fMainWindow->fStyleWnd);
        }
    }
    for (int32_t i = 0; i < fViewCount; i++)
        QV_Layer::fViews[i]->Draw();
}

void MainLayer::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // A press while the space key is down navigates: its release is no tap.
    if (fSpaceClock.running)
        fSpaceClock.Stop();
    // The drag is measured from here, so it is set before either kind of drag begins.
    fLastMouse = QV_Point { x, y };
    const int32_t titleHeight = TitleHeight();
    if (fMainWindow && Docked(fMainWindow->fTimelineWnd)) {
        const QV_Rect t = fMainWindow->fTimelineWnd->Frame();
        // The timeline's title strip is its handle and is tested before the splitter, so it wins
        // where the two meet. Kind 4 moves the timeline's top and kind 8 the right column's left
        // edge. Returning keeps the press from the views below.
        if (x >= t.left && x <= t.right && y >= t.top - titleHeight - 3 && y <= t.top - 1) {
            fSplitDrag = true;
            fSplitKind = 4;
            return;
        }
    }
    if (RightSplitterRect().Contains(x, y)) {
        fSplitDrag = true;
        fSplitKind = 8;
        return;
    }
    QV_Layer::MouseDown(x, y, button, modifiers, message);
}

void MainLayer::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    if (!fSplitDrag) {
        if (!gPrefs.disableCursors && fWindow && fMainWindow) {
            const int32_t titleHeight = TitleHeight();
            QV_Cursor* cursor = nullptr;
            if (Docked(fMainWindow->fTimelineWnd)) {
                const QV_Rect t = fMainWindow->fTimelineWnd->Frame();
                if (x >= t.left && x <= t.right && y >= t.top - titleHeight - 3 && y <= t.top - 1)
                    cursor = VResizeCursor;
            }
            if (!cursor && Docked(fMainWindow->fLayerWnd) && RightSplitterRect().Contains(x, y))
                cursor = HResizeCursor;
            if (cursor)
                ApplyViewCursor(fWindow, cursor);
        }
        QV_Layer::MouseMoved(x, y, modifiers, message);
        fLastMouse = QV_Point { x, y };
        return;
    }
    const int32_t height = fFrame.bottom - fFrame.top + 1;
    const int32_t width = fFrame.right - fFrame.left + 1;
    if (fSplitKind == 4 && fMainWindow && Docked(fMainWindow->fTimelineWnd)) {
        ShellPanel* timeline = fMainWindow->fTimelineWnd;
        const QV_Rect t = timeline->Frame();
        // The top moves by as much as the pointer did since the last event: from 400, a move from
        // 395 to 385 gives 390.
        int32_t top = y + t.top - fLastMouse.y;
        // In a layer 800 high the top stays from 100 to 699. The lower bound is applied last, so
        // 100 holds even when the layer is too short for both.
        top = std::max(100, std::min(top, height - 1 - 100));
        timeline->MoveTo(t.left, top);
        // The bottom edge stays where it is and the height takes up the change: a top of 390 and a
        // bottom of 599 give 210 rows.
        timeline->ResizeTo(RectWidth(t), t.bottom - top + 1);
    } else if (fSplitKind == 8 && fMainWindow && Docked(fMainWindow->fLayerWnd)) {
        ShellPanel* layers = fMainWindow->fLayerWnd;
        const QV_Rect l = layers->Frame();
        int32_t left = l.left + x - fLastMouse.x;
        const int32_t rowWidth = fPlaybackButtons ? RectWidth(fPlaybackButtons->Frame()) : 0;
        // Stops where the column would get narrower than gStylePanelWidth, or the space left of it
        // narrower than the playback row. With a width of 1000, a panel width of 200 and a row of
        // 400, left stays from 400 to 800; the row's width wins when both cannot be kept.
        left = std::max(rowWidth, std::min(left, width - 1 - gStylePanelWidth + 1));
        layers->MoveTo(left, l.top);
        layers->ResizeTo(l.right - left + 1, RectHeight(l));
    } else {
        // The panel is no longer docked, so there is nothing to move or redraw.
        return;
    }
    Arrange();
    if (fWindow) {
        Draw();
        Flush();
    }
    // Follows the pointer even when the edge was held at a limit, so the edge moves again as soon
    // as the pointer turns back.
    fLastMouse = QV_Point { x, y };
}

void MainLayer::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // The press that began the drag was kept from the views, so its release is kept from them too.
    if (fSplitDrag) {
        fSplitDrag = false;
        fSplitKind = 0;
        return;
    }
    QV_Layer::MouseUp(x, y, button, modifiers, message);
}
