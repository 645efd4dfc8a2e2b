/*
 * Carries out the Layers panel's commands on the document: making, duplicating and deleting
 * layers, keying switch and particle layers, and bringing in image, movie and sound files.
 * Messages enter at HandleMessage, which brackets HandleEdit with an edit mark so that an edit
 * that changed nothing leaves no undo step. An edit of the layer tree reads the change count and
 * takes its undo step first, then alters the tree, selects a layer, notes the restack and sends
 * notices through TreeNotice. The import functions at the end check the file and the document's
 * limits, then send the panel the same command its own menu uses, with the path attached.
 */
#include "layer_wnd.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "app_prefs.h"
#include "audiolayer.h"
#include "bonelayer.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "file_dialogs.h"
#include "file_kinds.h"
#include "follow_flags.h"
#include "format_version.h"
#include "grouplayer.h"
#include "image_format_registry.h"
#include "imagelayer.h"
#include "interface_colors.h"
#include "layer_view.h"
#include "layerfactory.h"
#include "main_layer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "new_layer_defaults.h"
#include "notelayer.h"
#include "panel_ids.h"
#include "plat_files.h"
#include "particlelayer.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_graphics.h"
#include "qv_memstream.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_scrolling_view.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "sound_file_problem.h"
#include "switchlayer.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

// While this is null, CMD_LAYER_SETTINGS does nothing. HandleEdit calls it only with a document
// and a selected layer; newLayer is true when the settings open as part of making that layer.
void (*gRunLayerDlog)(QV_Wnd* owner, VornDoc* document, VornLayer* layer, bool newLayer) = nullptr;

namespace {

// Of CMD_LAYER_SETTINGS: the layer was made by the step right before.
constexpr const char* kNewLayerEntry = "new layer";

// Fits the panel's two-line questions to the general alert, leaving the third line and third
// button empty. The result is the alert's own, and DeleteLayer reads 0 as the first button.
int32_t WarningAlert(QV_Wnd* owner, const char* line1, const char* line2, const char* button1, const char* button2)
{
    return Alert(owner, ALERT_WARNING, line1, line2, nullptr, button1, button2, nullptr);
}

} // namespace

// The panel's questions and notices all go through this pointer, so a replacement has to return 0
// for the first button: DeleteLayer goes ahead on 0 and stops on anything else.
int32_t (*gLayerAlert)(QV_Wnd* owner, const char* line1, const char* line2, const char* button1,
    const char* button2) = WarningAlert;

