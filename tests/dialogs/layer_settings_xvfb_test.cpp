// Layer Settings as a person meets it: the layer_settings utility on a document made here, under
// a private X server, typed into and clicked with xdotool, and the document OK saved read back.
#include <algorithm>
#include <filesystem>

#include "../lib_vorn/tools/read_document.h"
#include "../toolkit/demo_session.h"
#include "masking_modes.h"
#include "meshlayer.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

#ifndef CELVANE_LAYER_SETTINGS
#define CELVANE_LAYER_SETTINGS ""
#endif

namespace {

class LayerSettingsSession : public DemoSession {
protected:
    // A document with one vector layer "Layer 1" at half opacity, its dialog on the screen.
    void Start()
    {
        auto* layer = new MeshLayer;
        layer->fAlpha.SetValue(0, 0.5f);
        Start(layer);
    }
    // A document with that layer as "Layer 1", its dialog on the screen.
    void Start(VornLayer* layer)
    {
        RegisterShapeStyles();
        fIn = fRoot.File("in.txt");
        fOut = fRoot.File("out.txt");
        {
            VornDoc doc;
            ASSERT_TRUE(doc.SetShape(640, 480));
            layer->SetName("Layer 1");
            doc.AddLayer(layer);
            doc.SetPath(fIn.c_str());
            ASSERT_EQ(doc.Save(nullptr), 0);
        }
        StartProgram(CELVANE_LAYER_SETTINGS, { fIn, fOut, "--layer", "Layer 1" }, "ready");
        if (HasFatalFailure() || IsSkipped())
            return;
        for (const char* name : { "name", "opacity", "ok", "cancel" })
            ASSERT_TRUE(fBoxes.count(name)) << name << "\n" << Output();
        ASSERT_TRUE(WaitForWindow("Layer Settings")) << Output();
    }
    void TypeInto(const std::string& field, const std::string& text)
    {
        ClickBox(field);
        Keys("ctrl+a");
        Xdo({ "type", "--delay", "40", text });
    }
    // The saved document's only layer.
    std::unique_ptr<VornDoc> Saved()
    {
        int status = -1;
        EXPECT_TRUE(WaitForExit(status)) << Output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
        EXPECT_NE(Output().find("OK"), std::string::npos) << Output();
        return std::unique_ptr<VornDoc>(ReadDocument(fOut.c_str()));
    }

    std::string fIn;
    std::string fOut;
};

} // namespace

// Opacity 150 and OK: a beep, the dialog stays; OK again stores the 100 the field now holds.
TEST_F(LayerSettingsSession, OpacityBeyondTheRangeBeepsAndStaysThenStoresTheClampedValue)
{
    Start();
    if (HasFatalFailure() || IsSkipped())
        return;
    TypeInto("opacity", "150");
    ClickBox("ok");
    ASSERT_TRUE(WaitFor("beep")) << Output();
    usleep(300000);
    EXPECT_EQ(waitpid(fDemo, nullptr, WNOHANG), 0) << Output();
    EXPECT_TRUE(WaitForWindow("Layer Settings"));
    EXPECT_EQ(Output().find("OK"), std::string::npos) << Output();

    ClickBox("ok");
    std::unique_ptr<VornDoc> saved = Saved();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->CountLayers(), 1);
    EXPECT_FLOAT_EQ(saved->Layer(0)->fAlpha.GetValue(0), 1.0f);
    EXPECT_EQ(Count("beep"), 1) << Output();
}

TEST_F(LayerSettingsSession, ANameTypedAndOkIsWritten)
{
    Start();
    if (HasFatalFailure() || IsSkipped())
        return;
    TypeInto("name", "Hero");
    ClickBox("ok");
    std::unique_ptr<VornDoc> saved = Saved();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->CountLayers(), 1);
    EXPECT_STREQ(saved->Layer(0)->Name().CString(), "Hero");
    EXPECT_FLOAT_EQ(saved->Layer(0)->fAlpha.GetValue(0), 0.5f);
}

TEST_F(LayerSettingsSession, CancelWritesNothing)
{
    Start();
    if (HasFatalFailure() || IsSkipped())
        return;
    TypeInto("name", "Villain");
    ClickBox("cancel");
    int status = -1;
    ASSERT_TRUE(WaitForExit(status)) << Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    EXPECT_NE(Output().find("CANCEL"), std::string::npos) << Output();
    EXPECT_FALSE(std::filesystem::exists(fOut));
}

// Each row: a layer holding what a document file may hold but the dialog would not make of it as
// it stands. OK on the dialog as it opened saves the document exactly as it was read.
namespace {

struct HeldLayer {
    const char* what;
    VornLayer* (*make)();
};

const HeldLayer kHeldLayers[] = {
    { "opacity keyed, effects not animated",
        [] {
            auto* layer = new MeshLayer;
            layer->SetAnimatedLayerEffects(false);
            layer->fAlpha.SetValue(0, 1.0f);
            layer->fAlpha.SetValue(48, 0.5f);
            return static_cast<VornLayer*>(layer);
        } },
    { "a masking mode no button offers",
        [] {
            auto* layer = new MeshLayer;
            layer->SetMaskingMode(MM_SUB_MASK);
            return static_cast<VornLayer*>(layer);
        } },
    { "line noise of 0 pixels, below the field's 1",
        [] {
            auto* layer = new MeshLayer;
            layer->fNoiseAmp = 0;
            return static_cast<VornLayer*>(layer);
        } },
};

class UntouchedLayerSettings : public LayerSettingsSession, public ::testing::WithParamInterface<int> { };

} // namespace

TEST_P(UntouchedLayerSettings, OkSavesTheLayerAsItWas)
{
    const HeldLayer& row = kHeldLayers[GetParam()];
    SCOPED_TRACE(row.what);
    Start(row.make());
    if (HasFatalFailure() || IsSkipped())
        return;
    ClickBox("ok");
    std::unique_ptr<VornDoc> saved = Saved();
    EXPECT_EQ(Count("beep"), 0) << Output();
    // The header says when each was written.
    const std::string in = fRoot.Get("in.txt");
    const std::string out = fRoot.Get("out.txt");
    EXPECT_EQ(out.substr(std::min(out.size(), out.find("### static values"))),
        in.substr(std::min(in.size(), in.find("### static values"))));
}

INSTANTIATE_TEST_SUITE_P(HeldLayers, UntouchedLayerSettings,
    ::testing::Range(0, int(sizeof kHeldLayers / sizeof kHeldLayers[0])));
