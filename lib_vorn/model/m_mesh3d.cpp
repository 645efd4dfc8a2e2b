// The 3D mesh's lists, their editing and the mesh record.

#include "m_mesh3d.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "script_object_record.h"

#include "animcolor.h"
#include "animrecord.h"
#include "console_sink.h"
#include "field_ranges.h"
#include "m_shape.h"
#include "model_prefs.h"
#include "qv_iostream.h"
#include "record_limits.h"
#include "record_lines.h"
#include "style_panel_refs.h"

namespace {

// Sizes the keyword buffer in ReadRecord and is also the limit passed to NextRecordWord, so the
// array and the reader cannot disagree.
constexpr int32_t kWordSize = 257;
constexpr const char* kCodeFile = "..\\..\\..\\lib_vorn\\m_mesh3d";

// Check numbers go to ChannelReadError together with kCodeFile and tell which step of ReadRecord
// failed. They must stay distinct to be of use.
constexpr int32_t kCheckWord = 158;
constexpr int32_t kCheckDefaultColor = 170;
constexpr int32_t kCheckEdgeColor = 171;
constexpr int32_t kCheckClockwise = 172;
constexpr int32_t kCheckPointCount = 176;
constexpr int32_t kCheckPoint = 180;
constexpr int32_t kCheckTextureCount = 188;
constexpr int32_t kCheckTexture = 192;
constexpr int32_t kCheckMaterialCount = 200;
constexpr int32_t kCheckMaterial = 206;
constexpr int32_t kCheckFaceCount = 213;
constexpr int32_t kCheckFace = 219;

// Fewest bytes one entry of each list takes in a record: a damaged count must not size memory.
constexpr int32_t kMinPointBytes = 6;
// The lists of plain numbers allow two bytes a value, a digit and a separator: 2 values make 4
// here, the 3 of a point make 6 and the 10 of a face make 20. A minimum above the shortest valid
// entry would turn good records away.
constexpr int32_t kMinTextureBytes = 4;
constexpr int32_t kMinMaterialBytes = 14;
constexpr int32_t kMinFaceBytes = 20;

// Drops the alpha of a colour. The constructor uses it on its starting colours; the setters and
// ReadRecord store alpha as it comes.
rgb_color Opaque(rgb_color c)
{
    c.a = 255;
    return c;
}

// Keeps an index right after an entry was erased from the list it points into. With entry 2
// removed, 1 stays, 2 becomes -1 and 5 becomes 4. An index already at -1 is left alone because
// removed is never negative: callers check the range first.
void RemapIndex(int32_t& value, int32_t removed)
{
    if (value == removed)
        value = -1;
    else if (value > removed)
        value--;
}

} // namespace

M_Material3D::M_Material3D()
    : color { 255, 255, 255, 255 }
{
}

M_Material3D::~M_Material3D()
{
    // Runs in the destructor body, while the members still exist. The range covers the object
    // itself, not memory its members hold elsewhere.
    QV_ScriptObjectsGone(this, sizeof(*this));
}

M_Face3D::~M_Face3D()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
}

bool M_Material3D::ReadRecord(QV_IoStream* stream)
{
    // Names come from the OBJ importer and scripts at any length: they read back whole.
    if (!stream->ReadString(fName))
        return false;
    // The path goes through a local string, so fTexturePath changes only once the colour and the
    // path have both been read. The name is already replaced by then, even when a later field
    // fails.
    QV_String path;
    if (!ReadKeptColor(stream, color) || !stream->ReadPath(path))
        return false;
    fTexturePath = path;
    return true;
}

void M_Material3D::WriteRecord(QV_IoStream* stream) const
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.CString());
    stream->WriteSpace();
    stream->WriteColor(color);
    stream->WriteSpace();
    stream->WritePath(fTexturePath.CString());
    stream->WriteNewline();
}

bool M_Face3D::ReadRecord(QV_IoStream* stream)
{
    // The order of this list is the record format and must match the one in WriteRecord. Reading
    // stops at the first bad value, so a failure at p2 leaves p3 and everything after it as they
    // were.
    for (int32_t* v : { &numP, &p1, &p2, &p3, &p4, &t1, &t2, &t3, &t4, &matID })
        if (!stream->ReadInt(*v))
            return false;
    return true;
}

