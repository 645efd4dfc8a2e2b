// The Layers panel and its tree, driven through their own entry points without a window: new,
// duplicated and deleted layers, and the tree's clicks, double clicks and drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../lib_vorn/media_test_support.h"
#include "../support/nested_groups.h"
#include "../support/ordinary_user.h"
#include "app_prefs.h"
#include "audiolayer.h"
#include "bonelayer.h"
#include "command_ids.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "interface_fonts.h"
#include "layer_view.h"
#include "layer_wnd.h"
#include "meshlayer.h"
#include "movie_count_watch.h"
#include "panel_ids.h"
#include "qv_button.h"
#include "qv_interface_thread.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_memstream.h"
#include "qv_sound_clip.h"
#include "qv_stopwatch.h"
#include "switchlayer.h"
#include "vorndoc.h"

namespace {

class RecordingPanel : public LayerWnd {
public:
    explicit RecordingPanel(VornDoc* doc)
        : LayerWnd(nullptr, doc)
    {
    }
    void TreeNotice(int32_t what) override
    {
        notices.push_back(what);
        LayerWnd::TreeNotice(what);
    }
    std::vector<int32_t> notices;
};

std::vector<std::string> gAlerts;
int32_t gAlertAnswer = 0;

int32_t RecordAlert(QV_Wnd*, const char* line1, const char* line2, const char*, const char*)
{
    gAlerts.push_back(std::string(line1 ? line1 : "") + (line2 ? std::string(" | ") + line2 : ""));
    return gAlertAnswer;
}

int gSettingsOpened = 0;
VornLayer* gSettingsLayer = nullptr;

bool gSettingsForNewLayer = false;
void RecordSettings(QV_Wnd*, VornDoc*, VornLayer* layer, bool newLayer)
{
    gSettingsForNewLayer = newLayer;
    gSettingsOpened++;
    gSettingsLayer = layer;
}

uint32_t gTicks = 0;
uint32_t Ticks()
{
    return gTicks;
}

// A mono 16-bit sound of a tenth of a second.
void WriteWave(const std::string& path)
{
    const uint32_t rate = 8000;
    const uint32_t samples = 800;
    const uint32_t bytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < samples; i++)
        u16(uint16_t(int16_t((i % 40) * 500 - 10000)));
}

class LayerPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateInterfaceFonts();
        gLayerAlert = RecordAlert;
        gRunLayerDlog = RecordSettings;
        gAlerts.clear();
        gAlertAnswer = 0;
        gSettingsOpened = 0;
        gSettingsLayer = nullptr;
        // Presses are far apart in time unless a test says otherwise.
        QV_SetStopwatchTickSource(Ticks);
        gTicks = 1000;
        doc.SetShape(640, 480);
        first = Add("Layer 1");
        doc.SetSelLayer(first);
        panel = new RecordingPanel(&doc);
    }
    void TearDown() override
    {
        delete panel;
        gRunLayerDlog = nullptr;
        QV_SetStopwatchTickSource(nullptr);
        DeleteInterfaceFonts();
    }
    VornLayer* Add(const char* name, GroupLayer* group = nullptr)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        if (group)
            group->AddLayer(layer);
        else
            doc.AddLayer(layer);
        return layer;
    }
    GroupLayer* AddGroup(const char* name)
    {
        auto* group = new GroupLayer;
        group->SetName(name);
        group->Expand(true);
        doc.AddLayer(group);
        return group;
    }
    // Names of a list from the bottom of the stack up.
    static std::string Names(const QV_ArrayList& list)
    {
        std::string names;
        for (int32_t i = 0; i < list.fCount; i++)
            names += std::string(i ? "," : "") + static_cast<VornLayer*>(list.fItems[i])->fName.CString();
        return names;
    }
    LayerView* Tree() { return panel->fTree; }
    int32_t Row() { return Tree()->fRowHeight; }
    // A point on the name of the row (0 is the top row), in the upper or lower half.
    int32_t NameX() { return 300; }
    int32_t RowY(int32_t row, bool lower = false) { return row * Row() + (lower ? Row() - 3 : 3); }
    int32_t EyeX() { return Tree()->fMargin + 2; }
    void Click(int32_t x, int32_t y, int32_t modifiers = 0)
    {
        if (!fKeepTime)
            gTicks += 1000;
        Tree()->MouseDown(x, y, 1, modifiers, nullptr);
        Tree()->MouseUp(x, y, 1, modifiers, nullptr);
    }
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t modifiers = 0)
    {
        gTicks += 1000;
        Tree()->MouseDown(x0, y0, 1, modifiers, nullptr);
        Tree()->MouseMoved((x0 + x1) / 2, (y0 + y1) / 2, modifiers, nullptr);
        Tree()->MouseMoved(x1, y1, modifiers, nullptr);
        Tree()->MouseUp(x1, y1, 1, modifiers, nullptr);
    }

    VornDoc doc;
    VornLayer* first = nullptr;
    RecordingPanel* panel = nullptr;
    bool fKeepTime = false;
};

TEST(DuplicateName, CountsOnFromTheLastNumber)
{
    struct Case {
        const char* name;
        const char* copy;
    };
    for (const Case& c : { Case { "Take 9", "Take 10" }, Case { "Layer", "Layer 2" }, Case { "Eyes 2", "Eyes 3" },
             Case { "Arm 2b", "Arm 3" }, Case { "Tail ", "Tail  2" }, Case { "Big Arm x", "Big Arm x 2" },
             Case { "", " 2" } })
        EXPECT_EQ(std::string(DuplicateName(c.name).CString()), c.copy) << c.name;
}

TEST_F(LayerPanelTest, DuplicateLandsDirectlyAboveWithEveryChannel)
{
    VornLayer* top = Add("Top");
    first->SetName("Take 9");
    first->fAlpha.SetValue(7, 0.25f);
    first->fTranslation.SetValue(3, QV_Vector3 { 1, 2, 0 });
    panel->DuplicateLayer();
    ASSERT_EQ(Names(doc.fLayers), "Take 9,Take 10,Top");
    VornLayer* copy = doc.GetSelectedLayer();
    EXPECT_EQ(std::string(copy->fName.CString()), "Take 10");
    EXPECT_EQ(copy->fAlpha.CountKeys(), first->fAlpha.CountKeys());
    EXPECT_FLOAT_EQ(copy->fAlpha.GetValue(7), 0.25f);
    EXPECT_EQ(copy->fTranslation.CountKeys(), first->fTranslation.CountKeys());
    EXPECT_NE(copy, top);
    EXPECT_EQ(panel->notices.back(), 1006);
    EXPECT_EQ(doc.fUndoLevel, 1);
}

