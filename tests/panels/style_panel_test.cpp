// The Style panel without a window: the width field's limits and units, which shape it shows,
// the defaults that follow the last shape, effects, the swatch list and picking a colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../lib_vorn/mesh_test_support.h"
#include "../lib_vorn/vorn_test_support.h"
#include "command_ids.h"
#include "image_format_registry.h"
#include "interface_fonts.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_menu.h"
#include "qv_popup_menu.h"
#include "qv_text_control.h"
#include "shape_style_factory.h"
#include "style_panel_refs.h"
#include "style_wnd.h"
#include "vorndoc.h"

namespace {

// Drives a StyleWnd that has no window: a test puts a value into a widget, posts the message that
// widget sends, then reads the outcome from the panel, from gNewShapeDefaults and from the
// document. The fixture supplies a 640 x 480 document with one selected mesh layer, and
// RecordingStyleWnd counts effect dialogs instead of running them. Selection flags are set
// straight on the shapes, so MSG_DOCUMENT_CHANGED has to follow before the panel shows another
// shape. With no shape selected the panel edits gNewShapeDefaults itself. That object and
// gSwatchImage are globals outside the fixture, so tests that allocate the picture free it at
// their end.
class RecordingStyleWnd : public StyleWnd {
public:
    explicit RecordingStyleWnd(VornDoc* doc)
        : StyleWnd(nullptr, doc)
    {
    }
    int dialogs = 0;
    // Stays -1 until an effect dialog has been asked for.
    int lastType = -1;

protected:
    void RunEffectDialog(M_ShapeStyle* effect, rgb_color, float) override
    {
        // The effect is read during the call and just its type is kept, so the record stays valid
        // after the effect is removed.
        dialogs++;
        lastType = effect->StyleType();
    }
};

// Alpha is left out: two colours that differ in opacity alone count as the same.
bool SameColor(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class StylePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fonts and shape styles come before the panel is constructed, and TearDown deletes the
        // panel before the fonts, so the panel's whole life lies within theirs.
        CreateInterfaceFonts();
        RegisterShapeStyles();
        // The height is the divisor of stored line widths: 4 pixels are kept as 4 / 480.
        doc.SetShape(640, 480);
        layer = new MeshLayer;
        layer->SetName("Layer 1");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        panel = new RecordingStyleWnd(&doc);
    }
    void TearDown() override
    {
        // The document is a member of the fixture, so it is still alive while the panel is being
        // deleted.
        delete panel;
        DeleteInterfaceFonts();
    }
    // A square with a fill.
    M_Shape* AddSquare()
    {
        M_Mesh& mesh = *layer->Mesh();
        const int32_t c = AddCurve(mesh, { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 0.5f }, { 0, 0.5f } }, true);
        // The shape refers to the curve's four segments, 0 to 3. The result is the mesh's own
        // shape, so callers must not use it once DeleteShape has removed it.
        return mesh.fShapes[AddShape(mesh, { { c, 0 }, { c, 1 }, { c, 2 }, { c, 3 } })];
    }
    // Setting the text and sending the message are separate steps, as they are for the swatches
    // and boxes: the panel acts on the message, not on SetValue.
    void TypeWidth(const char* text)
    {
        panel->fWidthField->SetValue(text);
        panel->PostMessage(MSG_STYLE_WIDTH);
    }

    VornDoc doc;
    MeshLayer* layer = nullptr;
    RecordingStyleWnd* panel = nullptr;
};