void M_Face3D::WriteRecord(QV_IoStream* stream) const
{
    stream->WriteIndent();
    bool first = true;
    // Ten values on one line, with a space before all but the first, so the line ends without a
    // trailing space.
    for (int32_t v : { numP, p1, p2, p3, p4, t1, t2, t3, t4, matID }) {
        if (!first)
            stream->WriteSpace();
        first = false;
        stream->WriteInt(v);
    }
    stream->WriteNewline();
}

M_Mesh3D::M_Mesh3D()
    : fCurrentMaterial(-1)
    , fClockwise(false)
{
    // New models take the colours the Style panel shows for new shapes.
    if (const M_Shape* shape = gNewShapeProperties) {
        // Fill becomes the face colour and line the outline colour. They are copied, so later
        // changes to the shape do not reach this mesh.
        fDefaultColor = Opaque(shape->fMyStyle.fFillCol.value);
        fEdgeColor = Opaque(shape->fMyStyle.fLineCol.value);
    } else {
        fDefaultColor = Opaque(ModelPrefColor("VornColFill", { 255, 255, 255, 255 }));
        fEdgeColor = Opaque(ModelPrefColor("VornColLine", { 0, 0, 0, 255 }));
    }
}

M_Mesh3D::~M_Mesh3D()
{
    // The materials and faces are separate allocations outside this range. Their own destructors
    // report them when the vectors are destroyed, after this body.
    QV_ScriptObjectsGone(this, sizeof(*this));
}

// Frees the materials and faces, so pointers obtained from Material, Face or CreateNewMaterial are
// dead afterwards.
void M_Mesh3D::Empty()
{
    fPoints.clear();
    fTexturePoints.clear();
    fMaterials.clear();
    fFaces.clear();
}

QV_Vector3 M_Mesh3D::Point(int32_t index) const
{
    if (index < 0 || index >= CountPoints()) {
        PrintOutOfRange("M_Mesh3D::Point");
        return {};
    }
    return fPoints[size_t(index)];
}

void M_Mesh3D::AddPoint(const QV_Vector3& point)
{
    fPoints.push_back(point);
}

void M_Mesh3D::SetPoint(int32_t index, const QV_Vector3& point)
{
    if (index < 0 || index >= CountPoints()) {
        PrintOutOfRange("M_Mesh3D::SetPoint");
        return;
    }
    fPoints[size_t(index)] = point;
}

// Faces are kept and numP is unchanged, even when a corner is lost: removing point 2 from the quad
// 1, 2, 3, 4 leaves 1, -1, 2, 3. Texture indices belong to another list and are not touched.
void M_Mesh3D::RemovePoint(int32_t index)
{
    if (index < 0 || index >= CountPoints())
        return;
    fPoints.erase(fPoints.begin() + index);
    for (auto& face : fFaces)
        for (int32_t* p : { &face->p1, &face->p2, &face->p3, &face->p4 })
            RemapIndex(*p, index);
}

QV_Vector2 M_Mesh3D::TexturePoint(int32_t index) const
{
    // Unlike Point, a bad index gives a default vector without a console message. Faces start with
    // -1 in t1 to t4, so such an index is ordinary here.
    if (index < 0 || index >= CountTexturePoints())
        return {};
    return fTexturePoints[size_t(index)];
}

void M_Mesh3D::AddTexturePoint(const QV_Vector2& point)
{
    fTexturePoints.push_back(point);
}

void M_Mesh3D::RemoveTexturePoint(int32_t index)
{
    if (index < 0 || index >= CountTexturePoints())
        return;
    fTexturePoints.erase(fTexturePoints.begin() + index);
    for (auto& face : fFaces)
        for (int32_t* t : { &face->t1, &face->t2, &face->t3, &face->t4 })
            RemapIndex(*t, index);
}

// The mesh keeps ownership. The object is allocated on its own, so the pointer survives growth of
// the list and ends with RemoveMaterial, Empty or the mesh.
M_Material3D* M_Mesh3D::Material(int32_t index) const
{
    if (index < 0 || index >= CountMaterials()) {
        PrintOutOfRange("M_Mesh3D::Material");
        return nullptr;
    }
    return fMaterials[size_t(index)].get();
}

M_Material3D* M_Mesh3D::CreateNewMaterial()
{
    auto material = std::make_unique<M_Material3D>();
    // A copy: a later SetDefaultColor does not recolour existing materials.
    material->color = fDefaultColor;
    fMaterials.push_back(std::move(material));
    // Taken after the push, so with three materials already present the new one gets index 3.
    // Faces added from now on carry it.
    fCurrentMaterial = CountMaterials() - 1;
    return fMaterials.back().get();
}

