// The scripting reference's first tool, run as a user would: its file alone in the tool folder
// of a fresh application folder, a click on a vector layer through script_harness, and the
// saved document checked point by point.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "harness_run.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

class FirstTool : public ::testing::Test {
protected:
    FirstTool()
        : folder(fs::path(::testing::TempDir()) / "first_tool")
    {
        fs::remove_all(folder);
        fs::create_directories(folder / "app/scripts/tool");
        fs::copy_file(std::string(CELVANE_SOURCE_DIR) + "/data/Help/scripting/star_tool.lua",
            folder / "app/scripts/tool/star_tool.lua");
        VornDoc doc;
        doc.SetShape(320, 240);
        auto* layer = new MeshLayer;
        layer->SetName("V");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        doc.SetPath(Path("in.celv").c_str());
        EXPECT_EQ(doc.Save(""), 0);
    }
    ~FirstTool() override { fs::remove_all(folder); }

    std::string Path(const char* name) const { return (folder / name).string(); }

    std::unique_ptr<VornDoc> Load(const char* name) const
    {
        QV_FileStream in;
        if (in.Open(Path(name).c_str(), true) != 0)
            return nullptr;
        auto doc = std::make_unique<VornDoc>(&in);
        return doc->fReadFailed ? nullptr : std::move(doc);
    }

    fs::path folder;
};

// A click at (0.25, 0.1) on a 240-pixel-high document: ten peaked points on one closed, filled
// curve, the tips 24 pixels (2 * PixelToDoc(24), 48 / 240 units) from the click and the first straight above
// it, the inner corners half as far; undo takes the whole star back.
TEST_F(FirstTool, AClickDrawsAFilledStarAroundTheMouseAndUndoRemovesIt)
{
    const Result run = RunScriptHarness("--app " + Path("app") + " --doc " + Path("in.celv")
        + " --tool MY_Star --drag 0.25,0.1 0.25,0.1 --save " + Path("out.celv") + " --undo --save "
        + Path("undone.celv"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");

    auto doc = Load("out.celv");
    ASSERT_TRUE(doc);
    M_Mesh* mesh = static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
    ASSERT_EQ(mesh->GetNumPoints(), 10);
    ASSERT_EQ(mesh->GetNumCurves(), 1);
    M_Curve* curve = mesh->GetCurve(0);
    EXPECT_TRUE(curve->fClosed);
    ASSERT_EQ(curve->GetNumPoints(), 10);
    const double outer = 48.0 / 240.0;
    for (int32_t i = 0; i < 10; i++) {
        const QV_Vector2 pos = mesh->GetPoint(i)->fPos;
        const double dx = pos.x - 0.25, dy = pos.y - 0.1;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), i % 2 == 0 ? outer : outer / 2, 1e-4) << "point " << i;
        EXPECT_LT(curve->GetCurvature(i, 0), 0.01f) << "point " << i << " is not peaked";
    }
    EXPECT_NEAR(mesh->GetPoint(0)->fPos.x, 0.25, 1e-4);
    EXPECT_GT(mesh->GetPoint(0)->fPos.y, 0.1);
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_TRUE(mesh->GetShape(0)->fHasFill);
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 10);

    auto undone = Load("undone.celv");
    ASSERT_TRUE(undone);
    EXPECT_EQ(static_cast<MeshLayer*>(undone->Layer(0))->Mesh()->GetNumPoints(), 0);
}

} // namespace
