#pragma once
// Documents made in code for the export tests, and ffprobe's reading of what was written.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../graphics/audio_measure.h"
#include "../lib_vorn/drawing_support.h"
#include "group_masks.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "vorndoc.h"
#include "xvfb_session.h"

// A document of that size and rate over the frames, with no layers: its frames are its
// background.
inline void ShapeDocument(VornDoc& doc, int32_t width, int32_t height, float fps, int32_t start, int32_t end)
{
    doc.fWidth = width;
    doc.fHeight = height;
    doc.SetFps(fps);
    doc.SetStartFrame(start);
    doc.SetEndFrame(end);
    doc.fBackColor = { 40, 90, 200, 255 };
}

// A group named "Masked" that hides all but what its mask shows: a red square, the bottom layer,
// makes the mask, and a green one over it shows only where the red one is. What an SWF movie
// cannot carry.
inline void AddMaskedGroup(VornDoc& doc)
{
    auto* group = new GroupLayer;
    group->SetName("Masked");
    group->fGroupMask = GROUP_MASK_HIDE_ALL;
    auto* inside = new MeshLayer;
    AddSquare(inside->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 200, 0, 0, 255 });
    group->AddLayer(inside);
    auto* masked = new MeshLayer;
    AddSquare(masked->fMesh, 0, 0, 0.9f, 0.9f, rgb_color { 0, 200, 0, 255 });
    group->AddLayer(masked);
    doc.AddLayer(group);
}

// ffprobe's value of one entry of one stream ("v:0", "a:0"), counting frames for
// nb_read_frames; empty when there is none.
inline std::string Probe(const std::string& path, const char* stream, const char* entry)
{
    std::string command = "ffprobe -v error -select_streams " + std::string(stream);
    if (std::string(entry) == "nb_read_frames")
        command += " -count_frames";
    command += " -show_entries stream=" + std::string(entry) + " -of default=nw=1:nk=1 '" + path + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
