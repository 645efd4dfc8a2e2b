// The 3D layer: its record, drawing in the editor and rendering through the depth rasteriser.

#include "mesh3dlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "animrecord.h"
#include "bone_parent.h"
#include "console_sink.h"
#include "dither.h"
#include "field_ranges.h"
#include "grouplayer.h"
#include "image_file.h"
#include "layer_record.h"
#include "media_path.h"
#include "media_report.h"
#include "meshlayer_draw_colors.h"
#include "model_prefs.h"
#include "plat_files.h"
#include "pushed_transform.h"
#include "qv_app.h"
#include "qv_iostream.h"
#include "qv_raster3d.h"
#include "record_lines.h"
#include "render_settings.h"
#include "supersample.h"
#include "swf_losses.h"
#include "tool_drawing.h"
#include "view_quality.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// Passed to ReadLayerRecord as its last argument, after the keyword handler.
constexpr int32_t kWordSize = 257;
constexpr const char* kCodeFile = "..\\..\\..\\lib_vorn\\mesh3dlayer";
constexpr int32_t kCheckWord = 60;
constexpr int32_t kCheckExternalModel = 74;
constexpr int32_t kCheckEdgeOffset = 78;
constexpr int32_t kCheckResetZ = 79;
constexpr int32_t kCheckMesh = 83;

// Two flags in one mask: Draw tests it for non-zero, so either flag alone is enough to texture the
// faces.
constexpr int32_t kQualityTextures = kQualityPictures | kQualitySmoothTextures;
// SubdivideFace raises its depth before comparing it with this, so a face is split five times at
// most, into no more than 4 x 4 x 4 x 4 x 4 = 1024 pieces.
constexpr int32_t kMaxSubdivision = 5;

// Averages position, w and texture coordinates alike, so the new corner keeps its place on the
// edge in the picture as well as in space. Pieces that meet on a split edge use the same midpoint,
// which leaves no gap between them.
RasterVertex Midpoint(const RasterVertex& a, const RasterVertex& b)
{
    RasterVertex m {};
    m.x = (a.x + b.x) * 0.5f;
    m.y = (a.y + b.y) * 0.5f;
    m.z = (a.z + b.z) * 0.5f;
    m.w = (a.w + b.w) * 0.5f;
    m.u = (a.u + b.u) * 0.5f;
    m.v = (a.v + b.v) * 0.5f;
    return m;
}

// A mesh point moved by the bones it is bound to: into the parent's space by the layer transform,
// through the bones, and back; its depth stays.
QV_Vector3 WarpedByBones(const QV_Vector3& p, const QV_Matrix& layer, const QV_Matrix& inverse, const BoneParent& bones)
{
    QV_Vector3 q = p;
    layer.TransformAffine(q);
    QV_Vector2 moved { q.x, q.y };
    bones.TransformPoint(moved);
    q.x = moved.x;
    q.y = moved.y;
    // Back to layer space, because Draw and RenderItem push the layer transform before the point
    // is drawn; without this step it would count twice. The matrix must be the inverse of the one
    // used above.
    inverse.TransformAffine(q);
    // The original z is returned, not the one that went through both matrices, so neither the
    // bones nor rounding shift the depth.
    return { q.x, q.y, p.z };
}

// A parent group without a mask gives the masked fill mode whatever the layer's own masking mode
// is. In other cases, a layer without a parent included, BeginMaskedFill chooses from that mode.
int32_t FillModeFor(const VornLayer& layer, XGraphics* graphics)
{
    const GroupLayer* parent = layer.Parent();
    if (parent && parent->fGroupMask == GROUP_MASK_NONE)
        return QV_Graphics::kFillMasked;
    return BeginMaskedFill(layer.MaskingMode(), graphics);
}

// The destination must already be allocated at the source's size. A depth other than 8, 15 or 16
// leaves it untouched, so LoadTextures calls this for those three alone.
void ConvertDithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    if (destination.depth == 8)
        ConvertTo8Dithered(source, destination);
    else if (destination.depth == 15)
        ConvertTo15Dithered(source, destination);
    else if (destination.depth == 16)
        ConvertTo16Dithered(source, destination);
}

