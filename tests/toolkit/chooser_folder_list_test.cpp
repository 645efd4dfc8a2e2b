// The chooser's list of the shown folder.
#include <gtest/gtest.h>

#include "chooser_folder_list.h"
#include "file_dialogs.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_text_control.h"
#include "widget_test_support.h"

namespace {

// Ends modal alerts from a timer so that a test which raises one can go on. On a message it walks
// gWindowList, and an AlertWnd with fInModal set is counted and closed with code 0; other windows
// fail the cast and are passed over.
class AlertCounter : public QV_Handler {
public:
    void HandleMessage(QV_Message*) override
    {
        for (int32_t i = 0; i < gWindowList.fCount; ++i) {
            auto* alert = dynamic_cast<AlertWnd*>(WindowOfHandle(static_cast<PlatWindow*>(gWindowList.fItems[i])));
            if (alert && alert->fInModal) {
                alerts++;
                alert->EndModal(true, 0);
            }
        }
    }
    int alerts = 0;
};

class ChooserListTest : public WidgetTest {
protected:
    // Lays out one of each case: two plain files, a hidden file, a plain folder and a hidden
    // folder. fDocs carries no trailing slash, and the tests rely on that when they append "/sub/"
    // or compare it with fFolder.
    void MakeFolder()
    {
        for (const char* file : { "docs/b.txt", "docs/a.png", "docs/.hidden.png", "docs/sub/c.png", "docs/.git/x" })
            PutFile(file, "");
        fDocs = fRoot.File("docs");
    }
    static std::vector<std::string> Rows(QV_TextList* list)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < list->CountItems(); ++i)
            rows.push_back(list->GetItem(i));
        return rows;
    }
    // Selects a row and posts the list's own message. This does not open or accept anything; the
    // caller follows it with OnValidate. A failed assertion here returns from Pick alone, not from
    // the test.
    void Pick(FileChooserDialog* chooser, const char* row)
    {
        ASSERT_TRUE(chooser->fList->SetSelItem(row)) << row;
        chooser->fList->PostMessage(chooser->fList->fMessage);
    }
    std::string fDocs;
};

} // namespace

// Hidden folders and files show only for all files: without a filter (the save chooser), or
// with a filter of all files; any other filter leaves them out, even where a pattern matches.
TEST_F(ChooserListTest, RowsPutParentAndFoldersFirstAndShowHiddenNamesOnlyForAllFiles)
{
    MakeFolder();
    std::vector<std::string> rows;
    // The parent comes first, then folders, then files. Within both groups the hidden names lead,
    // as '.' sorts before letters.
    const std::vector<std::string> all = { "../", ".git/", "sub/", ".hidden.png", "a.png", "b.txt" };
    ASSERT_TRUE(ChooserFolderRows(fDocs.c_str(), nullptr, rows));
    EXPECT_EQ(rows, all);
    for (const char* pattern : { "*.*", "*" }) {
        const FileFilter allFiles { "All Files", { pattern } };
        ASSERT_TRUE(ChooserFolderRows(fDocs.c_str(), &allFiles, rows));
        EXPECT_EQ(rows, all) << pattern;
    }
    // "*.png" would match .hidden.png, which is still left out, and sub/ stays although it does
    // not match, since patterns apply to files.
    const FileFilter images { "Images", { "*.png" } };
    ASSERT_TRUE(ChooserFolderRows(fDocs.c_str(), &images, rows));
    EXPECT_EQ(rows, std::vector<std::string>({ "../", "sub/", "a.png" }));
    // rows still holds the three names of the call before, so the empty list shows that a failed
    // read clears it.
    EXPECT_FALSE(ChooserFolderRows((fDocs + "/none").c_str(), nullptr, rows));
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(ChooserFolderRows("/", nullptr, rows));
    EXPECT_NE(rows.front(), "../");
    // A trailing slash does not count as a level, and the parent of a top folder is "/" rather
    // than an empty text.
    EXPECT_EQ(ParentFolder("/a/b/"), "/a");
    EXPECT_EQ(ParentFolder("/a"), "/");
}

