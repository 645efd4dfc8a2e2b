// Older documents: the document grammar, the current document written for it, and the current
// reader opening older files through the converter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "older_document_hook.h"
#include "older_test_support.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "shape_style_factory.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// With no converter set this is the whole message; otherwise the reason follows it after a space,
// which is why the tests build their expected texts from it.
constexpr const char* kOlderFileText = "This appears to be an older Vorn file, but it couldn't be opened.";

// The converter works on a path, so the text goes through a file in a temporary folder. That
// folder is not known to the caller; a test that expects joined file names has to make its own and
// call ConvertFile.
std::string Convert(const std::string& document, bool* ok = nullptr)
{
    TempFolder folder;
    return ConvertFile(folder.Write("doc.vorn", document), ok);
}

bool Converts(const std::string& document)
{
    // Starts false, so a conversion counts as done only when ConvertFile reports it.
    bool ok = false;
    Convert(document, &ok);
    return ok;
}

// Each layer takes two lines plus those of the record, which matters where a test expects a line
// number.
std::string Layers(int count, const char* record = "")
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += std::string("layer 1\n") + record + "end_layer\n";
    return text;
}

std::vector<std::string> VisibleValues(const std::string& text)
{
    // Values come in the order the layers were written. The bound i + 1 < size keeps a last word
    // without a value out, and also holds for an empty list, where size - 1 would wrap round.
    std::vector<std::string> values;
    const std::vector<std::string> all = Tokens(text);
    for (size_t i = 0; i + 1 < all.size(); i++)
        if (all[i] == "visible")
            values.push_back(all[i + 1]);
    return values;
}

// Reads a document file with the program's reader; the error text when it fails.
std::unique_ptr<VornDoc> ReadCurrent(const std::string& path, std::string* error = nullptr)
{
    // The stream ends with this function, so whatever the tests ask of the returned document must
    // have been read by its constructor.
    QV_FileStream in;
    // A file that cannot be opened returns null and leaves the caller's error text as it was.
    if (in.Open(path.c_str(), true) != 0)
        return nullptr;
    auto doc = std::make_unique<VornDoc>(&in);
    // Copied on success too, so a text left from an earlier call is replaced, and copied here
    // because the stream holding it is gone after the return.
    if (error)
        *error = in.fError.CString();
    if (doc->fReadFailed)
        return nullptr;
    return doc;
}

// The tests of this suite never set a converter themselves; they rely on the base fixture for it.
class OlderReading : public OlderConverterTest {};

} // namespace

TEST(OlderDocument, EmptyDocumentWritesEveryLine)
{
    // The whole text is compared, so this pins the order of the lines, their spacing and each
    // default, down to the one key at frame 0 in every camera channel.
    EXPECT_EQ(Convert(OlderDocument(10, "")),
        "application/x-vnd.qv_vorndoc\nversion 11\ndimensions 320 240\nframe_range 1 0\nfps 24\n"
        "back_color 255 255 255 255\nnoise_grain 0\nallow_3d true\ndepth_sort false\ndistance_sort false\n"
        "depth_of_field \nfalse 2 1 0.05\nsoundtrack \"\"\ncamera_track [ keys 1 0 1 -1 -1 0 0 1.7321 ]\n"
        "camera_zoom [ keys 1 0 1 -1 -1 1 ]\ncamera_roll [ keys 1 0 1 -1 -1 0 ]\n"
        "camera_pan_tilt [ keys 1 0 1 -1 -1 0 0 ]\n");

    // Colour components are clamped (300 to 255, -4 to 0), and the comment and the unknown word
    // "sparkle" are passed over. The frame range ends at 3 because that is the last key's frame,
    // in camera_scale.
    const std::string settings = Convert(OlderDocument(9,
        "dimensions 640 480\nfps 12.5\nback_color 300 10 20 -4\nnoise_grain 3\n# a comment 1 2\nallow_3d false\n"
        "depth_sort true\ndistance_sort true\ndepth_of_field true 3 2 0.1\nsparkle 5\ncamera_scale 1 0 3 1 2\n"
        "camera_rotation 1 0 0 1 0.5\ncamera_pitch_yaw 1 0 0 1 0.1 0.2\n"));
    EXPECT_TRUE(HasTokens(settings, "dimensions 640 480 frame_range 1 3 fps 12.5 back_color 255 10 20 0 noise_grain 3 "
                                    "allow_3d false depth_sort true distance_sort true depth_of_field true 3 2 0.1"))
        << settings;
    // An older record reads count, loop length, frame, code, value: "1 0 3 1 2" is one key, no
    // loop, at frame 3 with code 1 and value 2.
    EXPECT_TRUE(HasTokens(settings, "camera_zoom [ keys 1 3 1 -1 -1 2 ] camera_roll [ keys 1 0 1 -1 -1 0.5 ] "
                                    "camera_pan_tilt [ keys 1 0 1 -1 -1 0.1 0.2 ]"));
}