// Winding as the layer shows it: one flip mirrors the projected faces. Restored on leaving.
class FlippedWinding {
public:
    FlippedWinding(M_Mesh3D& mesh, bool flip)
        : fMesh(mesh)
        , fSaved(mesh.fClockwise)
    {
        // The mesh itself is changed, since DrawFaces reads the winding from it. With a clockwise
        // mesh and a flip, it is false while the object lives and true again afterwards, on early
        // returns too.
        if (flip)
            mesh.fClockwise = !mesh.fClockwise;
    }
    ~FlippedWinding() { fMesh.fClockwise = fSaved; }
    // A copy would put the saved winding back a second time, at some other moment.
    FlippedWinding(const FlippedWinding&) = delete;
    FlippedWinding& operator=(const FlippedWinding&) = delete;

private:
    M_Mesh3D& fMesh;
    bool fSaved;
};

} // namespace

Mesh3DLayer::Mesh3DLayer()
    : fEdgeOffset(0.05f)
    , fResetZ(false)
{
    fQualityFlags &= ~QUALITY_EDIT_OVERLAYS;
    // The value Draw and DrawFaces test for before they warp points, so a new layer follows the
    // bones of a bone parent point by point.
    fLayerParentBone = -3;
}

Mesh3DLayer::~Mesh3DLayer() = default;

int32_t Mesh3DLayer::LayerType()
{
    return LT_3D;
}

void Mesh3DLayer::SetCurFrame(int32_t frame)
{
    // The base moves to the frame first, so the script runs with the new frame in place.
    VornLayer::SetCurFrame(frame);
    RunLayerScript();
}

bool Mesh3DLayer::SetSourceMesh(const char* path)
{
    // Null counts as an empty path: the external model is forgotten and the geometry now in the
    // mesh stays.
    if (!path)
        path = "";
    fExternalModel = path;
    fExternalModel.ToLocalSlashes();
    // The path found on this machine serves the import alone; fExternalModel keeps the path as
    // given, which is what WriteRecord stores.
    if (!fExternalModel.IsEmpty())
        fMesh.ImportOBJ(FindMediaFile(fExternalModel.CString(), fDoc).c_str());
    return true;
}

QV_String Mesh3DLayer::InwardWindingNotice() const
{
    if (!fMesh.WindsInward())
        return QV_String();
    return Localize("/Windows/Main/ModelWindsInward=Most faces of this model wind the other way, so it shows its "
                    "back faces. Layer Settings > 3D Options > Polygon orientation turns them round.");
}

void Mesh3DLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_3D, [&] {
        RecordPathLine(s, "external_model", fExternalModel);
        RecordFloatLine(s, "edge_offset", float(KeptValue(RangedField::kEdgeOffset, fEdgeOffset)));
        RecordBoolLine(s, "reset_z", fResetZ);
        RecordLine(s, "mesh");
        // The flag is true when no external model is named. With one named, ReadRecord imports the
        // geometry again from the model file.
        fMesh.WriteRecord(s, fExternalModel.IsEmpty());
    });
}

bool Mesh3DLayer::ReadRecord(QV_IoStream* stream)
{
    // Comes before any keyword is read, so that it cannot undo what the record sets.
    ResetGenericValues(this);
    const bool read = ReadLayerRecord(
        this, stream, kCodeFile, kCheckWord,
        [&](const char* word) {
            if (std::strcmp(word, "external_model") == 0) {
                QV_String path;
                if (!stream->ReadPath(path))
                    return OwnKeyword(false, kCheckExternalModel);
                // Just noted here. The mesh keyword follows this one in the records WriteRecord
                // makes, so the import waits until the whole record is read.
                fExternalModel = path;
                return OwnKeyword(true, 0);
            }
            if (std::strcmp(word, "edge_offset") == 0) {
                // Read into a local, so a failed read leaves the layer's offset as it was.
                float offset;
                if (!stream->ReadFloat(offset))
                    return OwnKeyword(false, kCheckEdgeOffset);
                fEdgeOffset = KeepInRange(stream, RangedField::kEdgeOffset, offset);
                return OwnKeyword(true, kCheckEdgeOffset);
            }
            if (std::strcmp(word, "reset_z") == 0)
                return OwnKeyword(stream->ReadBool(fResetZ), kCheckResetZ);
            if (std::strcmp(word, "mesh") == 0)
                return OwnKeyword(fMesh.ReadRecord(stream), kCheckMesh);
            // Hands the word back to ReadLayerRecord as none of this layer's own.
            return kNotOwnKeyword;
        },
        kWordSize);
    if (!read)
        return false;
    // A copy is passed because SetSourceMesh assigns its argument to fExternalModel; a pointer
    // into that same string would be read while it is being replaced.
    if (!fExternalModel.IsEmpty())
        SetSourceMesh(QV_String(fExternalModel).CString());
    return true;
}

