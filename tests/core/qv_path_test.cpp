/*
 * Checks a path string type that splits a path into its pieces, joins parts and turns backslashes
 * into slashes. The pieces are found by searching the text for separators and dots, without
 * looking at the disk.
 */
#include "qv_path.h"

#include <gtest/gtest.h>

TEST(QV_Path, DefaultAndSlashNormalising)
{
    QV_Path p;
    EXPECT_EQ(p.Capacity(), 32);
    EXPECT_EQ(p, "");

    QV_Path stored("C:\\a\\b/c.png");
    stored.ToSlashes();
    EXPECT_EQ(stored, "C:/a/b/c.png");
}

TEST(QV_Path, PathPieces)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* fileName;
        const char* baseName;
        const char* extension;
    } cases[] = {
        { "/a/b.png", "/a", "b.png", "b", "png" },
        { "/a\\b\\c.png", "", "c.png", "c", "png" },
        { "/x/a\\b\\c.png", "/x", "c.png", "c", "png" },
        { "b.png", "", "", "", "png" },
        { "a\\b.png", "", "", "", "png" },
        { "/b.png", "", "b.png", "b", "png" },
        { "/a/b.tar.gz", "/a", "b.tar.gz", "b.tar", "gz" },
        { "/a/README", "/a", "README", "", "" },
        { "/a.dir/file", "/a.dir", "file", "", "dir/file" },
        { "/a/B.PNG", "/a", "B.PNG", "B", "png" },
        { "/a/dir/", "/a/dir", "", "", "" },
        { "", "", "", "", "" },
    };
    // Folder ends at the last forward slash. FileName also accepts a backslash but is empty unless
    // the path has a forward slash somewhere. Extension is the lower-cased text after the last dot
    // of the whole path, which is why "/a.dir/file" gives "dir/file"; BaseName needs a dot in the
    // file name and keeps its case.
    for (const Case& c : cases) {
        QV_Path p(c.path);
        EXPECT_EQ(p.Folder(), c.folder) << "Folder of " << c.path;
        EXPECT_EQ(p.FileName(), c.fileName) << "FileName of " << c.path;
        EXPECT_EQ(p.BaseName(), c.baseName) << "BaseName of " << c.path;
        EXPECT_EQ(p.Extension(), c.extension) << "Extension of " << c.path;
        // Taking the pieces must leave the path itself unchanged.
        EXPECT_EQ(p, c.path);
    }
}

TEST(QV_Path, AppendInsertsOneSeparatorOnlyWhenNeeded)
{
    struct Case {
        const char* path;
        const char* part;
        const char* expected;
    } cases[] = {
        { "", "b", "b" },
        { "", "/b", "/b" },
        { "/a/", "b", "/a/b" },
        { "/a", "b", "/a/b" },
        { "/a", "/b", "/a/b" },
        { "/a/", "/b", "/a//b" },
        { "rel", "x/y.png", "rel/x/y.png" },
    };
    for (const Case& c : cases) {
        QV_Path p(c.path);
        // An empty path gets no separator, which would turn "b" into the absolute "/b". Existing
        // separators are not removed, so "/a/" and "/b" keep both.
        p.Append(c.part);
        EXPECT_EQ(p, c.expected) << c.path << " + " << c.part;
        QV_Path q(c.path);
        q.Append(QV_String(c.part));
        EXPECT_EQ(q, c.expected);
    }
    QV_Path p("/a");
    // The cast selects the pointer overload; null appends nothing.
    p.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(p, "/a");
}
