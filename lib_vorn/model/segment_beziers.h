#pragma once

#include <cstdint>
#include <vector>

#include "page_bytes.h"
#include "qv_vector.h"

class M_Mesh;

// Every curve segment's control points as M_Curve::GetSegmentBezier gives them, worked out once
// for a canvas frame that needs them many times: a shape's fill, its outline and the editor's
// outline over it each ask for them, in every band the segment touches. Valid only while the
// mesh's points and curves stay as they were measured.
class SegmentBeziers {
public:
    // Makes room for the mesh's segments; Work then fills curves first..end-1, ranges of curves
    // on threads of their own, each writing only its curves' entries.
    void Plan(M_Mesh& mesh);
    void Work(M_Mesh& mesh, int32_t first, int32_t end);
    // Empties them for the next frame, keeping the room this one used (ClearForNextFrame).
    void Clear();
    // The four control points of segment s of curve `curve`, or null where they were not worked
    // out (a mesh of another size than the one planned, a segment its curve does not have).
    const QV_Vector2* Find(const M_Mesh& mesh, int32_t curve, int32_t s) const;

private:
    // Curve c's segments start at fFirst[c]; the last entry is the segment count.
    PageArray<int32_t> fFirst;
    PageArray<QV_Vector2> fPoints;
};