TEST_F(StylePanelTest, TheWidthIsKeptWithinLimitsAsAFractionOfTheHeight)
{
    struct Case {
        const char* typed;
        float pixels;
    };
    // 0.1 rises to the lower limit 0.25, 300 falls to 256, and 3.14159 lies within the range and
    // is kept with all its digits. The defaults hold the pixels divided by the height, so 256 is
    // stored as 256 / 480, about 0.533.
    for (const Case& c : { Case { "0.1", 0.25f }, Case { "300", 256.0f }, Case { "3.14159", 3.14159f } }) {
        TypeWidth(c.typed);
        EXPECT_FLOAT_EQ(panel->fWidthField->FloatValue(), c.pixels) << c.typed;
        EXPECT_FLOAT_EQ(gNewShapeDefaults->fMyStyle.fLineWidth, c.pixels / 480.0f) << c.typed;
    }
    // Refreshing the field from the stored fraction rounds it to two decimals, which typing did
    // not do. ShownWidth does not apply the lower limit for typed widths: 0.00001 * 480 is 0.0048
    // and shows as 0.
    panel->UpdateWidgets();
    EXPECT_FLOAT_EQ(panel->fWidthField->FloatValue(), 3.14f);
    EXPECT_FLOAT_EQ(StyleWnd::ShownWidth(0.5f / 480, 480), 0.5f);
    EXPECT_FLOAT_EQ(StyleWnd::ShownWidth(0.00001f, 480), 0.0f);
}

TEST_F(StylePanelTest, TheDefaultsShowWithFillAndStrokeGreyedAndChecked)
{
    // Pointers are compared: the panel shows the defaults object itself, not a copy of it.
    EXPECT_EQ(StyleWnd::NewShapeProperties(), gNewShapeDefaults);
    EXPECT_EQ(panel->fShape, gNewShapeDefaults);
    EXPECT_FALSE(panel->fFillBox->IsEnabled());
    EXPECT_TRUE(panel->fFillBox->Value());
    EXPECT_FALSE(panel->fLineBox->IsEnabled());
    EXPECT_TRUE(panel->fLineBox->Value());
    EXPECT_TRUE(panel->fFillSwatch->IsEnabled());
    EXPECT_TRUE(panel->fWidthField->IsEnabled());
    // Every attached document sets the width of new lines to 4 pixels.
    panel->SetDocument(&doc);
    EXPECT_FLOAT_EQ(gNewShapeDefaults->fMyStyle.fLineWidth, 4.0f / 480);
    EXPECT_EQ(StyleWnd::SelectedDocumentStyle(), nullptr);
}

TEST_F(StylePanelTest, AfterTheShapeIsDeselectedTheDefaultsHoldItsStyle)
{
    M_Shape* shape = AddSquare();
    shape->fHasFill = true;
    shape->fHasOutline = false;
    shape->fSelected = true;
    // Until this message the panel still shows the defaults, as setting fSelected tells it
    // nothing.
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    ASSERT_EQ(panel->fShape, shape);
    EXPECT_EQ(StyleWnd::NewShapeProperties(), shape);
    // A real shape can have its fill switched off, so the box is enabled here though it is greyed
    // for the defaults. Without an outline the line swatch has nothing to colour and is disabled.
    EXPECT_TRUE(panel->fFillBox->IsEnabled());
    EXPECT_FALSE(panel->fLineSwatch->IsEnabled());

    const rgb_color red { 200, 10, 20, 255 };
    panel->fFillSwatch->SetValue(red);
    panel->PostMessage(MSG_STYLE_FILL_COLOR);
    EXPECT_TRUE(SameColor(shape->fMyStyle.fFillCol.value, red));
    EXPECT_EQ(doc.fUndoLevel, 1);
    // No mouse click moves the check mark here, so the test sets the menu as a click would leave
    // it, with one item checked, before sending that item's id. The id is kFirstShapeStyleId plus
    // the effect's type.
    panel->fEffect1Popup->Menu()->UncheckAll();
    panel->fEffect1Popup->Menu()->SetChecked(kFirstShapeStyleId + kStyleSoftEdge, true);
    panel->PostMessage(kFirstShapeStyleId + kStyleSoftEdge);
    ASSERT_NE(shape->fMyStyle.fEffects[0], nullptr);

    // Leaving the shape is what carries its style over: the red fill and the soft edge were set on
    // the shape alone, and the next new shape is to start with them.
    shape->fSelected = false;
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    EXPECT_EQ(panel->fShape, gNewShapeDefaults);
    EXPECT_TRUE(SameColor(gNewShapeDefaults->fMyStyle.fFillCol.value, red));
    ASSERT_NE(gNewShapeDefaults->fMyStyle.fEffects[0], nullptr);
    EXPECT_EQ(gNewShapeDefaults->fMyStyle.fEffects[0]->StyleType(), kStyleSoftEdge);
}

