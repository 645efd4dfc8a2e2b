// The audio layer's class, its channel rows, the sound and its timing, level and position.

#include "audiolayer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "channelinfo.h"
#include "file_kinds.h"
#include "interpsetting.h"
#include "media_report.h"
#include "meshlayer_draw_colors.h"
#include "plat_files.h"
#include "pushed_transform.h"
#include "qv_matrix.h"
#include "render_settings.h"
#include "resource_images.h"
#include "sound_file_problem.h"
#include "swf.h"
#include "swf_losses.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

constexpr float kDefaultFps = 24;

} // namespace

AudioLayer::AudioLayer()
    : fSpatialPositioning(true)
    , fMaxAmplitude(-1)
    , fTypeIcon(nullptr)
    , fSwfSoundStream(nullptr)
{
    fAudioLevel.SetValue(0, 1);
    fAudioLevel.KeepValuesIn(RangedField::kAudioLevel);
    fJumpToFrame.SetValue(0, 0);
}

AudioLayer::~AudioLayer()
{
    destroySWFSoundStream(fSwfSoundStream);
}

int32_t AudioLayer::LayerType()
{
    return LT_AUDIO;
}

void AudioLayer::SetCurFrame(int32_t frame)
{
    fAudioLevel.SetCurFrame(ClampFrame(int64_t(frame) + TotalTimingOffset()));
    VornLayer::SetCurFrame(frame);
    RunLayerScript();
}

void AudioLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer*, int32_t& drawMode, VornLayer* currentLayer,
    RenderSettings* settings, CanvasFrame*)
{
    UpdateToDocFrame(doc);
    if (IsOnionPass(drawMode))
        return;
    RunLayerScript();
    if (drawMode == DRAW_SWF) {
        SaySwfLosses(*this, doc, graphics);
        StartSwfSound(doc, graphics, settings);
        return;
    }
    // A sound has nothing to show but where it sits, and only while it is being edited.
    if (!graphics || drawMode != DRAW_EDIT || currentLayer != this)
        return;
    PushedTransform layerTransform(graphics);
    QV_Matrix matrix;
    GetLayerTransform(DocFrameOf(fCurFrame), matrix, doc);
    graphics->ApplyMatrix(matrix);
    if (ShowsEditOverlays())
        DrawSmoothOriginMarker(graphics, fOrigin.x, fOrigin.y);
    DrawTypeIcon(graphics);
}

void AudioLayer::DrawTypeIcon(XGraphics* graphics)
{
    // Fetched when first drawn: reading and writing a document never needs the resources.
    if (!fTypeIcon)
        fTypeIcon = GetResourceImage(FindLayerKind(LT_AUDIO)->icon);
    if (!fTypeIcon || !fTypeIcon->pixels)
        return;
    QV_Point centre;
    if (!graphics->WorldToScreen(QV_Vector2 { fOrigin.x, fOrigin.y }, centre))
        return;
    PushedTransform pixels(graphics);
    pixels.MakeIdentity();
    graphics->DrawImageAlpha(fTypeIcon, float(centre.x - fTypeIcon->width / 2),
        float(centre.y - fTypeIcon->height / 2), true);
}

void AudioLayer::StartSwfSound(VornDoc* doc, XGraphics* graphics, RenderSettings* settings)
{
    // Another kind of sound file is said lost by SaySwfLosses.
    if (fCurFrame < 1 || !doc || !graphics || !graphics->fSWFTarget || fAudioFile.IsEmpty()
        || !(MimeTypeOf(fAudioFile) == "audio/mpeg"))
        return;
    // The stream starts in the movie's first frame that reaches the sound: the first of the
    // range, or the one where the layer's frame 1 falls (passed over at half the frame rate).
    const int32_t step = settings && settings->fHalfFrameRate ? 2 : 1;
    if (SWFMovie_frameCount(graphics->fSWFTarget) > 0 && fCurFrame - step >= 1)
        return;
    // What the movie cannot carry is said, not dropped: the person hears the sound in the editor.
    const auto leftOut = [&](const char* why) {
        const std::string what = std::string("the sound of the audio layer \"") + fName.CString() + "\" (" + why + ")";
        SWFMovie_noteLeftOut(graphics->fSWFTarget, what.c_str());
    };
    SWFSoundStream stream = newSWFSoundStreamFromPath(fAudioFile.CString());
    if (!stream) {
        leftOut("its MP3 file is not one an SWF movie can carry");
        return;
    }
    // A stream of an earlier export lives on in its movie as long as that needs it.
    destroySWFSoundStream(fSwfSoundStream);
    fSwfSoundStream = stream;
    const float fps = doc->Fps() > 0 ? doc->Fps() : 24;
    SWFSoundStream_setStart(stream, AudioTimeAt(doc->CurFrame(), 1 / fps));
    if (!SWFMovie_setSoundStream(graphics->fSWFTarget, stream))
        leftOut("an SWF movie carries one sound, another layer's");
}

int32_t AudioLayer::CountRenderItems()
{
    return 1;
}

void AudioLayer::RenderItem(VornDoc* doc, XGraphics*, QV_PixelBuffer*, QV_PixelBuffer*, int32_t, RenderSettings*)
{
    UpdateToDocFrame(doc);
}

int32_t AudioLayer::LayerDuration()
{
    if (!fSound)
        return -1;
    const float seconds = fSound->Duration();
    const float fps = fDoc ? fDoc->Fps() : kDefaultFps;
    return int32_t(seconds * fps) + 1;
}

