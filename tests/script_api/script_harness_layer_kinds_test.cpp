// A menu script run by script_harness poses a rig, keys a switch, changes particle settings,
// rescales a 3D model and keys an audio level; the saved document keeps all of it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "harness_run.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "m_bone.h"
#include "m_mesh3d.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "qv_filestream.h"
#include "switchlayer.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

// The layers are looked up by name, so these names must match the ones the test gives them. The
// second parent assignment is meant to be refused, since it would close a loop between the two
// bones. Setting si.layer comes before si:Mesh3D(), which takes no layer argument and works on the
// current one.
const char* const kMenu = R"(Pose = {} ScriptName = 'Pose'
function Pose:UILabel() return 'Pose everything' end
function Pose:Run(si)
  local doc = si.document
  local skel = si:LayerAsBone(doc:LayerByName('Rig')):Skeleton()
  skel:Bone(1).fAnimAngle:SetValue(12, 0.25)
  skel:Bone(1).fParent = 0
  skel:Bone(0).fParent = 1
  local mouth = si:LayerAsSwitch(doc:LayerByName('Mouth'))
  mouth:SetValue(12, 'open')
  local dust = si:LayerAsParticle(doc:LayerByName('Dust'))
  dust:SetNumParticles(30, 10)
  dust:SetLifetime(40)
  si.layer = doc:LayerByName('Model')
  si:Mesh3D():ScaleToRadius(1)
  si:LayerAsAudio(doc:LayerByName('Sound')).fAudioLevel:SetValue(12, 0.5)
  print('posed')
end
)";

TEST(HarnessLayerKinds, MenuScriptChangesReachTheSavedFile)
{
    // The folder name is fixed, so it is cleared at the start as well as at the end: a failed
    // ASSERT leaves the test before the last line and keeps the files.
    const fs::path folder = fs::path(::testing::TempDir()) / "harness_layer_kinds";
    fs::remove_all(folder);
    fs::create_directories(folder / "scripts" / "menu");
    std::ofstream(folder / "scripts" / "menu" / "pose.lua", std::ios::binary) << kMenu;
    {
        VornDoc doc;
        auto* rig = new BoneLayer;
        rig->SetName("Rig");
        // Two bones, numbered 0 and 1, give the script a pair to join and then to try joining in
        // reverse.
        rig->Skeleton()->AddBone(0);
        rig->Skeleton()->AddBone(0);
        doc.AddLayer(rig);
        auto* mouth = new SwitchLayer;
        mouth->SetName("Mouth");
        // The sublayer names are the values a switch can take, so the script's 'open' has to be
        // one of them.
        for (const char* name : { "closed", "open" }) {
            auto* sub = new MeshLayer;
            sub->SetName(name);
            mouth->AddLayer(sub);
        }
        doc.AddLayer(mouth);
        auto* dust = new ParticleLayer;
        dust->SetName("Dust");
        doc.AddLayer(dust);
        auto* model = new Mesh3DLayer;
        model->SetName("Model");
        // The largest coordinate is 4, so scaling to radius 1 divides by 4 and takes (4, 2, 1) to
        // (1, 0.5, 0.25). Measuring the distance from the origin instead would give about 0.87 for
        // x.
        model->Mesh().AddPoint(QV_Vector3 { 0, 0, 0 });
        model->Mesh().AddPoint(QV_Vector3 { 4, 2, 1 });
        model->Mesh().AddFace(0, 1, 1);
        doc.AddLayer(model);
        auto* sound = new AudioLayer;
        sound->SetName("Sound");
        doc.AddLayer(sound);
        doc.SetPath((folder / "in.vorn").c_str());
        ASSERT_EQ(doc.Save(""), 0);
    }
    const fs::path out = folder / "out.vorn";
    // No frame or layer step is needed, because the script names its layers and passes frame 12
    // itself.
    const Result result = RunScriptHarness("--app " + folder.string() + " --doc " + (folder / "in.vorn").string()
        + " --menu 'Pose everything' --save " + out.string());
    ASSERT_EQ(result.status, 0) << result.output;
    // This is printed by the script's last statement, so finding it shows that no earlier call
    // ended the script, the refused parent included.
    EXPECT_NE(result.output.find("posed"), std::string::npos) << result.output;
    // Bone 1 went under bone 0, so bone 0 cannot go under bone 1.
    EXPECT_NE(result.output.find("M_Bone:fParent - out of range"), std::string::npos) << result.output;

    QV_FileStream in;
    ASSERT_EQ(in.Open(out.c_str(), true), 0);
    VornDoc saved(&in);
    ASSERT_FALSE(saved.fReadFailed);
    // Casting a null pointer gives null again, so the check after the cast still catches a name
    // that was not found. The cast itself does not test the layer's kind.
    auto* rig = static_cast<BoneLayer*>(saved.LayerByName("Rig"));
    ASSERT_NE(rig, nullptr);
    M_Bone* bone = rig->Skeleton()->GetBone(1);
    ASSERT_NE(bone, nullptr);
    EXPECT_TRUE(bone->fAnimAngle.HasKey(12));
    EXPECT_EQ(bone->fParent, 0);
    // The refused assignment left bone 0 as a root, for which the parent is -1.
    EXPECT_EQ(rig->Skeleton()->GetBone(0)->fParent, -1);
    auto* mouth = static_cast<SwitchLayer*>(saved.LayerByName("Mouth"));
    ASSERT_NE(mouth, nullptr);
    EXPECT_TRUE(mouth->GetValue(12) == "open");
    auto* dust = static_cast<ParticleLayer*>(saved.LayerByName("Dust"));
    ASSERT_NE(dust, nullptr);
    // The two counts come back through reference arguments in the order the script set them: 30 in
    // total, 10 for the preview.
    int32_t total = 0, preview = 0;
    dust->GetNumParticles(total, preview);
    EXPECT_EQ(total, 30);
    EXPECT_EQ(preview, 10);
    EXPECT_EQ(dust->Lifetime(), 40);
    auto* model = static_cast<Mesh3DLayer*>(saved.LayerByName("Model"));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->Mesh().CountPoints(), 2);
    // Checking x and z shows that one factor was used for both: 4 became 1 and 1 became 0.25.
    EXPECT_FLOAT_EQ(model->Mesh().Point(1).x, 1);
    EXPECT_FLOAT_EQ(model->Mesh().Point(1).z, 0.25f);
    auto* sound = static_cast<AudioLayer*>(saved.LayerByName("Sound"));
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(sound->fAudioLevel.GetValue(12), 0.5f);
    fs::remove_all(folder);
}

