// Text turned into vector shapes through the glyph outlines.

#include "text_shapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "model_prefs.h"
#include "path_builder.h"
#include "plat_mutex.h"
#include "qv_font.h"
#include "script_app_services.h"
#include "utf_convert.h"

namespace {

// The style of new shapes, as the Style panel holds it, else the colour preferences.
void StyleNewShape(M_Shape& shape, int32_t frame, int32_t docHeight)
{
    // The preference colours go in first and the Style panel's shape, if there is one, is copied
    // over them afterwards. The other order would let the preferences override the panel.
    shape.fMyStyle.fFillCol.SetValue(frame, ModelPrefColor("VornColFill", rgb_color { 255, 255, 255, 255 }));
    // One pixel as a fraction of the document height: 1/720 for a height of 720. A height of zero
    // or less counts as 1, which avoids dividing by zero.
    shape.fMyStyle.fLineWidth = 1.0f / float(docHeight > 0 ? docHeight : 1);
    shape.fMyStyle.fLineCol.SetValue(frame, ModelPrefColor("VornColLine", rgb_color { 0, 0, 0, 255 }));
    if (M_Shape* properties = ScriptServices().NewShapeProperties())
        shape.CopyStyleProperties(properties);
    shape.SetCurFrame(frame);
}

void Report(TextProgress progress, bool finished, float fraction)
{
    if (progress)
        progress(finished, fraction);
}

void SelectFrom(M_Mesh* mesh, int32_t from)
{
    // The old selection is dropped first, so exactly the points from the given index to the end
    // are selected. When no points were added, as for a space, nothing is selected.
    mesh->SelectNone();
    for (int32_t i = std::max(from, 0); i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = true;
}

// Every glyph load rewrites the face's one slot, which render threads also draw from.
class FaceLock {
public:
    // A font without a lock handle is used unlocked; both ends test the same stored handle, so
    // lock and unlock stay paired.
    explicit FaceLock(QV_Font& font)
        : fHandle(font.fLock.handle)
    {
        if (fHandle)
            PlatMutexLock(fHandle);
    }
    ~FaceLock()
    {
        if (fHandle)
            PlatMutexUnlock(fHandle);
    }
    // A copy would unlock the same mutex a second time.
    FaceLock(const FaceLock&) = delete;
    FaceLock& operator=(const FaceLock&) = delete;

private:
    PlatMutex* fHandle;
};

} // namespace

bool BuildFilledShapeFromSelection(M_Mesh* mesh, int32_t frame, int32_t docHeight)
{
    if (!mesh)
        return false;
    // Renews the fDangling marks that the loop below reads for each edge.
    mesh->MarkDanglingPoints(false);
    auto shape = std::make_unique<M_Shape>(frame);
    int32_t solid = 0;
    for (int32_t c = 0; c < mesh->GetNumCurves(); c++) {
        M_Curve* curve = mesh->GetCurve(c);
        for (int32_t s = 0; s < curve->GetNumSegments(); s++) {
            M_Point* a = curve->GetPoint(s);
            M_Point* b = curve->GetPoint(s + 1);
            if (!a || !b || !a->fSelected || !b->fSelected)
                continue;
            // An edge with a dangling end is still added, but flagged, and does not count towards
            // the solid ones.
            const bool dangling = a->fDangling || b->fDangling;
            shape->AddEdge(c, s, dangling ? 1 : 0);
            solid += dangling ? 0 : 1;
        }
    }
    // Fewer than three solid edges make no filled shape. The unfinished shape is freed by its
    // unique_ptr and the mesh gets nothing.
    if (solid <= 2)
        return false;
    StyleNewShape(*shape, frame, docHeight);
    shape->fHasFill = true;
    shape->fFillAllowed = true;
    // Text is filled only.
    shape->fHasOutline = false;
    // The mesh takes over ownership here, so the shape must be fully set up before this call.
    mesh->AddShape(shape.release());
    return true;
}

void BuildTextShapes(const char* text, const char* fontName, PathBuilder& b, int32_t docHeight, bool oneFill,
    bool centre, int32_t line, TextProgress progress)
{
    M_Mesh* mesh = b.fMesh;
    std::unique_ptr<QV_Font, void (*)(QV_Font*)> font(OpenFontByName(fontName), DeleteFont);
    if (!font || !font->fFace || !mesh) {
        Report(progress, true, 1);
        return;
    }
    Report(progress, false, 0);
    FT_Face face = font->fFace;
    mesh->SelectNone();
    const int32_t k0 = mesh->GetNumPoints();
    float penX = 0;
    const float penY = line >= 1 ? -float(line) * float(face->height) : 0;

    const std::string source = text ? text : "";
    // A code point takes at least one byte in UTF-8, so the byte count is always room enough; the
    // extra element keeps the buffer from being empty for empty text.
    std::vector<char32_t> codes(source.size() + 1);
    const char* in = source.data();
    char32_t* out = codes.data();
    if (ConvertUTF8toUTF32(&in, source.data() + source.size(), &out, codes.data() + codes.size())
        != kUTFConversionOK) {
        // A progress pane waits for its done report before it gives the window back.
        Report(progress, true, 1);
        return;
    }
    const size_t n = size_t(out - codes.data());

    int32_t lastCount = k0;
    FT_UInt previous = 0;
    {
        // Held for the whole loop, because the slot read after each load must still hold this
        // glyph. The block ends before font.reset(), so the mutex is released while the font still
        // exists.
        FaceLock lock(*font);
        for (size_t i = 0; i < n; i++) {
            // Without a charmap, or for a character the font lacks, the index is 0, the font's
            // missing-glyph shape. Kerning is skipped for index 0 on either side.
            const FT_UInt g = face->charmap ? FT_Get_Char_Index(face, FT_ULong(codes[i])) : 0;
            if (FT_HAS_KERNING(face) && previous && g) {
                FT_Vector delta {};
                if (FT_Get_Kerning(face, previous, g, FT_KERNING_UNSCALED, &delta) == 0)
                    penX += float(delta.x);
            }
            // Unscaled loading gives outlines and advances in font units, the same units as the
            // unscaled kerning added to penX.
            if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
                continue;
            FT_GlyphSlot slot = face->glyph;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                // A pen at 2048 font units becomes an offset of 0.5.
                b.fOffset = QV_Vector2 { penX / 4096, penY / 4096 };
                if (slot->outline.n_points >= 2) {
                    // Cleanup is off while the outline is being added and RemoveDegenerates is run
                    // once the path is closed, so the point count read for lastCount is taken
                    // after the removal.
                    mesh->fCleanup = false;
                    AddGlyphOutline(b, slot->outline);
                    b.ClosePath();
                    mesh->fCleanup = true;
                    mesh->RemoveDegenerates();
                }
            }
            penX += float(slot->advance.x);
            previous = g;
            // Each glyph is selected and filled before the next is added, so its shape holds only
            // its own edges, counters included. A glyph without points leaves the selection empty
            // and makes no shape.
            if (!oneFill) {
                SelectFrom(mesh, lastCount);
                BuildFilledShapeFromSelection(mesh, b.fFrame, docHeight);
                lastCount = mesh->GetNumPoints();
            }
            Report(progress, false, float(i + 1) / float(n));
        }
    }
    font.reset();
    if (oneFill) {
        SelectFrom(mesh, k0);
        BuildFilledShapeFromSelection(mesh, b.fFrame, docHeight);
    }
    float shift = 0;
    if (centre && mesh->GetNumPoints() > k0) {
        float low = mesh->GetPoint(k0)->fPos.x, high = low;
        for (int32_t i = k0; i < mesh->GetNumPoints(); i++) {
            low = std::min(low, mesh->GetPoint(i)->fPos.x);
            high = std::max(high, mesh->GetPoint(i)->fPos.x);
        }
        // The middle of the new points' x range: from 0.2 to 1.0 the shift is 0.6, and the text
        // then runs from -0.4 to 0.4.
        shift = (low + high) / 2;
    }
    for (int32_t i = k0; i < mesh->GetNumPoints(); i++) {
        M_Point* point = mesh->GetPoint(i);
        // The fills without oneFill leave only the last glyph selected; this selects the whole
        // inserted text. Points that were in the mesh before k0 are neither moved nor selected.
        point->fSelected = true;
        point->SetPos(QV_Vector2 { point->fPos.x - shift, point->fPos.y }, b.fFrame);
    }
    Report(progress, true, 1);
}

void ScriptBuildTextShapes(const char* text, const char* family, int32_t docHeight, bool oneFill, bool centered,
    int32_t line, TextShapeState& state)
{
    if (!state.mesh)
        return;
    PathBuilder b;
    b.Init(state.frame, state.mesh);
    b.fSimplifyAngle = state.curveAngle;
    BuildTextShapes(text, family, b, docHeight, oneFill, centered, line, nullptr);
    // The index of the mesh's last curve, or -1 when the mesh has none.
    state.lastCurve = state.mesh->GetNumCurves() - 1;
    state.firstGlyph = false;
}
