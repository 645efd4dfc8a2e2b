/*
 * Exports a list of projects one after another, on a worker thread, while the window stays usable.
 * The interface thread owns the list: it adds, edits and removes entries, and a timer lets Poll
 * collect what the worker left under fShared. The worker takes the front entry, renders it step by
 * step, then raises fFirstDone and waits until Poll has removed that entry before it takes the
 * next. fState is 0 when idle, 1 when running and 2 when paused; the worker reads it but does not
 * set it. An empty list ends the batch, and the results are then told in the note and in alerts.
 */
#include "batch_wnd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "app_prefs.h"
#include "dialog_ids.h"
#include "export_formats.h"
#include "export_run.h"
#include "export_windows.h"
#include "file_dialogs.h"
#include "frame_limits.h"
#include "follow_flags.h"
#include "image_format_registry.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "plat_window.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_base_widget.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_filestream.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_movie_writer.h"
#include "qv_path.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_text_list.h"
#include "qv_wnd_kind.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// The index of an option is shared by these labels, the three tables below, fOptions and the
// pointer list in BatchOptionFlag. A new option has to take the same place in each of them, or a
// check box would set another option's flag.
const char* const kOptionLabels[BatchWnd::kOptionCount] = {
    "/Windows/BatchRender/AntialiasedEdges=Antialiased edges",
    "/Windows/BatchRender/ApplyShapeEffects=Apply shape effects",
    "/Windows/BatchRender/ApplyLayerEffects=Apply layer effects",
    "/Windows/BatchRender/VariableLineWidthsForSWF=Variable line widths (SWF)",
    "/Windows/BatchRender/RenderHalfSize=Render at half dimensions",
    "/Windows/BatchRender/RenderHalfFrameRate=Render at half frame rate",
    "/Windows/BatchRender/ReducedParticles=Reduced particles",
    "/Windows/BatchRender/ExtraSmoothImages=Extra-smooth images",
    "/Windows/BatchRender/NTSCSafe=Use NTSC-safe colors",
    "/Windows/BatchRender/NonPremultipliedAlpha=Do not premultiply alpha",
};
// Which column each option stands in, and which ones SWF has no use for.
constexpr bool kSecondColumn[BatchWnd::kOptionCount] = { false, false, false, true, false, false, true, true, true, true };
// Options 0, 1, 2, 7, 8 and 9 are greyed while SWF is the chosen format. Options 4, 5 and 6 are
// false both here and in kOnlySwf, so they stay enabled for every format.
constexpr bool kNotForSwf[BatchWnd::kOptionCount] = { true, true, true, false, false, false, false, true, true, true };
constexpr bool kOnlySwf[BatchWnd::kOptionCount] = { false, false, false, true, false, false, false, false, false, false };

// The project's document, or null when it cannot be opened or read, with why in reason (the file
// named in it).
VornDoc* ReadProject(const char* path, QV_String* reason = nullptr)
{
    QV_FileStream stream;
    // Open gives 0 on success. The caller's reason is filled on each failing path here, so a null
    // result comes with some text whenever reason was passed.
    if (stream.Open(path, true) != 0) {
        if (reason) {
            *reason = stream.Failure();
            if (reason->IsEmpty())
                *reason = (std::string(path ? path : "") + ": it cannot be opened").c_str();
        }
        return nullptr;
    }
    // The document reads itself from the stream while it is constructed, and fReadFailed tells how
    // that went. On success it passes to the caller, who has to delete it.
    auto* document = new VornDoc(&stream);
    if (document->fReadFailed) {
        if (reason) {
            std::string why = stream.fError.CString();
            if (why.empty())
                why = "it is not a document that can be read";
            // The reader names the file in a read error at a line, not in a refused header.
            const std::string name = QV_Path(path ? path : "").FileName().CString();
            // The path is put in front only when the text does not already hold the file name in
            // quotes. For a file walk.vorn, a reason containing "walk.vorn" in quotes is kept as
            // it is, while a bare "bad header" becomes the path, a colon and "bad header".
            if (why.find("\"" + name + "\"") == std::string::npos)
                why = std::string(path ? path : "") + ": " + why;
            *reason = why.c_str();
        }
        delete document;
        return nullptr;
    }
    document->SetPath(path);
    return document;
}

const char* WhereFilesGo()
{
    return Localize("/Windows/BatchRender/OutputFilesInSameFolder=(Output files "
                    "will be placed in the same folder as the project file.)");
}

} // namespace