TEST_F(LayerPanelTest, NewLayersGoAboveTheCurrentOneAndShowFromTheCurrentFrame)
{
    VornLayer* zero = panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(std::string(zero->fName.CString()), "Layer 2");
    EXPECT_EQ(Names(doc.fLayers), "Layer 1,Layer 2");
    const int32_t plainKeys = zero->fVisibility.CountKeys();
    EXPECT_FLOAT_EQ(static_cast<MeshLayer*>(zero)->fNoiseAmp, 6.0f / 480);

    doc.SetCurFrame(12);
    VornLayer* later = panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr);
    EXPECT_FALSE(later->fVisibility.GetValue(11));
    EXPECT_TRUE(later->fVisibility.GetValue(12));
    EXPECT_EQ(doc.GetSelectedLayer(), later);
    EXPECT_EQ(doc.fUndoLevel, 2);

    // A group made inside a group: the new layer lands in the current layer's group.
    GroupLayer* group = AddGroup("G");
    VornLayer* inside = Add("In", group);
    doc.SetSelLayer(inside);
    VornLayer* sub = panel->NewLayer(CMD_NEW_GROUP_LAYER, nullptr);
    EXPECT_EQ(sub->Parent(), group);
    // "Layer 2" and "Layer 3" are taken: the name counts on past them.
    EXPECT_EQ(Names(group->fLayers), "In,Layer 4");
    EXPECT_TRUE(static_cast<GroupLayer*>(sub)->IsExpanded());
    (void)plainKeys;
}

// A layer put into the tree above the current one changed no other layer but the group it
// joined: the document says so, and a canvas of thousands of layers keeps drawing those below
// from its picture of them.
TEST_F(LayerPanelTest, ALayerPutIntoTheTreeIsNotedAsTouchingItAndItsGroupAlone)
{
    GroupLayer* group = AddGroup("G");
    VornLayer* inside = Add("In", group);
    struct Case {
        const char* what;
        VornLayer* current;
        std::function<void()> step;
    };
    const std::vector<Case> cases = {
        { "New Layer > Vector", first, [this] { panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr); } },
        { "New Layer > Group", first, [this] { panel->NewLayer(CMD_NEW_GROUP_LAYER, nullptr); } },
        { "New Layer > Group in a group", inside, [this] { panel->NewLayer(CMD_NEW_GROUP_LAYER, nullptr); } },
        { "Duplicate", first, [this] { panel->DuplicateLayer(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.SetSelLayer(c.current);
        const uint64_t before = doc.Changes();
        c.step();
        VornLayer* made = doc.GetSelectedLayer();
        ASSERT_NE(made, c.current);
        const VornDoc::Restack& restack = doc.LastRestack();
        EXPECT_EQ(restack.before, before);
        EXPECT_EQ(restack.after, doc.Changes());
        EXPECT_EQ(restack.touched, (std::vector<const VornLayer*> { made, c.current->Parent() }));
    }
}

TEST_F(LayerPanelTest, MediaLayersStartAtTheCurrentFrame)
{
    ScratchFolder scratch;
    const std::string sound = scratch.File("beep.wav");
    WriteWave(sound);
    const std::string picture = std::string(CELVANE_SOURCE_DIR) + "/data/swatches/Spectrum.png";

    doc.SetCurFrame(1);
    VornLayer* early = panel->NewLayer(CMD_NEW_IMAGE_LAYER, picture.c_str());
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(std::string(early->fName.CString()), "Spectrum.png");
    EXPECT_EQ(early->TimingOffset(), 0);
    EXPECT_TRUE(early->fVisibility.GetValue(0));
    EXPECT_EQ(early->fVisibility.CountKeys(), ImageLayer().fVisibility.CountKeys());
    EXPECT_EQ(static_cast<ImageLayer*>(early)->fShapeWidth, -1);

    doc.SetCurFrame(12);
    for (int32_t command : { CMD_NEW_IMAGE_LAYER, CMD_NEW_AUDIO_LAYER }) {
        VornLayer* layer
            = panel->NewLayer(command, command == CMD_NEW_IMAGE_LAYER ? picture.c_str() : sound.c_str());
        ASSERT_NE(layer, nullptr) << command;
        EXPECT_EQ(layer->TimingOffset(), -11) << command;
        EXPECT_FALSE(layer->fVisibility.GetValue(0)) << command;
        EXPECT_TRUE(layer->fVisibility.GetValue(12)) << command;
    }

    // A sound that cannot be read leaves nothing behind but the alert.
    const int32_t count = doc.CountLayers();
    const std::string junk = scratch.File("junk.wav");
    std::ofstream(junk) << "not a sound";
    EXPECT_EQ(panel->NewLayer(CMD_NEW_AUDIO_LAYER, junk.c_str()), nullptr);
    EXPECT_EQ(doc.CountLayers(), count);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("not supported"), std::string::npos);

    // A third audio layer is refused, also when the file came with the message.
    panel->NewLayer(CMD_NEW_AUDIO_LAYER, sound.c_str());
    ASSERT_EQ(doc.CountLayers(), count + 1);
    LayerWnd::ImportAudioLayer(panel, sound.c_str());
    EXPECT_EQ(doc.CountLayers(), count + 1);
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_NE(gAlerts[1].find("No more than 2 audio layers"), std::string::npos);
    RunLayerImport(&doc, panel, panel, nullptr, CMD_IMPORT_AUDIO, sound.c_str());
    EXPECT_EQ(doc.CountLayers(), count + 1);
    EXPECT_EQ(gAlerts.size(), 3u);
}

TEST_F(LayerPanelTest, ASecondMovieLayerIsRefused)
{
    auto* movie = new ImageLayer;
    movie->fImagePath = QV_Path("/nowhere/first.mp4");
    doc.AddLayer(movie);
    ASSERT_TRUE(movie->IsMovieLayer());
    RunLayerImport(&doc, panel, panel, nullptr, CMD_IMPORT_MOVIE, "/nowhere/clip.mp4");
    EXPECT_EQ(doc.CountLayers(), 2);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("one video layer"), std::string::npos);
}

// A movie imported into the editor's document decodes nothing of its sound on the interface
// thread: the sound comes with the count of its pictures aside, as for a movie in a document
// opened, which outputs wait for. The record names it from the start.
TEST_F(LayerPanelTest, AnImportedMovieReadsItsSoundWithItsCountAside)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = folder.Path("sounding.mp4");
    ASSERT_TRUE(MakeSoundingMovie(movie));
    ClaimInterfaceThread();
    const MovieCountWatch watch { [](void*) {}, nullptr, nullptr };
    doc.SetMovieCountWatch(&watch);
    doc.SetFps(24);
    RunLayerImport(&doc, panel, panel, nullptr, CMD_IMPORT_MOVIE, movie.c_str());
    auto* layer = dynamic_cast<ImageLayer*>(doc.GetSelectedLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Sound(), nullptr) << "the sound was decoded at the import";
    EXPECT_EQ(std::string(layer->AudioFile().CString()), movie);
    QV_MemStream record;
    ASSERT_EQ(record.Open(0), 0);
    layer->WriteRecord(&record);
    const std::string text(record.Data(), size_t(record.Size()));
    const size_t named = text.find("audio_file");
    ASSERT_NE(named, std::string::npos) << text;
    EXPECT_EQ(text.find(movie, named), text.find('"', named) + 1) << text;

    // An output opens the movie where it draws it and waits for the count, which brings the sound.
    layer->LoadMedia(32);
    EXPECT_TRUE(layer->MovieCounting());
    layer->FinishMovieCount();
    ASSERT_NE(layer->Sound(), nullptr);
    EXPECT_GT(layer->Sound()->GetMaxAmplitude(0.5f, 1.0f), 0.1f);
}

