// The document's shared styles. Shapes refer to them by name and by a resolved reference;
// renaming, removing and resolving walk every vector layer of the tree.

#include <string>

#include "document_read_notes.h"
#include "grouplayer.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "vorndoc.h"

namespace {

// Every shape of every vector layer in the sub-tree of the layer.
template <class Visit> void ForEachShape(VornLayer* layer, Visit visit)
{
    if (layer->LayerType() == LT_VECTOR) {
        M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        for (int32_t i = 0; i < mesh->fNumShapes; i++)
            visit(*mesh->fShapes[i]);
        return;
    }
    if (!layer->IsGroupType())
        return;
    // The visitor is passed by value at each level of the recursion, so one that gathers a result
    // must capture it by reference, as IsStyleUsed does.
    GroupLayer* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++)
        ForEachShape(static_cast<VornLayer*>(group->fLayers.fItems[i]), visit);
}

template <class Visit> void ForEachShapeIn(QV_ArrayList& layers, Visit visit)
{
    for (int32_t i = 0; i < layers.fCount; i++)
        ForEachShape(static_cast<VornLayer*>(layers.fItems[i]), visit);
}

} // namespace

M_Style* VornDoc::Style(int32_t index)
{
    if (index < 0 || index >= fStyles.fCount)
        return nullptr;
    return static_cast<M_Style*>(fStyles.fItems[index]);
}

// A null name is looked up as the empty name. Where two styles share a name, the one earlier in
// the list is found.
M_Style* VornDoc::FindStyle(const char* name)
{
    for (int32_t i = 0; i < fStyles.fCount; i++) {
        M_Style* style = static_cast<M_Style*>(fStyles.fItems[i]);
        if (style->fName == (name ? name : ""))
            return style;
    }
    return nullptr;
}

// Only appends: shapes that already name this style keep their old references until
// ResolveStyleRefs runs.
int32_t VornDoc::AddStyle(M_Style* style)
{
    return fStyles.Append(style);
}

void VornDoc::RemoveStyle(M_Style* style)
{
    // Matches by reference and clears the name with it. A name left behind could bind the shape to
    // another style of the same name in the resolving below.
    ForEachShapeIn(fLayers, [style](M_Shape& shape) {
        if (shape.fStyle1 == style) {
            shape.fStyle1 = nullptr;
            shape.fStyleName1 = "";
        }
        if (shape.fStyle2 == style) {
            shape.fStyle2 = nullptr;
            shape.fStyleName2 = "";
        }
    });
    fStyles.Remove(style);
    // Runs after the style has left the list, so that no remaining name can resolve to it again.
    ResolveStyleRefs(nullptr);
}

// The names decide and the references are overwritten from them; a null layer means the whole
// document. A name that no style has gives a null reference but is kept, so a later call can still
// bind it.
void VornDoc::ResolveStyleRefs(VornLayer* layer)
{
    auto resolve = [this](M_Shape& shape) {
        shape.fStyle1 = shape.fStyleName1.IsEmpty() ? nullptr : FindStyle(shape.fStyleName1.CString());
        shape.fStyle2 = shape.fStyleName2.IsEmpty() ? nullptr : FindStyle(shape.fStyleName2.CString());
    };
    if (layer)
        ForEachShape(layer, resolve);
    else
        ForEachShapeIn(fLayers, resolve);
}

// Changes the names held by shapes, not the style's own. The style must already carry the new name
// when this runs, or the closing lookup leaves those shapes with null references.
void VornDoc::RenameStyle(const char* oldName, const char* newName)
{
    // Copies: either name may live in a shape or style that changes here.
    const QV_String from(oldName ? oldName : "");
    const QV_String to(newName ? newName : "");
    ForEachShapeIn(fLayers, [&from, &to](M_Shape& shape) {
        if (shape.fStyleName1 == from)
            shape.fStyleName1 = to;
        if (shape.fStyleName2 == from)
            shape.fStyleName2 = to;
    });
    ResolveStyleRefs(nullptr);
}

// Compares references, not names, so the answer is only as current as the last resolving. A null
// style counts as used as soon as one shape has an empty reference.
bool VornDoc::IsStyleUsed(M_Style* style)
{
    bool used = false;
    ForEachShapeIn(fLayers, [style, &used](M_Shape& shape) {
        if (shape.fStyle1 == style || shape.fStyle2 == style)
            used = true;
    });
    return used;
}

void VornDoc::DropUnknownStyleNames(QV_IoStream* stream)
{
    DocumentReadNotes* notes = DocumentReadNotes::Current();
    if (!notes)
        return;
    ForEachShapeIn(fLayers, [this, notes, stream](M_Shape& shape) {
        // Pointers to the shape's own fields, so that clearing reaches the shape and LineOf is
        // asked about that very field. Only the name is emptied here; the references are left as
        // they are.
        for (QV_String* name : { &shape.fStyleName1, &shape.fStyleName2 }) {
            if (name->IsEmpty() || FindStyle(name->CString()))
                continue;
            notes->Add("style name", notes->LineOf(stream, name),
                std::string("the style \"") + name->CString()
                    + "\" that a shape uses is no style of the document; the shape is drawn without it");
            *name = "";
        }
    });
}