// Builds the closing sentence of a batch. With exported 2, tried 3, files 48 and a picture format
// it reads "2 of 3 documents exported, 48 pictures written"; with files 1 the singular wording is
// taken.
QV_String BatchFinishedNote(int32_t exported, int32_t tried, int32_t files, int32_t format)
{
    // A document of 24 frames writes 24 pictures as a sequence but one movie, so the files are
    // counted in the words of the format.
    const ExportKind kind = KindOfFormat(format);
    const bool movies = kind == ExportKind::Movie || kind == ExportKind::SWF;
    std::string note = movies
        ? (files == 1 ? Localize("/Windows/BatchRender/FinishedMovie=Batch export finished: %1 of %2 documents "
                                 "exported, %3 movie written.")
                      : Localize("/Windows/BatchRender/FinishedMovies=Batch export finished: %1 of %2 documents "
                                 "exported, %3 movies written."))
        : (files == 1 ? Localize("/Windows/BatchRender/FinishedPicture=Batch export finished: %1 of %2 documents "
                                 "exported, %3 picture written.")
                      : Localize("/Windows/BatchRender/Finished=Batch export finished: %1 of %2 documents "
                                 "exported, %3 pictures written."));
    const int32_t counts[] = { exported, tried, files };
    // Each mark is searched for by its number, so a translation may put %1, %2 and %3 in another
    // order or leave one out. The digits put in contain no percent sign and so cannot be mistaken
    // for a later mark. Only the first occurrence of a mark is replaced.
    for (int32_t i = 0; i < 3; i++) {
        const std::string mark = std::string("%").append(std::to_string(i + 1));
        const size_t at = note.find(mark);
        if (at != std::string::npos)
            note.replace(at, mark.size(), std::to_string(counts[i]));
    }
    return note.c_str();
}

// Gives the address of one flag inside s, so that loading, storing and copying options can be
// plain loops over the index. The pointer is good only as long as s is. An index out of range
// gives null; the loops here stay below kOptionCount and use the result unchecked.
bool* BatchOptionFlag(RenderSettings& s, int32_t index)
{
    bool* flags[BatchWnd::kOptionCount] = { &s.fAntialias, &s.fShapeEffects, &s.fLayerEffects,
        &s.fVariableLineWidths, &s.fHalfSize, &s.fHalfFrameRate, &s.fReducedParticles, &s.fExtraSmooth,
        &s.fNTSCSafe, &s.fNoPremultiply };
    return index >= 0 && index < BatchWnd::kOptionCount ? flags[index] : nullptr;
}

QV_String BatchProgressLabel(const char* name, int32_t currentFrame, int32_t startFrame, int32_t endFrame)
{
    // Both ends count, so frames 1 to 24 span 24. At frame 13 that is 12 of 24, or 50%; at frame
    // 24 it is 23 of 24, shown as 96%, so the label does not reach 100% within the range. An empty
    // or reversed range gives 0 instead of dividing by zero.
    const int32_t span = endFrame - startFrame + 1;
    const long percent = span > 0 ? std::lround(100.0 * double(currentFrame - startFrame) / double(span)) : 0;
    char label[512];
    std::snprintf(label, sizeof(label), "%s - %ld%%", name ? name : "", percent);
    return label;
}

BatchLayer::BatchLayer()
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
}