namespace {

// AskForFile joins these to the image patterns with a semicolon, so the list must neither begin
// nor end with one.
constexpr const char* kMoviePatterns = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";
constexpr const char* kAudioPatterns = "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b";

// A particle layer's particles follow its sub-layers only after a pass through frame 0.
void Resettle(VornDoc* doc, VornLayer* layer)
{
    // Null and other kinds of layer are left alone, so callers can pass any parent. The second
    // call brings the layer back to the document's frame.
    if (layer && layer->LayerType() == LT_PARTICLE) {
        layer->SetCurFrame(0);
        layer->SetCurFrame(doc->CurFrame());
    }
}

// Puts the layer directly above the current one: in its group, or in the top-level list. stepped:
// the newest step of the history is the one that takes the layer out again.
void InsertAboveCurrent(VornDoc* doc, VornLayer* layer, VornLayer* current, bool stepped)
{
    // The new layer becomes a sibling of the current one even when the current one is itself a
    // group; it is not put inside it. With no current layer it goes to the top-level list.
    GroupLayer* parent = current ? current->Parent() : nullptr;
    if (parent) {
        parent->InsertLayer(layer, current, true);
        Resettle(doc, parent);
        if (parent->LayerType() == LT_SWITCH) {
            // The new layer shows: the step that takes it out takes that key back too.
            auto* switchLayer = static_cast<SwitchLayer*>(parent);
            // The switch's keys join the step already taken for the new layer, so one undo reverts
            // both. This has to come before SetValue, while the old keys are still there, and is
            // skipped without a step because it would have nothing of its own to join.
            if (stepped)
                doc->AddSwitchKeysUndo(switchLayer);
            // A switch names its shown child in its keys, so the layer must have its final name
            // before it is inserted.
            switchLayer->SetValue(doc->CurFrame(), layer->fName.CString());
        }
    } else {
        doc->InsertLayer(layer, current, true);
    }
}

// The kinds the layers panel makes, and its New Layer menu in order. A drawn kind is offered
// away from frame 0 only while the preference lets drawing tools work there; image and audio
// layers come from a file and are always offered. A row without a label is a separator, or,
// with a command, a kind made by a command of its own that the menu does not offer.
struct NewLayerItem {
    // A lookup path and the English text, joined by "=", as Localize takes them.
    const char* label;
    // 0 marks a separator.
    int32_t command;
    int32_t code;
    // No row is both drawn and fromFile; the separator and the 3D row are neither.
    bool drawn;
    bool fromFile;
};

// One table feeds the menu, the greying of its items and the lookup of commands, so a new kind
// needs only a row here, as long as FindLayerKind knows its code.
constexpr NewLayerItem kNewLayerItems[] = {
    { "/Windows/Layers/Vector=Vector", CMD_NEW_VECTOR_LAYER, LT_VECTOR, true, false },
    { "/Windows/Layers/Image=Image", CMD_NEW_IMAGE_LAYER, LT_IMAGE, false, true },
    { "/Windows/Layers/Bone=Bone", CMD_NEW_BONE_LAYER, LT_BONE, true, false },
    { "/Windows/Layers/Switch=Switch", CMD_NEW_SWITCH_LAYER, LT_SWITCH, true, false },
    { "/Windows/Layers/Audio=Audio", CMD_NEW_AUDIO_LAYER, LT_AUDIO, false, true },
    // Groups, particles and notes have no other way in.
    { nullptr, 0, LT_UNKNOWN, false, false },
    { "/Windows/Layers/Group=Group", CMD_NEW_GROUP_LAYER, LT_GROUP, true, false },
    { "/Windows/Layers/Particle=Particle", CMD_NEW_PARTICLE_LAYER, LT_PARTICLE, true, false },
    { "/Windows/Layers/Note=Note", CMD_NEW_NOTE_LAYER, LT_NOTE, true, false },
    // 3D layers come from importing a model.
    { nullptr, CMD_NEW_3D_LAYER, LT_3D, false, false },
};

// The row of a command that makes a layer; null for any other message.
const NewLayerItem* FindNewLayerItem(int32_t command)
{
    for (const NewLayerItem& item : kNewLayerItems) {
        // The separator's command is 0, so without the first test a message numbered 0 would match
        // it.
        if (item.command != 0 && item.command == command)
            return &item;
    }
    return nullptr;
}

// Gives a layer that stands in no document yet, so the caller owns it until it is inserted. The
// result is null when the command has no row or its kind cannot be made.
VornLayer* MakeLayer(int32_t command, VornDoc* doc)
{
    const NewLayerItem* item = FindNewLayerItem(command);
    const LayerKind* kind = item ? FindLayerKind(item->code) : nullptr;
    VornLayer* layer = kind ? kind->make() : nullptr;
    if (layer)
        GiveNewLayerDefaults(layer, layer->LayerType(), doc->Height());
    return layer;
}

LayerWnd* LayersPanelOf(VornWnd* owner)
{
    // The window keeps its panel under a more general type; the cast gives null when there is no
    // panel or it is of another class.
    return owner ? dynamic_cast<LayerWnd*>(owner->fLayerWnd) : nullptr;
}

} // namespace

namespace {

// The name's part up to and including its last space, and the number after it when one begins
// there (only its leading digits count).
bool SplitNumberedName(const QV_String& whole, QV_String& stem, long& number)
{
    // "Arm 12" gives the stem "Arm " and 12, and "Arm 12b" gives the same. "Arm", "Arm " and "Arm
    // -3" give false and leave stem and number untouched, because a digit must follow the last
    // space directly.
    const char* text = whole.CString();
    const char* space = std::strrchr(text, ' ');
    if (!space || !space[1] || !std::isdigit(static_cast<unsigned char>(space[1])))
        return false;
    stem = whole.Left(int32_t(space - text + 1));
    // strtol stops at LONG_MAX for longer digit runs, which is why the callers test for that value
    // before adding one.
    number = std::strtol(space + 1, nullptr, 10);
    return true;
}

// Leading zeros are not kept: a duplicate of "Arm 007" is proposed as "Arm 8".
QV_String NumberedName(const QV_String& stem, long number)
{
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "%ld", number);
    return stem + suffix;
}

// Goes down into groups at every depth, so a name used inside a group counts as taken too. Running
// out of memory throws, and FreeLayerName catches it.
void CollectNames(const QV_ArrayList& layers, std::unordered_set<std::string>& names)
{
    for (int32_t i = 0; i < layers.fCount; i++) {
        auto* layer = static_cast<VornLayer*>(layers.fItems[i]);
        names.insert(layer->fName.CString());
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            CollectNames(group->fLayers, names);
    }
}

} // namespace