// A picture, movie or sound that cannot be read is refused at its import with the file and why,
// rather than coming in as a layer that shows or plays nothing; the document keeps its layers.
TEST_F(LayerPanelTest, FilesThatCannotBeReadAreRefusedAtImportWithTheirReason)
{
    namespace fs = std::filesystem;
    ScratchFolder scratch;
    WriteWave(scratch.File("locked.wav"));
    scratch.Put("locked.png", "not read");
    scratch.Put("locked.mp4", "not read");
    fs::create_directories(scratch.File("folder.png"));
    scratch.Put("junk.wav", "not a sound");
    ordinary_user::OpenToEveryone(scratch.Path());
    for (const char* locked : { "locked.wav", "locked.png", "locked.mp4" })
        fs::permissions(scratch.File(locked), fs::perms::owner_write);

    const std::string cannot = "The file could not be imported. | ";
    const struct {
        int32_t command;
        const char* file;
        std::string alert;
    } cases[] = {
        { CMD_IMPORT_IMAGE, "locked.png", cannot + scratch.File("locked.png") + ": you are not allowed to read it." },
        { CMD_IMPORT_MOVIE, "locked.mp4", cannot + scratch.File("locked.mp4") + ": you are not allowed to read it." },
        { CMD_IMPORT_AUDIO, "locked.wav", cannot + scratch.File("locked.wav") + ": you are not allowed to read it." },
        { CMD_IMPORT_IMAGE, "folder.png", cannot + scratch.File("folder.png") + ": it is a folder, not a file." },
        { CMD_IMPORT_IMAGE, "gone.png", cannot + scratch.File("gone.png") + ": there is no such file." },
        { CMD_IMPORT_AUDIO, "junk.wav",
            "The selected audio file is not supported. | " + scratch.File("junk.wav")
                + ": this is not a WAV file." },
    };
    auto importEach = [&]() {
        std::string said;
        for (const auto& c : cases) {
            gAlerts.clear();
            const int32_t before = doc.CountLayers();
            RunLayerImport(&doc, panel, panel, nullptr, c.command, scratch.File(c.file).c_str());
            said += std::to_string(doc.CountLayers() - before) + " " + (gAlerts.empty() ? "" : gAlerts[0]) + "\n";
        }
        return said;
    };
    std::string expected;
    for (const auto& c : cases)
        expected += "0 " + c.alert + "\n";
    std::string said;
    std::string why;
    const bool ran = ordinary_user::Run(importEach, said, why);
    for (const char* locked : { "locked.wav", "locked.png", "locked.mp4" })
        fs::permissions(scratch.File(locked), fs::perms::owner_read | fs::perms::owner_write);
    if (!ran)
        GTEST_SKIP() << "importing as an ordinary user: " << why;
    EXPECT_EQ(said, expected);
}

TEST_F(LayerPanelTest, DrawingKindsAreDisabledAwayFromFrameZeroWhenThePreferenceSaysSo)
{
    const bool saved = gPrefs.disableDrawingToolsNonZero;
    gPrefs.disableDrawingToolsNonZero = true;
    doc.SetCurFrame(5);
    panel->PostMessage(CMD_NEW_LAYER_MENU);
    for (int32_t id : { CMD_NEW_VECTOR_LAYER, CMD_NEW_GROUP_LAYER, CMD_NEW_BONE_LAYER, CMD_NEW_SWITCH_LAYER,
             CMD_NEW_PARTICLE_LAYER })
        EXPECT_FALSE(panel->fNewMenu->IsEnabled(id)) << id;
    for (int32_t id : { CMD_NEW_IMAGE_LAYER, CMD_NEW_AUDIO_LAYER })
        EXPECT_TRUE(panel->fNewMenu->IsEnabled(id)) << id;
    doc.SetCurFrame(0);
    panel->PostMessage(CMD_NEW_LAYER_MENU);
    EXPECT_TRUE(panel->fNewMenu->IsEnabled(CMD_NEW_VECTOR_LAYER));
    gPrefs.disableDrawingToolsNonZero = saved;
    // Groups, particles and notes have their items after the five kinds.
    EXPECT_EQ(std::string(panel->fNewMenu->ItemLabel(CMD_NEW_NOTE_LAYER).CString()), "Note");
}

TEST_F(LayerPanelTest, ANoteLayerOpensItsSettings)
{
    VornLayer* note = panel->NewLayer(CMD_NEW_NOTE_LAYER, nullptr);
    EXPECT_EQ(gSettingsOpened, 1);
    EXPECT_EQ(gSettingsLayer, note);
    // Its settings join the step that made it.
    EXPECT_TRUE(gSettingsForNewLayer);
    panel->PostMessage(CMD_LAYER_SETTINGS);
    EXPECT_EQ(gSettingsOpened, 2);
    EXPECT_FALSE(gSettingsForNewLayer);
}

TEST_F(LayerPanelTest, DeletingAsksFirstKeepsTheLastLayerAndIsOneStep)
{
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    EXPECT_FALSE(panel->fDeleteButton->IsEnabled());
    panel->DeleteLayer();
    EXPECT_EQ(doc.CountLayers(), 1);

    VornLayer* second = Add("Layer 2");
    doc.SetSelLayer(second);
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    EXPECT_TRUE(panel->fDeleteButton->IsEnabled());
    doc.PrepUndo(second);
    ASSERT_EQ(doc.fUndoLevel, 1);
    gAlertAnswer = 1; // No
    panel->DeleteLayer();
    EXPECT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(doc.fUndoLevel, 1);
    gAlertAnswer = 0; // Yes
    panel->DeleteLayer();
    EXPECT_EQ(Names(doc.fLayers), "Layer 1");
    EXPECT_EQ(doc.GetSelectedLayer(), first);
    EXPECT_EQ(doc.fUndoLevel, 2);
    EXPECT_EQ(gAlerts.back(), "Are you sure you want to delete the selected layer?");

    // In a group the one below takes over, and the group itself when it empties.
    GroupLayer* group = AddGroup("G");
    VornLayer* a = Add("A", group);
    VornLayer* b = Add("B", group);
    doc.SetSelLayer(b);
    panel->DeleteLayer();
    EXPECT_EQ(doc.GetSelectedLayer(), a);
    panel->DeleteLayer();
    EXPECT_EQ(doc.GetSelectedLayer(), group);
}

TEST_F(LayerPanelTest, TheTreeShowsTheTopOfTheStackFirstAndIndentsGroups)
{
    GroupLayer* group = AddGroup("G");
    VornLayer* inner = Add("Inner", group);
    Tree()->Draw();
    EXPECT_EQ(Tree()->fRowCount, 3);
    int32_t x = 0;
    int32_t top = 0;
    EXPECT_EQ(Tree()->LayerAt(NameX(), RowY(0), x, top), group);
    EXPECT_EQ(Tree()->LayerAt(NameX(), RowY(1), x, top), inner);
    EXPECT_EQ(x, Tree()->fIndent);
    EXPECT_EQ(Tree()->LayerAt(NameX(), RowY(2), x, top), first);
    EXPECT_EQ(Tree()->LayerAt(NameX(), RowY(3), x, top), nullptr);
    EXPECT_EQ(Tree()->LayerAt(NameX(), -5, x, top), group);
    group->Expand(false);
    Tree()->Draw();
    EXPECT_EQ(Tree()->fRowCount, 2);
}

