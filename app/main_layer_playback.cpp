#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app_prefs.h"
#include "audiolayer.h"
#include "canvas_view.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "field_ranges.h"
#include "imagelayer.h"
#include "m_mesh.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "panel_updates_held.h"
#include "plat_time.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_arraylist.h"
#include "qv_button.h"
#include "qv_dc.h"
#include "qv_message.h"
#include "qv_sound_mixer.h"
#include "qv_text_control.h"
#include "qv_wnd.h"
#include "resource_images.h"
#include "script.h"
#include "script_interface.h"
#include "shell_panel.h"
#include "status_bar.h"
#include "timeline_marks.h"
#include "tracking_point.h"
#include "vorn_view.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

void (*gPlaybackSleep)(uint32_t milliseconds) = PlatSleep;

namespace {

// Indices of the playback bar's buttons.
enum { kPrevKey, kRewind, kStepBack, kPlay, kStepForward, kJumpToEnd, kNextKey };

int32_t RoundHalfAway(double value)
{
    return int32_t(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// The whole number typed, beyond the reach of a field's IntValue too; 0 for text that is none.
int64_t TypedNumber(const char* text)
{
    long long value = 0;
    if (!text || std::sscanf(text, "%lld", &value) != 1)
        return 0;
    return int64_t(value);
}

void EnableButton(QV_Button* button, bool on)
{
    if (button)
        button->Enable(on);
}

void ShowImage(QV_Button* button, const char* image)
{
    if (!button)
        return;
    button->SetImage(GetResourceImage(image));
    button->Draw();
    button->Refresh();
}

// With CELVANE_FRAME_ECHO naming a file, every frame playback shows appends a line to it once
// it is on the screen: the frame, the rate playback measures and the pushes the main window has
// made so far. The playback benchmark reads them.
void EchoShownFrame(int32_t frame, float rate, uint64_t pushes)
{
    static std::FILE* const file = [] {
        const char* path = std::getenv("CELVANE_FRAME_ECHO");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file)
        return;
    std::fprintf(file, "%d %.2f %llu\n", int(frame), double(rate), static_cast<unsigned long long>(pushes));
    std::fflush(file);
}

} // namespace

bool MainLayer::HandlePlayback(QV_Message* message)
{
    const int32_t what = message->fWhat;
    switch (what) {
    case MSG_UPDATE_CONTROLS:
        UpdateControls();
        if (fCurrentView && fCurrentView->AcceptsFocus())
            SetFocus(fCurrentView);
        if (fMainWindow && fMainWindow->fStyleWnd)
            fMainWindow->fStyleWnd->PostMessage(MSG_DOCUMENT_CHANGED);
        // A tool drag, a pose or a frame step may have made keys.
        if (fMainWindow && fMainWindow->fTimelineWnd)
            fMainWindow->fTimelineWnd->FollowKeys();
        return true;
    case MSG_REDRAW_OTHER_VIEWS:
        for (QV_View* view : fCanvasViews) {
            if (view && view != fCurrentView && fWindow) {
                view->Draw();
                view->Refresh();
            }
        }
        return true;
    case MSG_FRAME_CHANGED:
        FrameChanged();
        return true;
    case CMD_PREVIOUS_KEYFRAME:
    case CMD_NEXT_KEYFRAME:
        if (fMainWindow && fMainWindow->fTimelineWnd)
            fMainWindow->fTimelineWnd->PostMessage(what);
        return true;
    case CMD_REWIND:
    case CMD_STEP_BACK:
    case CMD_STEP_FORWARD:
    case CMD_JUMP_TO_END:
        StepFrame(what);
        return true;
    case CMD_STOP:
        StopPlayback();
        return true;
    case CMD_PLAY:
        if (fPlaying)
            PostMessage(CMD_STOP);
        else
            StartPlayback();
        return true;
    case MSG_PLAY_TICK:
        PlaybackTick();
        return true;
    case CMD_FRAME_FIELD:
    case CMD_END_FRAME_FIELD:
        FrameFieldEntered(what == CMD_END_FRAME_FIELD);
        return true;
    default:
        break;
    }
    return false;
}

void MainLayer::UpdateControls()
{
    if (fMainWindow && fMainWindow->fToolWnd)
        fMainWindow->fToolWnd->UpdateToolButtons();
    if (fCurrentTool) {
        ScriptInterface record(fDoc, CurrentScriptView());
        fCurrentTool->UpdateWidgets(&record);
    }
    if (!fDoc) {
        for (QV_Button* button : fPlaybackButton)
            EnableButton(button, false);
        if (fFrameField)
            fFrameField->Enable(false);
        if (fEndField)
            fEndField->Enable(false);
        EnableButton(fMuteButton, false);
        return;
    }
    const int32_t frame = fDoc->CurFrame();
    const int32_t earliest = fDoc->EarliestFrame();
    EnableButton(fPlaybackButton[kPrevKey], frame > earliest && !fPlaying);
    EnableButton(fPlaybackButton[kRewind], frame > earliest);
    EnableButton(fPlaybackButton[kStepBack], frame > earliest && !fPlaying);
    EnableButton(fPlaybackButton[kPlay], true);
    EnableButton(fPlaybackButton[kStepForward], !fPlaying);
    EnableButton(fPlaybackButton[kJumpToEnd], frame < fEndFrame);
    EnableButton(fPlaybackButton[kNextKey], !fPlaying);
    if (fFrameField)
        fFrameField->Enable(true);
    if (fEndField) {
        fEndField->Enable(true);
        const int32_t end = fDoc->EndFrame() < 1 ? fDoc->AnimDuration() : fDoc->EndFrame();
        fEndField->SetValue(FrameText(end).CString());
    }
    if (fMuteButton) {
        ShowImage(fMuteButton, gToggles.muteAudio ? "mute" : "nomute");
        fMuteButton->Enable(true);
    }
    if (VornLayer* layer = fDoc->GetSelectedLayer()) {
        if (layer->LayerType() == LT_VECTOR) {
            if (auto* vector = dynamic_cast<MeshLayer*>(layer))
                vector->Mesh()->MarkDanglingPoints(false);
        }
        const bool flat = layer->IsFlatAndStatic();
        if (flat != fLastStaticState) {
            fLastStaticState = flat;
            if (fMainWindow && fMainWindow->fLayerWnd)
                fMainWindow->fLayerWnd->PostMessage(MSG_DOCUMENT_CHANGED);
        }
    }
}

QV_String MainLayer::FrameText(int32_t frame)
{
    QV_String text;
    if (gPrefs.smpte && fDoc) {
        fDoc->FrameToTimecode(frame, text);
        return text;
    }
    char number[16];
    std::snprintf(number, sizeof(number), "%d", int(frame));
    text = number;
    return text;
}

void MainLayer::FrameChanged()
{
    if (!fDoc)
        return;
    const int32_t frame = fDoc->CurFrame();
    // All a shown frame changes in the window (canvas, timeline, fields, status) reaches the
    // screen in one push.
    std::optional<QV_HeldPresents> held(std::in_place, fWindow);
    // However many of the parts below ask for the canvas, it is drawn once, before the push.
    std::optional<CanvasDrawingHeld> drawing(std::in_place);
    PanelUpdatesHeld panels;
    RefreshViews();
    if (fMainWindow && fMainWindow->fTimelineWnd)
        fMainWindow->fTimelineWnd->SetFrame(frame, fPlaying);
    MarkTrackingKeys(frame);
    if (fMainWindow && fMainWindow->fLayerWnd)
        fMainWindow->fLayerWnd->PostMessage(MSG_DOCUMENT_CHANGED);
    if (fMainWindow && fMainWindow->fStyleWnd)
        fMainWindow->fStyleWnd->RefreshAnimated();
    // A step by hand sounds the frame it reaches.
    if (fMixer && !gToggles.muteAudio && !fPlaying && !fQuietFrameChange) {
        const float fps = fDoc->Fps();
        UpdateAudioForFrame(frame);
        fMixer->PlayRange(std::max(0.0f, float(frame - 1) / fps), 1.0f / fps, 1.0f);
    }
    if (fFrameField)
        fFrameField->SetValue(FrameText(frame).CString());
    if (fStatusBar) {
        char text[96];
        if (fPlaying)
            std::snprintf(text, sizeof(text), "%d%s", int(RoundHalfAway(fShownRate)),
                Localize("/Windows/MainLayer/FramesPerSecond= fps"));
        else
            std::snprintf(text, sizeof(text), "%s%d", Localize("/Windows/MainLayer/Frame=Frame: "), int(frame));
        fStatusBar->SetRightText(text);
    }
    if (fCurrentTool) {
        ScriptInterface record(fDoc, CurrentScriptView());
        fCurrentTool->UpdateWidgets(&record);
    }
    drawing.reset();
    held.reset();
    if (fPlaying)
        EchoShownFrame(frame, fShownRate, fWindow ? PlatWindowPushCount(fWindow->fHwnd) : 0);
}

void MainLayer::MarkTrackingKeys(int32_t frame)
{
    ShellPanel* timeline = fMainWindow ? fMainWindow->fTimelineWnd : nullptr;
    auto* image = dynamic_cast<ImageLayer*>(fDoc ? fDoc->GetSelectedLayer() : nullptr);
    if (!timeline || !image || !image->IsMovieLayer())
        return;
    // A point's keys and its last tracked frame count in the layer's own frames.
    const int64_t layerFrame = int64_t(frame) + image->TotalTimingOffset();
    bool marked = false;
    bool markedSelected = false;
    for (int32_t i = 0; i < image->CountTrackingPoints(); i++) {
        TrackingPoint* point = image->GetTrackingPoint(i);
        if (!point || point->fLastTrackedFrame != layerFrame || !point->fAnimPos.HasKey(int32_t(layerFrame)))
            continue;
        // Each channel once: the timeline marks the key at the document's frame in that channel's
        // rows and in All Channels.
        if (!marked) {
            QV_Message keys(CHANNEL_TRACKING_POINT);
            timeline->HandleMessage(&keys);
            marked = true;
        }
        if (point->fSelected && !markedSelected) {
            QV_Message keys(CHANNEL_TRACKING_POINT_SEL);
            timeline->HandleMessage(&keys);
            markedSelected = true;
        }
    }
}

void MainLayer::FrameFieldEntered(bool endField)
{
    if (!fDoc)
        return;
    QV_TextControl* field = endField ? fEndField : fFrameField;
    if (!field)
        return;
    // Both fields reach as far as a document's play range may (field_ranges.h): every frame of a
    // range a document holds can be typed, the frames before 0 of one that starts there too.
    const int64_t lowest = endField ? fDoc->StartFrame() : fDoc->EarliestFrame();
    const int64_t largest = std::max(lowest, int64_t(RangeOf(RangedField::kPlayFrame).high));
    // A number the field cannot reach is not taken silently; text without a number in it simply
    // becomes frame 0, or the nearest frame the field reaches. (A timecode's reader gives -1 for
    // such text, which is a frame the field may reach.)
    const char* typed = field->Value();
    const bool readable = typed && std::strpbrk(typed, "0123456789");
    const int64_t value = !readable ? std::clamp<int64_t>(0, lowest, largest)
        : gPrefs.smpte              ? fDoc->TimecodeToFrame(typed)
                                    : TypedNumber(typed);
    const int32_t taken = int32_t(std::clamp(value, lowest, largest));
    if (fStatusBar && (value > largest || value < lowest)) {
        std::string text = Localize(
            "/Windows/MainLayer/FrameOutOfReach=Frame %1 is out of reach (%2 to %3): %4 is taken instead.");
        const int64_t numbers[] = { value, lowest, largest, taken };
        for (int32_t i = 0; i < 4; i++) {
            const std::string mark = std::string("%").append(std::to_string(i + 1));
            const size_t at = text.find(mark);
            if (at != std::string::npos)
                text.replace(at, mark.size(), std::to_string(numbers[i]));
        }
        fStatusBar->SetLeftText(text.c_str());
    }
    if (!endField) {
        fDoc->SetCurFrame(taken);
        PostMessage(MSG_FRAME_CHANGED);
        PostMessage(MSG_UPDATE_CONTROLS);
        return;
    }
    fDoc->SetEndFrame(taken);
    fEndFrame = fDoc->EndFrame();
    PostMessage(MSG_FRAME_CHANGED);
    PostMessage(MSG_UPDATE_CONTROLS);
    PostMessage(MSG_DOCUMENT_CHANGED);
}

void MainLayer::StepFrame(int32_t what)
{
    if (!fDoc)
        return;
    if (fPlaying)
        PostMessage(CMD_STOP);
    const int32_t frame = fDoc->CurFrame();
    const int32_t earliest = fDoc->EarliestFrame();
    // Frame 0 is where a document is set up: the panels and tools hear whenever a step enters or
    // leaves it, from either side. The buttons that go back are off at the earliest frame alone.
    auto step = [&](int32_t to) {
        fDoc->SetCurFrame(to);
        PostMessage(MSG_FRAME_CHANGED);
        if ((frame == 0) != (to == 0))
            PostMessage(MSG_DOCUMENT_CHANGED);
        if ((frame == earliest) != (to == earliest))
            PostMessage(MSG_UPDATE_CONTROLS);
    };
    switch (what) {
    case CMD_REWIND:
        fDoc->SetCurFrame(earliest);
        PostMessage(MSG_FRAME_CHANGED);
        PostMessage(MSG_DOCUMENT_CHANGED);
        PostMessage(MSG_UPDATE_CONTROLS);
        return;
    case CMD_STEP_BACK:
        if (frame > earliest)
            step(frame - 1);
        return;
    case CMD_STEP_FORWARD:
        step(frame + 1);
        return;
    default: {
        VornLayer* layer = fDoc->GetSelectedLayer();
        if (layer && !layer->CurrentPose().IsEmpty()) {
            fDoc->SetCurFrame(std::max(1, layer->AnimDuration()));
        } else {
            fEndFrame = fDoc->EndFrame();
            fDoc->SetCurFrame(fEndFrame);
        }
        PostMessage(MSG_FRAME_CHANGED);
        PostMessage(MSG_DOCUMENT_CHANGED);
        return;
    }
    }
}

void MainLayer::StartPlayback()
{
    if (!fDoc)
        return;
    const float fps = fDoc->Fps();
    fPlaying = true;
    fFramesPlayed = 0;
    fFramesToSkip = 0;
    fMeasuredRate = fps;
    fPicturesShown = 0;
    fShownRate = fps;
    fEndFrame = fDoc->EndFrame();
    // Ticks come twice a frame so that a late frame is caught up soon; slow rates need no
    // such care and never sleep.
    fPlayPeriod = fps > 11 ? 0.5f / fps : 1.0f / fps;
    if (fMainWindow && fMainWindow->fHwnd)
        fPlayTimer = fMainWindow->AddTimer(fPlayPeriod, this, MSG_PLAY_TICK);
    EnableButton(fPlaybackButton[kStepBack], false);
    EnableButton(fPlaybackButton[kStepForward], false);
    ShowImage(fPlaybackButton[kPlay], "stop");
    fPlayClock.Start();
    HoldStaticAnswer(true);
    UpdateAudioTracks();
    if (fMixer) {
        fMixer->fMuted = gToggles.muteAudio;
        fMixer->Play();
        fMixer->Seek(float(fDoc->CurFrame() - 1) / fps);
    }
}

void MainLayer::HoldStaticAnswer(bool hold)
{
    if (!fDoc)
        return;
    fDoc->fSteadyLayer = nullptr;
    // Playing changes nothing but the frame, so the selected layer's flat-and-static answer,
    // taken afresh here, holds until playback stops; the video tracking tool keys while it plays.
    VornLayer* layer = fDoc->GetSelectedLayer();
    const bool tracking = fCurrentTool && fCurrentTool->fTableName == "QV_VideoTracking";
    if (!hold || !layer || tracking)
        return;
    layer->IsFlatAndStatic();
    fDoc->fSteadyLayer = layer;
}

void MainLayer::StopPlayback()
{
    if (fMixer) {
        fMixer->fPlaying = false;
        fMixer->fRangeLimited = false;
    }
    if (!fPlaying)
        return;
    if (fPlayTimer && fMainWindow)
        fMainWindow->RemoveTimer(fPlayTimer);
    fPlayTimer = 0;
    ShowImage(fPlaybackButton[kPlay], "play");
    fPlaying = false;
    HoldStaticAnswer(false);
    fPlayClock.Stop();
    fMeasuredRate = fDoc ? fDoc->Fps() : 0;
    fShownRate = fMeasuredRate;
    // The frame shown last is announced once more without sounding it.
    fQuietFrameChange = true;
    PostMessage(MSG_DOCUMENT_CHANGED);
    PostMessage(MSG_FRAME_CHANGED);
    fQuietFrameChange = false;
}

void MainLayer::PlaybackTick()
{
    if (!fDoc || !fPlaying)
        return;
    const float fps = fDoc->Fps();
    const int32_t frame = fDoc->CurFrame();
    const int32_t halfSecond = std::max(1, RoundHalfAway(fps * 0.5));
    float t0 = fPlayClock.Elapsed();

    bool audioLed = false;
    int32_t next = frame + 1;
    const bool tracking = fCurrentTool && fCurrentTool->fTableName == "QV_VideoTracking";
    if (gToggles.allowFrameSkipping && !tracking) {
        fFramesPlayed += fFramesToSkip;
        next = frame + fFramesToSkip + 1;
        // The sound's time begins at frame 1 and holds at its start before it: frames before 0
        // keep the clock's time, or the sound would take playback straight past them.
        if (fMixer && fMixer->IsPlaying() && frame >= 0) {
            next = RoundHalfAway(double(fMixer->CurrentTime()) * fps + 0.5 / fMeasuredRate);
            audioLed = true;
        }
    }

    int32_t end = fEndFrame;
    VornLayer* layer = fDoc->GetSelectedLayer();
    if (PlayRangeEnd >= 0)
        end = PlayRangeEnd;
    else if (layer && !layer->CurrentPose().IsEmpty())
        end = std::max(1, layer->AnimDuration());
    const int32_t start = PlayRangeStart >= 0 ? PlayRangeStart : fDoc->StartFrame();
    if (next < start) {
        next = start;
        audioLed = false;
    }
    if (next > end) {
        next = start;
        audioLed = false;
        t0 = 0;
        fFramesPlayed = 0;
        fFramesToSkip = 0;
        fPlayClock.Start();
        fMeasuredRate = fps;
        fPicturesShown = 0;
        fShownRate = fps;
    }

    if (fMixer) {
        const float seconds = std::max(0.0f, float(next - 1) / fps);
        const bool moved = UpdateAudioForFrame(next);
        const bool resync = audioLed
            ? moved
            : next <= 1 || moved || fFramesPlayed < halfSecond || fFramesPlayed % halfSecond == 0;
        if (resync) {
            if (fMixer->fTrackCount > 0)
                fMixer->fRate = gToggles.allowFrameSkipping ? 1.0f : std::min(1.0f, fMeasuredRate / fps);
            fMixer->Seek(seconds);
        }
    }

    fDoc->SetCurFrame(next);
    PostMessage(MSG_FRAME_CHANGED);

    fFramesPlayed++;
    fPicturesShown++;
    fFramesToSkip = 0;
    const float elapsed = fPlayClock.Elapsed();
    fMeasuredRate = elapsed > 0 ? float(fFramesPlayed) / elapsed : fps;
    // Pictures are paced to the document's rate, so a first tick that comes early says no more.
    fShownRate = elapsed > 0 ? std::min(fps, float(fPicturesShown) / elapsed) : fps;
    const int32_t wait = int32_t(1000.0f / fps - (elapsed - t0) * 1000.0f);
    if (wait > 0 && fps > 11)
        gPlaybackSleep(uint32_t(wait));
    else if (wait <= 0) {
        // Skipped by the whole clock, not this tick alone: time spent between ticks is caught
        // up too, so a slow canvas shows fewer pictures while the frames keep the sound's time.
        const int32_t behind = RoundHalfAway(double(elapsed) * fps) - fFramesPlayed;
        fFramesToSkip = std::max({ 0, RoundHalfAway(-double(wait) / 1000.0 * fps), behind });
    }
    // Playing through a range that starts before 0 enters frame 0 as well as leaving it.
    if ((frame == 0) != (next == 0))
        PostMessage(MSG_DOCUMENT_CHANGED);
}

void MainLayer::UpdateAudioTracks()
{
    if (!fDoc)
        return;
    QV_ArrayList layers;
    fDoc->CollectAudioLayers(layers, nullptr);
    if (layers.fCount == 0) {
        if (fMixer)
            fMixer->fTrackCount = 0;
        return;
    }
    if (!fMixer)
        fMixer = new QV_SoundMixer();
    fMixer->fTrackCount = 0;
    const float fps = fDoc->Fps();
    for (int32_t i = 0; i < layers.fCount; i++) {
        auto* audio = dynamic_cast<AudioLayer*>(static_cast<VornLayer*>(layers.fItems[i]));
        if (!audio)
            continue;
        const QV_SoundClip* clip = audio->Sound();
        if (!clip || !clip->HasSamples() || audio->IsRenderOnly() || audio->IsSilent())
            continue;
        QV_MixerTrack* track = fMixer->AddTrack(clip, -float(audio->TotalTimingOffset()) / fps, audio);
        if (!track)
            break;
        track->fSpeed = audio->PlaybackRate();
        if (!audio->fVisible)
            track->fLevel = 0;
    }
    if (fMixer->fTrackCount > 0)
        fMixer->fRate = 1.0f;
}

bool MainLayer::UpdateAudioForFrame(int32_t frame)
{
    if (!fMixer || !fDoc)
        return false;
    const float fps = fDoc->Fps();
    bool moved = false;
    const int32_t count = fMixer->fTrackCount;
    for (int32_t i = 0; i < count; i++) {
        QV_MixerTrack& track = fMixer->fTracks[i];
        auto* audio = static_cast<AudioLayer*>(track.fUserData);
        if (!audio)
            continue;
        const bool quiet = !audio->fVisible || audio->IsRenderOnly() || audio->IsSilent();
        track.fLevel = quiet ? 0.0f : audio->GetAudioLevel(frame);
        track.fPan = audio->GetStereoPosition(frame);
        const float start = std::max(0.0f, float(frame - 1) / fps) - audio->AudioTimeAt(frame, 1.0f / fps);
        if (std::fabs(start - track.fStart) > 0.0001f) {
            track.fStart = start;
            moved = true;
        }
    }
    return moved;
}
