// The document's sound-carrying layers, gathered depth-first in list order for the mixdown and
// the editor's live playback.

#include <new>

#include "audiolayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "vorndoc.h"

// Flattens the layer tree into a caller's list, and moves the document's soundtrack into an audio
// layer of its own. Both collectors take a null layer as the whole document, then call themselves
// on each item. A matching group comes before its children.
void VornDoc::CollectAudioLayers(QV_ArrayList& list, VornLayer* layer)
{
    if (!layer) {
        // Nested calls must append to what is already gathered, so items in the tree must be
        // non-null: a null one would empty the list and start over.
        list.fCount = 0;
        for (int32_t i = 0; i < fLayers.fCount; i++)
            CollectAudioLayers(list, static_cast<VornLayer*>(fLayers.fItems[i]));
        return;
    }
    if (layer->IsAudioType())
        list.Append(layer);
    if (!layer->IsGroupType())
        return;
    GroupLayer* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++)
        CollectAudioLayers(list, static_cast<VornLayer*>(group->fLayers.fItems[i]));
}

void VornDoc::CollectMovieLayers(QV_ArrayList& list, VornLayer* layer)
{
    if (!layer) {
        list.fCount = 0;
        for (int32_t i = 0; i < fLayers.fCount; i++)
            CollectMovieLayers(list, static_cast<VornLayer*>(fLayers.fItems[i]));
        return;
    }
    // The type is tested first because the cast holds only for an image layer.
    if (layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->IsMovieLayer())
        list.Append(layer);
    if (!layer->IsGroupType())
        return;
    GroupLayer* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++)
        CollectMovieLayers(list, static_cast<VornLayer*>(group->fLayers.fItems[i]));
}

bool VornDoc::SoundtrackToAudioLayer()
{
    AudioLayer* layer = new (std::nothrow) AudioLayer;
    if (!layer)
        return false;
    // A sound that cannot be loaded leaves the layer silent; the document still opens.
    layer->SetAudioFile(fSoundtrack.CString());
    layer->SetName(fSoundtrack.FileName().CString());
    // A refused layer still belongs to this method.
    if (!AddLayer(layer)) {
        delete layer;
        return false;
    }
    // Cleared only after the layer is in, so a failure keeps the soundtrack.
    fSoundtrack = "";
    return true;
}