void BatchLayer::Draw()
{
    // The background is filled before the views because labels do not clear what was under them: a
    // changed text would otherwise be painted over the old one. Without a graphics object the fill
    // is skipped and the views are still asked to draw.
    if (QV_Graphics* graphics = GetGraphics()) {
        const QV_Rect bounds = Bounds();
        graphics->SetColorStruct(WindowBackground);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Draw();
}

BatchWnd::BatchWnd(VornWnd* mainWindow, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QV_Wnd(kNormalWindow, Localize("/Windows/BatchRender/Title=Celvane Batch Export"), false, nullptr, left,
        top, right, bottom)
    , fMainWindow(mainWindow)
    , fState(0)
    , fLayer(nullptr)
    , fFirstDone(false)
    , fLabelChanged(false)
    , fThreadEnded(false)
{
    fLocationName = "BatchWnd_location";
    // fDefaults serves two ends: its quality options are copied into each entry as it is added,
    // and its format is the one the worker uses for the whole batch. Its frame range is not passed
    // on, since an entry takes its range from its own document.
    fDefaults.SetDefaults();
    fDefaults.fStartFrame = 1;
    fDefaults.fEndFrame = 1;
    fDefaults.fFormat = FormatOfListPosition(gPrefs.preferredFormat);

    fLayer = new BatchLayer();
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    auto* hint = new QV_StaticText(Localize("/Windows/BatchRender/DragFilesToAdd=Drag Celvane files into "
                                            "this window to add to batch export list."));
    if (QV_Font* font = gNormalFonts[1]) {
        hint->fFont = font;
        hint->ResetSize(font->StringWidth(hint->fLabel.CString()) + 4, ScaledMetric20());
    }
    content->AddChild(hint);
    fNote = new QV_StaticText(WhereFilesGo());
    // The count of what a batch wrote, said here at its end, may be longer than this first text.
    fNote->WrapInto(2);
    content->AddChild(fNote, ALIGN_FILL);

    content->PushH(ALIGN_CENTER, 8);
    fStartField = new QV_TextControl(64, "", kBatchOptionChanged, FIELD_UINT);
    fEndField = new QV_TextControl(64, "", kBatchOptionChanged, FIELD_UINT);
    content->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/StartFrame=Start frame")), ALIGN_CENTER);
    content->AddChild(fStartField);
    content->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/EndFrame=End frame")), ALIGN_CENTER);
    content->AddChild(fEndField);
    content->Pop();

    content->PushH(ALIGN_CENTER, 8);
    content->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/OutputFormat=Output format:")), ALIGN_CENTER);
    fFormat = new QV_PopupMenu(160, true);
    fFormatMenu = new QV_Menu("Format");
    // An item's id is kBatchFormatFirst plus its position, and that position is also what
    // preferredFormat stores. With 5 picture writers, PSD stands at 5, AVI at 6 and, if
    // SwfListPosition is 8, QuickTime at 7. The limit of 50 matches the id range that
    // HandleMessage accepts.
    const int32_t n = ExportWriterCount();
    for (int32_t k = 0; k < n && k < 50; k++)
        fFormatMenu->AddItem(ImageFormatRegistry::WriterName(k), 0, kBatchFormatFirst + k);
    fFormatMenu->AddItem("PSD", 0, kBatchFormatFirst + n);
    const int32_t swf = SwfListPosition();
    for (int32_t p = n + 1; p < swf && p < 50; p++)
        fFormatMenu->AddItem(p == n + 1 ? "AVI Movie" : "QuickTime Movie", 0, kBatchFormatFirst + p);
    // Flash has to stay the last item: ExchangeData recognises SWF by the checked item being at
    // CountItems() - 1.
    fFormatMenu->AddItem(Localize("/Windows/BatchRender/Flash=Flash (SWF)"), 0, kBatchFormatFirst + swf);
    fFormat->SetMenu(fFormatMenu);
    content->AddChild(fFormat);
    content->Pop();

    auto* quality = new QV_Box(Localize("/Windows/BatchRender/RenderQuality=Render Quality"));
    auto* row = new QV_LayoutView(false, 8, 0, 0);
    auto* first = new QV_LayoutView(true, 8, 0, 0);
    auto* second = new QV_LayoutView(true, 8, 0, 0);
    for (int32_t i = 0; i < kOptionCount; i++) {
        fOptions[i] = new QV_CheckBox(Localize(kOptionLabels[i]), kBatchOptionChanged);
        (kSecondColumn[i] ? second : first)->AddChild(fOptions[i]);
    }
    row->AddChild(first);
    row->AddChild(second);
    quality->AddChild(row);
    content->AddChild(quality);

    content->PushH(ALIGN_CENTER, 8);
    fStartButton = new QV_Button(Localize("/Windows/BatchRender/Start=Start"), kBatchStart, 72, false, 3);
    // There is nothing to export yet. FileDropped enables the button when an entry joins, and
    // KeyDown disables it again when the last row is deleted.
    fStartButton->Enable(false);
    fAddButton = new QV_Button(Localize("/Windows/BatchRender/Add=Add..."), kBatchAdd, 72, false, 3);
    content->AddChild(fAddButton);
    content->AddChild(fStartButton);
    content->Pop();

    fList = new QV_TextList(kBatchSelection);
    fList->ResizeTo(128, 200);
    content->AddChild(fList, ALIGN_FILL);
    fLayer->AddView(content);
    AddLayer(fLayer);
    FitToLayer();
    Center();
    // This touches the list, the fields, the format menu and all check boxes, so it can run only
    // once they have been created.
    ExchangeData(false);
    // Twenty looks a second. After each file the worker stands still until a poll has taken the
    // finished row away, so a longer interval would also lengthen the gap between files.
    AddTimer(0.05f, this, kBatchPoll);
    Show();
}

BatchWnd::~BatchWnd()
{
    // The worker reads fEntries, so it is stopped before the entries are deleted.
    fWorker.Stop();
    for (BatchEntry* entry : fEntries)
        delete entry;
}

int32_t BatchWnd::CountEntries()
{
    std::lock_guard<std::mutex> guard(fShared);
    return int32_t(fEntries.size());
}

// Chooses whose settings the controls edit: the selected entry's, or the defaults for later files
// when no row is selected. It takes no lock itself; ExchangeData calls it with fShared already
// held, and locking that mutex a second time on the same thread is not allowed.
RenderSettings& BatchWnd::Target()
{
    const int32_t selected = fList->SelItem();
    if (selected >= 0 && selected < int32_t(fEntries.size()))
        return fEntries[size_t(selected)]->fSettings;
    return fDefaults;
}

// Moves values between the controls and the settings from Target: with store true from the
// controls into the settings, otherwise the other way, also setting which controls are enabled. It
// locks fShared for its whole length, so a caller must have let go of that lock first.
void BatchWnd::ExchangeData(bool store)
{
    std::lock_guard<std::mutex> guard(fShared);
    const int32_t selected = fList->SelItem();
    const bool entrySelected = selected >= 0 && selected < int32_t(fEntries.size());
    // The fields are the range of the document selected, the one exported for it. With none
    // selected they stand for no range, and show none: every document exports its own, which is
    // what a document shows once selected. Row 0 of a running batch is being rendered.
    const bool rangeEditable = entrySelected && (fState == 0 || selected != 0);
    fStartField->Enable(rangeEditable);
    fEndField->Enable(rangeEditable);
    RenderSettings& s = Target();
    if (store) {
        for (int32_t i = 0; i < kOptionCount; i++)
            *BatchOptionFlag(s, i) = fOptions[i]->Value();
        // With no row selected the options just stored went to the defaults, and the empty frame
        // fields have no range to give.
        if (!entrySelected)
            return;
        // From the earliest frame the document reaches up to the last frame a range may reach.
        int32_t start = fStartField->WideIntValue();
        int32_t end = fEndField->WideIntValue();
        // Start is limited first because the end is then limited against it. With an earliest
        // frame of 1, a typed 0 to -5 becomes 1 to 1, and 30 to 10 becomes 30 to 30. A field is
        // rewritten only when its number had to change.
        const int32_t clampedStart = std::clamp(start, fEntries[size_t(selected)]->fEarliestFrame, kMaxDocumentFrame);
        if (clampedStart != start) {
            start = clampedStart;
            fStartField->SetValue(start);
        }
        const int32_t clampedEnd = std::clamp(end, start, kMaxDocumentFrame);
        if (clampedEnd != end) {
            end = clampedEnd;
            fEndField->SetValue(end);
        }
        s.fStartFrame = start;
        s.fEndFrame = end;
        return;
    }
    if (entrySelected) {
        fStartField->SetValue(s.fStartFrame);
        fEndField->SetValue(s.fEndFrame);
    } else {
        fStartField->SetValue("");
        fEndField->SetValue("");
    }
    fFormatMenu->UncheckAll();
    const int32_t wanted = kBatchFormatFirst + gPrefs.preferredFormat;
    fFormatMenu->SetChecked(wanted, true);
    // A stored position that this menu does not have leaves nothing checked, so the first format
    // is checked instead. TakeFormat relies on there being a checked item.
    if (fFormatMenu->CountItems() == 0 || !fFormatMenu->IsChecked(wanted))
        fFormatMenu->SetChecked(kBatchFormatFirst, true);
    for (int32_t i = 0; i < kOptionCount; i++)
        fOptions[i]->SetValue(*BatchOptionFlag(s, i));
    // During a batch the format is fixed, as the worker reads it again for each file and one batch
    // is to have one format. The options of row 0 are locked too: the worker copied them when it
    // opened the file, and a change would no longer reach it. Later rows can still be edited.
    if (fState != 0) {
        fFormat->Enable(false);
        for (QV_CheckBox* box : fOptions)
            box->Enable(selected != 0);
    } else {
        fFormat->Enable(true);
        const int32_t count = fFormatMenu->CountItems();
        const bool swf = count > 0 && fFormatMenu->FirstChecked() == count - 1;
        for (int32_t i = 0; i < kOptionCount; i++)
            fOptions[i]->Enable(kNotForSwf[i] ? !swf : kOnlySwf[i] ? swf : true);
    }
    fFormat->Draw();
    fFormat->Refresh();
}

void BatchWnd::TakeFormat()
{
    // The position comes from the menu's check mark, not from the message that brought the choice.
    // The preference keeps the position itself, while fDefaults keeps the format it stands for.
    const int32_t position = fFormatMenu->FirstChecked();
    gPrefs.preferredFormat = position;
    std::lock_guard<std::mutex> guard(fShared);
    fDefaults.fFormat = FormatOfListPosition(position);
}

// Adds one project to the end of the list, also while a batch runs, which then simply goes on to
// it. The document is opened only to learn its name and frame range and is deleted again; the
// worker reads the file anew from its path when its turn comes, so what is on disk at that time is
// what gets exported.
void BatchWnd::FileDropped(const char* path, int32_t, int32_t, int32_t)
{
    QV_String reason;
    VornDoc* document = path ? ReadProject(path, &reason) : nullptr;
    if (!document) {
        // A file dropped that cannot join the list says why in the window's note (many may be
        // dropped at once: the last one's reason stands) rather than leaving the list as it was
        // without a word.
        if (path) {
            std::string note = Localize("/Windows/BatchRender/CannotAdd=Not added to the batch:")
                + std::string(" ") + reason.CString();
            if (note.back() != '.')
                note += ".";
            ShowNote(note.c_str());
        }
        return;
    }
    auto* entry = new BatchEntry();
    entry->fPath = path;
    entry->fSettings.SetDefaults();
    entry->fSettings.fStartFrame = document->StartFrame();
    entry->fEarliestFrame = document->EarliestFrame();
    // An end frame below 1 means the document sets none, and the animation's length stands in.
    // With fEndFrame 0 and a length of 48 the end is 48. The end is then raised to the start if it
    // lies before it, so the range holds at least one frame.
    const int32_t end = document->fEndFrame < 1 ? document->AnimDuration() : document->fEndFrame;
    entry->fSettings.fEndFrame = std::max(end, entry->fSettings.fStartFrame);
    {
        std::lock_guard<std::mutex> guard(fShared);
        // Only the quality options come from the defaults. The worker replaces the entry's format
        // with the batch's when it begins the file.
        for (int32_t i = 0; i < kOptionCount; i++)
            *BatchOptionFlag(entry->fSettings, i) = *BatchOptionFlag(fDefaults, i);
        fEntries.push_back(entry);
    }
    fList->AddItem(document->Name().CString());
    delete document;
    fStartButton->Enable(true);
    fStartButton->Draw();
    fStartButton->Refresh();
    ExchangeData(false);
}

void BatchWnd::RemoveFirstEntry()
{
    {
        // The entry and its row go together, since index i in fEntries has to be row i in fList.
        // The lock covers only fEntries and ends with this block, because ExchangeData locks
        // fShared again and would otherwise wait for itself.
        std::lock_guard<std::mutex> guard(fShared);
        if (fEntries.empty())
            return;
        delete fEntries.front();
        fEntries.erase(fEntries.begin());
    }
    fList->RemoveItem(0);
    ExchangeData(false);
}

void BatchWnd::KeyDown(int32_t key, int32_t modifiers)
{
    // Escape closes the window as its close box does, once no menu of it is open.
    if (key == KEY_ESCAPE && fLayerCount > 0 && fLayers[fLayerCount - 1] == fLayer) {
        if (QuitRequested())
            PlatWindowDestroy(fHwnd);
        return;
    }
    // The key deletes a row only when the list has the focus, or when no widget of this window has
    // it. In a frame field it falls through to the base class and edits the text.
    if ((key == KEY_BACKSPACE || key == KEY_DELETE)
        && (!gFocusedWidget || gFocusedWidget == fList || gFocusedWidget->Window() != this)) {
        const int32_t selected = fList->SelItem();
        {
            std::lock_guard<std::mutex> guard(fShared);
            // Row 0 stays put while a batch runs or is paused. The worker has it open, and Poll
            // takes off the front entry when that file is done; were it already gone, the next
            // document would be dropped without being exported.
            if (selected < 0 || selected >= int32_t(fEntries.size()) || (selected == 0 && fState != 0))
                return;
            delete fEntries[size_t(selected)];
            fEntries.erase(fEntries.begin() + selected);
        }
        fList->RemoveItem(selected);
        if (fList->CountItems() == 0) {
            fStartButton->Enable(false);
            fStartButton->Draw();
            fStartButton->Refresh();
        }
        ExchangeData(false);
        return;
    }
    QV_Wnd::KeyDown(key, modifiers);
}

void BatchWnd::ShowNote(const char* text)
{
    if (fNote->fLabel == text)
        return;
    fNote->fLabel = text;
    // A label keeps no background of its own: the whole layer is drawn again.
    fLayer->Draw();
    fLayer->Flush();
}

void BatchWnd::StartPauseContinue()
{
    if (fState == 1 || fState == 2) {
        {
            // A pause is noticed by the worker between two steps, so the step under way is still
            // completed. The file stays open and goes on from there when fState returns to 1.
            std::lock_guard<std::mutex> guard(fShared);
            fState = fState == 1 ? 2 : 1;
        }
        fStartButton->fLabel = fState == 2 ? Localize("/Windows/BatchRender/Continue=Continue")
                                           : Localize("/Windows/BatchRender/Pause=Pause");
    } else if (!fWorker.Running()) {
        TakeFormat();
        ExchangeData(true);
        // The movie writer is asked once, before the batch, for a compression that suits the first
        // document's size. If that project cannot be read, 32 by 32 is used here, and the worker
        // reports the file's failure when it gets to it.
        int32_t width = 32;
        int32_t height = 32;
        QV_String firstPath;
        {
            std::lock_guard<std::mutex> guard(fShared);
            if (!fEntries.empty())
                firstPath = fEntries.front()->fPath.CString();
        }
        if (!firstPath.IsEmpty()) {
            if (VornDoc* document = ReadProject(firstPath.CString())) {
                width = document->Width();
                height = document->Height();
                delete document;
            }
        }
        if (KindOfFormat(fDefaults.fFormat) == ExportKind::Movie
            && !QV_MovieWriter::ChooseCompression(MovieKindOfFormat(fDefaults.fFormat), this, width, height)) {
            Alert(this, ALERT_WARNING,
                Localize("/Windows/BatchRender/IncompatibleCompression1=The compression method you chose "
                         "does not appear to be compatible"),
                Localize("/Windows/BatchRender/IncompatibleCompression2=with Vorn. Please choose another "
                         "type of movie compression."),
                nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(fShared);
            // The results of the last batch are cleared before the worker starts. Done afterwards,
            // this could wipe out what a quick worker had already reported.
            fState = 1;
            fThreadEnded = false;
            fFirstDone = false;
            fFailures.clear();
            fLosses.clear();
            fWritten = 0;
            fOutputsWritten = 0;
        }
        ShowNote(WhereFilesGo());
        fStartButton->fLabel = Localize("/Windows/BatchRender/Pause=Pause");
        // If no thread could be started the state goes back to 0. Otherwise the window would offer
        // Pause for a batch that no worker is there to end.
        if (!fWorker.Start([this] { RenderThread(); }, PlatThreadPriority::BelowNormal)) {
            fState = 0;
            fStartButton->fLabel = Localize("/Windows/BatchRender/Start=Start");
        }
        ExchangeData(false);
    }
    fStartButton->Draw();
    fStartButton->Refresh();
}

namespace {

// Why a file's run cannot start (empty when it can): no memory for its frames, or a movie
// writer that does not open.
QV_String StartFailure(ExportRun& run, ExportKind kind)
{
    QV_String failure;
    if (!run.AllocateFrame())
        failure = "no memory for its frames";
    else if (kind == ExportKind::Movie && run.OpenMovie(nullptr, true) != 0) {
        // Reads as "the movie cannot be written", with the writer's own reason after a colon when
        // it has one. BatchFile::Open puts the project's path in front.
        failure = "the movie cannot be written";
        const QV_String reason = run.MovieFailure();
        if (!reason.IsEmpty()) {
            failure.Append(": ");
            failure.Append(reason);
        }
    } else if (kind == ExportKind::SWF)
        run.PrepareSWF();
    return failure;
}

// Finishes a run whose frames are done: why it failed, after its output path, or empty.
QV_String FinishFailure(ExportRun& run)
{
    QV_String failure;
    if (run.Failed())
        failure = run.FailureText();
    QV_String reason;
    // Finish is called even after a failed run, so the output is closed in either case. The run's
    // own failure is the earlier cause and is kept over anything Finish reports.
    if (!run.Finish(true, reason) && failure.IsEmpty())
        failure = reason;
    QV_String text;
    if (!failure.IsEmpty()) {
        text = run.fSettings.fPath.CString();
        text.Append(": ");
        text.Append(failure);
    }
    return text;
}

// The worker's file under way: its document, the run that renders it beside the project, and
// the name its row shows.
struct BatchFile {
    QV_BaseImage frame;
    VornDoc* document = nullptr;
    std::unique_ptr<ExportRun> run;
    QV_String name;

    ~BatchFile() { Close(); }
    // Reads the project and prepares its output; why it cannot be exported (after its path), or
    // empty. A file that cannot start is left closed.
    QV_String Open(const QV_String& path, RenderSettings& settings)
    {
        QV_String reason;
        document = ReadProject(path.CString(), &reason);
        if (!document)
            return reason;
        name = document->Name();
        // The output path is made from the project's path, the document's name and the format, and
        // is written into the caller's settings before the run is made from them. Messages after
        // the render read it back from the run.
        settings.fPath = OutputPathBeside(path.CString(), name.CString(), settings.fFormat).CString();
        run = std::make_unique<ExportRun>(document, settings, &frame);
        const QV_String failure = StartFailure(*run, KindOfFormat(settings.fFormat));
        if (failure.IsEmpty())
            return failure;
        Close();
        QV_String text = path;
        text.Append(": ");
        text.Append(failure);
        return text;
    }
    // The run goes before the document it renders.
    void Close()
    {
        run.reset();
        delete document;
        document = nullptr;
    }
};

// The files a document exported whole has written: a movie is one file, a sequence one picture
// for each frame.
int32_t OutputsWritten(const ExportRun& run)
{
    const ExportKind kind = KindOfFormat(run.fSettings.fFormat);
    return kind == ExportKind::Movie || kind == ExportKind::SWF ? 1 : run.FrameCount();
}

// One line for each, in their order.
QV_String Lines(const std::vector<QV_String>& texts)
{
    QV_String lines;
    for (const QV_String& text : texts) {
        if (!lines.IsEmpty())
            lines.Append("\n");
        lines.Append(text);
    }
    return lines;
}

} // namespace

// The worker's loop: each pass waits, opens the next file, or renders one step of the open one, so
// stop and pause requests are seen between steps. Failures, losses and counts are gathered in
// local variables and handed over under the lock at the end, while row labels and finished files
// are reported as they happen.
void BatchWnd::RenderThread()
{
    using Clock = std::chrono::steady_clock;
    BatchFile file;
    bool completed = false;
    std::vector<QV_String> failures;
    std::vector<QV_String> losses;
    Clock::time_point lastLabel = Clock::now();
    int32_t written = 0;
    int32_t outputs = 0;
    // A null failure means the file was exported. The outputs are counted before Close, which
    // destroys the run they are read from. fFirstDone is raised last, with the file closed, and
    // holds the loop back until Poll has removed the entry; a file that failed leaves the list in
    // the same way.
    auto fileDone = [&](const char* failure) {
        if (failure)
            failures.push_back(failure);
        else {
            written++;
            outputs += OutputsWritten(*file.run);
        }
        file.Close();
        std::lock_guard<std::mutex> guard(fShared);
        fFirstDone = true;
    };
    while (fWorker.MayGoOn()) {
        bool paused = false;
        bool waiting = false;
        bool empty = false;
        QV_String path;
        RenderSettings settings;
        {
            std::lock_guard<std::mutex> guard(fShared);
            paused = fState == 2;
            waiting = fFirstDone;
            empty = fEntries.empty();
            // Path and settings are copied while the lock is held, so the slow reading and
            // rendering can go on without it. The batch's format overrides the one in the entry.
            if (!file.run && !paused && !waiting && !empty) {
                path = fEntries.front()->fPath.CString();
                CopyRenderSettings(settings, fEntries.front()->fSettings);
                settings.fFormat = fDefaults.fFormat;
            }
        }
        // Paused, or the finished entry is not yet off the list.
        if (paused || waiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(paused ? 100 : 10));
            continue;
        }
        if (!file.run) {
            if (empty) {
                // Reached only once the last finished entry is off the list, as fFirstDone is
                // tested before this. A stop leaves the loop by its condition instead, with
                // completed still false.
                completed = true;
                break;
            }
            const QV_String failure = file.Open(path, settings);
            if (!failure.IsEmpty()) {
                fileDone(failure.CString());
                continue;
            }
        }
        // Step gives false when there is nothing more to render, whether the range is finished or
        // the run failed. FinishFailure tells the two apart.
        if (!file.run->Step()) {
            const QV_String failure = FinishFailure(*file.run);
            // A file written whole may still lack what its layers hold that SWF cannot, or
            // pictures the document's background colour.
            if (failure.IsEmpty() && !file.run->LeftOut().IsEmpty()) {
                QV_String loss = file.run->fSettings.fPath.CString();
                loss.Append(": ");
                loss.Append(file.run->LeftOut());
                losses.push_back(loss);
            }
            fileDone(failure.IsEmpty() ? nullptr : failure.CString());
            continue;
        }
        // At most about ten labels a second are handed over, so quick frames do not keep both
        // threads busy with the lock and the redrawing of the row.
        if (Clock::now() - lastLabel >= std::chrono::milliseconds(100)) {
            const QV_String label = BatchProgressLabel(file.name.CString(), file.run->OutputFrame(),
                file.run->fSettings.fStartFrame, file.run->fSettings.fEndFrame);
            std::lock_guard<std::mutex> guard(fShared);
            fRowLabel = label;
            fLabelChanged = true;
            lastLabel = Clock::now();
        }
    }
    // Stopped mid-file: what was rendered is finished (dropped when the program is being ended);
    // the entry stays.
    if (file.run) {
        QV_String reason;
        if (fAbandoned.load())
            file.run->Abandon();
        else
            file.run->Finish(true, reason);
    }
    file.Close();
    std::lock_guard<std::mutex> guard(fShared);
    fFailures.insert(fFailures.end(), failures.begin(), failures.end());
    fLosses.insert(fLosses.end(), losses.begin(), losses.end());
    fWritten += written;
    fOutputsWritten += outputs;
    // Stays false when the worker was stopped, so a batch cut short by closing the window is not
    // announced as finished.
    fThreadEnded = completed;
}

void BatchWnd::Poll()
{
    bool firstDone = false;
    bool ended = false;
    int32_t written = 0;
    int32_t outputs = 0;
    QV_String label;
    bool labelChanged = false;
    std::vector<QV_String> failures;
    std::vector<QV_String> losses;
    {
        // Everything is taken in one short hold of the lock, and the drawing and alerts come after
        // it. fThreadEnded is cleared in the same hold as the results are swapped out, so a batch
        // is reported once.
        std::lock_guard<std::mutex> guard(fShared);
        firstDone = fFirstDone;
        labelChanged = fLabelChanged;
        fLabelChanged = false;
        label = fRowLabel;
        ended = fThreadEnded;
        if (ended) {
            fThreadEnded = false;
            failures.swap(fFailures);
            losses.swap(fLosses);
            written = fWritten;
            fWritten = 0;
            outputs = fOutputsWritten;
            fOutputsWritten = 0;
        }
    }
    // When the first file is done, a label still waiting belongs to the row about to go, so it is
    // not drawn.
    if (labelChanged && !firstDone && fList->CountItems() > 0) {
        fList->SetItemLabel(0, label.CString());
        fList->Draw();
        fList->Refresh();
    }
    if (firstDone) {
        // The flag is cleared only after the entry is gone. The other way round, the worker could
        // find the same entry still in front and export it a second time. RemoveFirstEntry locks
        // fShared itself, so the guard is taken after it.
        RemoveFirstEntry();
        std::lock_guard<std::mutex> guard(fShared);
        fFirstDone = false;
        fLabelChanged = false;
    }
    if (ended) {
        QV_Message done(kBatchDone);
        // The window is put back to idle before the note and the alerts, so fState is already 0
        // while a message is up.
        HandleMessage(&done);
        // The list empties as the files are done; the end itself is told where the window
        // says where they go.
        const int32_t format = fDefaults.fFormat;
        // Documents tried are those written plus those that failed: 3 written and 1 failed gives
        // "3 of 4".
        ShowNote(BatchFinishedNote(written, written + int32_t(failures.size()), outputs, format).CString());
        if (!failures.empty())
            Alert(this, ALERT_WARNING, "These files could not be exported:", Lines(failures).CString(), nullptr,
                Localize("/Strings/OK=OK"), nullptr, nullptr);
        // The files are written and play; what they lack would otherwise be found only in a player.
        if (!losses.empty())
            Alert(this, ALERT_WARNING, "These files were written without all of the animation:",
                Lines(losses).CString(), nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
    }
}

void BatchWnd::HandleMessage(QV_Message* message)
{
    if (!message) {
        QV_Wnd::HandleMessage(message);
        return;
    }
    const int32_t what = message->fWhat;
    if (what == kBatchPoll) {
        Poll();
        return;
    }
    if (what == kBatchOptionChanged) {
        ExchangeData(true);
        return;
    }
    if (what == kBatchStart) {
        StartPauseContinue();
        return;
    }
    if (what == kBatchSelection) {
        ExchangeData(false);
        return;
    }
    if (what == kBatchDone) {
        {
            std::lock_guard<std::mutex> guard(fShared);
            fState = 0;
        }
        ExchangeData(false);
        fStartButton->fLabel = Localize("/Windows/BatchRender/Start=Start");
        // The list can hold entries here: a file added after the worker found the list empty, but
        // before this poll, waits for another start.
        fStartButton->Enable(fList->CountItems() > 0);
        fStartButton->Draw();
        fStartButton->Refresh();
        return;
    }
    if (what == kBatchAdd) {
        QV_String path;
        // The same message serves twice. Without a path it comes from the button and opens the
        // dialog, which is given this window and this id; with a path it adds that file.
        if (message->FindString("path", path))
            FileDropped(path.CString(), 0, 0, 0);
        else
            RunOpenFileDialog(Localize("/Windows/BatchRender/AddTitle=Add to Batch"), this, this, kBatchAdd,
                "Celvane Files", "*.celv;*.vorn");
        return;
    }
    if (what >= kBatchFormatFirst && what <= kBatchFormatFirst + 49) {
        // A frame typed but not yet entered would otherwise be overwritten by the load.
        ExchangeData(true);
        TakeFormat();
        ExchangeData(false);
        return;
    }
    if (what == MSG_TICK)
        return;
    QV_Wnd::HandleMessage(message);
}

bool BatchWnd::QuitRequested()
{
    if (!QV_Wnd::QuitRequested())
        return false;
    // With no render under way the window closes without a question. Otherwise only an answer of 1
    // lets it close; the worker is stopped later, in Closed.
    if (!fWorker.Running())
        return true;
    // A render that ends while the question is up leaves nothing to ask about: the quit goes on.
    return AlertUntil(this, [this] { return !fWorker.Running(); }, 1, ALERT_WARNING,
               Localize("/Windows/BatchRender/RenderInProgress=Rendering in progress."),
               Localize("/Windows/BatchRender/AreYouSure=Are you sure you want to quit?"), nullptr,
               Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"), nullptr)
        == 1;
}

void BatchWnd::Abandon()
{
    // The flag has to be set before the stop. The worker reads it as it leaves its loop, to choose
    // between dropping the open file and finishing it as far as it got.
    fAbandoned.store(true);
    fWorker.Stop();
}

void BatchWnd::Closed()
{
    fWorker.Stop();
    // The global pointer is cleared only if it still refers to this window, so that another batch
    // window's entry there is left alone.
    if (gBatchWnd == this)
        gBatchWnd = nullptr;
    if (fMainWindow)
        fMainWindow->WindowClosed(this);
}