TEST(OlderDocument, CameraTranslationByVersion)
{
    // Version 8 stores x and y only: both change sign and the default depth 1.7321 is added. As
    // the first key is at frame 5, a key with the default position is put in at frame 0.
    const std::string v8 = Convert(OlderDocument(8, "camera_translation 1 0 5 3 1 2\n"));
    EXPECT_EQ(RecordAfter(v8, "camera_track"), "[ keys 2 0 1 -1 -1 0 0 1.7321 5 3 -1 -1 -1 -2 1.7321 ]");
    // Version 8 had no 3D and no depth sorting, unless a later line says otherwise.
    EXPECT_TRUE(HasTokens(v8, "allow_3d false depth_sort false"));
    EXPECT_TRUE(HasTokens(Convert(OlderDocument(8, "allow_3d true\n")), "allow_3d true depth_sort false"));
    // A key already at frame 0 takes the place of the default one, so the count stays 1.
    const std::string own = Convert(OlderDocument(8, "camera_translation 1 0 0 2 4 5\n"));
    EXPECT_EQ(RecordAfter(own, "camera_track"), "[ keys 1 0 2 -1 -1 -4 -5 1.7321 ]");

    // Version 9 has a depth of its own, which keeps its sign while x and y are negated, and no key
    // is added at frame 0. camera_position, below, is taken over with its signs unchanged.
    const std::string v9 = Convert(OlderDocument(9, "camera_translation 1 0 5 3 1 2 3\n"));
    EXPECT_EQ(RecordAfter(v9, "camera_track"), "[ keys 1 5 3 -1 -1 -1 -2 3 ]");
    EXPECT_TRUE(HasTokens(v9, "frame_range 1 5"));
    const std::string position = Convert(OlderDocument(10, "camera_position 1 0 0 1 1 2 3\n"));
    EXPECT_EQ(RecordAfter(position, "camera_track"), "[ keys 1 0 1 -1 -1 1 2 3 ]");
}

TEST(OlderDocument, CurrentLayerIsShown)
{
    const std::string hidden = "visible false\n";
    // A selection past the end falls back to the last layer: 9 of 3 shows the third.
    EXPECT_EQ(VisibleValues(Convert(OlderDocument(10, "selected_layer 9\n" + Layers(3, hidden.c_str())))),
        (std::vector<std::string> { "false", "false", "true" }));
    // The selection counts from 0, so 1 shows the second layer although its own record says
    // hidden.
    EXPECT_EQ(VisibleValues(Convert(OlderDocument(10, "selected_layer 1\n" + Layers(3, hidden.c_str())))),
        (std::vector<std::string> { "false", "true", "false" }));
    // Without a selection, a layer that is already visible is enough and nothing changes; only
    // when all are hidden, as in the next case, is the first one shown.
    EXPECT_EQ(VisibleValues(Convert(OlderDocument(10, Layers(1) + Layers(2, hidden.c_str())))),
        (std::vector<std::string> { "true", "false", "false" }));
    EXPECT_EQ(VisibleValues(Convert(OlderDocument(10, Layers(3, hidden.c_str())))),
        (std::vector<std::string> { "true", "false", "false" }));
    EXPECT_EQ(VisibleValues(Convert(OlderDocument(10, Layers(2, hidden.c_str()) + Layers(1)))),
        (std::vector<std::string> { "false", "false", "true" }));
}

