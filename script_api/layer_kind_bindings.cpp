/*
 * Adapts members of the particular layer kinds for scripts: null paths and names become empty
 * text, arguments are put in the model's order, and refusals or notices go to the console. Most
 * functions pass straight on to one model call. The sorts are the exception, as they share the
 * group's remembered sort document, which must not stay set to a document the group does not
 * belong to.
 */
#include "layer_kind_bindings.h"

#include "animstring.h"
#include "console_sink.h"
#include "qv_vector.h"
#include "vorndoc.h"

namespace {

// Sorts with the document given; a foreign one is not kept for the group's later sorts.
template <typename Sort> void SortWith(GroupLayer* self, VornDoc* doc, Sort sort)
{
    // Saved before the sort, which may replace it with the document given; it is put back only if
    // that document is a foreign one.
    VornDoc* const kept = self->fSortDoc;
    sort(doc);
    if (doc && doc != self->fDoc)
        self->fSortDoc = kept;
}

} // namespace

namespace vornlayers {

const char* Name(TrackingPoint* self)
{
    return self->Name().CString();
}

void SetSourceImage(ImageLayer* self, const char* path)
{
    self->SetSourceImage(path ? path : "");
}

const char* SourceImage(ImageLayer* self)
{
    return self->SourceImage().CString();
}

TrackingPoint* AddTrackingPoint(ImageLayer* self, const QV_Vector2& pos, int frame)
{
    return self->AddTrackingPoint(frame, pos.x, pos.y);
}

void StartTracking(ImageLayer* self, TrackingPoint& point)
{
    self->StartTracking(&point);
}

VornLayer* LayerByName(GroupLayer* self, const char* name)
{
    return self->LayerByName(name ? name : "");
}

void SetDepthSorted(GroupLayer* self, bool on)
{
    // A foreign document still remembered is dropped first, so that the model's call cannot sort
    // with it.
    if (self->fSortDoc && self->fSortDoc != self->fDoc)
        self->fSortDoc = nullptr;
    self->SetDepthSorted(on);
}

void SetDistanceSorted(GroupLayer* self, bool on)
{
    self->fDistanceSort = on;
}

AnimString* GetLayerOrdering(GroupLayer* self)
{
    return &self->fLayerOrdering;
}

void FullDepthSort(GroupLayer* self, VornDoc* doc)
{
    SortWith(self, doc, [self](VornDoc* d) { self->FullDepthSort(d); });
}

void DepthSort(GroupLayer* self, VornDoc* doc)
{
    SortWith(self, doc, [self](VornDoc* d) { self->DepthSort(d); });
}

lua_Object GetValue(SwitchLayer* self, lua_State* state, int frame)
{
    // The local keeps the text alive until lua_pushstring has made Lua's own copy; a null text is
    // pushed as the empty string.
    const QV_String value = self->GetValue(frame);
    lua_pushstring(state, value.CString() ? value.CString() : "");
    return lua_gettop(state);
}

void SetSourceFile(SwitchLayer* self, const char* path)
{
    self->SetSourceFile(path ? path : "");
}

void SetNumParticles(ParticleLayer* self, int total, int preview)
{
    if (!self->SetNumParticles(total, preview))
        PrintOutOfRange("ParticleLayer:SetNumParticles");
}

void SetSourceMesh(Mesh3DLayer* self, const char* path)
{
    // The winding notice is printed only after a non-empty path was accepted, so clearing or
    // refusing a mesh stays silent.
    if (!self->SetSourceMesh(path) || !path || !*path)
        return;
    const QV_String notice = self->InwardWindingNotice();
    if (!notice.IsEmpty())
        ConsolePrint(notice.CString(), rgb_color { 0, 0, 0, 255 });
}

const char* SourceMesh(Mesh3DLayer* self)
{
    return self->SourceMesh().CString();
}

void SetAudioFile(AudioLayer* self, const char* path)
{
    if (path && *path) {
        self->SetAudioFile(path);
        return;
    }
    // The sound and its amplitude go together with the path, so nothing of the former file is left
    // behind.
    self->fSound.reset();
    self->fMaxAmplitude = -1;
    self->fAudioFile = "";
}

const char* AudioFile(AudioLayer* self)
{
    return self->AudioFile().CString();
}

} // namespace vornlayers