// Null means the mesh is drawn unwarped. That is so without a bone parent, and at document frame 0
// unless the bone tool is current; from frame 1 on the parent's bones apply. Without a document
// the frame is not considered.
const BoneParent* Mesh3DLayer::WarpingBones(VornDoc* doc) const
{
    if (!fParent || !fParent->IsBoneType())
        return nullptr;
    if (doc && doc->CurFrame() == 0 && !BoneToolCurrent(doc))
        return nullptr;
    return ParentBones();
}

namespace {

// A texture that cannot be read leaves its faces in their colour; the console says which file
// and why, once.
int32_t LoadTexture(const std::string& path, QV_BaseImage& image)
{
    QV_String failure;
    QV_String inPart;
    const int32_t status = LoadImageFile(path.c_str(), image, 0, &failure, &inPart);
    if (status != 0 && !path.empty())
        ReportUnreadableFile("texture", path, failure.CString());
    // A picture read in part still has status 0, so its texture is used; the console just says
    // what was wrong.
    if (status == 0 && !inPart.IsEmpty()) {
        inPart.Append("; what it holds is drawn");
        ReportPartlyReadFile("texture", path, inPart.CString());
    }
    return status;
}

} // namespace

// Fills each material's texture cache for the depth asked. DrawFaces takes a cache without pixels
// as "draw in the material's colour", so each failure here must leave the cache empty.
void Mesh3DLayer::LoadTextures(int32_t depth, bool anyDepthKept)
{
    for (auto& material : fMesh.fMaterials) {
        if (material->fTexturePath.IsEmpty())
            continue;
        QV_BaseImage& cache = material->fTexture;
        // A cache is reused while its depth matches. After Draw on a 16-bit target, RenderItem
        // asks for 32, so the texture is freed and loaded again; anyDepthKept would accept the
        // 16-bit one.
        if (cache.buffer.pixels && (cache.buffer.depth == depth || anyDepthKept))
            continue;
        // Freed before the lookup, so a texture that is no longer found does not go on showing its
        // old pixels.
        cache.Free();
        // A missing texture is not looked for again, nor opened, until its folder changes.
        std::string path;
        if (fDoc) {
            if (!fDoc->fMediaLookups.Find(material->fTexturePath.CString(), fDoc, path)) {
                // Its faces keep their colour; the person learns why, once.
                const std::string named = material->fTexturePath.CString();
                ReportUnreadableFile("texture", named, PlatRegularFileProblem(named));
                continue;
            }
        } else {
            path = FindMediaFile(material->fTexturePath.CString(), fDoc);
        }
        // These depths need a second image: the file is loaded into a temporary one and dithered
        // into the cache. Other depths load straight into the cache.
        if (depth == 8 || depth == 15 || depth == 16) {
            QV_BaseImage still;
            if (LoadTexture(path, still) == 0
                && cache.Allocate(still.buffer.width, still.buffer.height, depth) == 0)
                ConvertDithered(still.buffer, cache.buffer);
            else
                cache.Free();
        } else if (LoadTexture(path, cache) != 0) {
            cache.Free();
        }
    }
}