// "Layer 3" becomes "Layer 4" and "Arm" becomes "Arm 2". The result is only a proposal, which may
// be in use already; DuplicateLayer passes it through FreeLayerName.
QV_String DuplicateName(const char* name)
{
    const QV_String whole(name ? name : "");
    QV_String stem;
    long number = 0;
    // A number that cannot count on starts a count of its own.
    if (SplitNumberedName(whole, stem, number) && number < LONG_MAX)
        return NumberedName(stem, number + 1);
    return whole + " 2";
}

// Returns the proposed name if no layer has it, else counts upwards. With "Arm" and "Arm 2" taken,
// "Arm" is tried as "Arm 2" and then comes back as "Arm 3". Comparison is exact, so case matters.
QV_String FreeLayerName(VornDoc* doc, const QV_String& proposed)
{
    std::unordered_set<std::string> taken;
    try {
        if (doc)
            CollectNames(doc->fLayers, taken);
    } catch (const std::bad_alloc&) {
        // Without memory for the set of names, a possibly repeated name is accepted so that making
        // the layer can still go on.
        return proposed;
    }
    if (!taken.count(proposed.CString()))
        return proposed;
    QV_String stem;
    long number = 0;
    if (!SplitNumberedName(proposed, stem, number)) {
        stem = proposed + " ";
        // The loop adds one before each try, so a name without a number continues at 2.
        number = 1;
    }
    // Among n names a free number lies within n + 1 of any start.
    for (size_t tries = 0; tries <= taken.size() && number < LONG_MAX; tries++) {
        const QV_String name = NumberedName(stem, ++number);
        if (!taken.count(name.CString()))
            return name;
    }
    // Reached only when the count runs into LONG_MAX; the name is then a repeated one.
    return proposed;
}