TEST_F(LayerPanelTest, AltClickSolosAndUnsolos)
{
    VornLayer* b = Add("B");
    VornLayer* c = Add("C");
    c->fVisible = false;
    // Rows: C, B, Layer 1. Alt on B, one of two visible: B alone stays.
    Click(EyeX(), RowY(1), 4);
    EXPECT_TRUE(b->fVisible);
    EXPECT_FALSE(first->fVisible);
    EXPECT_FALSE(c->fVisible);
    // Alt on the only visible one shows them all.
    Click(EyeX(), RowY(1), 4);
    EXPECT_TRUE(first->fVisible && b->fVisible && c->fVisible);
    // A plain click toggles.
    Click(EyeX(), RowY(0));
    EXPECT_FALSE(c->fVisible);
    EXPECT_EQ(doc.GetSelectedLayer(), first);
}

TEST_F(LayerPanelTest, SelectingAHiddenLayerShowsItAndMovesTheSolo)
{
    VornLayer* b = Add("B");
    b->fVisible = false;
    Click(NameX(), RowY(0));
    EXPECT_EQ(doc.GetSelectedLayer(), b);
    EXPECT_TRUE(b->fVisible);
    EXPECT_FALSE(first->fVisible);
    // Shift marks both for a group drag; a plain press on an unmarked one clears the marks.
    Click(NameX(), RowY(1), 1);
    EXPECT_TRUE(first->fSecondarySelection && b->fSecondarySelection);
    EXPECT_EQ(doc.CountSelectedLayers(), 2);
}

TEST_F(LayerPanelTest, ASecondPressWithinHalfASecondOpensTheSettingsAtRelease)
{
    fKeepTime = true;
    VornLayer* b = Add("B");
    doc.SetSelLayer(b);
    gTicks = 1000;
    Click(NameX(), RowY(0));
    gTicks = 1300;
    Tree()->MouseDown(NameX(), RowY(0), 1, 0, nullptr);
    EXPECT_EQ(gSettingsOpened, 0);
    Tree()->MouseUp(NameX(), RowY(0), 1, 0, nullptr);
    EXPECT_EQ(gSettingsOpened, 1);
    EXPECT_EQ(gSettingsLayer, b);

    // Too slow, or a press on another layer: no dialog.
    gTicks = 5000;
    Click(NameX(), RowY(0));
    gTicks = 5600;
    Click(NameX(), RowY(0));
    gTicks = 5700;
    Click(NameX(), RowY(1));
    EXPECT_EQ(gSettingsOpened, 1);

    // A drag and, a moment after, a press on the layer it moved: a second drag, not a double click.
    doc.SetSelLayer(b);
    gTicks = 9000;
    Tree()->MouseDown(NameX(), RowY(0), 1, 0, nullptr);
    Tree()->MouseMoved(NameX(), RowY(1, true), 0, nullptr);
    Tree()->MouseUp(NameX(), RowY(1, true), 1, 0, nullptr);
    gTicks = 9200;
    Click(NameX(), RowY(1));
    EXPECT_EQ(gSettingsOpened, 1);
}

TEST_F(LayerPanelTest, AShortDragIsAClick)
{
    Add("B");
    doc.PrepUndo(first);
    panel->notices.clear();
    Drag(NameX(), RowY(1), NameX() + 3, RowY(1) - 3);
    EXPECT_EQ(Names(doc.fLayers), "Layer 1,B");
    EXPECT_EQ(doc.fUndoLevel, 1);
    // A release in place changes the selection alone.
    EXPECT_EQ(panel->notices, (std::vector<int32_t> { 1006, 1009 }));
}

TEST_F(LayerPanelTest, DraggingReorders)
{
    Add("B");
    Add("C");
    // Rows C, B, Layer 1: drop Layer 1 into the upper half of C: on top.
    Drag(NameX(), RowY(2), NameX(), RowY(0));
    EXPECT_EQ(Names(doc.fLayers), "B,C,Layer 1");
    // Below the last row: the bottom of the top level.
    Drag(NameX(), RowY(0), NameX(), RowY(6));
    EXPECT_EQ(Names(doc.fLayers), "Layer 1,B,C");
    // The lower half of a plain layer: just below it.
    Drag(NameX(), RowY(2), NameX(), RowY(0, true));
    EXPECT_EQ(Names(doc.fLayers), "B,Layer 1,C");
}

// The whole tree, bottom first, groups' layers in brackets, the current layer starred.
std::string TreeText(const QV_ArrayList& list, const VornLayer* selected)
{
    std::string text;
    for (int32_t i = 0; i < list.fCount; i++) {
        auto* layer = static_cast<VornLayer*>(list.fItems[i]);
        text += std::string(i ? "," : "") + layer->fName.CString() + (layer == selected ? "*" : "");
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            text.append("[").append(TreeText(group->fLayers, selected)).append("]");
    }
    return text;
}

