/*
 * Checks how a path's extension decides its MIME type, its media type and whether it is a movie
 * kind that cannot be read. A fixed table covers the known kinds and the near misses, and a second
 * test walks the ImageFormats list, so that a format added there is checked without a new row
 * here.
 */
#include "file_kinds.h"

#include <gtest/gtest.h>

#include "image_formats.h"

TEST(FileKinds, MimeAndMediaTypes)
{
    struct Case {
        const char* path;
        const char* mime;
    } cases[] = {
        { "a.txt", "text/plain" },
        { "doc.celv", "application/x-vnd.qv_vorndoc" },
        { "doc.VORN", "application/x-vnd.qv_vorndoc" },
        { "a.gif", "image/gif" },
        { "a.jpg", "image/jpeg" },
        { "a.JPEG", "image/jpeg" },
        { "a.png", "image/png" },
        { "a.tga", "image/x-targa" },
        { "a.bmp", "image/x-bmp" },
        { "a.mov", "video/quicktime" },
        { "a.qt", "video/quicktime" },
        { "a.mpg", "video/mpeg" },
        { "a.mpeg", "video/mpeg" },
        { "a.mp4", "video/mpeg" },
        { "clip.M4V", "video/mpeg" },
        { "a.avi", "video/x-msvideo" },
        { "a.ts", "video/mp2t" },
        { "a.M2TS", "video/mp2t" },
        { "a.mts", "video/mp2t" },
        { "a.mkv", "application/octet-stream" },
        { "a.wav", "audio/x-wav" },
        { "a.au", "audio/basic" },
        { "a.snd", "audio/basic" },
        { "a.aif", "audio/x-aiff" },
        { "a.aiff", "audio/x-aiff" },
        { "a.aifc", "audio/x-aiff" },
        { "a.mp3", "audio/mpeg" },
        { "a.m4a", "audio/mpeg" },
        { "a.m4p", "audio/mpeg" },
        { "a.m4b", "audio/mpeg" },
        { "x.mid", "audio/mid" },
        { "x.midi", "audio/mid" },
        { "x.tiff", "application/octet-stream" },
        { "x.pn", "application/octet-stream" },
        { "x.pngx", "application/octet-stream" },
        { "x", "application/octet-stream" },
        { "x.", "application/octet-stream" },
        { "/dir.png/file", "application/octet-stream" },
    };
    // The rows cover letter case, an empty extension, longer and shorter lookalikes, and a dot in
    // a folder's name, which must not count as the file's extension.
    for (const Case& c : cases)
        EXPECT_STREQ(MimeTypeForPath(c.path), c.mime) << c.path;
    EXPECT_STREQ(MimeTypeForPath(nullptr), "application/octet-stream");

    // Movies of kinds no reader opens are told apart from other files; the others are listed.
    for (const char* movie : { "a.mkv", "b.WEBM", "c.wmv", "d.flv" })
        EXPECT_TRUE(IsUnreadMovieKind(movie)) << movie;
    // These fail for different reasons: two are movies that can be read, one is a picture, \"mkv\"
    // has no dot, and in \"a.mkv/b\" the extension belongs to the folder.
    for (const char* other : { "a.mp4", "a.ts", "a.png", "mkv", "a.mkv/b", "" })
        EXPECT_FALSE(IsUnreadMovieKind(other)) << other;
    EXPECT_FALSE(IsUnreadMovieKind(nullptr));
    // The whole sentence is compared, so adding or reordering a readable movie kind means changing
    // this line too.
    EXPECT_EQ(ReadMovieExtensions(), ".mov, .qt, .mpg, .mpeg, .mp4, .m4v, .ts, .m2ts, .mts and .avi");

    EXPECT_EQ(MimeTypeOf("/m/clip.M4V"), "video/mpeg");
    // The media type is the part before the slash, so a path without an extension gives
    // \"application\" from application/octet-stream.
    EXPECT_EQ(MediaTypeOf("/m/clip.M4V"), "video");
    EXPECT_EQ(MediaTypeOf(QV_String("/p/a.png")), "image");
    EXPECT_EQ(MediaTypeOf("a.wav"), "audio");
    EXPECT_EQ(MediaTypeOf("a.txt"), "text");
    EXPECT_EQ(MediaTypeOf("a"), "application");
}

// Every extension of every image format names a picture of that format's MIME type, which the
// other kinds of file do not take for theirs.
TEST(FileKinds, ImageFormatsNameTheirPictures)
{
    for (const ImageFormat& format : ImageFormats()) {
        for (const char* extension : format.extensions) {
            // Formats may leave extension slots null, and a null cannot be appended to the path.
            if (!extension)
                continue;
            const QV_String path = QV_String("/p/a.") + extension;
            EXPECT_STREQ(MimeTypeForPath(path.CString()), format.mimeType) << path.CString();
            EXPECT_EQ(MediaTypeOf(path), "image") << path.CString();
        }
    }
}
