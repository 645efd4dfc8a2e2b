// Every text the document keeps (names, notes, action names, media paths), set to texts a person,
// a script or a file name can hand it, comes back exactly through each way a document is read
// again: its file, the recovery copy, a copy in memory, and a layer copied into another document.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiolayer.h"
#include "bonelayer.h"
#include "document_copy.h"
#include "file_snapshot.h"
#include "format_version.h"
#include "imagelayer.h"
#include "layerfactory.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "m_style.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "switchlayer.h"
#include "vorndoc.h"

namespace {

// A table-driven round trip: HostileTexts gives the values, TextFields a setter and getter for
// each field, Routes the ways of reading back, and one test crosses them. The field lambdas reach
// their layers by fixed index, so the enum, NewDocument and TextFields have to change together.
// For each text and each media folder, one new document has its fields set and the expected
// strings are collected in field order. The routes then run one after another on that same
// document, so a route must leave its texts as they were.
struct Text {
    const char* what;
    std::string text;
    // Also as a media file's name (a megabyte is a name only: no path is looked up that long).
    bool asPath = true;
};

// No entry holds a NUL byte: the setters take c_str(), which would end the text there while the
// expected string went on. No entry holds a slash either, so each stays a single file name when it
// is placed in a folder.
std::vector<Text> HostileTexts()
{
    return {
        { "empty", "" },
        { "10,000 bytes", std::string(10000, 'n') },
        { "1 MB", std::string(1 << 20, 'm'), false },
        { "quotes and backslashes", "say \"hi\" \\ \"\" \\\\ \"" },
        { "line feed", "two\nlines" },
        { "carriage return", "back\rhere" },
        { "CR LF", "windows\r\nline" },
        { "tab", "a\tb" },
        { "invalid UTF-8", "\xC0\x85\xFF\xFE\x80" },
        { "emoji", "\xF0\x9F\x98\x80 smile" },
        { "the file's own words", "\"\n}\nlayer_type 3\n{\n\tname \"x\n# note [ ] {" },
        { "spaces around", "  padded  " },
        { "a lone quote", "\"" },
        { "a leading dash", "-rf" },
        { "a drive colon", "a:b" },
    };
}

// One text field of the document: where it is set and how it is read back.
struct Field {
    const char* what;
    // Whether the text is a file's name, to be placed in a folder first.
    bool path;
    std::function<void(VornDoc&, const std::string&)> set;
    std::function<std::string(VornDoc&)> get;
};

template <typename Layer> Layer* LayerAt(VornDoc& doc, int32_t index)
{
    // Null stands for an index past the end and also for a layer of another kind, where
    // dynamic_cast fails. The field lambdas use the result unchecked, so they rely on the layer
    // order of NewDocument.
    return index < doc.CountLayers() ? dynamic_cast<Layer*>(doc.Layer(index)) : nullptr;
}

std::string Str(const QV_String& text)
{
    // Built from the stored length and not up to the first NUL, so stray bytes after the text also
    // show as a difference.
    return std::string(text.CString(), size_t(text.Length()));
}

// The layers every field lives on, in this order.
enum { kVector, kBones, kNote, kAudio, kImage, kSwitch, kLayers };

// The order of this list is also the order of `wanted` in the test, which pairs the two by index.
std::vector<Field> TextFields()
{
    return {
        { "layer name", false, [](VornDoc& d, const std::string& t) { d.Layer(kVector)->SetName(t.c_str()); },
            [](VornDoc& d) { return Str(d.Layer(kVector)->fName); } },
        { "action name", false,
            [](VornDoc& d, const std::string& t) { d.Layer(kVector)->fPoses.Append(new QV_String(t.c_str())); },
            [](VornDoc& d) {
                auto& poses = d.Layer(kVector)->fPoses;
                return poses.fCount == 1 ? Str(*static_cast<QV_String*>(poses.fItems[0])) : "<none>";
            } },
        { "shape name", false,
            [](VornDoc& d, const std::string& t) { LayerAt<MeshLayer>(d, kVector)->fMesh.fShapes[0]->fName = t.c_str(); },
            [](VornDoc& d) { return Str(LayerAt<MeshLayer>(d, kVector)->fMesh.fShapes[0]->fName); } },
        { "point group name", false,
            [](VornDoc& d, const std::string& t) { LayerAt<MeshLayer>(d, kVector)->fMesh.AddGroup(t.c_str()); },
            [](VornDoc& d) {
                M_Mesh& mesh = LayerAt<MeshLayer>(d, kVector)->fMesh;
                return mesh.fNumGroups == 1 ? std::string(mesh.fGroups[0]->GroupName()) : "<none>";
            } },
        { "bone name", false,
            [](VornDoc& d, const std::string& t) { LayerAt<BoneLayer>(d, kBones)->Skeleton()->GetBone(0)->fName = t.c_str(); },
            [](VornDoc& d) { return Str(LayerAt<BoneLayer>(d, kBones)->Skeleton()->GetBone(0)->fName); } },
        { "note text", false, [](VornDoc& d, const std::string& t) { LayerAt<NoteLayer>(d, kNote)->SetNoteText(t.c_str()); },
            [](VornDoc& d) { return Str(LayerAt<NoteLayer>(d, kNote)->NoteText()); } },
        { "sound text", false,
            [](VornDoc& d, const std::string& t) { LayerAt<AudioLayer>(d, kAudio)->SetAudioText(t.c_str()); },
            [](VornDoc& d) { return Str(LayerAt<AudioLayer>(d, kAudio)->AudioText()); } },
        { "image file", true,
            [](VornDoc& d, const std::string& t) { LayerAt<ImageLayer>(d, kImage)->SetSourceImage(t.c_str()); },
            [](VornDoc& d) { return Str(LayerAt<ImageLayer>(d, kImage)->SourceImage()); } },
        { "sound file", true,
            [](VornDoc& d, const std::string& t) { LayerAt<AudioLayer>(d, kAudio)->SetAudioFile(t.c_str()); },
            [](VornDoc& d) { return Str(LayerAt<AudioLayer>(d, kAudio)->AudioFile()); } },
        { "fill texture", true,
            [](VornDoc& d, const std::string& t) { LayerAt<MeshLayer>(d, kVector)->SetFillTexture(t.c_str()); },
            [](VornDoc& d) { return Str(LayerAt<MeshLayer>(d, kVector)->fFillTexture); } },
        { "colour image", true, [](VornDoc& d, const std::string& t) { d.Layer(kNote)->SetHsvImage(t.c_str()); },
            [](VornDoc& d) { return Str(d.Layer(kNote)->HsvImage()); } },
        { "layer script", true, [](VornDoc& d, const std::string& t) { d.Layer(kNote)->SetLayerScript(t.c_str()); },
            [](VornDoc& d) { return Str(d.Layer(kNote)->fLayerScript); } },
        { "switch file", true,
            [](VornDoc& d, const std::string& t) { LayerAt<SwitchLayer>(d, kSwitch)->SetSourceFile(t.c_str()); },
            [](VornDoc& d) { return Str(LayerAt<SwitchLayer>(d, kSwitch)->SourceFile()); } },
    };
}

// A style's name is the document's, not a layer's: it goes with the file and the copies only.
std::string StyleName(VornDoc& doc)
{
    // The test adds one style to a document that NewDocument made without adding any, so any other
    // count means the style was lost or doubled.
    return doc.fStyles.fCount == 1 ? Str(doc.Style(0)->fName) : "<none>";
}

std::unique_ptr<VornDoc> NewDocument()
{
    auto doc = std::make_unique<VornDoc>();
    auto* vector = new MeshLayer;
    // The mesh needs a shape before any text is set, because the shape name field writes to
    // fShapes[0].
    AddCurve(vector->fMesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    AddShape(vector->fMesh, { { 0, 0 }, { 0, 1 }, { 0, 2 } });
    auto* bones = new BoneLayer;
    // The bone name field writes to GetBone(0), so the skeleton must have a bone from the start.
    bones->Skeleton()->AddBone(0);
    // The list type is spelled out because pointers to different layer classes give a bare braced
    // list no common type to deduce. The order must follow the enum: vector at 0, bones at 1, up
    // to the switch layer at 5.
    for (VornLayer* layer : std::initializer_list<VornLayer*> {
             vector, bones, new NoteLayer, new AudioLayer, new ImageLayer, new SwitchLayer }) {
        layer->SetName("layer");
        doc->AddLayer(layer);
    }
    return doc;
}

std::unique_ptr<VornDoc> ReadFile(const std::string& path, std::string& error)
{
    QV_FileStream stream;
    if (stream.Open(path.c_str(), true) != 0) {
        error = "does not open";
        return nullptr;
    }
    auto doc = std::make_unique<VornDoc>(&stream);
    // The stream's words are taken even when reading went well. Only fReadFailed decides between a
    // document and null, so a caller must test the pointer and not whether `error` is empty.
    error = stream.fError.CString();
    if (doc->fReadFailed)
        return nullptr;
    return doc;
}

// The ways back: each gives the document as it read again, or null with why in `error`.
struct Route {
    const char* what;
    // The caller owns the result. The folder is used only by the routes that write a file.
    std::function<std::unique_ptr<VornDoc>(VornDoc&, const std::string& folder, std::string& error)> read;
};

std::vector<Route> Routes()
{
    return {
        { "saved and opened",
            [](VornDoc& doc, const std::string& folder, std::string& error) -> std::unique_ptr<VornDoc> {
                const std::string path = folder + "/saved.celv";
                // Set before saving, since media paths beside the document are written relative to
                // its place. ReadFile opens the same path, so they resolve against the same
                // folder.
                doc.SetPath(path.c_str());
                QV_String reason;
                if (doc.Save(nullptr, &reason) != 0) {
                    error = std::string("not saved: ") + reason.CString();
                    return nullptr;
                }
                return ReadFile(path, error);
            } },
        { "recovery copy",
            [](VornDoc& doc, const std::string& folder, std::string& error) -> std::unique_ptr<VornDoc> {
                const std::string path = folder + "/recovered.celv";
                doc.SetPath(path.c_str());
                FileSnapshot snapshot;
                if (!snapshot.Take(&doc, "kept")) {
                    error = "not taken";
                    return nullptr;
                }
                QV_FileStream file;
                std::string reason;
                // The order of the tests matters: each step runs only if the one before it
                // succeeded, so a snapshot that was not fully written is never committed.
                if (file.Open(path.c_str(), false) != 0 || !snapshot.Write(&file, reason) || !file.Commit()) {
                    error = "not written: " + reason;
                    return nullptr;
                }
                // `file` is still in scope when the path is opened again, so this read depends on
                // the Commit above having finished the file.
                return ReadFile(path, error);
            } },
        { "copied in memory",
            [](VornDoc& doc, const std::string&, std::string& error) -> std::unique_ptr<VornDoc> {
                // CopyDocument answers a plain pointer, and the unique_ptr takes it over at once.
                std::unique_ptr<VornDoc> copy(CopyDocument(&doc));
                if (!copy)
                    error = "not copied";
                return copy;
            } },
        { "layers copied into another document",
            [](VornDoc& doc, const std::string&, std::string& error) -> std::unique_ptr<VornDoc> {
                // This document is given no path, yet the media paths must come back whole from
                // its layers.
                auto other = std::make_unique<VornDoc>();
                for (int32_t i = 0; i < doc.CountLayers(); i++) {
                    QV_MemStream stream;
                    stream.Open(0);
                    // Set by hand because only a single layer's record passes through this stream,
                    // not a whole document.
                    stream.fVersion = kCurrentFormatVersion;
                    doc.Layer(i)->WriteRecord(&stream);
                    // Writing leaves the stream at its end; reading has to begin at the record's
                    // first byte.
                    stream.Rewind();
                    VornLayer* layer = LayerFactory(doc.Layer(i)->LayerType());
                    // The layer gets its document before it reads its record, and is added to the
                    // document's layers only once the reading has succeeded.
                    layer->SetDocument(other.get());
                    if (!layer->ReadRecord(&stream)) {
                        error = std::string("layer not read: ") + stream.fError.CString();
                        // Not yet added to `other`, so the layer still has to be freed here.
                        delete layer;
                        return nullptr;
                    }
                    // Adding in source order keeps each layer at its enum index, where the field
                    // getters look for it.
                    other->AddLayer(layer);
                }
                return other;
            } },
    };
}

class ScratchFolder {
public:
    ScratchFolder()
    {
        // A writable array, because mkdtemp replaces the X's in place. On failure it answers null
        // and fPath stays empty, which the test asserts against. The canonical form resolves links
        // in the temporary path, so paths built from it do not differ from resolved ones.
        char pattern[] = "/tmp/celvane_texts_XXXXXX";
        if (const char* made = mkdtemp(pattern))
            fPath = std::filesystem::canonical(made).string();
    }
    ~ScratchFolder() { std::filesystem::remove_all(fPath); }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

} // namespace

// Media paths lie beside the document (written relative to it) and in a folder of their own
// (written whole); their files are there, so that a '\\' in a name is a byte of it, as it is on
// this system. Names longer than a file system takes stay paths to nothing.
TEST(DocumentTexts, EveryTextComesBackExactlyThroughEveryWayBack)
{
    ScratchFolder scratch, elsewhere;
    ASSERT_FALSE(scratch.Path().empty());
    ASSERT_FALSE(elsewhere.Path().empty());
    const std::vector<Field> fields = TextFields();
    for (const Text& text : HostileTexts()) {
        SCOPED_TRACE(text.what);
        for (const std::string& media : { scratch.Path(), elsewhere.Path() }) {
            // A new document for each text and folder, because some setters append and would
            // otherwise pile up entries.
            std::unique_ptr<VornDoc> doc = NewDocument();
            std::vector<std::string> wanted;
            for (const Field& field : fields) {
                if (field.path && !text.asPath) {
                    // The megabyte text leaves path fields unset, but what they hold now is still
                    // recorded. This keeps `wanted` in step with `fields` and checks that an
                    // untouched path also comes back unchanged.
                    wanted.push_back(field.get(*doc));
                    continue;
                }
                // With the text "a:b" a path field gets the media folder followed by "/a:b.png".
                // The empty text gives "/.png" there, so path fields are never set to an empty
                // string.
                wanted.push_back(field.path ? media + "/" + text.text + ".png" : text.text);
                // The file is made before the setter runs. A null from fopen, as for the 10,000
                // byte name, is let pass.
                if (FILE* file = field.path ? std::fopen(wanted.back().c_str(), "wb") : nullptr)
                    std::fclose(file);
                field.set(*doc, wanted.back());
                // What a setter keeps is the text as it stands.
                EXPECT_EQ(field.get(*doc), wanted.back()) << field.what;
            }
            auto* style = new M_Style(0);
            style->fName = text.text.c_str();
            doc->AddStyle(style);
            for (const Route& route : Routes()) {
                SCOPED_TRACE(route.what);
                std::string error;
                std::unique_ptr<VornDoc> back = route.read(*doc, scratch.Path(), error);
                // Ends the test here, because the getters below would use a null document.
                ASSERT_TRUE(back) << error;
                // kLayers is the enumerator after the last layer, so it equals their number, 6.
                // The getters index layers without checking, so the count must hold first.
                ASSERT_EQ(back->CountLayers(), kLayers);
                for (size_t i = 0; i < fields.size(); i++)
                    EXPECT_EQ(fields[i].get(*back), wanted[i]) << fields[i].what << " in " << media;
                // A style is the document's: a copied layer takes none along.
                if (std::string(route.what) != "layers copied into another document") {
                    EXPECT_EQ(StyleName(*back), text.text);
                }
            }
        }
    }
}