// The pointer must come from new and belong to nobody else, since the list will delete it. Null is
// ignored, and the current material stays as it was, unlike in CreateNewMaterial.
void M_Mesh3D::AddMaterial(M_Material3D* material)
{
    if (material)
        fMaterials.emplace_back(material);
}

void M_Mesh3D::RemoveMaterial(int32_t index)
{
    if (index < 0 || index >= CountMaterials())
        return;
    // Deletes the material and closes the gap, so the indices in faces and fCurrentMaterial must
    // be remapped before anyone uses them. With 1 removed, a current material of 2 becomes 1 and
    // faces that named 1 get -1.
    fMaterials.erase(fMaterials.begin() + index);
    for (auto& face : fFaces)
        RemapIndex(face->matID, index);
    // New faces keep naming the material they named before, or none once it is gone.
    RemapIndex(fCurrentMaterial, index);
}

M_Face3D* M_Mesh3D::Face(int32_t index) const
{
    if (index < 0 || index >= CountFaces()) {
        PrintOutOfRange("M_Mesh3D::Face");
        return nullptr;
    }
    return fFaces[size_t(index)].get();
}

// Shared by both AddFace forms. numP must not exceed 4, the number of corner slots, and points
// must hold that many entries. Texture indices stay -1, as does p4 of a triangle.
void M_Mesh3D::AppendFace(int32_t numP, const int32_t* points)
{
    // Without points the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp does not allow.
    if (fPoints.empty())
        return;
    auto face = std::make_unique<M_Face3D>();
    face->numP = numP;
    int32_t* slots[4] = { &face->p1, &face->p2, &face->p3, &face->p4 };
    // Bad corners are pulled into range rather than refused: with 10 points, 12 becomes 9 and -1
    // becomes 0. Points must therefore be added before the faces that use them.
    for (int32_t i = 0; i < numP; i++)
        *slots[i] = std::clamp(points[i], 0, CountPoints() - 1);
    face->matID = fCurrentMaterial;
    fFaces.push_back(std::move(face));
}

void M_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c)
{
    const int32_t points[3] = { a, b, c };
    AppendFace(3, points);
}

void M_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t points[4] = { a, b, c, d };
    AppendFace(4, points);
}

void M_Mesh3D::RemoveFace(int32_t index)
{
    if (index < 0 || index >= CountFaces())
        return;
    // No renumbering follows, because none of the mesh's lists refers to faces by index.
    fFaces.erase(fFaces.begin() + index);
}

void M_Mesh3D::ScaleToRadius(float radius)
{
    if (fPoints.empty())
        return;
    // The bounds start inverted so that the first point sets both, given coordinates within a
    // million of the origin.
    QV_Vector3 lo { 1e6f, 1e6f, 1e6f }, hi { -1e6f, -1e6f, -1e6f };
    for (const QV_Vector3& p : fPoints) {
        lo = { std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z) };
        hi = { std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z) };
    }
    // The middle of the bounding box, not the average of the points, so dense areas do not pull it
    // aside.
    const QV_Vector3 centre { (lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f };
    // One factor from the longest side keeps the proportions. A box of 4 by 2 by 0 with radius 1
    // gets 2 * 1 / 4 = 0.5 and becomes 2 by 1 by 0, spanning -1 to 1 on its long axis.
    const float extent = std::max({ hi.x - lo.x, hi.y - lo.y, hi.z - lo.z });
    // Coincident points have no size to scale from: they are only centred.
    const float scale = extent > 0 ? 2 * radius / extent : 1;
    for (QV_Vector3& p : fPoints)
        p = { (p.x - centre.x) * scale, (p.y - centre.y) * scale, (p.z - centre.z) * scale };
}

