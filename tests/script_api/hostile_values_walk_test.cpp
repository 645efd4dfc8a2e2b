// Every script binding that stores a value, called with hostile numbers: whatever the bindings
// accept, the document saves, copies and reads back, and saves again byte for byte.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "doc_script_test.h"

#include "audiolayer.h"
#include "bonelayer.h"
#include "file_snapshot.h"
#include "grouplayer.h"
#include "image_format_registry.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "switchlayer.h"

namespace {

template <typename Layer> Layer* Add(VornDoc& doc, const char* name)
{
    auto* layer = new Layer;
    layer->SetName(name);
    doc.AddLayer(layer);
    return layer;
}

// The document as a file holds it, or "" when it is not written (the error in `error`).
std::string FileText(VornDoc& doc, const std::filesystem::path& path, std::string& error)
{
    doc.SetPath(path.c_str());
    QV_String reason;
    if (doc.Save(nullptr, &reason) != 0) {
        error = reason.CString();
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<VornDoc> ReadBack(const std::filesystem::path& path, std::string& error)
{
    QV_FileStream stream;
    if (stream.Open(path.c_str(), true) != 0)
        return nullptr;
    auto doc = std::make_unique<VornDoc>(&stream);
    error = stream.fError.CString();
    return doc;
}

// A layer of every kind; si on the vector layer.
class HostileValues : public DocScriptTest {
protected:
    HostileValues()
    {
        ImageFormatRegistry::Init();
        vec = Add<MeshLayer>(doc, "Vec");
        img = Add<ImageLayer>(doc, "Img");
        grp = Add<GroupLayer>(doc, "Grp");
        bones = Add<BoneLayer>(doc, "Bones");
        sw = Add<SwitchLayer>(doc, "Switch");
        parts = Add<ParticleLayer>(doc, "Parts");
        model = Add<Mesh3DLayer>(doc, "Model");
        sound = Add<AudioLayer>(doc, "Sound");
        auto* sub = new MeshLayer;
        sub->SetName("A");
        sw->AddLayer(sub);
        doc.SetSelLayer(vec);
        record.fLayer = vec;
    }
    ~HostileValues() override { ImageFormatRegistry::Free(); }

    // classBindings(object): the functions its class and their bases were registered with, as
    // {methods = {name = function}, set = {name = function}, get = {name = function}}, each name
    // from the class nearest the object's own.
    static int ClassBindings(lua_State* state)
    {
        lua_newtable(state);
        const int result = lua_gettop(state);
        for (const char* part : { "methods", "set", "get" }) {
            lua_newtable(state);
            lua_setfield(state, result, part);
        }
        if (!lua_getmetatable(state, 1))
            return 1;
        for (int depth = 0; depth < 16 && lua_istable(state, -1); depth++) {
            const int table = lua_gettop(state);
            Gather(state, table, result, "methods");
            for (const char* part : { "set", "get" }) {
                lua_pushstring(state, (std::string(".") + part).c_str());
                lua_rawget(state, table);
                if (lua_istable(state, -1))
                    Gather(state, lua_gettop(state), result, part);
                lua_pop(state, 1);
            }
            if (!lua_getmetatable(state, table))
                break;
        }
        lua_settop(state, result);
        return 1;
    }

    // The string-named functions of the table into result[part], keeping names already there.
    static void Gather(lua_State* state, int table, int result, const char* part)
    {
        lua_getfield(state, result, part);
        const int into = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, table)) {
            if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1)) {
                lua_pushvalue(state, -2);
                lua_rawget(state, into);
                const bool known = !lua_isnil(state, -1);
                lua_pop(state, 1);
                if (!known) {
                    lua_pushvalue(state, -2);
                    lua_pushvalue(state, -2);
                    lua_rawset(state, into);
                }
            }
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }

    // The document as Write puts it in the file; "" with the error when not written.
    static std::string Written(VornDoc& doc, const std::filesystem::path& path, std::string& error)
    {
        QV_FileStream out;
        if (out.Open(path.c_str(), false) != 0) {
            error = "the file could not be made";
            return "";
        }
        doc.Write(nullptr, &out);
        if (!out.fError.IsEmpty() || !out.Commit()) {
            error = out.fError.CString();
            return "";
        }
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // reopens(): "" when the document is written, opened by the document reader without a note,
    // and written again the same; otherwise what went wrong.
    static int Reopens(lua_State* state)
    {
        HostileValues* self = Self<HostileValues>(state);
        const std::filesystem::path first = self->app / "saved.celv", second = self->app / "again.celv";
        std::string error, why;
        const std::string saved = Written(self->doc, first, error);
        std::unique_ptr<VornDoc> back;
        if (saved.empty())
            why = "not written: " + error;
        else if (!(back = ReadBack(first, error)) || back->fReadFailed)
            why = "not read: " + error;
        else if (!back->fReadNotes.empty())
            why = "read with a note: " + back->fReadNotes[0];
        else if (Written(*back, second, error) != saved)
            why = "written otherwise once read" + (error.empty() ? "" : ": " + error);
        lua_pushstring(state, why.c_str());
        return 1;
    }

    void SetGlobals() override
    {
        Function("classBindings", ClassBindings);
        Global("vec", vec, "MeshLayer");
        Global("img", img, "VornLayer");
        Global("grp", grp, "VornLayer");
        Global("bones", bones, "VornLayer");
        Global("switch", sw, "VornLayer");
        Global("parts", parts, "VornLayer");
        Global("model", model, "VornLayer");
        Global("sound", sound, "VornLayer");
    }

    MeshLayer* vec;
    ImageLayer* img;
    GroupLayer* grp;
    BoneLayer* bones;
    SwitchLayer* sw;
    ParticleLayer* parts;
    Mesh3DLayer* model;
    AudioLayer* sound;
};

} // namespace

TEST_F(HostileValues, WhatTheBindingsAcceptSavesCopiesAndReadsBack)
{
    ASSERT_EQ(RunFile("hostile_walk.lua"), "");
    EXPECT_EQ(Global("walkFaults"), "");
    const std::string walked = Global("walkedNames");
    // The walk found the stores of every family: the document, channels, layers, mesh, bones.
    for (const char* name : { "VornDoc:SetEndFrame", "AnimVal:SetValue", "AnimVal:SetKeyInterp",
             "MeshLayer.fExtraLines", "GroupLayer:SetGroupMask", "M_Mesh:AddPoint", "M_Bone.fLength",
             "M_Skeleton.fBindingMode", "ParticleLayer:SetVelocity", "VornLayer:SetTimingOffset" })
        EXPECT_NE(walked.find(name), std::string::npos) << name << " was not walked:\n" << walked;

    const std::filesystem::path first = app / "first.celv", second = app / "second.celv";
    std::string error;
    const std::string saved = FileText(doc, first, error);
    ASSERT_FALSE(saved.empty()) << error;
    std::unique_ptr<VornDoc> back = ReadBack(first, error);
    ASSERT_TRUE(back);
    ASSERT_FALSE(back->fReadFailed) << error;
    EXPECT_TRUE(back->fReadNotes.empty()) << back->fReadNotes[0];
    EXPECT_EQ(FileText(*back, second, error), saved) << error;

    // The recovery copy: a snapshot as it stands, written as its file, reads back as the save did.
    FileSnapshot snapshot;
    ASSERT_TRUE(snapshot.Take(&doc, "kept"));
    const std::filesystem::path kept = app / "copy.celv";
    QV_FileStream file;
    ASSERT_EQ(file.Open(kept.c_str(), false), 0);
    std::string reason;
    ASSERT_TRUE(snapshot.Write(&file, reason)) << reason;
    ASSERT_TRUE(file.Commit());
    std::unique_ptr<VornDoc> copy = ReadBack(kept, error);
    ASSERT_TRUE(copy);
    ASSERT_FALSE(copy->fReadFailed) << error;
    EXPECT_EQ(FileText(*copy, second, error), saved) << error;
}

// Each value a binding accepts is saved and read back at once, before a later value hides it: the
// document reads without a note and writes again the same.
TEST_F(HostileValues, EachValueTheBindingsAcceptReopens)
{
    Function("reopens", Reopens);
    ASSERT_EQ(RunFile("hostile_walk.lua"), "");
    EXPECT_EQ(Global("walkFaults"), "");
}

// The values a document keeps as floats take only numbers a float holds as they are.
TEST_F(HostileValues, NumbersThatAreNotFiniteAreRefused)
{
    EXPECT_EQ(RunFile("finite_numbers.lua"), "");
}
