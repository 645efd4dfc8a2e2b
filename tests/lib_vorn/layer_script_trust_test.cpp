#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/scratch_folder.h"
#include "../support/ordinary_user.h"
#include "content_hash.h"
#include "layer_script_trust.h"
#include "layer_test_support.h"
#include "meshlayer.h"
#include "plat_files.h"
#include "plat_folders.h"
#include "qv_memstream.h"
#include "vorn_test_support.h"
#include "../support/captured_stderr.h"

namespace {

// A document, two scripts beside it, an installation folder with a script of its own, and the
// store, all in one scratch folder.
struct TrustFixture {
    TrustFixture()
    {
        std::filesystem::create_directories(folder.File("app/scripts"));
        folder.Put("doc.celv", "document");
        folder.Put("one.lua", "function LayerScript(m) end");
        folder.Put("two.lua", "function LayerScript(m) print(1) end");
        folder.Put("app/scripts/own.lua", "function LayerScript(m) end");
    }

    std::string Doc() const { return folder.File("doc.celv"); }
    std::string Script(const char* name) const { return folder.File(name); }
    std::string Store() const { return folder.File("settings/AllowedLayerScripts.txt"); }

    ScratchFolder folder;
};

// Folders nested so deep inside the scratch folder that a file at the bottom has a real path
// longer than PATH_MAX, reached by a short name through two links: `a` leads half-way down, `a/b`
// to the bottom. Made and removed through descriptors, since no whole path to them can be given.
class LongFolder {
public:
    static constexpr int kDepth = 24;
    static constexpr int kHalf = kDepth / 2;

    explicit LongFolder(const std::string& parent)
        : fParent(parent)
        , fName(200, 'd')
    {
        int folder = open(parent.c_str(), O_DIRECTORY | O_RDONLY);
        std::string half;
        std::string rest;
        for (int i = 0; i < kDepth && folder >= 0; i++) {
            mkdirat(folder, fName.c_str(), 0700);
            const int inner = openat(folder, fName.c_str(), O_DIRECTORY | O_RDONLY);
            (i < kHalf ? half : rest) += (i == 0 || i == kHalf ? "" : "/") + fName;
            fFolders.push_back(folder);
            folder = inner;
        }
        if (folder >= 0) {
            const int file = openat(folder, "x.lua", O_CREAT | O_WRONLY, 0600);
            if (file >= 0 && write(file, kText, sizeof kText - 1) == ssize_t(sizeof kText - 1))
                fMade = true;
            if (file >= 0)
                close(file);
            fFolders.push_back(folder);
        }
        // The links' targets, relative to the folders they lie in.
        fMade = fMade && symlinkat(rest.c_str(), fFolders[kHalf], "b") == 0;
        fMade = fMade && symlink(half.c_str(), (parent + "/a").c_str()) == 0;
    }
    ~LongFolder()
    {
        // From the bottom up: each folder's descriptor removes what it holds.
        unlink((fParent + "/a").c_str());
        for (size_t i = fFolders.size(); i-- > 0;) {
            unlinkat(fFolders[i], "x.lua", 0);
            unlinkat(fFolders[i], "b", 0);
            unlinkat(fFolders[i], fName.c_str(), AT_REMOVEDIR);
            close(fFolders[i]);
        }
    }
    bool Made() const { return fMade; }

    static constexpr char kText[] = "function LayerScript(m) end";

private:
    std::string fParent;
    std::string fName;
    std::vector<int> fFolders;
    bool fMade = false;
};

} // namespace