// Splits a polygon into four while its corners' z values span the threshold or more. At 0.3, a
// triangle with z 0, 0 and 1 has span 1; its four pieces span 0.5 each, their pieces 0.25, so 16
// triangles are drawn.
void Mesh3DLayer::SubdivideFace(QV_Raster3D* raster, RasterPolygon& polygon, int32_t depth, float threshold)
{
    float lo = polygon.vertices[0].z, hi = lo;
    for (int32_t i = 1; i < polygon.count; i++) {
        lo = std::min(lo, polygon.vertices[i].z);
        hi = std::max(hi, polygon.vertices[i].z);
    }
    // NaN depths compare false: such a polygon goes to the raster whole, which clips it away.
    if (!(threshold <= hi - lo)) {
        raster->DrawPolygon(polygon);
        return;
    }
    depth++;
    const RasterVertex* c = polygon.vertices;
    RasterPolygon pieces[4] {};
    if (polygon.count == 3) {
        const RasterVertex m12 = Midpoint(c[0], c[1]), m23 = Midpoint(c[1], c[2]), m31 = Midpoint(c[2], c[0]);
        // Corners are listed in the parent's turning order, the middle piece included. The raster
        // is told one winding for the whole mesh, so a reversed piece would face the wrong way.
        const RasterVertex sets[4][3] = { { c[0], m12, m31 }, { m12, c[1], m23 }, { m23, c[2], m31 }, { m12, m23, m31 } };
        for (int32_t i = 0; i < 4; i++) {
            pieces[i].count = 3;
            std::copy(sets[i], sets[i] + 3, pieces[i].vertices);
        }
    } else if (polygon.count == 4) {
        const RasterVertex m12 = Midpoint(c[0], c[1]), m23 = Midpoint(c[1], c[2]), m34 = Midpoint(c[2], c[3]),
                           m41 = Midpoint(c[3], c[0]);
        // The average of all four corners. The four pieces share this one point, so they meet even
        // when the quad is not flat.
        const RasterVertex m = Midpoint(Midpoint(c[0], c[1]), Midpoint(c[2], c[3]));
        const RasterVertex sets[4][4]
            = { { c[0], m12, m, m41 }, { m12, c[1], m23, m }, { m23, c[2], m34, m }, { m34, c[3], m41, m } };
        for (int32_t i = 0; i < 4; i++) {
            pieces[i].count = 4;
            std::copy(sets[i], sets[i] + 4, pieces[i].vertices);
        }
    } else {
        // Nothing is drawn for other corner counts; DrawFaces passes on just 3 and 4.
        return;
    }
    for (RasterPolygon& piece : pieces) {
        // The pieces start zeroed, so the kind has to be handed down or a textured face would lose
        // it.
        piece.kind = polygon.kind;
        if (depth < kMaxSubdivision)
            SubdivideFace(raster, piece, depth, threshold);
        else
            raster->DrawPolygon(piece);
    }
}