// Every step of the panel and its tree is one step of the history: Ctrl+Z takes back that step
// and nothing before it, Ctrl+Shift+Z brings it back, and an edit made before stays.
TEST_F(LayerPanelTest, EveryLayerStepIsOneUndoStepOfItsOwn)
{
    struct Case {
        const char* what;
        // The current layer's name before the step.
        const char* current;
        std::function<void()> step;
        const char* after;
    };
    const Case cases[] = {
        { "new", "Layer 1", [this] { panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr); },
            "Layer 1,Layer 3*,G[S,T]" },
        { "new in a group", "S", [this] { panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr); },
            "Layer 1,G[S,Layer 3*,T]" },
        { "duplicate", "Layer 1", [this] { panel->DuplicateLayer(); },
            "Layer 1,Layer 2*,G[S,T]" },
        { "duplicate a group", "G", [this] { panel->DuplicateLayer(); },
            "Layer 1,G[S,T],G 2*[S,T]" },
        { "delete", "Layer 1", [this] { panel->DeleteLayer(); }, "G*[S,T]" },
        { "delete a group", "G", [this] { panel->DeleteLayer(); }, "Layer 1*" },
        { "delete in a group", "T", [this] { panel->DeleteLayer(); }, "Layer 1,G[S*]" },
        // Rows: G, T, S, Layer 1.
        { "restack", "Layer 1", [this] { Drag(NameX(), RowY(3), NameX(), RowY(0)); },
            "G[S,T],Layer 1*" },
        { "into a group", "Layer 1",
            [this] { Drag(NameX(), RowY(3), NameX(), RowY(0, true)); },
            "G[S,T,Layer 1*]" },
        { "out of a group", "T", [this] { Drag(NameX(), RowY(1), NameX(), RowY(3)); },
            "Layer 1,T*,G[S]" },
        { "restack in a group", "S", [this] { Drag(NameX(), RowY(2), NameX(), RowY(1)); },
            "Layer 1,G[T,S*]" },
        // Layer 1 and T marked together, dropped above the group: one step for both.
        { "two at once", "Layer 1", [this] { Drag(NameX(), RowY(3), NameX(), RowY(0)); },
            nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VornDoc local;
        local.SetShape(640, 480);
        auto* layer1 = new MeshLayer;
        layer1->SetName("Layer 1");
        local.AddLayer(layer1);
        auto* group = new GroupLayer;
        group->SetName("G");
        group->Expand(true);
        for (const char* name : { "S", "T" }) {
            auto* sub = new MeshLayer;
            sub->SetName(name);
            group->AddLayer(sub);
        }
        local.AddLayer(group);
        VornLayer* current = local.LayerByName(c.current);
        if (!current)
            current = static_cast<VornLayer*>(group->fLayers.fItems[std::string(c.current) == "S" ? 0 : 1]);
        local.SetSelLayer(current);
        if (std::string(c.what) == "two at once") {
            layer1->fSecondarySelection = true;
            static_cast<VornLayer*>(group->fLayers.fItems[1])->fSecondarySelection = true;
        }
        panel->SetDocument(&local);
        // An edit made before the step: it stays when the step is taken back.
        local.PrepUndo(layer1);
        layer1->fAlpha.SetValue(4, 0.5f);
        const std::string before = TreeText(local.fLayers, local.GetSelectedLayer());

        c.step();
        const std::string after = TreeText(local.fLayers, local.GetSelectedLayer());
        if (c.after)
            EXPECT_EQ(after, c.after);
        else
            EXPECT_NE(after, before);
        EXPECT_EQ(local.fUndoLevel, 2);
        for (int round = 0; round < 2; round++) {
            ASSERT_TRUE(local.Undo());
            EXPECT_EQ(TreeText(local.fLayers, local.GetSelectedLayer()), before);
            EXPECT_EQ(layer1->fAlpha.CountKeys(), 2) << "the edit before the step stays";
            ASSERT_TRUE(local.CanRedo());
            ASSERT_TRUE(local.Redo());
            EXPECT_EQ(TreeText(local.fLayers, local.GetSelectedLayer()), after);
        }
        // Taken back, then a new edit: the step's layers that no step reaches any more go.
        ASSERT_TRUE(local.Undo());
        local.PrepUndo(layer1);
        EXPECT_FALSE(local.CanRedo());
        // The edit before is the next step back.
        ASSERT_TRUE(local.Undo());
        ASSERT_TRUE(local.Undo());
        EXPECT_EQ(layer1->fAlpha.CountKeys(), 1);
        panel->SetDocument(&doc);
    }
}

// The tree, bottom first, groups' layers in brackets (a crowd's by their count), hidden layers
// marked with a minus.
std::string ShownText(const QV_ArrayList& list)
{
    std::string text;
    for (int32_t i = 0; i < list.fCount; i++) {
        auto* layer = static_cast<VornLayer*>(list.fItems[i]);
        text += std::string(i ? "," : "") + (layer->fVisible ? "" : "-") + layer->fName.CString();
        if (auto* group = dynamic_cast<GroupLayer*>(layer))
            text.append("[").append(group->CountLayers() > 9 ? std::to_string(group->CountLayers()) : ShownText(group->fLayers)).append("]");
    }
    return text;
}

// Each click of the eye is one step of the history of its own, whatever it shows or hides:
// Ctrl+Z takes back that click and nothing before it, Ctrl+Shift+Z brings it back, and the
// current layer stays the one it was. The step keeps the flags, not the layers.
TEST_F(LayerPanelTest, EachClickOfTheEyeIsOneUndoStepOfItsOwn)
{
    struct Case {
        const char* what;
        std::vector<std::string> hidden;
        const char* clicked;
        int32_t modifiers;
        const char* after;
    };
    const Case cases[] = {
        { "hide", { "C" }, "B", 0, "Layer 1,-B,-C,G[S,T]" },
        { "show", { "C" }, "C", 0, "Layer 1,B,C,G[S,T]" },
        { "solo", { "C" }, "B", MODIFIER_ALT, "-Layer 1,B,-C,-G[S,T]" },
        { "solo in a group", {}, "T", MODIFIER_ALT, "Layer 1,B,C,G[-S,T]" },
        { "all shown again", { "Layer 1", "C", "G" }, "B", MODIFIER_ALT, "Layer 1,B,C,G[S,T]" },
        { "alt on a hidden one", { "C" }, "C", MODIFIER_ALT, "Layer 1,B,C,G[S,T]" },
        { "a crowd", {}, "Crowd", 0, "Layer 1,B,C,G[S,T],-Crowd[400]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VornDoc local;
        local.SetShape(640, 480);
        std::vector<VornLayer*> all;
        const auto add = [&](VornLayer* layer, const char* name, GroupLayer* into) {
            layer->SetName(name);
            if (into)
                into->AddLayer(layer);
            else
                local.AddLayer(layer);
            all.push_back(layer);
            return layer;
        };
        VornLayer* layer1 = add(new MeshLayer, "Layer 1", nullptr);
        add(new MeshLayer, "B", nullptr);
        add(new MeshLayer, "C", nullptr);
        auto* group = static_cast<GroupLayer*>(add(new GroupLayer, "G", nullptr));
        group->Expand(true);
        add(new MeshLayer, "S", group);
        add(new MeshLayer, "T", group);
        if (std::string(c.clicked) == "Crowd") {
            // Hundreds of layers in it, which a snapshot would copy.
            auto* crowd = static_cast<GroupLayer*>(add(new GroupLayer, "Crowd", nullptr));
            for (int32_t i = 0; i < 400; i++)
                add(new MeshLayer, ("Extra " + std::to_string(i)).c_str(), crowd);
        }
        // Selecting shows a layer: the current layer is chosen first, and may be hidden then.
        local.SetSelLayer(layer1);
        VornLayer* clicked = nullptr;
        for (VornLayer* layer : all) {
            const std::string name = layer->fName.CString();
            layer->fVisible = std::find(c.hidden.begin(), c.hidden.end(), name) == c.hidden.end();
            if (name == c.clicked)
                clicked = layer;
        }
        ASSERT_NE(clicked, nullptr);
        panel->SetDocument(&local);
        // An edit made before the click: it stays when the click is taken back.
        local.PrepUndo(layer1);
        layer1->fAlpha.SetValue(4, 0.5f);
        const std::string before = ShownText(local.fLayers);
        const size_t bytesBefore = local.UndoBytes();

        Tree()->Draw();
        int32_t row = 0;
        for (int32_t x = 0, top = 0; row < Tree()->fRowCount; row++) {
            if (Tree()->LayerAt(NameX(), RowY(row), x, top) == clicked)
                break;
        }
        Click(EyeX(), RowY(row), c.modifiers);
        EXPECT_EQ(ShownText(local.fLayers), c.after);
        EXPECT_EQ(local.fUndoLevel, 2);
        EXPECT_LT(local.UndoBytes() - bytesBefore, 16u << 10) << "the step keeps no copy of the layers";
        for (int round = 0; round < 2; round++) {
            ASSERT_TRUE(local.Undo());
            EXPECT_EQ(ShownText(local.fLayers), before);
            EXPECT_EQ(layer1->fAlpha.CountKeys(), 2) << "the edit before the click stays";
            EXPECT_EQ(local.GetSelectedLayer(), layer1);
            ASSERT_TRUE(local.CanRedo());
            ASSERT_TRUE(local.Redo());
            EXPECT_EQ(ShownText(local.fLayers), c.after);
            EXPECT_EQ(local.GetSelectedLayer(), layer1);
        }
        ASSERT_TRUE(local.Undo());
        ASSERT_TRUE(local.Undo());
        EXPECT_EQ(layer1->fAlpha.CountKeys(), 1);
        EXPECT_EQ(ShownText(local.fLayers), before);
        panel->SetDocument(&doc);
    }
}

// A layer made or duplicated in a switch is shown by a key of the switch's value at the current
// frame: Ctrl+Z takes the key back with the layer, Ctrl+Shift+Z puts both back.
TEST_F(LayerPanelTest, ALayerMadeInASwitchIsTakenBackWithTheKeyThatShowedIt)
{
    for (const bool duplicate : { false, true }) {
        SCOPED_TRACE(duplicate ? "duplicate" : "new");
        VornDoc local;
        local.SetShape(640, 480);
        auto* switchLayer = new SwitchLayer;
        switchLayer->SetName("Mouth");
        local.AddLayer(switchLayer);
        VornLayer* shown = nullptr;
        for (const char* name : { "Open", "Shut" }) {
            shown = new MeshLayer;
            shown->SetName(name);
            switchLayer->AddLayer(shown);
        }
        switchLayer->SetValue(0, "Shut");
        switchLayer->SetValue(3, "Open");
        local.SetCurFrame(8);
        local.SetSelLayer(shown);
        panel->SetDocument(&local);
        const std::string keysBefore = "0:Shut,3:Open";
        const auto keys = [&] {
            std::string text;
            AnimString& values = switchLayer->fSwitchValues;
            for (int32_t i = 0; i < values.CountKeys(); i++)
                text += std::string(i ? "," : "") + std::to_string(values.GetKeyWhen(i)) + ":"
                    + values.GetValue(values.GetKeyWhen(i)).CString();
            return text;
        };
        ASSERT_EQ(keys(), keysBefore);

        if (duplicate)
            panel->DuplicateLayer();
        else
            panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr);
        VornLayer* made = local.GetSelectedLayer();
        ASSERT_EQ(made->Parent(), switchLayer);
        const std::string keysAfter = keysBefore + ",8:" + made->fName.CString();
        EXPECT_EQ(keys(), keysAfter);
        EXPECT_EQ(std::string(switchLayer->GetValue(8).CString()), made->fName.CString());
        for (int round = 0; round < 2; round++) {
            ASSERT_TRUE(local.Undo());
            EXPECT_EQ(switchLayer->CountLayers(), 2);
            EXPECT_EQ(keys(), keysBefore);
            EXPECT_EQ(std::string(switchLayer->GetValue(8).CString()), "Open");
            EXPECT_EQ(switchLayer->ShownLayer(nullptr, false), switchLayer->fLayers.fItems[0]);
            ASSERT_TRUE(local.Redo());
            EXPECT_EQ(made->Parent(), switchLayer);
            EXPECT_EQ(keys(), keysAfter);
            EXPECT_EQ(switchLayer->ShownLayer(nullptr, false), made);
        }
        panel->SetDocument(&doc);
    }
}

