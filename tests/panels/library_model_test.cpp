// The content library's listing and navigation: which files show as what, thumbnails beside
// documents, zoom steps, the breadcrumb and the commands a double click sends.
#include <gtest/gtest.h>

#include <filesystem>

#include "../core/scratch_folder.h"
#include "../lib_vorn/vorn_test_support.h"
#include "bonelayer.h"
#include "command_ids.h"
#include "image_format_registry.h"
#include "library_model.h"
#include "library_wnd.h"
#include "qv_filestream.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

namespace {

// Keeps the listing's order, so a single comparison with an expected vector checks the entries,
// their count and their sorting together.
std::vector<std::string> Names(const std::vector<LibraryEntry>& items)
{
    std::vector<std::string> names;
    for (const LibraryEntry& item : items)
        names.push_back(item.name);
    return names;
}

} // namespace

TEST(LibraryModel, ListingKindsThumbnailsAndHiddenFolders)
{
    ScratchFolder folder;
    // Walk.png shares its stem with Walk.celv and so becomes that document's thumbnail; Tree.png
    // has no document beside it and must stay an item of its own.
    folder.Put("Walk.celv", "x");
    folder.Put("Walk.png", "x");
    folder.Put("Tree.png", "x");
    // The upper-case extension checks that kinds are matched without regard to case.
    folder.Put("song.WAV", "x");
    folder.Put("clip.mov", "x");
    folder.Put("notes.txt", "x");
    folder.Put("Plain", "x"); // no extension: a folder
    std::filesystem::create_directories(folder.File("textures"));
    std::filesystem::create_directories(folder.File("apples"));
    const std::vector<LibraryEntry> items = ScanLibraryFolder(folder.Path());
    // Nine things were put in the folder and six are listed: Walk.png is folded into Walk.celv,
    // while notes.txt and the textures folder are left out. Sorting ignores case, which puts
    // clip.mov before Plain, and folders are not grouped ahead of files.
    EXPECT_EQ(Names(items), (std::vector<std::string> { "apples", "clip.mov", "Plain", "song.WAV", "Tree.png", "Walk.celv" }));
    // Stops the test on a wrong count, since the checks below index up to items[5].
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, LibraryKind::Folder);
    EXPECT_EQ(items[1].kind, LibraryKind::Video);
    EXPECT_EQ(items[2].kind, LibraryKind::Folder);
    EXPECT_EQ(items[3].kind, LibraryKind::Audio);
    EXPECT_EQ(items[4].kind, LibraryKind::Image);
    EXPECT_EQ(items[5].kind, LibraryKind::Document);
    EXPECT_EQ(LibraryThumbnailPath(items[5]), folder.File("Walk.png"));
    EXPECT_EQ(LibraryThumbnailPath(items[4]), "");
    EXPECT_EQ(LibraryThumbnailPath(items[1]), "");
    // A missing folder gives an empty list rather than an exception.
    EXPECT_TRUE(ScanLibraryFolder(folder.File("missing")).empty());
}

TEST(LibraryModel, ZoomSteps)
{
    // Each row holds a size, the step expected with false (smaller) and the step with true
    // (larger). The ends hold: 32 stays 32 going down and 128 stays 128 going up. The off-step
    // size 50 goes to 64 either way.
    const int32_t table[][3] = { { 32, 32, 48 }, { 48, 32, 64 }, { 64, 48, 96 }, { 96, 64, 128 }, { 128, 96, 128 },
        { 50, 64, 64 } };
    for (const auto& row : table) {
        EXPECT_EQ(LibraryZoomStep(row[0], false), row[1]) << row[0];
        EXPECT_EQ(LibraryZoomStep(row[0], true), row[2]) << row[0];
    }
}

TEST(LibraryModel, FoldersStayInsideTheRoot)
{
    const std::string root = "/opt/celvane/Library";
    EXPECT_TRUE(LibraryFolderInside(root, root));
    EXPECT_TRUE(LibraryFolderInside(root + "/A/B", root));
    EXPECT_TRUE(LibraryFolderInside(root + "/", root));
    // A bare prefix comparison would accept this sibling, because "Library2" begins with
    // "Library"; the match has to end at a path separator.
    EXPECT_FALSE(LibraryFolderInside("/opt/celvane/Library2", root));
    EXPECT_FALSE(LibraryFolderInside(root + "/../secret", root));
    // Refused although it leads back to the root itself: the ".." part is enough to reject the
    // path.
    EXPECT_FALSE(LibraryFolderInside(root + "/A/..", root));
    EXPECT_FALSE(LibraryFolderInside("/home/user", root));

    EXPECT_EQ(LibraryBreadcrumb(root + "/A/B", root), (std::vector<std::string> { "Library", "A", "B" }));
    EXPECT_EQ(LibraryBreadcrumb(root, root), (std::vector<std::string> { "Library" }));
    // The breadcrumb "Library" from Library/A/B is two levels up.
    EXPECT_EQ(LibraryFolderUp(root + "/A/B", root, 2), root);
    EXPECT_EQ(LibraryFolderUp(root + "/A/B", root, 1), root + "/A");
    // Going up stops at the root however many levels are asked for, and a folder outside the root,
    // as in the next check, also lands on the root.
    EXPECT_EQ(LibraryFolderUp(root, root, 3), root);
    EXPECT_EQ(LibraryFolderUp("/elsewhere", root, 1), root);
}