TEST(ContentHash, KnownDigests)
{
    EXPECT_EQ(ContentHash("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ContentHash("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks: the padding spills into a second one.
    const char* twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(ContentHash(twoBlocks, 56), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    ScratchFolder folder;
    folder.Put("abc", "abc");
    EXPECT_EQ(FileContentHash(folder.File("abc").c_str(), kLargestLayerScriptBytes), ContentHash("abc", 3));
    // Missing files, folders and pipes have no digest; a pipe is not waited on.
    EXPECT_EQ(FileContentHash(folder.File("missing").c_str(), kLargestLayerScriptBytes), "");
    EXPECT_EQ(FileContentHash(folder.Path().c_str(), kLargestLayerScriptBytes), "");
    ASSERT_EQ(mkfifo(folder.File("pipe").c_str(), 0600), 0);
    EXPECT_EQ(FileContentHash(folder.File("pipe").c_str(), kLargestLayerScriptBytes), "");
}

TEST(LayerScriptTrust, AllowedScriptsAreRememberedPerDocumentAndContent)
{
    TrustFixture f;
    {
        LayerScriptTrust trust(f.Store());
        EXPECT_EQ(trust.Policy(), LayerScriptPolicy::kAsk);
        EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
        std::string failure;
        ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }, &failure)) << failure;
        EXPECT_TRUE(trust.Allowed(f.Doc(), f.Script("one.lua")));
        // Only what was allowed, and only for that document.
        EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("two.lua")));
        EXPECT_FALSE(trust.Allowed(f.folder.File("other.celv"), f.Script("one.lua")));
        EXPECT_FALSE(trust.Allowed("", f.Script("one.lua")));
    }
    // A later run reads the store; the same files named another way are the same files.
    LayerScriptTrust later(f.Store());
    EXPECT_TRUE(later.Allowed(f.folder.Path() + "/./doc.celv", f.folder.Path() + "/app/../one.lua"));
    EXPECT_FALSE(later.Allowed(f.Doc(), f.Script("two.lua")));
    // The store is the user's own.
    struct stat info { };
    ASSERT_EQ(stat(f.Store().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST(LayerScriptTrust, ChangedScriptAsksAgain)
{
    TrustFixture f;
    LayerScriptTrust trust(f.Store());
    ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    ASSERT_TRUE(trust.Allowed(f.Doc(), f.Script("one.lua")));

    // Same size, and its modification time put back: the content tells.
    struct stat before { };
    ASSERT_EQ(stat(f.Script("one.lua").c_str(), &before), 0);
    f.folder.Put("one.lua", "function LayerScript(m) os.exit() ");
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(utimensat(AT_FDCWD, f.Script("one.lua").c_str(), times, 0), 0);
    EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
    EXPECT_FALSE(LayerScriptTrust(f.Store()).Allowed(f.Doc(), f.Script("one.lua")));

    // A file swapped in under the allowed name is a changed script too; allowing it again
    // replaces what was allowed.
    std::filesystem::rename(f.Script("two.lua"), f.Script("one.lua"));
    EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
    ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    EXPECT_TRUE(trust.Allowed(f.Doc(), f.Script("one.lua")));
    // A script that is gone is not allowed, nor can it be.
    std::filesystem::remove(f.Script("one.lua"));
    EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
    ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
}

// Allowing digests only what a run reads: a regular file of at most 16 MB, nowhere in the
// system's own trees. A name of /proc (pagemap reads on for hundreds of gigabytes), a link into
// it, or a larger file is not allowed, and Allow answers at once.
TEST(LayerScriptTrust, AllowingReadsNoMoreThanARunWould)
{
    TrustFixture f;
    std::filesystem::create_symlink("/proc/self/status", f.folder.File("status.lua"));
    {
        std::ofstream large(f.Script("large.lua"));
        large << "-- ";
    }
    std::filesystem::resize_file(f.Script("large.lua"), uintmax_t(kLargestLayerScriptBytes) + 1);
    f.folder.Put("edge.lua", std::string(size_t(kLargestLayerScriptBytes), '-'));
    LayerScriptTrust trust(f.Store());
    const std::vector<std::string> named = { "/proc/self/pagemap", "/proc/self/status", f.folder.File("status.lua"),
        "/sys/kernel/mm/transparent_hugepage/enabled", f.Script("large.lua"), f.Script("edge.lua") };
    ASSERT_TRUE(trust.Allow(f.Doc(), named));
    for (size_t i = 0; i + 1 < named.size(); i++)
        EXPECT_FALSE(trust.Allowed(f.Doc(), named[i])) << named[i];
    EXPECT_TRUE(trust.Allowed(f.Doc(), f.Script("edge.lua")));
}

TEST(LayerScriptTrust, PoliciesAndTheInstallationsFolders)
{
    TrustFixture f;
    LayerScriptTrust trust(f.Store());
    trust.AddTrustedFolder(f.folder.File("app"));
    std::filesystem::create_symlink(f.Script("one.lua"), f.folder.File("app/scripts/link.lua"));
    struct Case {
        LayerScriptPolicy policy;
        std::string script;
        bool allowed;
    };
    const Case cases[] = {
        { LayerScriptPolicy::kAsk, f.folder.File("app/scripts/own.lua"), true },
        { LayerScriptPolicy::kNever, f.folder.File("app/scripts/own.lua"), true },
        { LayerScriptPolicy::kAsk, f.Script("one.lua"), false },
        { LayerScriptPolicy::kNever, f.Script("one.lua"), false },
        { LayerScriptPolicy::kAlways, f.Script("one.lua"), true },
        // Named through the installation's folder, the file lies elsewhere.
        { LayerScriptPolicy::kAsk, f.folder.File("app/scripts/link.lua"), false },
        { LayerScriptPolicy::kAsk, f.folder.File("app/scripts/../../one.lua"), false },
        // A folder whose name begins as the installation's does is another folder.
        { LayerScriptPolicy::kAsk, f.folder.File("appx/own.lua"), false },
    };
    std::filesystem::create_directories(f.folder.File("appx"));
    f.folder.Put("appx/own.lua", "x");
    for (const Case& c : cases) {
        trust.SetPolicy(c.policy);
        EXPECT_EQ(trust.Allowed(f.Doc(), c.script), c.allowed) << c.script << " policy " << int(c.policy);
    }
    // Never overrules what was allowed; ask honours it again.
    trust.SetPolicy(LayerScriptPolicy::kAsk);
    ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    trust.SetPolicy(LayerScriptPolicy::kNever);
    EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
    trust.SetPolicy(LayerScriptPolicy::kAsk);
    EXPECT_TRUE(trust.Allowed(f.Doc(), f.Script("one.lua")));
}

// A name that cannot be resolved is never taken to lie in the installation's folder, whatever it
// begins with; what is judged by its folder is the file that was read.
TEST(LayerScriptTrust, TheTrustedFolderCountsOnlyForTheFileReallyThere)
{
    TrustFixture f;
    const LongFolder deep(f.folder.Path());
    ASSERT_TRUE(deep.Made());
    // Through the installation's folder and back out, then down the links to a file whose real
    // path is too long to be given.
    const std::string walked = f.folder.File("app/scripts/../../a/b/x.lua");
    ASSERT_LT(walked.size(), size_t(PATH_MAX));
    ASSERT_EQ(PlatRealFilePath(walked), "");
    std::FILE* opened = std::fopen(walked.c_str(), "rb");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(PlatOpenFileRealPath(opened), "");
    std::fclose(opened);

    LayerScriptTrust trust(f.Store());
    trust.AddTrustedFolder(f.folder.File("app"));
    const std::string own = PlatRealFilePath(f.folder.File("app/scripts/own.lua"));
    const std::string one = PlatRealFilePath(f.Script("one.lua"));
    ASSERT_FALSE(own.empty());
    struct Case {
        std::string named;
        std::string openedAt; // "-": asked before the file is read
        bool allowed;
    };
    const Case cases[] = {
        { walked, "-", false },
        { walked, "", false },
        { f.folder.File("app/scripts/own.lua"), "-", true },
        { f.folder.File("app/scripts/own.lua"), own, true },
        // The name said the installation's folder, but the file read lay elsewhere (swapped in
        // between the asking and the reading).
        { f.folder.File("app/scripts/own.lua"), one, false },
        { f.folder.File("app/scripts/own.lua"), "", false },
        // A document's name for the installation's own file.
        { f.Script("one.lua"), own, true },
    };
    for (const LayerScriptPolicy policy : { LayerScriptPolicy::kNever, LayerScriptPolicy::kAsk }) {
        trust.SetPolicy(policy);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.named + " opened at " + c.openedAt + " policy " + std::to_string(int(policy)));
            EXPECT_EQ(c.openedAt == "-" ? trust.Allowed(f.Doc(), c.named)
                                        : trust.AllowedText(f.Doc(), c.named, LongFolder::kText, c.openedAt),
                c.allowed);
        }
    }
    // A file removed once opened cannot be placed either: its old name may name another by now.
    opened = std::fopen(f.Script("two.lua").c_str(), "rb");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(PlatOpenFileRealPath(opened), PlatRealFilePath(f.Script("two.lua")));
    std::filesystem::remove(f.Script("two.lua"));
    EXPECT_EQ(PlatOpenFileRealPath(opened), "");
    std::fclose(opened);
}

