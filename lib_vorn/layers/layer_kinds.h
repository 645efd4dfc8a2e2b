#pragma once

#include <cstdint>

class VornLayer;

// Layer type codes: LayerType answers them and the document record stores them.
constexpr int32_t LT_UNKNOWN = 0;
constexpr int32_t LT_VECTOR = 1;
constexpr int32_t LT_IMAGE = 2;
constexpr int32_t LT_GROUP = 3;
constexpr int32_t LT_BONE = 4;
constexpr int32_t LT_SWITCH = 5;
constexpr int32_t LT_PARTICLE = 6;
constexpr int32_t LT_NOTE = 7;
constexpr int32_t LT_3D = 8;
// Audio layers: not among the scripts' constants.
constexpr int32_t LT_AUDIO = 9;

// What the program knows of one layer kind beside its class. The rows stand in layer_kinds.cpp,
// one per type code from 0 up, and everything that asks "which kind is this code" asks them:
// the factory, the record writer, the layers panel and timeline icons, the group test, picking,
// the depth of field, the passes that leave a layer out of the output and the canvas's bands.
struct LayerKind {
    int32_t code;
    // The comment line of the kind's record, before its own values.
    const char* heading;
    // The interface image (GetResourceImage) of the layers panel and the timeline; null for none.
    const char* icon;
    // A GroupLayer or one of its kinds: holds sub-layers, expands in the panels, draws them.
    bool groupLike;
    // Blurred by the document's depth of field by its distance from the camera.
    bool depthOfField;
    // Shown by renders, SWF movies and quick previews; false for a kind only the editor shows
    // (a guide), whatever the layer's own "Don't render" says.
    bool rendered;
    // May be drawn by the canvas in bands, several threads drawing the layer at once, each
    // through a context of its own (the canvas still asks what the layer holds: its script, its
    // shapes' brushes and effects, its group mask, its sub-layers). False for a kind whose drawing
    // writes to the document or was not made to skip what lies outside a band. True also
    // promises that the kind draws the same pixels again from the document alone (never from a
    // clock, a script or a file still opening): the canvas keeps a picture of such layers and
    // shows it again after a change of the selection alone.
    bool drawsInBands;
    // A new layer of the kind; null when memory runs out.
    VornLayer* (*make)();
};

// The row of a type code; null for codes without a kind of their own (negative, past the last).
const LayerKind* FindLayerKind(int32_t code);

// One past the largest type code with a row: arrays indexed by type code have this size.
int32_t LayerCodeLimit();

// Holds sub-layers (GroupLayer and its kinds).
bool IsGroupLayerType(int32_t type);

// A group or a bone layer: a group whose sub-layers all draw, each in its place, so that its
// depth sort, its animated layer order and its group mask apply. Switch and particle layers hold
// sub-layers too, but show one of them or copies of them.
bool IsPlainGroupType(int32_t type);
