#pragma once

// What an SWF movie can carry of a layer, decided here and nowhere else. Every layer kind's
// drawing into a movie calls SaySwfLosses, which notes in the movie's list everything the layer
// shows in a render that the movie will not: its effects, its blend mode, a mask, a picture or a
// sound the format has no place for, or the whole layer when the movie has no way to draw its
// kind. A kind or a setting added later is said lost until this file learns that the movie
// carries it, never dropped without a word.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class AnimChannel;
class M_Shape;
class M_ShapeStyle;
class MeshLayer;
class VornDoc;
class VornLayer;
class XGraphics;
struct SwfGradientEffect;

// One of the settings every layer has (its channels, its blend mode, its HSV image).
struct SwfLayerSetting {
    // What is said when the movie loses it ("blur"); null when the movie carries the setting.
    const char* lost;
    // Whether the setting changes the layer's picture at the frame it stands at; null when
    // carried.
    bool (*shows)(VornLayer& layer, VornDoc* doc);
    // The layer channels the setting is made of (none for a blend mode or an HSV image).
    void (*channels)(VornLayer& layer, std::vector<AnimChannel*>& out);
};

// Every setting a layer shares with all kinds, carried or not.
std::span<const SwfLayerSetting> SwfLayerSettings();

// The names of the blend modes, as the layer settings offer them; "Normal" for an unknown mode.
const char* SwfBlendModeName(int32_t mode);

// The gradient a shape's fill keeps in the movie: the first gradient of stops among its own
// style's two fill effects, when it is linear or radial; its stops at the frame go to out. Null
// when the fill becomes plain.
M_ShapeStyle* SwfCarriedGradient(M_Shape* shape, int32_t frame, SwfGradientEffect& out);

// What the movie loses of the layer as it stands now, each text naming the layer.
std::vector<std::string> SwfLosses(VornLayer& layer, VornDoc* doc);

// What the movie loses of the document's own settings that the render applies to the whole
// frame (its noise grain, its stereo picture); empty when nothing.
std::string SwfDocumentLosses(const VornDoc& doc);

// SwfLosses noted in the movie the graphics context draws into; nothing without a movie.
void SaySwfLosses(VornLayer& layer, VornDoc* doc, XGraphics* graphics);