TEST(LibraryModel, DoubleClickCommands)
{
    // For documents and movies the flag turns opening into importing. An image is imported even
    // with the flag false, and a folder gives 0, meaning no command to send.
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Document, false), CMD_OPEN);
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Document, true), CMD_IMPORT_OBJECT);
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Video, false), CMD_OPEN);
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Video, true), CMD_IMPORT_MOVIE);
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Audio, true), CMD_IMPORT_AUDIO);
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Image, false), CMD_IMPORT_IMAGE);
    EXPECT_EQ(LibraryCommandFor(LibraryKind::Folder, true), 0);
}

// The library shipped with the program: three folders, each listing its documents (their
// thumbnails beside them, not as items of their own); every document reads and holds layers, and
// the characters are rigged.
TEST(LibraryModel, TheShippedLibraryListsItsDocumentsWithTheirThumbnails)
{
    RegisterShapeStyles();
    const std::string root = std::string(CELVANE_SOURCE_DIR) + "/data/Library";
    EXPECT_EQ(Names(ScanLibraryFolder(root)), (std::vector<std::string> { "Backgrounds", "Characters", "Props" }));
    const std::vector<std::pair<std::string, std::vector<std::string>>> folders = {
        { "Backgrounds", { "Meadow.celv", "Night Town.celv" } },
        { "Characters", { "Blob.celv", "Stick Kid.celv" } },
        { "Props", { "Ball.celv", "Crate.celv", "Tree.celv" } },
    };
    for (const auto& [folder, documents] : folders) {
        const std::vector<LibraryEntry> items = ScanLibraryFolder(root + "/" + folder);
        // The match is exact, so a picture without a document of the same stem would show up as an
        // extra item and fail here. Adding a document to the shipped library means extending the
        // table above.
        EXPECT_EQ(Names(items), documents) << folder;
        for (const LibraryEntry& item : items) {
            SCOPED_TRACE(item.path);
            EXPECT_EQ(item.kind, LibraryKind::Document);
            EXPECT_TRUE(std::filesystem::exists(LibraryThumbnailPath(item)));
            QV_FileStream in;
            ASSERT_EQ(in.Open(item.path.c_str(), true), 0);
            // The constructor does the reading, leaving its result in fReadFailed and the reason
            // in the stream's fError. The stream is declared first, so it outlives the document.
            VornDoc document(&in);
            ASSERT_FALSE(document.fReadFailed) << in.fError.CString();
            // Exactly one top-level layer is expected, which also makes Layer(0) below valid.
            ASSERT_EQ(document.CountLayers(), 1);
            if (folder == "Characters") {
                // The cast gives null if the top layer is not a bone layer, so the assertion after
                // it must come before the skeleton is touched.
                auto* rig = dynamic_cast<BoneLayer*>(document.Layer(0));
                ASSERT_NE(rig, nullptr);
                EXPECT_GE(rig->fSkeleton.GetNumBones(), 2);
                EXPECT_GE(rig->CountLayers(), 1);
            }
        }
    }
}

// A library cell whose thumbnail, picture or movie gives no picture is said once, naming the file
// and why, and shows an icon in its place; a folder that cannot be listed is said, not shown empty.
TEST(LibraryModel, FilesThatGiveNoPictureAreSaidOnce)
{
    ImageFormatRegistry::Init();
    ScratchFolder folder;
    folder.Put("Walk.celv", "a document");
    // As the thumbnail of Walk.celv this file is reported as "The thumbnail", while Words.png with
    // the same content stands alone and is reported as "The picture".
    folder.Put("Walk.png", "just words\n");
    folder.Put("Words.png", "just words\n");
    folder.Put("Empty.jpg", "");
    folder.Put("clip.mov", "");
    // A directory with a picture's extension is still listed, and the failure shows only when its
    // thumbnail is loaded.
    std::filesystem::create_directory(folder.File("Folder.png"));
    folder.Put("Plain", "a file where a folder is looked for");
    // The messages follow the listing's order, ignoring case: clip, Empty, Folder, Walk, Words.
    // Plain is listed too, as a folder, but adds no message.
    const std::vector<std::string> said {
        "The movie " + folder.File("clip.mov") + " could not be read: the file is empty.",
        "The picture " + folder.File("Empty.jpg") + " could not be read: the JPEG file is empty.",
        "The picture " + folder.File("Folder.png") + " could not be read: it is a folder, not a picture.",
        "The thumbnail " + folder.File("Walk.png") + " could not be read: this is not a PNG file.",
        "The picture " + folder.File("Words.png") + " could not be read: this is not a PNG file.",
    };
    ConsoleCapture console;
    // The second scan builds new entries and items for the same files, so what has already been
    // said must be remembered outside the LibraryItem.
    for (int scan = 0; scan < 2; scan++) {
        // Without this the second pass would still hold the first pass's five lines and could not
        // be compared with an empty list.
        console.lines.clear();
        for (const LibraryEntry& entry : ScanLibraryFolder(folder.Path())) {
            LibraryItem item;
            item.entry = entry;
            item.LoadThumbnail(64);
            EXPECT_NE(item.shown, nullptr) << entry.name;
        }
        EXPECT_EQ(console.lines, scan == 0 ? said : std::vector<std::string> {});
    }

    // Only the path that exists as a plain file is a problem. A folder that does not exist gives
    // an empty text, just like one that can be listed.
    const struct {
        std::string folder;
        std::string problem;
    } folders[] = {
        { folder.Path(), "" },
        { folder.File("Plain"), "it is not a folder" },
        { folder.File("gone"), "" },
    };
    for (const auto& c : folders)
        EXPECT_EQ(LibraryFolderProblem(c.folder), c.problem) << c.folder;
}
