#pragma once
// Fixture documents for the scenarios are built through the program's own shape making, so
// they are what a person drawing them would save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_message.h"
#include "script_interface.h"
#include "vorndoc.h"

namespace {

// Fills the rectangle from low to high (document units) with opaque red: a closed curve of four
// points on the document's selected layer, made a shape as Create Shape makes one, and nothing
// left selected.
void AddRedSquare(VornDoc& doc, MeshLayer* layer, QV_Vector2 low, QV_Vector2 high)
{
    M_Mesh* mesh = layer->Mesh();
    const int32_t first = mesh->GetNumPoints();
    mesh->AddLonePoint(QV_Vector2 { low.x, low.y }, 0);
    mesh->AppendPoint(QV_Vector2 { high.x, low.y }, 0);
    mesh->AppendPoint(QV_Vector2 { high.x, high.y }, 0);
    mesh->AppendPoint(QV_Vector2 { low.x, high.y }, 0);
    mesh->GetCurve(mesh->GetNumCurves() - 1)->fClosed = true;
    for (int32_t i = first; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = true;
    const int32_t shapes = mesh->GetNumShapes();
    {
        ScriptInterface record(&doc, nullptr);
        EXPECT_EQ(record.CreateShape(true, 0, false), shapes);
    }
    if (mesh->GetNumShapes() == shapes + 1)
        mesh->GetShape(shapes)->fMyStyle.fFillCol.SetValue(0, rgb_color { 255, 0, 0, 255 });
    for (int32_t i = 0; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = false;
}

// Saves at path a 320 x 240 document whose one vector layer, "Sheet", holds a red square over
// the middle half of the frame, nothing selected, and the layer script named, if any.
[[maybe_unused]] void WriteRedSquareDocument(const std::string& path, const std::string& script = "")
{
    VornDoc doc;
    doc.SetShape(320, 240);
    auto* layer = new MeshLayer;
    layer->SetName("Sheet");
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    AddRedSquare(doc, layer, QV_Vector2 { -0.5f, -0.5f }, QV_Vector2 { 0.5f, 0.5f });
    if (!script.empty()) {
        EXPECT_TRUE(layer->SetLayerScript(script.c_str()));
    }
    doc.SetPath(path.c_str());
    EXPECT_EQ(doc.Save(""), 0);
}

// A red square kept aside, as the program keeps a changed document when the system ends it, for
// the document at `original`, in the recovery folder under the settings folder `config`; false
// when its note could not be written.
[[maybe_unused]] bool KeepRedSquareRecoveryCopy(const std::string& config, const std::string& original)
{
    const std::string folder = config + "/Drelmor/Celvane Pomra/Recovered";
    std::filesystem::create_directories(folder);
    WriteRedSquareDocument(folder + "/1700000000-1.celv");
    QV_Message note;
    note.AddString("Name", std::filesystem::path(original).filename().c_str());
    note.AddString("Original", original.c_str());
    note.AddString("KeptAt", "1700000000");
    note.AddInt("FormatVersion", VornDoc().fVersion);
    return note.WriteFile((folder + "/1700000000-1.note").c_str());
}

} // namespace