std::string SavedText(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return std::string(stream.Data(), size_t(stream.Position()));
}

// A drop that leaves the layer where it stood keeps no step, leaves the document unmodified and
// keeps the step waiting to be redone; one that moves it is one step.
TEST_F(LayerPanelTest, ADropWhereTheLayerStandsKeepsNoStep)
{
    VornLayer* second = Add("Layer 2");
    panel->SetDocument(&doc);
    doc.PrepUndo(first);
    first->fAlpha.SetValue(4, 0.5f);
    ASSERT_TRUE(doc.Undo());
    doc.fDirty = false;
    const std::string before = SavedText(doc);
    // Rows: Layer 2, Layer 1. Layer 2 dropped on the upper half of Layer 1 goes just above it.
    Drag(NameX(), RowY(0), NameX(), RowY(1));
    EXPECT_EQ(Names(doc.fLayers), "Layer 1,Layer 2");
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FALSE(doc.fDirty);
    EXPECT_TRUE(doc.CanRedo());
    EXPECT_EQ(SavedText(doc), before);

    Drag(NameX(), RowY(1), NameX(), RowY(0));
    EXPECT_EQ(Names(doc.fLayers), "Layer 2,Layer 1");
    EXPECT_EQ(doc.fUndoLevel, 1);
    EXPECT_TRUE(doc.fDirty);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.fLayers.fItems[1], second);
}

// A choice of the child a switch is keyed to show at the frame already keeps no step, leaves the
// document unmodified and keeps the step waiting to be redone; another child is one step, which
// Undo takes back to the saved document and Redo brings back.
TEST_F(LayerPanelTest, ChoosingTheChildASwitchShowsAlreadyKeepsNoStep)
{
    VornDoc local;
    local.SetShape(640, 480);
    auto* switchLayer = new SwitchLayer;
    switchLayer->SetName("Mouth");
    local.AddLayer(switchLayer);
    for (const char* name : { "Open", "Shut" }) {
        auto* child = new MeshLayer;
        child->SetName(name);
        switchLayer->AddLayer(child);
    }
    switchLayer->SetValue(0, "Shut");
    switchLayer->SetValue(3, "Open");
    local.SetCurFrame(3);
    local.SetSelLayer(switchLayer);
    panel->SetDocument(&local);
    local.PrepUndo(switchLayer);
    switchLayer->SetName("Lips");
    ASSERT_TRUE(local.Undo());
    local.fDirty = false;
    const std::string before = SavedText(local);
    const uint64_t changes = local.Changes();

    QV_Message same(CMD_SWITCH_CHOICE_FIRST);
    panel->HandleMessage(&same);
    EXPECT_EQ(local.fUndoLevel, 0);
    EXPECT_FALSE(local.fDirty);
    EXPECT_EQ(local.Changes(), changes);
    EXPECT_TRUE(local.CanRedo());
    EXPECT_EQ(SavedText(local), before);

    QV_Message other(CMD_SWITCH_CHOICE_FIRST + 1);
    panel->HandleMessage(&other);
    EXPECT_EQ(local.fUndoLevel, 1);
    EXPECT_TRUE(local.fDirty);
    const std::string after = SavedText(local);
    EXPECT_EQ(std::string(switchLayer->GetValue(3).CString()), "Shut");
    ASSERT_TRUE(local.Undo());
    EXPECT_EQ(SavedText(local), before);
    ASSERT_TRUE(local.Redo());
    EXPECT_EQ(SavedText(local), after);
    panel->SetDocument(&doc);
}