TEST_F(StylePanelTest, ChoosingAnEffectCreatesItAndOpensItsDialog)
{
    QV_Menu* menu = panel->fEffect1Popup->Menu();
    menu->UncheckAll();
    menu->SetChecked(kFirstShapeStyleId + kStyleShaded, true);
    panel->PostMessage(kFirstShapeStyleId + kStyleShaded);
    M_ShapeStyle* effect = gNewShapeDefaults->fMyStyle.fEffects[0];
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->StyleType(), kStyleShaded);
    EXPECT_EQ(panel->dialogs, 1);
    EXPECT_EQ(panel->lastType, kStyleShaded);
    // The same item again changes nothing.
    panel->PostMessage(kFirstShapeStyleId + kStyleShaded);
    // The unchanged pointer and the dialog count together show that the effect was kept, not
    // replaced by a new one of the same type.
    EXPECT_EQ(gNewShapeDefaults->fMyStyle.fEffects[0], effect);
    EXPECT_EQ(panel->dialogs, 1);
    // The plain item takes it away.
    menu->UncheckAll();
    menu->SetChecked(kNoShapeStyleId, true);
    panel->PostMessage(kNoShapeStyleId);
    EXPECT_EQ(gNewShapeDefaults->fMyStyle.fEffects[0], nullptr);
}

TEST_F(StylePanelTest, CopyPasteAndResetKeepTheTargetsName)
{
    M_Shape* shape = AddSquare();
    shape->fSelected = true;
    shape->fMyStyle.fName = "Mine";
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    // Nothing has been copied yet, so there is nothing to paste.
    EXPECT_FALSE(panel->fPasteButton->IsEnabled());
    const rgb_color blue { 10, 20, 200, 255 };
    // Copy takes the style of whatever the panel shows, so the panel is turned to the defaults
    // first and back to the shape before the paste. The blue is written straight into the
    // defaults, without a panel edit.
    panel->ShowDefaults();
    gNewShapeDefaults->fMyStyle.fLineCol.SetValue(0, blue);
    panel->PostMessage(CMD_STYLE_COPY);
    panel->SetShape(shape);
    panel->PostMessage(CMD_STYLE_PASTE);
    EXPECT_TRUE(SameColor(shape->fMyStyle.fLineCol.value, blue));
    // Paste brings over the look but not the name, by which a style is told from others.
    EXPECT_EQ(std::string(shape->fMyStyle.fName.CString()), "Mine");
    panel->PostMessage(CMD_STYLE_RESET);
    EXPECT_FALSE(SameColor(shape->fMyStyle.fLineCol.value, blue));
}

TEST_F(StylePanelTest, AShapeDeletedUnderThePanelIsNotUsed)
{
    M_Shape* shape = AddSquare();
    shape->fSelected = true;
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    ASSERT_EQ(panel->fShape, shape);
    // No message follows the deletion, so the panel still holds the old pointer when the width
    // arrives. It has to find that the shape is gone before writing, and the 8 pixels go to the
    // defaults.
    layer->Mesh()->DeleteShape(0);
    TypeWidth("8");
    EXPECT_EQ(panel->fShape, gNewShapeDefaults);
    EXPECT_FLOAT_EQ(gNewShapeDefaults->fMyStyle.fLineWidth, 8.0f / 480);

    // An empty shape goes when the layer is written for undo, in the middle of an edit.
    auto* empty = new M_Shape(0);
    empty->fSelected = true;
    layer->Mesh()->AddShape(empty);
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    ASSERT_EQ(panel->fShape, empty);
    panel->fFillSwatch->SetValue(rgb_color { 1, 2, 3, 255 });
    panel->PostMessage(MSG_STYLE_FILL_COLOR);
    EXPECT_EQ(panel->fShape, gNewShapeDefaults);
    EXPECT_EQ(layer->Mesh()->GetNumShapes(), 0);
}