LayerWnd::LayerWnd(VornWnd* owner, VornDoc* document)
    : ShellPanel(PanelKind::Layers, owner, Localize("/Windows/Layers/Title=Layers"), true, kToolWindow,
        "LayerWnd", 600, 450, 820, 706)
    , fNewMenu(nullptr)
    , fNewButton(nullptr)
    , fDuplicateButton(nullptr)
    , fDeleteButton(nullptr)
    , fSettingsButton(nullptr)
    , fTree(nullptr)
    , fScroller(nullptr)
{
    fNewMenu = new QV_Menu(Localize("/Windows/Layers/NewLayer=New Layer"));
    // Choices come back to this panel as messages and pass through HandleMessage like the buttons'
    // commands.
    fNewMenu->fTarget = this;
    for (const NewLayerItem& item : kNewLayerItems) {
        // Lets labelled rows and the separator through, and leaves out the 3D row, which has a
        // command but no label.
        if (item.label || item.command == 0)
            fNewMenu->AddItem(item.label ? Localize(item.label) : "", 0, item.command);
    }

    struct ButtonSpec {
        const char* image;
        const char* tip;
        int32_t message;
        QV_Button** field;
    };
    const ButtonSpec specs[] = {
        { "layer_new", "/Windows/Layers/NewLayer=New Layer", CMD_NEW_LAYER_MENU, &fNewButton },
        { "layer_dup", "/Windows/Layers/DuplicateLayer=Duplicate Layer", CMD_DUPLICATE_LAYER,
            &fDuplicateButton },
        { "layer_del", "/Windows/Layers/DeleteLayer=Delete Layer", CMD_DELETE_LAYER, &fDeleteButton },
        { "layer_info", "/Windows/Layers/LayerSettings=Layer Settings", CMD_LAYER_SETTINGS,
            &fSettingsButton },
    };
    int32_t x = 0;
    for (const ButtonSpec& spec : specs) {
        auto* button = new QV_Button(
            GetResourceImage(spec.image), Localize(spec.tip), false, spec.message, FOLLOW_LEFT | FOLLOW_TOP);
        button->MoveTo(x, 0);
        AddChild(button);
        *spec.field = button;
        // Each button starts two pixels after the one before, so the row follows the widths of the
        // images.
        x = button->Frame().right + 2;
    }
    const QV_Point size = Size();
    const int32_t top = fNewButton->Frame().bottom + 1;
    // The 32-pixel floor keeps the scrolling view from getting a zero or negative size when the
    // panel is smaller than its button row.
    fScroller = new QV_ScrollingView(std::max<int32_t>(size.x, 32), std::max<int32_t>(size.y - top, 32),
        FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fScroller->MoveTo(0, top);
    AddChild(fScroller);
    fTree = new LayerView(fScroller);
    // Set before the document is attached, so the tree has somewhere to send its notices from the
    // start.
    fTree->fPanel = this;
    fScroller->fContent = fTree;
    fScroller->fClipView->AddChild(fTree);
    // Comes last because it uses the buttons and the tree made above.
    SetDocument(document);
}

LayerWnd::~LayerWnd()
{
    // The menu was never added as a child view, so the panel frees it itself.
    delete fNewMenu;
}

void LayerWnd::SetDocument(VornDoc* document)
{
    ShellPanel::SetDocument(document);
    fTree->fDoc = document;
    for (QV_Button* button : { fNewButton, fDuplicateButton, fDeleteButton, fSettingsButton })
        button->Enable(document != nullptr);
    // With no document there are no rows to measure, so the tree's count and size are set back by
    // hand before it redraws.
    if (!document) {
        fTree->fRowCount = 0;
        fTree->fContentWidth = 32;
        fTree->ResizeTo(32, 32);
    }
    fTree->Redraw();
    // The loop above enables Delete for any document; this message leads to Refresh, which turns
    // it off again when the only top-level layer is selected.
    PostMessage(MSG_DOCUMENT_CHANGED);
}

void LayerWnd::Draw()
{
    if (QV_Graphics* graphics = GetGraphics()) {
        const QV_Rect bounds = Bounds();
        graphics->SetColorStruct(TabBackground);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    QV_DockingView::Draw();
}

// With a main window the notice is posted there. A panel on its own answers only a document
// change, by refreshing itself, and drops the other notices.
void LayerWnd::TreeNotice(int32_t what)
{
    if (fMainWindow)
        fMainWindow->PostMessage(what);
    else if (what == MSG_DOCUMENT_CHANGED)
        Refresh();
}

void LayerWnd::TellTimeline(int32_t what)
{
    if (fMainWindow && fMainWindow->fTimelineWnd)
        fMainWindow->fTimelineWnd->PostMessage(what);
}

void LayerWnd::Refresh()
{
    if (fDocument) {
        VornLayer* current = fDocument->GetSelectedLayer();
        // The last top-level layer must stay. In a document with one group holding two layers,
        // Delete is off while the group is selected and on for either layer inside it.
        fDeleteButton->Enable(!(fDocument->CountLayers() == 1 && current && !current->Parent()));
    } else {
        fDeleteButton->Enable(false);
    }
    fTree->Redraw();
}

void LayerWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    // A choice of the child a switch shows already, or any other edit here that sets what is
    // there, keeps no step and leaves the modified mark and the redo steps as they were.
    VornDoc* doc = fDocument;
    // The mark has to be taken before the edit, since DropUnchangedStep judges the newest step
    // against it.
    const VornDoc::EditMark mark = doc ? doc->MarkEdit() : VornDoc::EditMark {};
    HandleEdit(message);
    // If handling the message switched the panel to another document, the mark belongs to the old
    // one and is not used.
    if (doc && doc == fDocument)
        doc->DropUnchangedStep(mark);
}

// Tests run from the specific to the general: fixed commands, then the kinds in the table, then
// the two command ranges, and last the base panel. A code that falls in a range but was matched
// earlier never reaches the range test.
void LayerWnd::HandleEdit(QV_Message* message)
{
    const int32_t what = message->fWhat;
    QV_String path;
    const bool hasPath = message->FindString("path", path);
    switch (what) {
    case MSG_DOCUMENT_CHANGED:
        Refresh();
        return;
    case CMD_NEW_LAYER_MENU:
        OpenNewLayerMenu();
        return;
    case CMD_DUPLICATE_LAYER:
        DuplicateLayer();
        return;
    case CMD_DELETE_LAYER:
        DeleteLayer();
        return;
    case CMD_LAYER_SETTINGS: {
        bool newLayer = false;
        // Stays false when the message has no such entry, as with the settings button.
        message->FindBool(kNewLayerEntry, newLayer);
        if (fDocument && fDocument->GetSelectedLayer() && gRunLayerDlog)
            gRunLayerDlog(Window(), fDocument, fDocument->GetSelectedLayer(), newLayer);
        return;
    }
    case CMD_TOGGLE_PARTICLES:
        ToggleParticles();
        return;
    default:
        break;
    }
    // A file kind without a path opens the file dialog, which is given this same command for its
    // answer. The document is tested before AudioLimitReached, which uses it unchecked, and the
    // sound limit before the dialog, so nobody picks a file in vain.
    if (const NewLayerItem* item = FindNewLayerItem(what)) {
        // A kind read from a file asks for one unless the message names it.
        if (!item->fromFile)
            NewLayer(what, nullptr);
        else if (fDocument && !(item->code == LT_AUDIO && AudioLimitReached()))
            hasPath ? (void)NewLayer(what, path.CString()) : AskForFile(what);
        return;
    }
    if (what >= CMD_SWITCH_CHOICE_FIRST && what <= CMD_SWITCH_CHOICE_LAST) {
        // The range's first command means child 0, and so on in the switch's list order.
        ChooseSwitchLayer(what - CMD_SWITCH_CHOICE_FIRST);
        return;
    }
    if (what >= MSG_UPDATE_CONTROLS && what <= CMD_STEP_FORWARD) {
        TreeNotice(what);
        return;
    }
    ShellPanel::HandleMessage(message);
}

void LayerWnd::OpenNewLayerMenu()
{
    if (!fDocument)
        return;
    // Worked out at each opening because both the frame and the preference can change between. At
    // frame 12 with the preference on, Vector, Bone, Switch, Group, Particle and Note are greyed,
    // while Image and Audio stay open.
    const bool drawingAllowed = fDocument->CurFrame() == 0 || !gPrefs.disableDrawingToolsNonZero;
    for (const NewLayerItem& item : kNewLayerItems) {
        if (item.drawn)
            fNewMenu->SetEnabled(item.command, drawingAllowed);
    }
    QV_Wnd* window = Window();
    if (!window)
        return;
    const QV_Rect frame = fNewButton->Frame();
    // The button's frame is in panel coordinates and the popup takes window coordinates; the menu
    // opens one pixel below the button.
    const QV_Point point = ConvertToWindow(QV_Point { frame.left, frame.bottom + 1 });
    fNewMenu->Popup(window, point.x, point.y);
}

// Tells the user itself when it returns true, so callers just stop. Needs a document.
bool LayerWnd::AudioLimitReached()
{
    QV_ArrayList audio;
    fDocument->CollectAudioLayers(audio, nullptr);
    if (audio.fCount < 2)
        return false;
    gLayerAlert(Window(), Localize("/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed."), nullptr,
        Localize("/Strings/OK=OK"), nullptr);
    return true;
}

void LayerWnd::AskForFile(int32_t command)
{
    if (command == CMD_NEW_IMAGE_LAYER) {
        QV_String patterns = ImageOpenFilter;
        QV_ArrayList movies;
        fDocument->CollectMovieLayers(movies, nullptr);
        // Movies come in as image layers, and a document takes one at most, so movie files are
        // offered only while it has none.
        if (movies.fCount == 0) {
            patterns.Append(";");
            patterns.Append(kMoviePatterns);
        }
        RunOpenFileDialog(Localize("/Windows/Layers/SelectImage=Select Image"), this, Window(),
            CMD_NEW_IMAGE_LAYER, "Image Files", patterns.CString());
    } else {
        RunOpenFileDialog(Localize("/Windows/Layers/SelectAudioFile=Select Audio File"), this, Window(),
            CMD_NEW_AUDIO_LAYER, "Audio Files", kAudioPatterns);
    }
}

// Shows only that the file opens for reading, not that its contents can be used, and reports a
// failure itself.
bool LayerWnd::ImportableFile(const char* path)
{
    std::string problem;
    std::FILE* file = PlatOpenForReading(path ? path : "", &problem);
    if (file) {
        std::fclose(file);
        return true;
    }
    // A file that cannot be read would come in as a layer showing or playing nothing.
    const std::string line2 = std::string(path ? path : "") + ": " + PlatProblemReason(problem, path ? path : "") + ".";
    gLayerAlert(Window(), Localize("/Windows/Layers/CannotImport=The file could not be imported."), line2.c_str(),
        Localize("/Strings/OK=OK"), nullptr);
    return false;
}

// Returns null, with no layer added, when there is no document, the file cannot be used or the
// kind cannot be made. Up to the insertion the new layer is private to this method; afterwards the
// returned pointer is to a layer standing in the document.
VornLayer* LayerWnd::NewLayer(int32_t command, const char* path)
{
    if (!fDocument)
        return nullptr;
    VornDoc* doc = fDocument;
    TreeNotice(MSG_FOCUS_CANVAS);
    const NewLayerItem* row = FindNewLayerItem(command);
    const bool media = row && row->fromFile;
    if (media && path && path[0] && !ImportableFile(path))
        return nullptr;
    VornLayer* current = doc->GetSelectedLayer();
    // Counts the siblings the new layer will have. Beside three layers it is proposed as "Layer
    // 4", and FreeLayerName moves on if that is in use.
    const int32_t count = current && current->Parent() ? current->Parent()->CountLayers() : doc->CountLayers();
    // Read before anything changes; Placed passes it on so that NoteRestack can tell this edit
    // from what went before.
    const uint64_t before = doc->Changes();
    VornLayer* layer = MakeLayer(command, doc);
    if (!layer)
        return nullptr;
    const int32_t frame = doc->CurFrame();
    if (media) {
        // Media added later in the timeline starts at the current frame. At frame 24 the offset is
        // -23, so 24 falls on the layer's own frame 1, where its visibility key turns it on; the
        // key at 0 hides it before then.
        if (frame != 0 && frame != 1) {
            layer->fVisibility.SetValue(0, false);
            layer->fVisibility.SetValue(1, true);
            layer->SetTimingOffset(1 - frame);
        }
        if (command == CMD_NEW_IMAGE_LAYER) {
            auto* image = static_cast<ImageLayer*>(layer);
            // Known to belong to the editor's document, a movie's sound is read with the count
            // of its pictures aside, as a document's movie is, and the window does not wait for
            // a long sound track to be decoded.
            image->SetDocument(doc);
            image->SetSourceImage(path);
            image->fShapeWidth = -1;
            image->fShapeHeight = -1;
        } else if (static_cast<AudioLayer*>(layer)->SetAudioFile(path) != 0) {
            // The layer is in neither the tree nor the history yet, so deleting it is all the
            // cleanup needed.
            delete layer;
            const std::string why = PlatProblemReason(SoundFileProblem(path ? path : ""), path ? path : "", "a sound");
            gLayerAlert(Window(), Localize("/Windows/Layers/UnsupportedAudio=The selected audio file is not supported."),
                (std::string(path ? path : "") + ": " + why + ".").c_str(), Localize("/Strings/OK=OK"), nullptr);
            return nullptr;
        }
    }
    layer->SetScaleCompensation(gPrefs.scaleCompensation);
    if (media) {
        layer->SetName(QV_Path(path ? path : "").FileName().CString());
    } else {
        char name[64];
        std::snprintf(name, sizeof(name), "Layer %ld", long(count + 1));
        layer->SetName(FreeLayerName(doc, name).CString());
    }
    // One step of the history, which its undo takes out again.
    const bool stepped = doc->PrepPlaceUndo(layer);
    InsertAboveCurrent(doc, layer, current, stepped);
    // Drawn kinds keep the document's timing and are only hidden until now: made at frame 10, a
    // layer gets a hidden key at 0 and a shown key at 10. At frame 0 no keys are needed.
    if (!media && frame > 0) {
        layer->fVisibility.SetValue(0, false);
        layer->fVisibility.SetValue(frame, true);
    }
    doc->SetSelLayer(layer);
    Placed(layer, before);
    if (command == CMD_NEW_NOTE_LAYER) {
        // The text typed for a new note is part of making it: one step undoes both.
        QV_Message settings(CMD_LAYER_SETTINGS);
        settings.AddBool(kNewLayerEntry, true);
        // Dispatched rather than posted, so the settings run before this method returns, within
        // the same handling of the command.
        DispatchMessage(&settings);
    }
    return layer;
}

// Copies by writing the layer's record to memory and reading it into a fresh layer of the same
// type, so whatever the record holds is copied without a list of fields here.
void LayerWnd::DuplicateLayer()
{
    VornDoc* doc = fDocument;
    VornLayer* original = doc ? doc->GetSelectedLayer() : nullptr;
    if (!original)
        return;
    TreeNotice(MSG_FOCUS_CANVAS);
    QV_MemStream stream;
    if (stream.Open(2048) != 0)
        return;
    // Set before writing and again before reading, so both passes agree on the record's layout.
    stream.fVersion = kCurrentFormatVersion;
    original->WriteRecord(&stream);
    stream.Rewind();
    stream.fVersion = kCurrentFormatVersion;
    VornLayer* copy = LayerFactory(original->LayerType());
    if (!copy)
        return;
    copy->SetDocument(doc);
    // A copy that fails to read has touched neither document nor history and is simply deleted.
    if (!copy->ReadRecord(&stream)) {
        delete copy;
        return;
    }
    // Only the copied layer gets a new name; layers inside a copied group are not renamed here.
    copy->SetName(FreeLayerName(doc, DuplicateName(original->fName.CString())).CString());
    const uint64_t before = doc->Changes();
    const bool stepped = doc->PrepPlaceUndo(copy);
    InsertAboveCurrent(doc, copy, original, stepped);
    doc->SetSelLayer(copy);
    // The copy's style references came from a record and must be tied to the document's styles;
    // the pass covers every top-level layer, since the copy may stand inside a group.
    for (int32_t i = 0; i < doc->CountLayers(); i++)
        doc->ResolveStyleRefs(static_cast<VornLayer*>(doc->fLayers.fItems[i]));
    Placed(copy, before);
}

// The shared ending of NewLayer and DuplicateLayer, called once the layer is in the tree and
// selected. The pass through frame 0 brings the newcomer to the current frame from the start of
// its timeline.
void LayerWnd::Placed(VornLayer* layer, uint64_t before)
{
    VornDoc* doc = fDocument;
    layer->SetCurFrame(0);
    layer->SetCurFrame(doc->CurFrame());
    doc->SetDirty();
    // The layer came into the tree above the current one, in its group when it has one (a
    // switch's keys show it); no other layer changed, so whatever drew the others still stands.
    doc->NoteRestack(before, { layer, layer->Parent() });
    TreeNotice(MSG_REFRESH_PANELS);
    TreeNotice(MSG_DOCUMENT_CHANGED);
}

void LayerWnd::DeleteLayer()
{
    VornDoc* doc = fDocument;
    VornLayer* layer = doc ? doc->GetSelectedLayer() : nullptr;
    if (!layer)
        return;
    TreeNotice(MSG_FOCUS_CANVAS);
    // Ctrl+Z takes the deletion back, so the question says no more than the question.
    if (gLayerAlert(Window(), Localize("/Windows/Layers/AreYouSureDeleteLayer=Are you sure you want to delete the selected layer?"),
            nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"))
        != 0)
        return;
    // The rule behind Refresh's greyed button is checked here too, because the command can arrive
    // without the button.
    GroupLayer* group = layer->Parent();
    if (!group && doc->CountLayers() <= 1)
        return;
    // Has to be read before the layer leaves its list, as the choice of the next selection depends
    // on it.
    const int32_t index = group ? group->LayerIndex(layer) : doc->fLayers.IndexOf(layer);
    const uint64_t before = doc->Changes();
    // The history keeps the layer for the undo that puts it back; without the memory for that
    // step, the layer goes, and so does the history that may name it.
    const bool kept = doc->PrepPlaceUndo(layer) && doc->TakeOutLayer(layer);
    if (!kept && group) {
        group->RemoveLayer(layer);
        Resettle(doc, group);
    } else if (!kept) {
        doc->RemoveLayer(layer);
    }
    VornLayer* next = nullptr;
    if (group) {
        // Selects the layer one place lower in the list, or the new first one. Deleting C from A,
        // B, C selects B, and deleting A also selects B. A group left empty is selected itself.
        next = group->CountLayers() > 0
            ? static_cast<VornLayer*>(group->fLayers.fItems[std::max<int32_t>(index - 1, 0)])
            : group;
    } else {
        // The list cannot be empty here, since the last top-level layer was refused above.
        next = static_cast<VornLayer*>(doc->fLayers.fItems[std::max<int32_t>(index - 1, 0)]);
    }
    doc->SetSelLayer(next);
    if (fMainWindow && fMainWindow->fMainLayer)
        fMainWindow->fMainLayer->UpdateAudioTracks();
    if (!kept) {
        // Steps may still point to the layer, so the history is cleared before the layer is freed.
        // By now the selection has moved off it and the audio tracks have been updated without it.
        doc->ForgetUndo();
        delete layer;
    }
    doc->SetDirty();
    // Only the layer's group changed besides the tree; the layer selected instead may have been
    // shown, which its drawing tells by itself.
    doc->NoteRestack(before, { group });
    TreeNotice(MSG_REFRESH_PANELS);
    TreeNotice(MSG_DOCUMENT_CHANGED);
}

void LayerWnd::ChooseSwitchLayer(int32_t index)
{
    VornDoc* doc = fDocument;
    VornLayer* layer = doc ? doc->GetSelectedLayer() : nullptr;
    if (!layer || layer->LayerType() != LT_SWITCH)
        return;
    auto* switchLayer = static_cast<SwitchLayer*>(layer);
    // The command range can be longer than the switch's list, so a choice past the last child is
    // ignored.
    if (index >= switchLayer->CountLayers())
        return;
    doc->SetDirty();
    // Taken before the key is set. Choosing the child already shown also gets here, and
    // HandleMessage then drops the step.
    doc->PrepUndo(layer);
    switchLayer->SetValue(
        doc->CurFrame(), static_cast<VornLayer*>(switchLayer->fLayers.fItems[index])->fName.CString());
    TreeNotice(MSG_REDRAW_VIEWS);
    TreeNotice(CHANNEL_SWITCH);
    TreeNotice(MSG_UPDATE_CONTROLS);
}

void LayerWnd::ToggleParticles()
{
    VornDoc* doc = fDocument;
    VornLayer* layer = doc ? doc->GetSelectedLayer() : nullptr;
    if (!layer || layer->LayerType() != LT_PARTICLE)
        return;
    auto* particles = static_cast<ParticleLayer*>(layer);
    doc->PrepUndo(layer);
    doc->SetDirty();
    // Kept in a variable because the layer is moved to frame 0 below and must return to this
    // frame.
    const int32_t frame = layer->CurFrame();
    AnimBool* track = particles->RunningTrack();
    track->SetValue(frame, !track->GetValue(frame));
    // The particles are run again from the start under the new setting. At frame 30 the layer goes
    // to 0 and then to 30; at frame 0 the first call is enough.
    layer->SetCurFrame(0);
    if (frame != 0)
        layer->SetCurFrame(frame);
    TreeNotice(MSG_REDRAW_VIEWS);
    TreeNotice(CHANNEL_PARTICLES);
    TreeNotice(MSG_UPDATE_CONTROLS);
}

// Sends the panel's own menu command with the path attached, so an import gets the same checks,
// undo step and notices as a layer made from the menu. Movies take this way too.
void LayerWnd::ImportImageLayer(LayerWnd* panel, const char* path)
{
    if (!panel)
        return;
    QV_Message message(CMD_NEW_IMAGE_LAYER);
    message.AddString("path", path ? path : "");
    panel->DispatchMessage(&message);
}

void LayerWnd::ImportAudioLayer(LayerWnd* panel, const char* path)
{
    if (!panel)
        return;
    QV_Message message(CMD_NEW_AUDIO_LAYER);
    message.AddString("path", path ? path : "");
    panel->DispatchMessage(&message);
}

// True means the command was one of the three imports, even when no owner was there to carry it
// out, so the caller need not look further.
bool AnswerLayerImport(VornWnd* owner, int32_t command, const char* path)
{
    if (command != CMD_IMPORT_IMAGE && command != CMD_IMPORT_MOVIE && command != CMD_IMPORT_AUDIO)
        return false;
    if (owner)
        RunLayerImport(owner->fDocument, LayersPanelOf(owner), owner, owner, command, path);
    return true;
}

// Serves both halves of an import. Without a path it opens a dialog that answers replyTo with the
// same command; with a path it hands the file to the panel.
void RunLayerImport(VornDoc* doc, LayerWnd* panel, QV_Handler* replyTo, QV_Wnd* owner, int32_t command, const char* path)
{
    const bool hasPath = path && path[0];
    if (command == CMD_IMPORT_IMAGE) {
        if (!doc)
            return;
        if (hasPath) {
            // A file that is not an image is passed over without a message; the movie branch
            // treats files that are not videos likewise.
            if (MediaTypeOf(path) == "image" && panel)
                LayerWnd::ImportImageLayer(panel, path);
        } else {
            RunOpenFileDialog(Localize("/Windows/Main/SelectImage=Select Image"), replyTo, owner,
                CMD_IMPORT_IMAGE, "Image Files", ImageOpenFilter.CString());
        }
        return;
    }
    if (command == CMD_IMPORT_MOVIE) {
        if (!doc)
            return;
        QV_ArrayList movies;
        doc->CollectMovieLayers(movies, nullptr);
        // Checked on both passes, so a movie added while the dialog was open still counts.
        if (movies.fCount > 0) {
            gLayerAlert(nullptr, Localize("/Windows/Main/MaxVideoLayers=No more than one video layer is allowed."),
                nullptr, Localize("/Strings/OK=OK"), nullptr);
            return;
        }
        if (hasPath) {
            if (MediaTypeOf(path) == "video" && panel)
                LayerWnd::ImportImageLayer(panel, path);
        } else {
            RunOpenFileDialog(Localize("/Windows/Main/SelectMovie=Select Movie"), replyTo, owner,
                CMD_IMPORT_MOVIE, "Movie Files", kMoviePatterns);
        }
        return;
    }
    if (command != CMD_IMPORT_AUDIO)
        return;
    if (doc) {
        QV_ArrayList audio;
        doc->CollectAudioLayers(audio, nullptr);
        // The same limit of two as AudioLimitReached, tested here so that the dialog does not open
        // for a third sound.
        if (audio.fCount >= 2) {
            gLayerAlert(nullptr, Localize("/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed."),
                nullptr, Localize("/Strings/OK=OK"), nullptr);
            return;
        }
    }
    if (hasPath) {
        if (panel)
            LayerWnd::ImportAudioLayer(panel, path);
    } else {
        RunOpenFileDialog(Localize("/Windows/Main/SelectAudioFile=Select Audio File"), replyTo, owner,
            CMD_IMPORT_AUDIO, "Audio Files", kAudioPatterns);
    }
}