TEST(OlderDocument, LimitsAndDamage)
{
    EXPECT_TRUE(Converts(OlderDocument(10, Layers(127))));
    EXPECT_FALSE(Converts(OlderDocument(10, Layers(128))));
    // The limit holds for each list of layers, not for the document as a whole: the group and its
    // 127 sub-layers make 128 layers and still convert.
    std::string group = "layer 3\n";
    for (int i = 0; i < 127; i++)
        group += "layer 1\nend_layer\n";
    EXPECT_TRUE(Converts(OlderDocument(10, group + "end_layer\n")));
    EXPECT_FALSE(Converts(OlderDocument(10, group + "layer 1\nend_layer\nend_layer\n")));

    // Group-like layers nest 256 deep at most.
    const auto nested = [](int depth) {
        // Each group holds just one layer, so the limit of 127 is never met and depth alone
        // decides.
        std::string text;
        for (int i = 0; i < depth; i++)
            text += "layer 3\n";
        for (int i = 0; i < depth; i++)
            text += "end_layer\n";
        return OlderDocument(10, text);
    };
    EXPECT_TRUE(Converts(nested(256)));
    EXPECT_FALSE(Converts(nested(257)));

    // Neither a layer record nor a mesh block may end with the file: what followed is lost.
    EXPECT_FALSE(Converts(OlderDocument(10, "layer 1\nname \"Last\"\n")));
    EXPECT_FALSE(Converts(OlderDocument(10, "layer 1\ncMesh\nnum_points 0\n")));

    // Each text has one fault. Version 11 is among them because the converter takes older versions
    // only, although it writes version 11 itself.
    const struct {
        const char* name;
        std::string text;
    } failing[] = {
        { "version 11", OlderDocument(11, "") },
        { "another header", "application/x-vnd.other\nversion 10\n" },
        { "empty file", "" },
        { "unreadable version", "application/x-vnd.qv_vorndoc\nversion ten\n" },
        { "value missing", OlderDocument(10, "dimensions 320\n") },
        { "comment without a line end", OlderDocument(10, "# the end") },
        { "comment in a layer without a line end", OlderDocument(10, "layer 1\n# the end") },
        { "bad channel in a layer", OlderDocument(10, "layer 1\nrotation 1 0 0 1 x\nend_layer\n") },
        { "bad sub-layer", OlderDocument(10, "layer 3\nlayer 1\nalpha -3 0\nend_layer\nend_layer\n") },
    };
    for (const auto& c : failing)
        EXPECT_FALSE(Converts(c.text)) << c.name;

    // Starts true, so the first check passes only if ConvertFile itself writes false.
    bool ok = true;
    ConvertFile("/nonexistent/older.vorn", &ok);
    EXPECT_FALSE(ok);
    ConvertFile("", &ok);
    EXPECT_FALSE(ok);
}