TEST_F(ChooserListTest, RowsFillThePathFieldOpenFoldersAndChooseFiles)
{
    MakeLayer();
    MakeFolder();
    AlertCounter counter;
    // The timer has to be in place before OpenFolder fails further down, because the alert is
    // modal and nothing else here would end it.
    fWindow->AddTimer(0.05f, &counter, 1);
    QV_String chosen;
    auto* chooser = new FileChooserDialog("Open", fWindow, false, fDocs.c_str(), "", "", &chosen);
    chooser->SetFilter({ "Images", { "*.png" } });
    EXPECT_EQ(Rows(chooser->fList), std::vector<std::string>({ "../", "sub/", "a.png" }));

    Pick(chooser, "sub/");
    EXPECT_EQ(std::string(chooser->fPathField->Value()), fDocs + "/sub/");
    // False keeps the dialog up: validating a folder opens it instead of choosing it.
    EXPECT_FALSE(chooser->OnValidate());
    EXPECT_EQ(Rows(chooser->fList), std::vector<std::string>({ "../", "c.png" }));
    Pick(chooser, "../");
    EXPECT_FALSE(chooser->OnValidate());
    // The way back from sub/ gives the folder without a trailing slash, and the three rows below
    // show the filter still holds.
    EXPECT_EQ(std::string(chooser->fFolder.CString()), fDocs);
    EXPECT_EQ(Rows(chooser->fList).size(), 3u);

    // A folder that cannot be read: an alert, and the chooser stays.
    EXPECT_FALSE(chooser->OpenFolder(fDocs + "/none"));
    EXPECT_EQ(counter.alerts, 1);
    EXPECT_EQ(std::string(chooser->fFolder.CString()), fDocs);

    Pick(chooser, "a.png");
    // True means a file was chosen; fChosen then holds its full path. The failed OpenFolder before
    // it left the list usable.
    EXPECT_TRUE(chooser->OnValidate());
    EXPECT_EQ(std::string(chooser->fChosen.CString()), fDocs + "/a.png");
    delete chooser;
}

TEST_F(ChooserListTest, TheFileTypeChosenReappliesItsFilter)
{
    MakeLayer();
    MakeFolder();
    QV_String chosen;
    auto* chooser = new FileChooserDialog("Open", fWindow, false, fDocs.c_str(), "", "", &chosen);
    // Names and patterns alternate between '!' marks, and ';' parts the patterns of one type.
    // "*.PNG" must match a.png below, so case does not count.
    chooser->SetFilters(ParseFileFilters("Texts!*.txt!Images!*.PNG;*.gif!All Files!*.*"));
    QV_Menu* menu = chooser->fTypes->Menu();
    ASSERT_EQ(menu->CountItems(), 3);
    EXPECT_EQ(std::string(menu->FirstCheckedLabel().CString()), "Texts");
    EXPECT_EQ(Rows(chooser->fList), std::vector<std::string>({ "../", "sub/", "b.txt" }));

    // As the menu hands the chosen item to its button.
    QV_Message images(ChooserTypeMessage(1));
    chooser->fTypes->HandleMessage(&images);
    EXPECT_EQ(std::string(menu->FirstCheckedLabel().CString()), "Images");
    // The check mark moves from one type to the other, so one item at a time is checked.
    EXPECT_FALSE(menu->IsChecked(ChooserTypeMessage(0)));
    EXPECT_EQ(Rows(chooser->fList), std::vector<std::string>({ "../", "sub/", "a.png" }));
    // The filter stays with the folders opened after it.
    Pick(chooser, "sub/");
    EXPECT_FALSE(chooser->OnValidate());
    EXPECT_EQ(Rows(chooser->fList), std::vector<std::string>({ "../", "c.png" }));

    QV_Message all(ChooserTypeMessage(2));
    chooser->fTypes->HandleMessage(&all);
    // The folder sub holds nothing hidden, so its rows are the same under both filters; the change
    // shows after going up to docs.
    EXPECT_EQ(Rows(chooser->fList), std::vector<std::string>({ "../", "c.png" }));
    Pick(chooser, "../");
    EXPECT_FALSE(chooser->OnValidate());
    EXPECT_EQ(Rows(chooser->fList),
        std::vector<std::string>({ "../", ".git/", "sub/", ".hidden.png", "a.png", "b.txt" }));
    delete chooser;

    // Saving offers no file types.
    auto* saver = new FileChooserDialog("Save", fWindow, true, fDocs.c_str(), "x", "", &chosen);
    EXPECT_EQ(saver->fTypes, nullptr);
    delete saver;
}