// Projects all mesh points once, then builds each usable face from them and passes it to
// SubdivideFace. Callers must have loaded the textures and set the winding first, and the view
// must be built after the layer transform is pushed.
void Mesh3DLayer::DrawFaces(VornDoc* doc, QV_Raster3D* raster, const QV_Matrix& view, const QV_Matrix& layer,
    const BoneParent* bones, uint8_t texturedKind, float threshold)
{
    QV_Matrix perspective;
    if (doc && doc->fAllow3D) {
        constexpr float kFieldOfView = 1.0471976f;
        QV_Vector3 centre;
        float pitch, yaw, distance;
        float fov = kFieldOfView;
        // The camera's zoom counts just when there is no outside view.
        if (!doc->GetOutsideView(centre, pitch, yaw, distance)) {
            const float zoom = doc->fCameraZoom.GetValue(doc->CurFrame());
            // Zoom 2 halves the field to 0.5236. Zoom 0.25 would give 4.19 and is held at 2.7925,
            // which zoom 0 also gets, avoiding a division by zero.
            fov = std::clamp(zoom != 0 ? kFieldOfView / zoom : 2.7925270f, 0.0043633231f, 2.7925270f);
            // A NaN zoom passes through clamp unchanged, so it is caught here.
            if (!std::isfinite(fov))
                fov = kFieldOfView;
        }
        perspective.Perspective(fov, 0.1f, 10000, 1);
    }
    QV_Matrix inverse = layer;
    inverse.Invert();
    const bool warp = bones && fLayerParentBone == -3;
    // Kept index for index with fPoints, so a face's point numbers serve for both; corners shared
    // by several faces are transformed once.
    fProjected.resize(fMesh.fPoints.size());
    for (size_t i = 0; i < fMesh.fPoints.size(); i++) {
        QV_Vector3 p = fMesh.fPoints[i];
        if (warp)
            p = WarpedByBones(p, layer, inverse, *bones);
        float v[4] = { p.x, p.y, p.z, 1 };
        view.Transform4(v);
        fProjected[i] = { v[0], v[1], v[2], v[3] };
    }
    raster->SetProjection(fMesh.fClockwise, perspective, fMesh.fEdgeColor, fEdgeOffset);
    raster->SetColor(fMesh.fDefaultColor.r, fMesh.fDefaultColor.g, fMesh.fDefaultColor.b);
    const int32_t points = fMesh.CountPoints(), textures = fMesh.CountTexturePoints();
    // Colour and texture go to the raster when the material number differs from the previous
    // face's. Starting at -1 lets leading faces without a material keep the default colour set
    // above.
    int32_t previous = -1;
    const M_Material3D* material = nullptr;
    for (const auto& face : fMesh.fFaces) {
        if (face->matID != previous) {
            previous = face->matID;
            material = nullptr;
            if (face->matID >= 0) {
                material = fMesh.Material(face->matID);
                if (material) {
                    raster->SetColor(material->color.r, material->color.g, material->color.b);
                    if (material->fTexture.buffer.pixels)
                        raster->SetTexture(&material->fTexture.buffer);
                }
            }
        }
        // Faces a record, a script or a removal left unusable are skipped, never followed.
        if (face->numP != 3 && face->numP != 4)
            continue;
        // The fourth index is copied for triangles too, but the loops below stop at numP, so its
        // value does not matter there.
        const int32_t p[4] = { face->p1, face->p2, face->p3, face->p4 };
        const int32_t t[4] = { face->t1, face->t2, face->t3, face->t4 };
        // fProjected is indexed without a check, so one bad corner drops the whole face. With 8
        // points, 0 to 7 are usable.
        bool usable = true;
        for (int32_t i = 0; i < face->numP; i++)
            usable = usable && p[i] >= 0 && p[i] < points;
        if (!usable)
            continue;
        RasterPolygon polygon {};
        // A material whose texture has no pixels is drawn flat, even if the raster still holds an
        // earlier material's texture.
        polygon.kind = material && material->fTexture.buffer.pixels ? texturedKind : uint8_t(kRasterFlat);
        polygon.count = face->numP;
        for (int32_t i = 0; i < face->numP; i++) {
            RasterVertex& v = polygon.vertices[i];
            const Projected& q = fProjected[size_t(p[i])];
            v.x = q.x;
            v.y = q.y;
            v.z = q.z;
            v.w = q.w;
            // Unlike a bad point, a bad texture index does not drop the face: that corner keeps u
            // and v at 0 from the zeroed polygon.
            if (t[i] >= 0 && t[i] < textures) {
                v.u = fMesh.fTexturePoints[size_t(t[i])].x;
                v.v = fMesh.fTexturePoints[size_t(t[i])].y;
            }
        }
        SubdivideFace(raster, polygon, 0, threshold);
    }
    // The raster outlives this call and would otherwise keep a pointer into a material's cache,
    // which LoadTextures may free.
    raster->SetTexture(nullptr);
}