// Each word the reader cannot take stops it there, saying the line and what was wrong.
TEST(OlderDocument, EachRefusalSaysTheLineAndWhy)
{
    const struct {
        std::string text;
        const char* said;
    } cases[] = {
        { "application/x-vnd.other\nversion 10\n", "line 1: the file does not begin with the document header." },
        { "application/x-vnd.qv_vorndoc\nfps 24\n",
            "line 2: the document's first word is \"fps\", not its version." },
        { OlderDocument(7, ""), "line 2: the version is not 8, 9 or 10." },
        { "application/x-vnd.qv_vorndoc\n# no version\n", "line 2: the document has no version line." },
        { OlderDocument(10, "selected_layer top\n"), "line 3: the selected layer is not a number." },
        { OlderDocument(10, "layer one\n"), "line 3: a layer's type is not a number." },
        { OlderDocument(10, Layers(128)), "line 257: the document holds more than 127 layers." },
        { OlderDocument(10, "fps fast\nlayer 1\n"), "line 3: the value of \"fps\" is damaged." },
        { OlderDocument(10, "dimensions 320"), "line 3: the file ends inside the value of \"dimensions\"." },
        { OlderDocument(10, "layer 1\nname \"Last\"\n"),
            "line 4: the file ends inside the layer of type 1 (\"Last\") begun at line 3." },
        { OlderDocument(10, "a\x01b 1\n"), "line 3: the line holds bytes that are not text; the file is damaged." },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // Cut to 60 characters because the text with 128 layers would flood the trace.
        SCOPED_TRACE(c.text.substr(0, 60));
        // This is the converter's own document class, which reads the older grammar directly, not
        // the VornDoc that ReadCurrent builds.
        vorn_v4::VornDoc doc(folder.Write("refused.vorn", c.text).c_str());
        EXPECT_TRUE(doc.fError);
        EXPECT_EQ(std::string(doc.fErrorText.CString()), std::string("Read error at ") + c.said);
    }
}

// A file whose colours reach beyond a byte, on the document and in a layer's shadow (lines 3 and
// 5); each is kept at the nearer end and said.
std::string OutOfRangeColours()
{
    return OlderDocument(10,
        "back_color 300 -2 10 255\nlayer 1\n"
        "layer_shadow 1 0 0 1 true 1 0 0 1 0 1 0 0 1 0 1 0 0 1 0 1 0 0 1 0 1 0 0 1 0 999 0 255\nend_layer\n");
}

// CollectNote is a plain function with no parameter for a caller's own data, so the notes gather
// here. They outlast a test, so clear them before each conversion that is checked.
std::vector<std::string> gNotes;

// The line is asked for during the call, while the stream still stands where the value was read.
void CollectNote(QV_IoStream* stream, const char* kind, const char* what)
{
    gNotes.push_back(std::to_string(stream->LineNumber()) + " " + kind + ": " + what);
}

TEST(OlderDocument, ColoursKeptInRangeAreSaidOneNoteEach)
{
    TempFolder folder;
    const std::string path = folder.Write("doc.vorn", OutOfRangeColours());
    gNotes.clear();
    QV_MemStream out;
    ASSERT_EQ(out.Open(0), 0);
    ASSERT_TRUE(vorn_v4::ConvertOlderDocument(path.c_str(), &out, CollectNote));
    EXPECT_EQ(gNotes,
        (std::vector<std::string> {
            "3 a colour component: a colour component 300 is beyond 0 to 255; it is read as 255",
            "3 a colour component: a colour component -2 is beyond 0 to 255; it is read as 0",
            "5 a colour component: a colour component 999 is beyond 0 to 255; it is read as 255" }));
    const std::string text = StreamText(out);
    EXPECT_TRUE(HasTokens(text, "back_color 255 0 10 255")) << text;
    // Without a function to say them to, the same text, said to nobody.
    gNotes.clear();
    // This conversion runs in another temporary folder, yet the texts can be equal because the
    // document names no files.
    EXPECT_EQ(Convert(OutOfRangeColours()), text);
    EXPECT_TRUE(gNotes.empty());
}