// A layer deleted and its step dropped with the history, or its document closed with it
// deleted: it goes once (the sanitizer's leak check and use checks judge).
TEST_F(LayerPanelTest, DeletedLayersLiveWhileAStepNamesThem)
{
    for (int ending = 0; ending < 3; ending++) {
        SCOPED_TRACE(ending);
        auto* local = new VornDoc;
        local->SetShape(640, 480);
        auto* keep = new MeshLayer;
        keep->SetName("Keep");
        local->AddLayer(keep);
        auto* group = new GroupLayer;
        group->SetName("G");
        auto* inner = new MeshLayer;
        inner->SetName("In");
        group->AddLayer(inner);
        local->AddLayer(group);
        local->SetSelLayer(inner);
        panel->SetDocument(local);
        // An edit of a layer inside the group, then the group deleted.
        local->PrepUndo(inner);
        inner->fAlpha.SetValue(3, 0.25f);
        local->SetSelLayer(group);
        panel->DeleteLayer();
        ASSERT_EQ(local->CountLayers(), 1);
        if (ending == 0) {
            local->PrepUndo(nullptr);
        } else if (ending == 1) {
            ASSERT_TRUE(local->Undo());
            ASSERT_TRUE(local->Undo());
            EXPECT_EQ(inner->fAlpha.CountKeys(), 1);
            ASSERT_TRUE(local->Redo());
            ASSERT_TRUE(local->Redo());
            EXPECT_EQ(local->CountLayers(), 1);
        }
        panel->SetDocument(&doc);
        delete local;
    }
}

// A step says where its layers stood and keeps no copy of them: deleting a group of hundreds
// of layers costs the history what a step of a single layer costs, where a snapshot of the
// group would cost it hundreds of kilobytes.
TEST_F(LayerPanelTest, AStepKeepsNoCopyOfTheLayersItMoves)
{
    auto* group = new GroupLayer;
    group->SetName("Crowd");
    for (int32_t i = 0; i < 400; i++) {
        auto* layer = new MeshLayer;
        layer->SetName(("Extra " + std::to_string(i)).c_str());
        group->AddLayer(layer);
    }
    doc.AddLayer(group);
    doc.SetSelLayer(group);
    const size_t before = doc.UndoBytes();
    panel->DeleteLayer();
    ASSERT_EQ(doc.fUndoLevel, 1);
    const size_t step = doc.UndoBytes() - before;
    ASSERT_TRUE(doc.Undo());
    doc.PrepUndo(group);
    const size_t snapshot = doc.UndoBytes() - before;
    EXPECT_LT(step, 16u << 10) << "the step of the deletion";
    EXPECT_GT(snapshot, 20 * step) << "a snapshot of the group, for scale";
}

// Names the panel gives are held by no other layer, nested ones too; a copy's name counts on.
TEST_F(LayerPanelTest, GivenNamesAreFreeInTheWholeDocument)
{
    struct Case {
        const char* what;
        const char* first;
        std::vector<const char*> top;
        std::vector<const char*> nested;
        bool duplicate;
        const char* given;
    };
    const Case cases[] = {
        { "a copy of Layer 1 beside Layer 2", "Layer 1", { "Layer 2" }, {}, true, "Layer 3" },
        { "a copy's name taken in a group", "Layer 1", {}, { "Layer 2", "Layer 3" }, true, "Layer 4" },
        { "a copy of a name without a number", "Eyes", { "Eyes 2" }, {}, true, "Eyes 3" },
        { "a new layer's count taken", "Layer 1", { "Layer 3" }, {}, false, "Layer 4" },
        { "a new layer's count taken in a group", "Layer 1", {}, { "Layer 3" }, false, "Layer 4" },
        { "a free count", "Layer 1", { "Other" }, {}, false, "Layer 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VornDoc local;
        local.SetShape(640, 480);
        auto* one = new MeshLayer;
        one->SetName(c.first);
        local.AddLayer(one);
        for (const char* name : c.top) {
            auto* layer = new MeshLayer;
            layer->SetName(name);
            local.AddLayer(layer);
        }
        if (!c.nested.empty()) {
            auto* group = new GroupLayer;
            group->SetName("G");
            for (const char* name : c.nested) {
                auto* layer = new MeshLayer;
                layer->SetName(name);
                group->AddLayer(layer);
            }
            local.AddLayer(group);
        }
        local.SetSelLayer(one);
        panel->SetDocument(&local);
        if (c.duplicate)
            panel->DuplicateLayer();
        else
            panel->NewLayer(CMD_NEW_VECTOR_LAYER, nullptr);
        EXPECT_EQ(std::string(local.GetSelectedLayer()->fName.CString()), c.given);
        panel->SetDocument(&doc);
    }
    EXPECT_EQ(std::string(FreeLayerName(nullptr, "Layer 1").CString()), "Layer 1");
}

TEST_F(LayerPanelTest, DroppingOnTheLowerHalfOfAnOpenGroupPutsTheLayerAtItsTop)
{
    GroupLayer* group = AddGroup("G");
    Add("S", group);
    VornLayer* top = Add("T");
    doc.SetSelLayer(top);
    // Rows: T, G, S, Layer 1.
    Drag(NameX(), RowY(0), NameX(), RowY(1, true));
    EXPECT_EQ(Names(group->fLayers), "S,T");
    EXPECT_EQ(top->Parent(), group);
    Tree()->Draw();
    int32_t x = 0;
    int32_t rowTop = 0;
    EXPECT_EQ(Tree()->LayerAt(NameX(), RowY(1), x, rowTop), top);
    // Out again, into the upper half of the bottom layer: just above it, at the top level.
    Drag(NameX(), RowY(1), NameX(), RowY(3));
    EXPECT_EQ(Names(doc.fLayers), "Layer 1,T,G");
    EXPECT_EQ(top->Parent(), nullptr);
}

// The group row's upper half, down to and with its middle line, puts the dragged layer above the
// group; the lower half puts it into an open group and just below a closed one.
TEST_F(LayerPanelTest, TheHalvesOfAGroupRowDecideBetweenAboveAndInto)
{
    struct Case {
        int32_t offset;
        bool expanded;
        const char* topLevel;
        const char* inGroup;
    };
    const int32_t half = Row() / 2;
    const Case cases[] = {
        { 0, true, "B,G,T,X", "S" },
        { half, true, "B,G,T,X", "S" },
        { half + 1, true, "B,G,X", "S,T" },
        { Row() - 1, true, "B,G,X", "S,T" },
        { half, false, "B,G,T,X", "S" },
        { half + 1, false, "B,T,G,X", "S" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + (c.expanded ? " open" : " closed"));
        auto named = [](VornLayer* layer, const char* name) {
            layer->SetName(name);
            return layer;
        };
        VornDoc local;
        local.SetShape(640, 480);
        auto* group = new GroupLayer;
        group->AddLayer(named(new MeshLayer, "S"));
        group->Expand(c.expanded);
        for (VornLayer* layer : { named(new MeshLayer, "B"), named(group, "G"), named(new MeshLayer, "X"),
                 named(new MeshLayer, "T") })
            local.AddLayer(layer);
        local.SetSelLayer(local.Layer(3));
        panel->SetDocument(&local);
        // Rows: T, X, G, then S when the group is open.
        Drag(NameX(), RowY(0), NameX(), 2 * Row() + c.offset);
        EXPECT_EQ(Names(local.fLayers), c.topLevel);
        EXPECT_EQ(Names(group->fLayers), c.inGroup);
        panel->SetDocument(&doc);
    }
}

TEST_F(LayerPanelTest, AGroupDroppedOntoItsOwnDescendantStopsTheBatch)
{
    GroupLayer* group = AddGroup("G");
    VornLayer* inner = Add("S", group);
    // Rows: G, S, Layer 1. Layer 1 and G marked, G current; drop on S's upper half.
    first->fSecondarySelection = true;
    group->fSecondarySelection = true;
    doc.SetSelLayer(group);
    Drag(NameX(), RowY(0), NameX(), RowY(1));
    EXPECT_EQ(Names(doc.fLayers), "Layer 1,G");
    EXPECT_EQ(Names(group->fLayers), "S");
    EXPECT_EQ(inner->Parent(), group);
}

// A drop that would leave groups deeper than a file may hold moves nothing, leaves no step and
// says why; one that reaches the bound exactly goes through.
TEST_F(LayerPanelTest, ADropNestingDeeperThanAFileHoldsIsRefusedWhole)
{
    struct Case {
        int32_t levels; // filled by the dragged group D
        bool marked; // Layer 1 is dragged along
        int32_t row; // dropped on: 1 the open group's lower half (into it), 2 its layer S
        bool moves;
    };
    const Case cases[] = { { 255, false, 1, true }, { 256, false, 1, false }, { 256, true, 1, false },
        { 256, false, 2, false }, { 255, true, 2, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.marked ? " marked" : "") + " row " + std::to_string(c.row));
        gAlerts.clear();
        VornDoc local;
        local.SetShape(640, 480);
        auto* plain = new MeshLayer;
        plain->SetName("Layer 1");
        local.AddLayer(plain);
        auto* open = new GroupLayer;
        open->SetName("O");
        open->Expand(true);
        local.AddLayer(open);
        auto* inner = new MeshLayer;
        inner->SetName("S");
        open->AddLayer(inner);
        GroupLayer* dragged = GroupChain(c.levels, "D");
        local.AddLayer(dragged);
        plain->fSecondarySelection = c.marked;
        dragged->fSecondarySelection = c.marked;
        local.SetSelLayer(dragged);
        local.fDirty = false;
        panel->SetDocument(&local);
        // Rows: D, O, S, Layer 1.
        Drag(NameX(), RowY(0), NameX(), RowY(c.row, c.row == 1));
        if (c.moves) {
            EXPECT_EQ(dragged->Parent(), open);
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_EQ(local.fUndoLevel, 1);
        } else {
            EXPECT_EQ(Names(local.fLayers), "Layer 1,O,D");
            EXPECT_EQ(Names(open->fLayers), "S");
            EXPECT_FALSE(local.fDirty);
            EXPECT_EQ(local.fUndoLevel, 0);
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], "The layers were not moved. | Groups would nest more than 256 levels deep, and a "
                                  "file holding them would not open again.");
        }
        panel->SetDocument(&doc);
    }
}