TEST_F(StylePanelTest, ClosingTheDocumentLeavesNoStyleOfItInTheDefaults)
{
    M_Shape* shape = AddSquare();
    auto* style = new M_Style(0);
    style->fName = "Skin";
    doc.AddStyle(style);
    // Both slots name and point to the same style, so each has to be cleared on its own.
    shape->fStyleName1 = "Skin";
    shape->fStyle1 = style;
    shape->fStyleName2 = "Skin";
    shape->fStyle2 = style;
    shape->fSelected = true;
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    ASSERT_EQ(panel->fShape, shape);
    // Leaving the selected shape hands its style to the defaults, as deselecting does. The
    // defaults outlive the document, so a pointer to one of its styles would dangle there.
    panel->SetDocument(nullptr);
    EXPECT_EQ(panel->fShape, gNewShapeDefaults);
    EXPECT_EQ(gNewShapeDefaults->fStyle1, nullptr);
    EXPECT_EQ(gNewShapeDefaults->fStyle2, nullptr);
    EXPECT_TRUE(gNewShapeDefaults->fStyleName2.IsEmpty());
    panel->SetDocument(&doc);
}

TEST(SwatchFiles, AFolderOf150PicturesLists100)
{
    ScratchFolder folder;
    for (int i = 0; i < 150; i++) {
        char name[32];
        // The names are made from s149 down to s000, so the order expected below cannot come from
        // the order of creation.
        std::snprintf(name, sizeof(name), "s%03d.png", 149 - i);
        std::ofstream(folder.File(name)) << "x";
    }
    // "readme.txt" sorts before "s000.png", so it would be at the front of the list if other file
    // types were let in.
    std::ofstream(folder.File("readme.txt")) << "x";
    const std::vector<std::string> names = ListSwatchFiles(folder.Path().c_str());
    // The list is cut after sorting: the first hundred names remain, s000 to s099. A folder that
    // does not exist gives an empty list, not an error.
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "s000.png");
    EXPECT_EQ(names.back(), "s099.png");
    EXPECT_TRUE(ListSwatchFiles(folder.File("missing").c_str()).empty());
}

TEST_F(StylePanelTest, PickingTakesTheFillOrWithTheRightButtonTheLineColour)
{
    // A 4 x 2 picture: left half one colour, right half another (blue, green, red order).
    ASSERT_EQ(gSwatchImage.Allocate(4, 2, 32), 0);
    for (int32_t y = 0; y < 2; y++) {
        for (int32_t x = 0; x < 4; x++) {
            // Rows are stepped by rowBytes, not by width times 4, as a row may be longer than its
            // pixels.
            uint8_t* p = gSwatchImage.buffer.pixels + y * gSwatchImage.buffer.rowBytes + x * 4;
            p[0] = x < 2 ? 30 : 200;
            p[1] = 60;
            p[2] = x < 2 ? 220 : 10;
            p[3] = 255;
        }
    }
    const QV_Rect rect = panel->PictureRect();
    // The right edge is inclusive, so a width of 4 means one panel pixel for each picture pixel:
    // left + 3 is the last column.
    ASSERT_EQ(rect.right - rect.left + 1, 4);
    panel->PickerPress(rect.left, rect.top, true, false, 0);
    EXPECT_TRUE(SameColor(gNewShapeDefaults->fMyStyle.fFillCol.value, rgb_color { 220, 60, 30, 255 }));
    // The buttons given with the move decide which colour is set, so a drag begun with the left
    // button can go on with the right one.
    panel->PickerMove(rect.left + 3, rect.top, false, true, 0);
    EXPECT_TRUE(SameColor(gNewShapeDefaults->fMyStyle.fLineCol.value, rgb_color { 10, 60, 200, 255 }));
    // Shift with the left button also picks the line colour; far outside is clamped.
    panel->PickerMove(rect.left - 50, rect.top + 50, true, false, 1);
    EXPECT_TRUE(SameColor(gNewShapeDefaults->fMyStyle.fLineCol.value, rgb_color { 220, 60, 30, 255 }));
    panel->PickerRelease();
    // After the release a move picks nothing; otherwise the fill would now be 10, 60, 200.
    panel->PickerMove(rect.left + 3, rect.top, true, false, 0);
    EXPECT_TRUE(SameColor(gNewShapeDefaults->fMyStyle.fFillCol.value, rgb_color { 220, 60, 30, 255 }));
    gSwatchImage.Free();
}

