// File > Import > Celvane Object through the main window's dispatch, on a window that never
// reaches the screen: what it says about files it cannot read, and a one-layer document coming
// in without the Insert Object dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "app_prefs.h"
#include "command_ids.h"
#include "dialog_hooks.h"
#include "library_wnd.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "qv_alert.h"
#include "qv_message.h"
#include "shape_style_factory.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// The main window with its alerts written down instead of shown.
class AlertRecordingWindow : public VornWnd {
public:
    AlertRecordingWindow()
        : VornWnd("")
    {
    }
    std::vector<std::vector<std::string>> alerts;

protected:
    int32_t ShowAlert(int32_t kind, const char* line1, const char* line2, const char* line3, const char*,
        const char*, const char*) override
    {
        alerts.push_back(
            { std::to_string(kind), line1 ? line1 : "", line2 ? line2 : "", line3 ? line3 : "" });
        return 0;
    }
};

class ImportObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShapeStyles();
        ResetPreferences();
        SetModelPrefSource(&fSource);
        InstallDialogHooks();
        fWindow = std::make_unique<AlertRecordingWindow>();
        fWindow->NewDocument();
        ASSERT_NE(fWindow->fDocument, nullptr);
    }
    void TearDown() override
    {
        fWindow.reset();
        SetModelPrefSource(nullptr);
    }
    // A saved document whose top-level layers carry these names.
    std::string Document(const std::string& name, std::initializer_list<const char*> layers)
    {
        VornDoc document;
        for (const char* layerName : layers) {
            auto* layer = new MeshLayer;
            layer->SetName(layerName);
            document.AddLayer(layer);
        }
        const std::string path = fFolder.File(name);
        document.SetPath(path.c_str());
        EXPECT_EQ(document.Save(nullptr), 0);
        return path;
    }
    void Import(const std::string& path)
    {
        QV_Message message(CMD_IMPORT_OBJECT);
        message.AddString("path", path.c_str());
        fWindow->HandleMessage(&message);
    }
    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        VornDoc* document = fWindow->fDocument;
        for (int32_t i = 0; document && i < document->CountLayers(); i++)
            names.push_back(document->Layer(i)->Name().CString());
        return names;
    }

    ShellPrefSource fSource;
    ScratchFolder fFolder;
    std::unique_ptr<AlertRecordingWindow> fWindow;
};

} // namespace

// A file that cannot be opened and one whose reader fails: the same first line, the second says
// which, and a damaged document's alert carries the reader's own reason. The open document is
// left as it was.
TEST_F(ImportObjectTest, AnUnreadableOrDamagedDocumentAlertsWithTheReason)
{
    fFolder.Put("damaged.celv", "### this is no document\n\x01\x02\x03 dimensions seven\n");
    const std::string good = Document("good.celv", { "Prop" });
    std::string truncated = fFolder.Get("good.celv");
    truncated.resize(truncated.size() / 2);
    fFolder.Put("truncated.celv", truncated);
    const struct {
        std::string path;
        const char* second;
    } cases[] = {
        { fFolder.File("missing.celv"), "Does another application have it locked?" },
        { fFolder.File("damaged.celv"), "Error details:" },
        { fFolder.File("truncated.celv"), "Error details:" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fWindow->alerts.clear();
        Import(c.path);
        ASSERT_EQ(fWindow->alerts.size(), 1u);
        const std::vector<std::string>& alert = fWindow->alerts[0];
        EXPECT_EQ(alert[0], std::to_string(ALERT_WARNING));
        EXPECT_EQ(alert[1], "Could not open file.");
        EXPECT_EQ(alert[2], c.second);
        // The reason is the reader's: present exactly when the file was opened.
        EXPECT_EQ(alert[3].empty(), std::string(c.second) != "Error details:") << alert[3];
        EXPECT_EQ(LayerNames(), (std::vector<std::string> { "Layer 1" }));
        EXPECT_FALSE(fWindow->fDocument->fDirty);
    }
}

// One top-level layer: no dialog to choose from, the layer comes in above the selected one and
// is selected. Without an open document a new one is made first to take it.
TEST_F(ImportObjectTest, AOneLayerDocumentIsInsertedWithoutTheDialog)
{
    const std::string prop = Document("prop.celv", { "Prop" });
    Import(prop);
    EXPECT_TRUE(fWindow->alerts.empty());
    EXPECT_EQ(LayerNames(), (std::vector<std::string> { "Layer 1", "Prop" }));
    EXPECT_EQ(fWindow->fDocument->GetSelectedLayer()->Name(), "Prop");
    EXPECT_TRUE(fWindow->fDocument->fDirty);

    fWindow->fDocument->fDirty = false;
    fWindow->CloseDocument();
    ASSERT_EQ(fWindow->fDocument, nullptr);
    Import(prop);
    ASSERT_NE(fWindow->fDocument, nullptr);
    EXPECT_EQ(LayerNames(), (std::vector<std::string> { "Layer 1", "Prop" }));
    EXPECT_TRUE(fWindow->alerts.empty());

    // A damaged document makes no new one.
    fWindow->fDocument->fDirty = false;
    fWindow->CloseDocument();
    fFolder.Put("damaged.celv", "nothing of a document");
    Import(fFolder.File("damaged.celv"));
    EXPECT_EQ(fWindow->fDocument, nullptr);
    EXPECT_EQ(fWindow->alerts.size(), 1u);
}

// A double click on a document in the library window with a document open imports its layer
// into that document (the grid sits inside a scroller, so it must find its window through it).
TEST_F(ImportObjectTest, LibraryDoubleClickImportsTheDocument)
{
    Document("Prop.celv", { "Prop" });
    auto* library = new LibraryWnd(fWindow.get());
    if (!library->fLayer)
        library->Opened();
    ASSERT_NE(library->fLayer, nullptr);
    FolderView* grid = library->fLayer->fFolderView;
    grid->Scan(fFolder.Path().c_str());
    ASSERT_EQ(grid->CountItems(), 1);
    // The first cell's top-left is at (8, 8); two presses within half a second make a double
    // click, timed by when they happened (the window's time of the press at hand), however
    // soon or late they are handled.
    QV_Wnd* window = grid->Window();
    ASSERT_NE(window, nullptr);
    const auto click = [&](uint32_t ms) {
        window->fClickTime = { ms, 0, false };
        grid->MouseDown(20, 20, 1, 0, nullptr);
        grid->MouseUp(20, 20, 1, 0, nullptr);
    };
    click(1000);
    EXPECT_EQ(LayerNames(), (std::vector<std::string> { "Layer 1" })) << "a single click imports nothing";
    click(1600);
    EXPECT_EQ(LayerNames(), (std::vector<std::string> { "Layer 1" })) << "0.6 s apart";
    click(1720);
    EXPECT_TRUE(fWindow->alerts.empty());
    EXPECT_EQ(LayerNames(), (std::vector<std::string> { "Layer 1", "Prop" }));
    delete library;
}