int32_t AudioLayer::CountChannels()
{
    return 2 + kBaseChannelRows;
}

void AudioLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    if (row >= 2) {
        VornLayer::GetChannelInfo(row - 2, info);
        return;
    }
    info.Reset();
    if (row == 0) {
        info.fID = CHANNEL_AUDIO_LEVEL;
        info.SetLook("channel_audio_level", "/Animation/Channels/AudioLevel=Audio Level");
        return;
    }
    info.fID = CHANNEL_AUDIO_JUMP;
    info.SetLook("channel_audio_jump", "/Animation/Channels/AudioJump=Audio Jump");
    info.fSeparator = true;
    info.fSingleChannel = false;
}

AnimChannel* AudioLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (row == 0)
        return &fAudioLevel;
    if (row == 1)
        return &fJumpToFrame;
    return VornLayer::GetChannel(row - 2, sub, doc);
}

float AudioLayer::PlaybackRate()
{
    return 1;
}

int32_t AudioLayer::SetAudioFile(const char* path)
{
    fSound.reset();
    fMaxAmplitude = -1;
    // An empty path is stored too, so the layer stays silent once saved and opened again.
    fAudioFile = path ? path : "";
    if (fAudioFile.IsEmpty())
        return -6;
    std::unique_ptr<QV_SoundClip> clip(new (std::nothrow) QV_SoundClip);
    if (!clip || clip->Load(path) != 0 || !clip->HasSamples()) {
        // The layer plays silence: the console says which file and why, as for pictures. A
        // missing file is for the missing-files search to find; a movie's own sound is the image
        // layer's to miss.
        if (LayerType() == LT_AUDIO && !PlatNameIsAbsent(path))
            ReportUnreadableFile("sound", path, SoundFileProblem(path));
        return -5;
    }
    if (clip->Damaged() && LayerType() == LT_AUDIO)
        ReportPartlyReadFile("sound", path, "parts of the file are damaged; the sound around them is played");
    else if (clip->EndsEarly() && LayerType() == LT_AUDIO)
        ReportPartlyReadFile("sound", path, "the file ends before its sound does; what it holds is played");
    fSound = std::move(clip);
    return 0;
}

QV_SoundClip* AudioLayer::Sound() const
{
    return fSound && fSound->HasSamples() ? fSound.get() : nullptr;
}

float AudioLayer::MaxAmplitude()
{
    if (fMaxAmplitude > 0)
        return fMaxAmplitude;
    if (!fSound)
        return 1;
    const float d = fSound->Duration();
    const float w = 1.0f / (fDoc ? fDoc->Fps() : kDefaultFps);
    for (int64_t i = 0; float(i) * w < d; i++)
        fMaxAmplitude = std::max(fMaxAmplitude, std::fabs(fSound->GetRMSAmplitude(float(i) * w, w)));
    if (fMaxAmplitude < 0.0001f)
        fMaxAmplitude = 0.0001f;
    return fMaxAmplitude;
}

bool AudioLayer::IsSilent()
{
    return fAudioLevel.CountKeys() == 1 && fAudioLevel.GetValue(0) < 0.000001f;
}

float AudioLayer::GetAudioLevel(int32_t frame)
{
    const int32_t g = ClampFrame(int64_t(frame) + TotalTimingOffset());
    if (!fVisibility.GetValue(g))
        return 0;
    return std::max(0.0f, float(fAudioLevel.GetValue(g)));
}

float AudioLayer::GetStereoPosition(int32_t frame)
{
    if (!fSpatialPositioning)
        return 0;
    QV_Matrix matrix;
    GetFullTransform(frame, matrix, fDoc);
    QV_Vector3 origin;
    origin.Set(fOrigin.x, fOrigin.y, 0);
    matrix.TransformHomo(origin);
    return float(origin.x);
}

float AudioLayer::AudioTimeAt(int32_t frame, float secondsPerFrame)
{
    int32_t g = ClampFrame(int64_t(frame) + TotalTimingOffset());
    int32_t c = fJumpToFrame.GetClosestKeyID(g);
    int32_t k = fJumpToFrame.GetKeyWhen(c);
    InterpSetting setting = DefaultInterpSetting();
    fJumpToFrame.GetKeyInterpByID(c, setting);
    if (setting.interpMode == INTERP_CYCLE && g > k) {
        g = MapCycleFrame(k, CycleTarget(k, setting), g);
        c = fJumpToFrame.GetClosestKeyID(g);
        k = fJumpToFrame.GetKeyWhen(c);
    }
    if (k < 1)
        return secondsPerFrame * float(g - 1);
    const float v = fJumpToFrame.GetValue(k);
    return secondsPerFrame * (v + float(g - k));
}

float AudioLayer::GetAmplitude(float time, float window) const
{
    return fSound ? fSound->GetAmplitude(time, window) : 0;
}

float AudioLayer::GetRMSAmplitude(float time, float window) const
{
    return fSound ? fSound->GetRMSAmplitude(time, window) : 0;
}

float AudioLayer::GetMaxAmplitude(float time, float window) const
{
    return fSound ? fSound->GetMaxAmplitude(time, window) : 0;
}

void AudioLayer::SetAudioText(const char* text)
{
    fAudioText = text ? text : "";
}