// A swatch that does not load is said, naming the file and why; the pad keeps the picture it had.
TEST_F(StylePanelTest, ASwatchThatDoesNotLoadIsSaid)
{
    ImageFormatRegistry::Init();
    ScratchFolder folder;
    folder.Put("Words.png", "just words\n");
    folder.Put("Empty.png", "");
    // The extension alone does not make a swatch: a folder may bear it too, and gets a reason of
    // its own.
    std::filesystem::create_directory(folder.File("Folder.png"));
    const struct {
        const char* file;
        std::string why;
    } cases[] = {
        { "Words.png", "this is not a PNG file" },
        { "Empty.png", "the PNG file is empty" },
        { "Folder.png", "it is a folder, not a swatch" },
        { "Gone.png", "there is no such file" },
    };
    // A picture of known width stands in the pad beforehand, so that a failed load which cleared
    // or replaced it would show in Width().
    ASSERT_EQ(gSwatchImage.Allocate(4, 2, 32), 0);
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The capture gathers lines across the cases, so it is emptied to show that each failure
        // says exactly one line.
        console.lines.clear();
        EXPECT_FALSE(panel->LoadSwatch(folder.File(c.file).c_str()));
        EXPECT_EQ(console.lines,
            std::vector<std::string> {
                "The swatch " + folder.File(c.file) + " could not be read: " + c.why + "." });
        EXPECT_EQ(gSwatchImage.Width(), 4);
    }
    gSwatchImage.Free();
}

} // namespace

namespace {

// Writes the whole document to memory, so that two states can be compared in everything that is
// saved, not just in the field an edit is about.
std::string SavedText(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return StreamText(stream);
}

// Each edit of the panel is one undo step: Undo gives back the saved document, Redo the edit.
// The same edit setting what the shape has already keeps no step, leaves the document unmodified
// and keeps the redo step that was waiting.
TEST_F(StylePanelTest, AnEditIsOneStepAndOneThatSetsTheSameValueKeepsNone)
{
    M_Shape* shape = AddSquare();
    shape->fSelected = true;
    shape->fHasFill = true;
    shape->fHasOutline = true;
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    ASSERT_EQ(panel->fShape, shape);
    struct Case {
        const char* what;
        // Puts the value the shape has (same) or a new one into the widget and sends its message.
        std::function<void(bool same)> edit;
    };
    const Case cases[] = {
        { "fill colour", [this](bool same) {
             panel->fFillSwatch->SetValue(same ? panel->fShape->fMyStyle.fFillCol.value : rgb_color { 1, 2, 3, 255 });
             panel->PostMessage(MSG_STYLE_FILL_COLOR);
         } },
        { "line colour", [this](bool same) {
             panel->fLineSwatch->SetValue(same ? panel->fShape->fMyStyle.fLineCol.value : rgb_color { 4, 5, 6, 255 });
             panel->PostMessage(MSG_STYLE_LINE_COLOR);
         } },
        { "width", [this](bool same) { TypeWidth(same ? panel->fWidthField->Value() : "9"); } },
        { "fill box", [this](bool same) {
             // The comparison gives the present value when same is true and its opposite when it
             // is false: with a fill, true == true checks the box and false == true unchecks it.
             panel->fFillBox->SetValue(same == panel->fShape->fHasFill);
             panel->PostMessage(MSG_STYLE_FILL_BOX);
         } },
        { "line box", [this](bool same) {
             panel->fLineBox->SetValue(same == panel->fShape->fHasOutline);
             panel->PostMessage(MSG_STYLE_LINE_BOX);
         } },
    };
    // Undo and Redo restore the layer behind the panel's back, so the panel must find its shape
    // again. The edits go through panel->fShape for that reason, not through the pointer AddSquare
    // returned.
    const auto refresh = [this] {
        panel->PostMessage(MSG_DOCUMENT_CHANGED);
        ASSERT_NE(panel->fShape, gNewShapeDefaults);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A step waiting to be redone.
        doc.PrepUndo(layer);
        // The count is changed merely to give the step something to undo; the Undo then leaves it
        // waiting for Redo.
        layer->fExtraLines++;
        ASSERT_TRUE(doc.Undo());
        refresh();
        // Cleared after the Undo, so that a modified mark seen later can come from the panel's
        // edit alone. The level is also read anew for each case, since the previous case leaves
        // its edit redone: the first starts at 0, the second at 1.
        doc.fDirty = false;
        const std::string before = SavedText(doc);
        const int32_t level = doc.fUndoLevel;
        const uint64_t changes = doc.Changes();

        // The message is sent though the value is the same, so the panel itself has to notice that
        // nothing changes before it touches the undo steps.
        c.edit(true);
        EXPECT_EQ(doc.fUndoLevel, level);
        EXPECT_FALSE(doc.fDirty);
        EXPECT_EQ(doc.Changes(), changes);
        EXPECT_TRUE(doc.CanRedo());
        EXPECT_EQ(SavedText(doc), before);

        c.edit(false);
        ASSERT_EQ(doc.fUndoLevel, level + 1);
        EXPECT_TRUE(doc.fDirty);
        const std::string after = SavedText(doc);
        ASSERT_NE(after, before);
        ASSERT_TRUE(doc.Undo());
        refresh();
        EXPECT_EQ(SavedText(doc), before);
        ASSERT_TRUE(doc.Redo());
        refresh();
        EXPECT_EQ(SavedText(doc), after);
    }
}

} // namespace