void Mesh3DLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer*, int32_t& drawMode, VornLayer* currentLayer,
    RenderSettings*, CanvasFrame*)
{
    // Comes before the target check, so the layer reaches the document's frame even when nothing
    // can be drawn.
    UpdateToDocFrame(doc);
    if (!graphics || !graphics->fTarget.pixels)
        return;
    QV_Raster3D* raster = graphics->Raster3D();
    if (drawMode == DRAW_ONION_CURRENT && currentLayer != this)
        return;
    raster->fWrap = true;
    const BoneParent* bones = WarpingBones(doc);
    // Mirroring both ways cancels out, so the winding turns when exactly one of the flips is on.
    FlippedWinding winding(fMesh, fFlipH.value != fFlipV.value);
    LoadTextures(graphics->fTarget.depth, false);
    // Runs before the layer transform is taken, so a change the script makes to it shows in this
    // pass.
    RunLayerScript();
    QV_Matrix layer;
    GetLayerTransform(DocFrameOf(fCurFrame), layer, doc);
    PushedTransform pushed(graphics, layer);
    // A feature is on when both the view and this layer have its flag.
    const int32_t quality = ViewQualityFlags() & fQualityFlags;

    // Onion passes draw nothing here. The edit pass draws point markers and the origin, and leaves
    // the faces to the other modes.
    if (drawMode == DRAW_EDIT || IsOnionPass(drawMode)) {
        if (drawMode != DRAW_EDIT)
            return;
        if (quality & kQualityOverlays) {
            graphics->SetColorStruct(EditorColObj());
            QV_Matrix inverse = layer;
            inverse.Invert();
            // Each point is a copy, so warping it does not alter the mesh. The test is the one
            // DrawFaces uses, which keeps the markers on the drawn corners.
            for (QV_Vector3 p : fMesh.fPoints) {
                if (bones && fLayerParentBone == -3)
                    p = WarpedByBones(p, layer, inverse, *bones);
                graphics->DrawMarker3D(p.x, p.y, p.z);
            }
        }
        if (ShowsEditOverlays())
            DrawSmoothOriginMarker(graphics, fOrigin.x, fOrigin.y);
        return;
    }
    // No geometry goes to this output; the losses are reported instead.
    if (drawMode == DRAW_SWF) {
        SaySwfLosses(*this, doc, graphics);
        return;
    }
    // Depths left by what this raster drew earlier would hide parts of the mesh; clearing them
    // puts it in front.
    if (fResetZ)
        raster->ClearDepth();
    graphics->SetFillMode(
        (quality & kQualityMasking) ? FillModeFor(*this, graphics) : int32_t(QV_Graphics::kFillPlain));
    if (quality & kQualityFills) {
        QV_Matrix view;
        graphics->BuildViewMatrix(view, false);
        DrawFaces(doc, raster, view, layer, bones,
            (quality & kQualityTextures) ? uint8_t(kRasterTexture) : uint8_t(kRasterFlat), 0.3f);
    }
    // Later drawing shares these graphics, so the mask must not stay on.
    graphics->SetFillMode(QV_Graphics::kFillPlain);
}

int32_t Mesh3DLayer::CountRenderItems()
{
    // The whole mesh is one item, so RenderItem leaves its item number unnamed.
    return 1;
}

void Mesh3DLayer::RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer*, int32_t,
    RenderSettings* settings)
{
    UpdateToDocFrame(doc);
    if (!graphics || !target || !target->pixels || !settings)
        return;
    const BoneParent* bones = WarpingBones(doc);
    FlippedWinding winding(fMesh, fFlipH.value != fFlipV.value);
    // Rendering asks for 32-bit textures whatever the target's depth.
    LoadTextures(32, false);
    QV_Matrix layer;
    GetLayerTransform(DocFrameOf(fCurFrame), layer, doc);
    PushedTransform pushed(graphics, layer);

    QV_PixelBuffer big;
    const int32_t k = BeginSupersample(settings, *target, big);
    QV_PixelBuffer& out = k > 1 ? big : *target;
    // Made at first need and kept in the settings, so later calls with the same settings use the
    // same raster; fResetZ decides whether this layer starts with fresh depths.
    if (!settings->fRaster3D)
        settings->fRaster3D = new (std::nothrow) QV_Raster3D;
    QV_Raster3D* raster = settings->fRaster3D;
    if (!raster)
        return;
    raster->AttachTarget(out);
    if (fResetZ)
        raster->ClearDepth();
    raster->fWrap = true;

    QV_Matrix view;
    graphics->BuildViewMatrix(view, true);
    const int32_t m = settings->fMargin;
    // Shrinks the picture to leave the margin free, if both targets have the same size. Height 400
    // and margin 20 give (400 - 40) / 400 = 0.9 for x and y; z keeps its scale, so depths are
    // unaffected.
    if (m != 0 && graphics->fTarget.width == target->width && graphics->fTarget.height == target->height
        && graphics->fTarget.height > 0) {
        const float H = float(graphics->fTarget.height);
        const float s = (H - 2 * float(m)) / H;
        // The scale follows the view: Multiply puts its argument first.
        QV_Matrix scaled;
        scaled.Scale(s, s, 1);
        scaled.Multiply(view);
        view = scaled;
    }
    // The threshold is finer than Draw's 0.3: a face spanning 0.15 in z is drawn whole there but
    // split here.
    DrawFaces(doc, raster, view, layer, bones, kRasterTextureAlphaTest, 0.1f);
    // With k at 1 the faces went straight into the target and nothing is left to do.
    if (k > 1)
        FinishSupersample(big, k, *target);
}