TEST(OlderDocument, BareNamesJoinTheDocumentFolder)
{
    TempFolder folder;
    // All three kinds of file name are joined to the folder. The backslash in sub\pic.png stays as
    // it is, while an empty name, one starting with a slash and one with a drive letter are left
    // alone.
    const std::string text = ConvertFile(folder.Write("doc.vorn", OlderDocument(10,
        "soundtrack \"music.wav\"\nlayer 1\nhsv_image \"tint.png\"\nend_layer\nlayer 2\nimage \"sub\\pic.png\"\n"
        "end_layer\nlayer 2\nimage \"/abs/pic.png\"\nhsv_image \"\"\nend_layer\n")));
    EXPECT_TRUE(HasTokens(text, "soundtrack \"" + folder.File("music.wav") + "\""));
    EXPECT_TRUE(HasTokens(text, "hsv_image \"" + folder.File("tint.png") + "\""));
    EXPECT_TRUE(HasTokens(text, "image \"" + folder.File("sub\\pic.png") + "\""));
    EXPECT_TRUE(HasTokens(text, "hsv_image \"\""));
    EXPECT_TRUE(HasTokens(text, "image \"/abs/pic.png\""));
    const std::string windows = ConvertFile(folder.Write("win.vorn", OlderDocument(10, "soundtrack \"C:\\docs\\m.wav\"\n")));
    EXPECT_TRUE(HasTokens(windows, "soundtrack \"C:\\docs\\m.wav\""));
}

TEST_F(OlderReading, TheReaderOpensOlderFilesThroughTheConverter)
{
    TempFolder folder;
    const std::string path = folder.Write("doc.vorn", OlderDocument(9,
        "dimensions 200 100\nlayer 42\nname \"odd\"\nend_layer\nlayer 1\nname \"after\"\nend_layer\n"));
    std::string error;
    auto doc = ReadCurrent(path, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->fWidth, 200);
    // Type 42 is no reason to refuse the file: the layer still counts and holds index 0, so
    // "after" stays at index 1.
    ASSERT_EQ(doc->CountLayers(), 2);
    EXPECT_STREQ(doc->Layer(1)->fName.CString(), "after");
    // The document is the older file's until it is saved.
    EXPECT_EQ(doc->fVersion, 9);

    // A file that does not convert gives the older-file message with the line where reading
    // stopped and why; a converted text that the reader refuses gives it with the reader's reason.
    EXPECT_FALSE(ReadCurrent(folder.Write("bad.vorn", OlderDocument(10, "layer 1\ncMesh\nsparkle\n")), &error));
    EXPECT_EQ(error,
        std::string(kOlderFileText)
            + " Read error at line 5 of \"bad.vorn\": the layer of type 1 begun at line 3 is damaged.");
    const std::string refused = std::string(kOlderFileText) + " Its converted text was refused: Read error at line ";
    // These values pass the converter, which copies them into its text, and are turned down only
    // when the reader takes that text.
    const char* const values[] = { "dimensions 0 0\n", "dimensions -5 240\n", "fps 0\n", "fps 1e-7\n",
        "layer 6\nname \"sparks\"\nnum_particles -1\nend_layer\n" };
    for (const char* value : values) {
        EXPECT_FALSE(ReadCurrent(folder.Write("refused.vorn", OlderDocument(10, value)), &error)) << value;
        // rfind with position 0 tests for a beginning; the line number and reason after it differ
        // from case to case.
        EXPECT_EQ(error.rfind(refused, 0), 0u) << value << error;
    }

    // The same file opened above, so the bare message now comes from the missing converter alone.
    SetOlderDocumentConverter(nullptr);
    EXPECT_FALSE(ReadCurrent(path, &error));
    EXPECT_EQ(error, kOlderFileText);
}

// What the converter kept in range the reader says with its own notes, at the older file's lines.
TEST_F(OlderReading, TheReaderSaysWhatTheConverterKeptInRange)
{
    TempFolder folder;
    std::string error;
    auto doc = ReadCurrent(folder.Write("doc.vorn", OutOfRangeColours()), &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->fBackColor.r, 255);
    EXPECT_EQ(doc->fBackColor.g, 0);
    // The converter gives three notes for this file, but the reader folds those of one kind into
    // the first, with its line, and counts the other two.
    EXPECT_EQ(doc->fReadNotes,
        (std::vector<std::string> { "Read note at line 3 of \"doc.vorn\": a colour component 300 is beyond 0 to 255; "
                                    "it is read as 255 (and 2 more like it)." }));
}
