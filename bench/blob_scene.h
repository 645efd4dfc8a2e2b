#pragma once
// The 300-blob 1920 x 1080 scene of the render and export benchmarks: overlapping closed Bezier
// curves of 8 smooth points, filled and outlined 3 pixels wide, every fourth one drifting over
// kFrames frames; opaque, or translucent (fill alpha 0.6 to 1, black outlines).

#include <cmath>
#include <cstdint>

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kFrames = 24;
constexpr int32_t kBlobs = 300;
constexpr int32_t kBlobPoints = 8;
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr float kLinePixels = 3;

float Unit(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
}

uint8_t Byte(uint32_t& seed)
{
    return uint8_t(255 * Unit(seed));
}

// A closed curve of eight smooth points on a wobbly ring around (x, y), filled and outlined.
// Translucent blobs have a fill alpha of 0.6 to 1 and a black outline.
void AddBlob(M_Mesh& mesh, float x, float y, float size, uint32_t& seed, bool animated, bool translucent)
{
    const int32_t first = mesh.fNumPoints;
    QV_Vector2 ring[kBlobPoints];
    for (int32_t i = 0; i < kBlobPoints; i++) {
        const float angle = 6.2831853f * float(i) / kBlobPoints;
        const float r = size * (0.7f + 0.6f * Unit(seed));
        ring[i] = QV_Vector2 { x + r * std::cos(angle), y + r * std::sin(angle) };
    }
    mesh.AddLonePoint(ring[0], 0);
    for (int32_t i = 1; i < kBlobPoints; i++)
        mesh.AppendPoint(ring[i], 0);
    const int32_t curve = mesh.fNumCurves - 1;
    mesh.fCurves[curve]->fClosed = true;
    if (animated) {
        const QV_Vector2 drift { 0.3f * (Unit(seed) - 0.5f), 0.3f * (Unit(seed) - 0.5f) };
        for (int32_t i = 0; i < kBlobPoints; i++)
            mesh.fPoints[first + i]->fAnimPos.SetValue(
                kFrames, QV_Vector2 { ring[i].x + drift.x, ring[i].y + drift.y });
    }
    M_Shape* shape = new M_Shape(0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    for (int32_t segment = 0; segment < kBlobPoints; segment++)
        shape->AddEdge(curve, segment, 0);
    const rgb_color fill { Byte(seed), Byte(seed), Byte(seed), 255 };
    const rgb_color line { Byte(seed), Byte(seed), Byte(seed), 255 };
    if (translucent) {
        shape->fMyStyle.fFillCol.SetValue(
            0, rgb_color { fill.r, fill.g, fill.b, uint8_t(255 * (0.6f + 0.4f * Unit(seed))) });
        shape->fMyStyle.fLineCol.SetValue(0, rgb_color { 0, 0, 0, 255 });
    } else {
        shape->fMyStyle.fFillCol.SetValue(0, fill);
        shape->fMyStyle.fLineCol.SetValue(0, line);
    }
    shape->fMyStyle.fLineWidth = kLinePixels / kHeight;
    mesh.AddShape(shape);
}

// Adds the scene's one layer to the document, sized and ending at kFrames.
MeshLayer* BuildScene(VornDoc& doc, bool translucent)
{
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    doc.fEndFrame = kFrames;
    uint32_t seed = 4242;
    MeshLayer* layer = new MeshLayer;
    for (int32_t s = 0; s < kBlobs; s++) {
        const float x = -1.7f + 3.4f * Unit(seed);
        const float y = -0.95f + 1.9f * Unit(seed);
        AddBlob(layer->fMesh, x, y, 0.04f + 0.12f * Unit(seed), seed, s % 4 == 0, translucent);
    }
    doc.AddLayer(layer);
    return layer;
}

} // namespace