// Without geometry the record holds just the two colours and the winding. The current material is
// not written in either case.
void M_Mesh3D::WriteRecord(QV_IoStream* s, bool withGeometry) const
{
    RecordLine(s, "[");
    s->fIndent++;
    RecordKeyword(s, "default_color");
    s->WriteColor(fDefaultColor);
    s->WriteNewline();
    RecordKeyword(s, "edge_color");
    s->WriteColor(fEdgeColor);
    s->WriteNewline();
    RecordBoolLine(s, "clockwise", fClockwise);
    if (withGeometry) {
        // The list has no end mark: ReadRecord takes exactly this many entries, so the count must
        // match the lines that follow. The other three lists work the same way.
        RecordIntLine(s, "points", CountPoints());
        s->fIndent++;
        for (const QV_Vector3& p : fPoints) {
            s->WriteIndent();
            s->WriteFloat(p.x);
            s->WriteSpace();
            s->WriteFloat(p.y);
            s->WriteSpace();
            s->WriteFloat(p.z);
            s->WriteNewline();
        }
        s->fIndent--;
        RecordIntLine(s, "texture_points", CountTexturePoints());
        s->fIndent++;
        for (const QV_Vector2& t : fTexturePoints) {
            s->WriteIndent();
            s->WriteFloat(t.x);
            s->WriteSpace();
            s->WriteFloat(t.y);
            s->WriteNewline();
        }
        s->fIndent--;
        RecordIntLine(s, "materials", CountMaterials());
        s->fIndent++;
        for (const auto& m : fMaterials)
            m->WriteRecord(s);
        s->fIndent--;
        RecordIntLine(s, "faces", CountFaces());
        s->fIndent++;
        for (const auto& f : fFaces)
            f->WriteRecord(s);
        s->fIndent--;
    }
    if (s->fIndent > 0)
        s->fIndent--;
    RecordLine(s, "]");
}

bool M_Mesh3D::ReadRecord(QV_IoStream* stream)
{
    // The old geometry goes before anything is read, so a failed read does not bring it back and
    // leaves whatever entries were read until then. Colours and winding keep their values when the
    // record does not name them.
    Empty();
    auto fail = [stream](int32_t check) {
        ChannelReadError(stream, kCodeFile, check);
        return false;
    };
    char word[kWordSize];
    // Keywords are accepted in any order until the closing bracket. A list keyword that comes
    // twice appends to the same list.
    for (;;) {
        const RecordWord next = NextRecordWord(stream, kWordSize, word, '[', ']');
        if (next == RecordWord::kUnreadable)
            return fail(kCheckWord);
        if (next == RecordWord::kEnd)
            return true;
        int32_t n = 0;
        if (std::strcmp(word, "default_color") == 0) {
            if (!ReadKeptColor(stream, fDefaultColor))
                return fail(kCheckDefaultColor);
        } else if (std::strcmp(word, "edge_color") == 0) {
            if (!ReadKeptColor(stream, fEdgeColor))
                return fail(kCheckEdgeColor);
        } else if (std::strcmp(word, "clockwise") == 0) {
            if (!stream->ReadBool(fClockwise))
                return fail(kCheckClockwise);
        } else if (std::strcmp(word, "points") == 0) {
            // The count is tested before the loop: 1000 points stand for at least 6000 bytes of
            // record.
            if (!stream->ReadCount(n) || !RecordCountFits(stream, n, kMinPointBytes))
                return fail(kCheckPointCount);
            for (int32_t i = 0; i < n; i++) {
                QV_Vector3 p;
                if (!stream->ReadVector3(p))
                    return fail(kCheckPoint);
                fPoints.push_back(p);
            }
        } else if (std::strcmp(word, "texture_points") == 0) {
            if (!stream->ReadCount(n) || !RecordCountFits(stream, n, kMinTextureBytes))
                return fail(kCheckTextureCount);
            for (int32_t i = 0; i < n; i++) {
                QV_Vector2 t;
                if (!stream->ReadVector2(t))
                    return fail(kCheckTexture);
                fTexturePoints.push_back(t);
            }
        } else if (std::strcmp(word, "materials") == 0) {
            if (!stream->ReadCount(n) || !RecordCountFits(stream, n, kMinMaterialBytes))
                return fail(kCheckMaterialCount);
            for (int32_t i = 0; i < n; i++) {
                // Added first and read in place, so a failure leaves the partly read material in
                // the list, owned by the mesh like the rest.
                fMaterials.push_back(std::make_unique<M_Material3D>());
                if (!fMaterials.back()->ReadRecord(stream))
                    return fail(kCheckMaterial);
            }
        } else if (std::strcmp(word, "faces") == 0) {
            if (!stream->ReadCount(n) || !RecordCountFits(stream, n, kMinFaceBytes))
                return fail(kCheckFaceCount);
            for (int32_t i = 0; i < n; i++) {
                // Indices are stored as read, without a look at the other lists, so faces may come
                // before the points and materials they name.
                fFaces.push_back(std::make_unique<M_Face3D>());
                if (!fFaces.back()->ReadRecord(stream))
                    return fail(kCheckFace);
            }
        } else {
            // An unknown keyword ends the read, as nothing here tells how much data to skip after
            // it.
            UnknownKeywordError(stream, word);
            return false;
        }
    }
}