TEST_F(LayerPanelTest, ReorderingInAnOrderedGroupAtALaterFrameWritesAnOrderKey)
{
    GroupLayer* group = AddGroup("G");
    VornLayer* a = Add("A", group);
    Add("B", group);
    Add("C", group);
    group->EnableLayerOrdering(true);
    group->fLayerOrdering.SetValue(0, QV_String("0|1|2|"));
    group->FullDepthSort(&doc);
    ASSERT_TRUE(group->IsLayerOrdered());
    doc.SetCurFrame(5);
    doc.SetSelLayer(a);
    doc.PrepUndo(a);
    Tree()->Draw();
    // Rows: G, C, B, A, Layer 1. A onto the upper half of C.
    int32_t x = 0;
    int32_t top = 0;
    ASSERT_EQ(Tree()->LayerAt(NameX(), RowY(3), x, top), a);
    Drag(NameX(), RowY(3), NameX(), RowY(1));
    EXPECT_EQ(Names(group->fLayers), "A,B,C");
    EXPECT_EQ(std::string(group->fLayerOrdering.GetValue(5).CString()), "1|2|0|");
    // The key is the group's own step; its undo gives back the current layer it found.
    EXPECT_EQ(doc.fUndoLevel, 2);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(std::string(group->fLayerOrdering.GetValue(5).CString()), "0|1|2|");
    EXPECT_EQ(doc.GetSelectedLayer(), a);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(std::string(group->fLayerOrdering.GetValue(5).CString()), "1|2|0|");

    char key[64];
    LayerOrderKey(group, a, group, false, key, int32_t(sizeof(key)));
    EXPECT_STREQ(key, "1|2|0");
    LayerOrderKey(group, a, first, false, key, int32_t(sizeof(key)));
    EXPECT_STREQ(key, "1|2|");
}

// A drop into or out of a bone layer is one step, and its undo gives back the current layer the
// step found, its redo the one it left; so does a binding's step, which keeps the whole rig.
TEST_F(LayerPanelTest, UndoGivesBackTheCurrentLayerTheStepFound)
{
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    rig->Expand(true);
    doc.AddLayer(rig);
    VornLayer* arm = Add("Arm", rig);
    VornLayer* top = Add("Top");
    struct Case {
        const char* what;
        VornLayer* current;
        std::function<void()> step;
        const char* after;
    };
    // Rows: Top, Rig, Arm, Layer 1.
    const Case cases[] = {
        { "into the open rig", top, [this] { Drag(NameX(), RowY(0), NameX(), RowY(1, true)); }, "Layer 1,Rig[Arm,Top*]" },
        { "out of the rig", arm, [this] { Drag(NameX(), RowY(2), NameX(), RowY(0)); }, "Layer 1,Rig[],Top,Arm*" },
        { "bound to a bone", arm,
            [&] {
                doc.PrepUndo(rig);
                arm->SetLayerParentBone(0);
            },
            "Layer 1,Rig[Arm*],Top" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.SetSelLayer(c.current);
        const std::string before = TreeText(doc.fLayers, doc.GetSelectedLayer());
        c.step();
        const std::string after = TreeText(doc.fLayers, doc.GetSelectedLayer());
        EXPECT_EQ(after, c.after);
        for (int round = 0; round < 2; round++) {
            ASSERT_TRUE(doc.Undo());
            EXPECT_EQ(TreeText(doc.fLayers, doc.GetSelectedLayer()), before);
            ASSERT_TRUE(doc.Redo());
            EXPECT_EQ(TreeText(doc.fLayers, doc.GetSelectedLayer()), after);
        }
        ASSERT_TRUE(doc.Undo());
    }
}

TEST_F(LayerPanelTest, WithoutADocumentNothingHappens)
{
    panel->SetDocument(nullptr);
    EXPECT_FALSE(panel->fDeleteButton->IsEnabled());
    EXPECT_FALSE(panel->fNewButton->IsEnabled());
    for (int32_t id : { CMD_NEW_LAYER_MENU, CMD_DUPLICATE_LAYER, CMD_DELETE_LAYER, CMD_LAYER_SETTINGS,
             CMD_NEW_VECTOR_LAYER, CMD_NEW_AUDIO_LAYER, CMD_TOGGLE_PARTICLES, CMD_SWITCH_CHOICE_FIRST })
        panel->PostMessage(id);
    Click(NameX(), RowY(0));
    EXPECT_EQ(doc.CountLayers(), 1);
    EXPECT_EQ(gSettingsOpened, 0);
    EXPECT_EQ(Tree()->fRowCount, 0);
}

} // namespace