// An edit in the panel reaches the current layer alone: the document hears so, with the marks
// before and after it, so that the canvas draws none of the layers below that one again. A pick
// from the swatch picture is one edit from the press to the release.
TEST_F(StylePanelTest, AnEditIsSaidToReachTheCurrentLayerAlone)
{
    M_Shape* shape = AddSquare();
    shape->fSelected = true;
    shape->fHasFill = true;
    shape->fHasOutline = true;
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    ASSERT_EQ(panel->fShape, shape);
    ASSERT_EQ(gSwatchImage.Allocate(2, 1, 32), 0);
    for (int32_t x = 0; x < 2; x++) {
        uint8_t* p = gSwatchImage.buffer.pixels + x * 4;
        // The blue bytes are 40 and 140, so dragging from the first pixel to the second changes
        // the colour a second time.
        p[0] = uint8_t(40 + 100 * x);
        p[1] = 90;
        p[2] = 7;
        p[3] = 255;
    }
    // Taken after the picture is allocated, as the rectangle follows the picture's size.
    const QV_Rect rect = panel->PictureRect();
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        { "fill colour", [this] {
             panel->fFillSwatch->SetValue(rgb_color { 1, 2, 3, 255 });
             panel->PostMessage(MSG_STYLE_FILL_COLOR);
         } },
        { "line colour", [this] {
             panel->fLineSwatch->SetValue(rgb_color { 4, 5, 6, 255 });
             panel->PostMessage(MSG_STYLE_LINE_COLOR);
         } },
        { "width", [this] { TypeWidth("7"); } },
        { "a pick dragged over the swatches", [this, rect] {
             panel->PickerPress(rect.left, rect.top, false, true, 0);
             panel->PickerMove(rect.left + 1, rect.top, false, true, 0);
             panel->PickerRelease();
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = doc.Changes();
        c.edit();
        ASSERT_NE(doc.Changes(), before);
        const VornDoc::Restack& reach = doc.LastRestack();
        // The reach must span the edit from end to end. For the dragged pick, which changes the
        // colour at the press and again at the move, its start has to stay at the mark before the
        // press; a reach renewed at each move would begin too late.
        EXPECT_EQ(reach.before, before);
        EXPECT_EQ(reach.after, doc.Changes());
        EXPECT_EQ(reach.touched, std::vector<const VornLayer*> { layer });
    }
    // A change the panel did not make is never said to be its own.
    const uint64_t before = doc.Changes();
    // SetDirty moves the change mark on without naming a layer. The last reach still ends at the
    // panel's own edit, so it no longer matches Changes() and cannot be taken to describe this
    // change.
    doc.SetDirty();
    panel->PostMessage(MSG_DOCUMENT_CHANGED);
    EXPECT_NE(doc.LastRestack().after, doc.Changes());
    EXPECT_NE(doc.LastRestack().before, before);
    gSwatchImage.Free();
}