// A script that gives a 3D layer a model wound the other way gets one console line saying where
// its polygon orientation is turned round; a correct model gets none.
TEST(HarnessLayerKinds, ImportingAModelWoundTheOtherWaySaysSoOnce)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "harness_model_winding";
    // The same steps run on two models. The correct one guards against a notice that appears for
    // every model, the reversed one against a notice that is missing or repeated.
    for (const char* file : { "cube.obj", "cube_reversed.obj" }) {
        SCOPED_TRACE(file);
        // Clearing the folder in each round makes sure that the script and document are the ones
        // written for this model.
        fs::remove_all(folder);
        fs::create_directories(folder / "scripts" / "menu");
        std::ofstream(folder / "scripts" / "menu" / "load.lua", std::ios::binary)
            << "Load = {} ScriptName = 'Load'\nfunction Load:UILabel() return 'Load model' end\n"
               "function Load:Run(si)\n  si:LayerAs3D(si.document:LayerByName('Model')):SetSourceMesh('"
            << CELVANE_TEST_DATA << "/models/" << file << "')\n  print('loaded')\nend\n";
        {
            VornDoc doc;
            auto* model = new Mesh3DLayer;
            model->SetName("Model");
            doc.AddLayer(model);
            doc.SetPath((folder / "in.vorn").c_str());
            ASSERT_EQ(doc.Save(""), 0);
        }
        // Nothing is saved here, since the result under test is the console output.
        const Result result
            = RunScriptHarness("--app " + folder.string() + " --doc " + (folder / "in.vorn").string() + " --menu 'Load model'");
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("loaded"), std::string::npos) << result.output;
        const size_t notice = result.output.find("Polygon orientation");
        if (std::string(file) == "cube.obj") {
            EXPECT_EQ(notice, std::string::npos) << result.output;
        } else {
            // This has to be fatal: if the notice were missing, notice + 1 would wrap round to 0
            // and the next search would start from the beginning.
            ASSERT_NE(notice, std::string::npos) << result.output;
            // The search resumes one character past the first hit, so it finds only a second
            // notice.
            EXPECT_EQ(result.output.find("Polygon orientation", notice + 1), std::string::npos) << "said once";
        }
    }
    fs::remove_all(folder);
}

} // namespace
