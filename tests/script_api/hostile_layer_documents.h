#pragma once

// Documents whose layer scripts would make their own frame again, or never end: a group holding
// one vector layer, both naming the same script, or six vector layers naming one looping script.

#include <fstream>
#include <string>

#include "grouplayer.h"
#include "meshlayer.h"
#include "vorndoc.h"

struct HostileLayerDocument {
    const char* name;
    const char* script;
    // What the console says of it, once.
    const char* reason;
    // Six top-level layers instead of a group and its layer.
    bool sixLayers;
};

inline const HostileLayerDocument kHostileLayerDocuments[] = {
    { "frames", "function LayerScript(info) info:SetCurFrame(info.frame + 1) end\n",
        "SetCurFrame refused: a layer script runs while its frame is being made", false },
    { "redraw", "function LayerScript(info) VORN.Redraw() end\n",
        "Redraw refused: a layer script runs while its frame is being made", false },
    { "duplicate", "function LayerScript(info) info:DuplicateLayer(info.layer) end\n",
        "DuplicateLayer refused: a layer script runs while its frame is being made", false },
    { "loops", "function LayerScript(info)\n  while true do end\nend\n",
        "loops.lua: stopped, it ran longer than 5 seconds at ", true },
};

// Writes FOLDER/NAME.lua and FOLDER/NAME.celv (10 frames, 160 x 120); the document's path.
inline std::string WriteHostileLayerDocument(const std::string& folder, const HostileLayerDocument& kind)
{
    const std::string script = folder + "/" + kind.name + ".lua";
    std::ofstream(script) << kind.script;
    VornDoc doc;
    doc.SetShape(160, 120);
    doc.SetEndFrame(9);
    if (kind.sixLayers) {
        for (int i = 0; i < 6; i++) {
            auto* layer = new MeshLayer;
            layer->SetName(("Loop " + std::to_string(i + 1)).c_str());
            doc.AddLayer(layer);
            layer->SetLayerScript(script.c_str());
        }
    } else {
        auto* group = new GroupLayer;
        group->SetName("Group");
        auto* layer = new MeshLayer;
        layer->SetName("Inner");
        group->AddLayer(layer);
        doc.AddLayer(group);
        group->SetLayerScript(script.c_str());
        layer->SetLayerScript(script.c_str());
    }
    const std::string path = folder + "/" + kind.name + ".celv";
    doc.SetPath(path.c_str());
    doc.Save("");
    return path;
}
