#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "dialog_ids.h"
#include "qv_layer.h"
#include "qv_path.h"
#include "qv_string.h"
#include "qv_wnd.h"
#include "render_settings.h"
#include "render_worker.h"

class QV_Button;
class QV_CheckBox;
class QV_Menu;
class QV_PopupMenu;
class QV_TextControl;
class QV_StaticText;
class QV_TextList;
class VornWnd;

// One project of the batch with its own range and options.
struct BatchEntry {
    QV_Path fPath;
    RenderSettings fSettings;
    // How far back the document's frames reach (VornDoc::EarliestFrame): its range may be
    // exported from there.
    int32_t fEarliestFrame = 0;
};

class BatchLayer : public QV_Layer {
public:
    BatchLayer();
    void Draw() override;
};

// Batch Export: projects dropped or added are rendered one after the other, without opening
// them, into files beside each project in one format. Start, Pause and Continue share one
// button. The worker renders entry 0 and tells the interface thread when it is done; only the
// interface thread changes the list and the widgets.
class BatchWnd : public QV_Wnd {
public:
    static constexpr int32_t kOptionCount = 10;

    BatchWnd(VornWnd* mainWindow, int32_t left, int32_t top, int32_t right, int32_t bottom);
    ~BatchWnd() override;
    void HandleMessage(QV_Message* message) override;
    bool QuitRequested() override;
    void Closed() override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    void FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers) override;
    void ExchangeData(bool store);
    void RemoveFirstEntry();
    // The system ends the program: the file being rendered is dropped, not finished.
    void Abandon();
    // The entry count, read on the interface thread.
    int32_t CountEntries();
    bool Running() const { return fState != 0; }

    VornWnd* fMainWindow;
    // 0 idle, 1 running, 2 paused; written on the interface thread, read by the worker under
    // fShared.
    int32_t fState;
    RenderSettings fDefaults;
    std::vector<BatchEntry*> fEntries;
    RenderWorker fWorker;
    // Set before the worker is stopped by Abandon.
    std::atomic<bool> fAbandoned { false };
    BatchLayer* fLayer;
    QV_Button* fStartButton;
    QV_Button* fAddButton;
    QV_TextList* fList;
    QV_TextControl* fStartField;
    QV_TextControl* fEndField;
    QV_PopupMenu* fFormat;
    QV_Menu* fFormatMenu;
    QV_CheckBox* fOptions[kOptionCount];
    // Says where the files go, and once a batch has ended, how many it wrote.
    QV_StaticText* fNote;

    // Between the worker and the interface thread.
    std::mutex fShared;
    bool fFirstDone;
    bool fLabelChanged;
    QV_String fRowLabel;
    bool fThreadEnded;
    std::vector<QV_String> fFailures;
    // Files written whole without something the animation shows: "path: The SWF movie left out ...".
    std::vector<QV_String> fLosses;
    // Documents exported whole, and the files they wrote: a movie each, or a picture a frame.
    int32_t fWritten = 0;
    int32_t fOutputsWritten = 0;

private:
    void StartPauseContinue();
    void TakeFormat();
    void Poll();
    void RenderThread();
    RenderSettings& Target();
    void ShowNote(const char* text);
};

// Row 0's label while its project renders: "name - 50%" halfway through the range.
QV_String BatchProgressLabel(const char* name, int32_t currentFrame, int32_t startFrame, int32_t endFrame);

// What the window says when a batch has ended: documents exported of those tried, and the files
// they wrote in the words of the format (movies, or pictures of a sequence).
QV_String BatchFinishedNote(int32_t exported, int32_t tried, int32_t files, int32_t format);

// The option flags a batch entry keeps, in the order of the window's check boxes.
bool* BatchOptionFlag(RenderSettings& settings, int32_t index);