// The store is read only as a regular file of a sensible size: anything else in its place allows
// nothing and never holds the program.
TEST(LayerScriptTrust, AStoreThatIsNoFileIsNotWaitedOn)
{
    TrustFixture f;
    {
        LayerScriptTrust trust(f.Store());
        ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    }
    const std::string saved = f.folder.Get("settings/AllowedLayerScripts.txt");
    ASSERT_FALSE(saved.empty());
    const std::string store = f.Store();
    const std::function<void()> replacements[] = {
        [&] { ASSERT_EQ(mkfifo(store.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink("/dev/zero", store); },
        // Past the bound, though it begins with a good allowance.
        [&] {
            std::ofstream(store) << saved << std::string(size_t(17) << 20, '#');
        },
    };
    for (const auto& replace : replacements) {
        std::filesystem::remove(store);
        replace();
        LayerScriptTrust trust(store);
        EXPECT_FALSE(trust.Allowed(f.Doc(), f.Script("one.lua")));
    }
    std::filesystem::remove(store);
    f.folder.Put("settings/AllowedLayerScripts.txt", saved);
    EXPECT_TRUE(LayerScriptTrust(store).Allowed(f.Doc(), f.Script("one.lua")));
}

TEST(LayerScriptTrust, StoreSurvivesOddPathsDamageAndFailure)
{
    TrustFixture f;
    // Names holding the store's separators.
    f.folder.Put("odd\tname\\n\n.lua", "x");
    f.folder.Put("doc\n2.celv", "document");
    {
        LayerScriptTrust trust(f.Store());
        ASSERT_TRUE(trust.Allow(f.folder.File("doc\n2.celv"), { f.folder.File("odd\tname\\n\n.lua") }));
    }
    // Damaged lines allow nothing; the good ones still count.
    {
        std::ofstream out(f.Store(), std::ios::app);
        out << "not a digest\t" << f.Doc() << "\t" << f.Script("one.lua") << "\n";
        out << FileContentHash(f.Script("two.lua").c_str(), kLargestLayerScriptBytes) << "\t" << f.Doc() << "\n";
        out << FileContentHash(f.Script("two.lua").c_str(), kLargestLayerScriptBytes) << "\t" << f.Doc() << "\t" << f.Script("two.lua")
            << "\\q\n";
    }
    LayerScriptTrust later(f.Store());
    EXPECT_TRUE(later.Allowed(f.folder.File("doc\n2.celv"), f.folder.File("odd\tname\\n\n.lua")));
    EXPECT_FALSE(later.Allowed(f.Doc(), f.Script("one.lua")));
    EXPECT_FALSE(later.Allowed(f.Doc(), f.Script("two.lua")));

    // A store that cannot be written says why; the scripts are allowed for this run.
    std::filesystem::create_directories(f.folder.File("blocked/AllowedLayerScripts.txt"));
    LayerScriptTrust blocked(f.folder.File("blocked/AllowedLayerScripts.txt"));
    std::string failure;
    EXPECT_FALSE(blocked.Allow(f.Doc(), { f.Script("one.lua") }, &failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(blocked.Allowed(f.Doc(), f.Script("one.lua")));
}

// What is wrong with the list of allowed scripts is said once in words: the line of its first
// damaged allowance (cut, NUL bytes, garbage), the good ones still counting; or why it could not
// be read (too large, a folder, not allowed), and then it is never written over.
TEST(LayerScriptTrust, ADamagedOrUnreadableStoreIsSaidAndAnUnreadOneKept)
{
    TrustFixture f;
    {
        LayerScriptTrust trust(f.Store());
        ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    }
    const std::string saved = f.folder.Get("settings/AllowedLayerScripts.txt");
    const std::string two = FileContentHash(f.Script("two.lua").c_str(), kLargestLayerScriptBytes) + "\t" + f.Doc() + "\t" + f.Script("two.lua");
    const std::string store = f.Store();
    const std::string damaged = "The list of allowed layer scripts " + store + " is damaged at line ";
    const std::string asked = ": the scripts its damaged lines allowed are asked about again.";
    const std::string unread = "The list of allowed layer scripts could not be read from " + store;
    const std::string kept = ": every document's layer scripts are asked about again, and the list is left as it is.";
    const std::string nul(1, '\0');
    const struct {
        const char* what;
        std::string text; // "/" for a folder
        bool locked;
        std::string problem;
        bool oneAllowed;
    } cases[] = {
        { "whole, padded", saved + nul + nul + "\x1a", false, "", true },
        { "cut inside its last line", saved + two.substr(0, 70), false, damaged + "3" + asked, true },
        { "a NUL inside a line", saved + two.substr(0, 80) + nul + two.substr(80) + "\n", false, damaged + "3" + asked,
            true },
        { "binary garbage", "\x89PNG\r\n\x1a\n\x01\x02" + saved, false, damaged + "1" + asked, true },
        { "too large", saved + std::string(size_t(17) << 20, '#'), false,
            unread + " is larger than a list of allowed scripts may be" + kept, false },
        { "a folder", "/", false, unread + " is a folder" + kept, false },
        { "not allowed", saved, true, unread + ": you are not allowed to read it" + kept, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(store);
        if (c.text == "/")
            std::filesystem::create_directory(store);
        else
            f.folder.Put("settings/AllowedLayerScripts.txt", c.text);
        // The problem, whether one.lua is allowed, and whether allowing two.lua wrote the store.
        const auto read = [&]() {
            ::testing::internal::CaptureStderr();
            LayerScriptTrust trust(store);
            std::string text = trust.StoreProblem() + "|" + (trust.Allowed(f.Doc(), f.Script("one.lua")) ? "1" : "0");
            text += trust.Allow(f.Doc(), { f.Script("two.lua") }) ? "|written" : "|not written";
            CapturedStderr();
            return text;
        };
        std::string said;
        if (c.locked) {
            ordinary_user::OpenToEveryone(f.folder.Path());
            std::filesystem::permissions(store, std::filesystem::perms::none);
            std::string why;
            const bool ran = ordinary_user::Run(read, said, why);
            std::filesystem::permissions(store, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            if (!ran)
                GTEST_SKIP() << "reading as an ordinary user: " << why;
        } else {
            said = read();
        }
        const bool readable = c.problem.find(unread) != 0;
        EXPECT_EQ(said, c.problem + "|" + (c.oneAllowed ? "1" : "0") + (readable ? "|written" : "|not written"));
        if (!readable && c.text != "/") {
            EXPECT_EQ(f.folder.Get("settings/AllowedLayerScripts.txt"), c.text);
        }
    }
}

TEST(LayerScriptTrust, CarriedToANewNameAndNotedOnce)
{
    TrustFixture f;
    LayerScriptTrust trust(f.Store());
    ASSERT_TRUE(trust.Allow(f.Doc(), { f.Script("one.lua") }));
    const std::string copy = f.folder.File("copy.celv");
    EXPECT_TRUE(trust.Carry(f.Doc(), copy, { f.Script("one.lua"), f.Script("two.lua") }));
    EXPECT_TRUE(trust.Allowed(copy, f.Script("one.lua")));
    EXPECT_FALSE(trust.Allowed(copy, f.Script("two.lua")));

    EXPECT_TRUE(trust.NoteHeld(f.Doc(), f.Script("two.lua")));
    EXPECT_FALSE(trust.NoteHeld(f.Doc(), f.Script("two.lua")));
    EXPECT_TRUE(trust.NoteHeld(copy, f.Script("two.lua")));
}

// Reading a document runs none of its scripts; afterwards only an allowed script runs, and a
// held one is said to the host once.
TEST(LayerScriptTrust, DocumentScriptsWaitForTheReadAndTheAllowance)
{
    TrustFixture f;
    QV_MemStream saved;
    {
        // Written without a script host: nothing runs.
        VornDoc original;
        auto* group = new GroupLayer;
        original.AddLayer(group);
        auto* inner = new MeshLayer;
        group->AddLayer(inner);
        inner->SetLayerScript(f.Script("one.lua").c_str());
        group->SetLayerScript(f.Script("two.lua").c_str());
        ASSERT_EQ(saved.Open(0), 0);
        original.Write(nullptr, &saved);
    }
    {
        // Even where every script may run, nothing runs while the document is being read.
        RecordingScriptHost host(LayerScriptPolicy::kAlways);
        QV_MemStream in;
        FillStream(in, StreamText(saved));
        VornDoc doc(&in);
        ASSERT_FALSE(doc.fReadFailed) << in.fError.CString();
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(DocumentLayerScripts(&doc),
            (std::vector<std::string> { f.Script("two.lua"), f.Script("one.lua") }));
        doc.SetCurFrame(1);
        EXPECT_FALSE(host.calls.empty());
    }
    RecordingScriptHost host(LayerScriptPolicy::kAsk);
    VornDoc doc;
    doc.SetPath(f.Doc().c_str());
    VornLayer* layer = NewBaseLayer("scripted");
    doc.AddLayer(layer);
    layer->SetLayerScript(f.Script("two.lua").c_str());
    for (int frame = 1; frame < 4; frame++)
        layer->RunLayerScript();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.held, std::vector<std::string> { f.Script("two.lua") });
    EXPECT_EQ(HeldLayerScripts(&doc), std::vector<std::string> { f.Script("two.lua") });

    ASSERT_TRUE(SharedLayerScriptTrust().Allow(f.Doc(), { f.Script("two.lua") }));
    EXPECT_TRUE(HeldLayerScripts(&doc).empty());
    layer->RunLayerScript();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls[0], "DoFile " + f.Script("two.lua"));
}
