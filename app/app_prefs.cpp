/*
 * Holds the preferences in one global struct and moves them between it, the user settings and the
 * model. One table ties each settings key to a field's address and type; reading, writing and the
 * model's look-ups by key all go through it. ResetPreferences gives every field a value,
 * ApplySettingsVersion empties a store of another version, and ReadPreferences then overlays the
 * stored keys and corrects values that cannot be used. WritePreferences puts the fields back, and
 * KeepPreferences also writes the settings file.
 */
#include "app_prefs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "field_ranges.h"
#include "image_format_registry.h"
#include "interpsetting.h"
#include "layer_script_trust.h"
#include "media_presence.h"
#include "plat_files.h"
#include "qv_memstream.h"
#include "qv_app.h"
#include "qv_message.h"

ShellPrefs gPrefs;
EditorToggles gToggles;
int32_t gStylePanelWidth = 220;

namespace {

constexpr int32_t kFirstDefaultInterp = INTERP_SMOOTH;

// The export windows list the image writers, PSD, the movie kinds, then SWF; the preferred
// format is a place in that list, and the last movie kind the first start's.
int32_t LastMovieListPosition()
{
    // With 5 writers at places 0 to 4, PSD is 5 and the first movie kind 6; QuickTime adds a
    // second at 7. SWF follows, which is why ReadPreferences accepts one place more than this. The
    // answer depends on the writers and the QuickTime flag at the time of the call.
    return ImageFormatRegistry::CountWriters() + 1 + (gQuickTimePresent ? 1 : 0);
}

// Each kind stands for exactly one C++ type, the one VisitValue casts the entry's pointer to.
enum class Kind { Color, Int, Bool, Real, Text };

// The value is an untyped address, so the compiler cannot check it against the kind. An entry
// whose kind does not match its field would read and write memory as the wrong type.
struct PrefEntry {
    const char* key;
    Kind kind;
    void* value;
};

// The keys in the order they are read and written.
const PrefEntry* Table(int32_t& count)
{
    // The entries point straight into gPrefs, so reading a setting changes the live preference. A
    // new preference needs a line here to be stored and a value in ResetPreferences for when its
    // key is absent.
    static const PrefEntry entries[] = {
        { "VornColBack", Kind::Color, &gPrefs.colBack },
        { "VornColObj", Kind::Color, &gPrefs.colObj },
        { "VornColSel", Kind::Color, &gPrefs.colSel },
        { "VornColInac", Kind::Color, &gPrefs.colInac },
        { "VornColFill", Kind::Color, &gPrefs.colFill },
        { "VornColLine", Kind::Color, &gPrefs.colLine },
        { "QualityFlags", Kind::Int, &gPrefs.qualityFlags },
        { "PreferredFormat", Kind::Int, &gPrefs.preferredFormat },
        { "AutoLockKeys", Kind::Bool, &gPrefs.autoLockKeys },
        { "ScaleCompensation", Kind::Bool, &gPrefs.scaleCompensation },
        { "GapFilling", Kind::Bool, &gPrefs.gapFilling },
        { "ConstructionCurves", Kind::Bool, &gPrefs.constructionCurves },
        { "AutoNaming", Kind::Bool, &gPrefs.autoNaming },
        { "ZoomBox", Kind::Bool, &gPrefs.zoomBox },
        { "MasterAnimChannel", Kind::Bool, &gPrefs.masterAnimChannel },
        { "MarkZero", Kind::Bool, &gPrefs.markZero },
        { "DisableDrawingToolsNonZero", Kind::Bool, &gPrefs.disableDrawingToolsNonZero },
        { "DisableAudioFeedback", Kind::Bool, &gPrefs.disableAudioFeedback },
        { "SMPTE", Kind::Bool, &gPrefs.smpte },
        { "DegreesInTimeline", Kind::Bool, &gPrefs.degreesInTimeline },
        { "DisableCursors", Kind::Bool, &gPrefs.disableCursors },
        { "InsertTextFont", Kind::Int, &gPrefs.insertTextFont },
        { "InsertTextFontFile", Kind::Text, &gPrefs.insertTextFontFile },
        { "InsertTextText", Kind::Text, &gPrefs.insertTextText },
        { "InsertTextOneFill", Kind::Bool, &gPrefs.insertTextOneFill },
        { "InsertText_CenterH", Kind::Bool, &gPrefs.insertTextCenterH },
        { "DefaultInterp", Kind::Int, &gPrefs.defaultInterp },
        { "ProjWidth", Kind::Int, &gPrefs.projWidth },
        { "ProjHeight", Kind::Int, &gPrefs.projHeight },
        { "ProjFPS", Kind::Real, &gPrefs.projFps },
        { "ProjStart", Kind::Int, &gPrefs.projStart },
        { "ProjEnd", Kind::Int, &gPrefs.projEnd },
        { "ProjBackCol", Kind::Color, &gPrefs.projBackCol },
        { "ProjDofEnabled", Kind::Bool, &gPrefs.projDofEnabled },
        { "ProjDofDistance", Kind::Real, &gPrefs.projDofDistance },
        { "ProjDofRange", Kind::Real, &gPrefs.projDofRange },
        { "ProjDofBlur", Kind::Real, &gPrefs.projDofBlur },
        { "ProjEnable3D", Kind::Bool, &gPrefs.projEnable3D },
        { "ProjDepthSort", Kind::Bool, &gPrefs.projDepthSort },
        { "ProjDistanceSort", Kind::Bool, &gPrefs.projDistanceSort },
        { "ProjNoise", Kind::Int, &gPrefs.projNoise },
        { "TopStatusBar", Kind::Bool, &gPrefs.topStatusBar },
        { "AdvancedStyle", Kind::Bool, &gPrefs.advancedStyle },
        { "PreviousExportedMovie", Kind::Text, &gPrefs.previousExportedMovie },
        { "YTU", Kind::Text, &gPrefs.ytu },
        { "YTP", Kind::Text, &gPrefs.ytp },
        { "WelcomeScreen", Kind::Bool, &gPrefs.welcomeScreen },
        { "LayerScripts", Kind::Int, &gPrefs.layerScripts },
        { "RecoveryCopySeconds", Kind::Int, &gPrefs.recoveryCopySeconds },
    };
    count = int32_t(sizeof(entries) / sizeof(entries[0]));
    return entries;
}

bool KeyBefore(const PrefEntry* entry, const char* key)
{
    return std::strcmp(entry->key, key) < 0;
}

// The model asks for "DefaultInterp" for every key a document makes, thousands of times in one
// read of a large layer: the entries are bisected in key order, sorted once.
const PrefEntry* Find(const char* key)
{
    // Built on the first look-up and kept. It holds pointers into Table's static array, which stay
    // valid for the whole run.
    static const std::vector<const PrefEntry*> byKey = [] {
        int32_t count = 0;
        const PrefEntry* entries = Table(count);
        std::vector<const PrefEntry*> sorted;
        for (int32_t i = 0; i < count; i++)
            sorted.push_back(&entries[i]);
        // This must be the same strcmp order that KeyBefore uses, or the bisection would miss keys
        // that are there.
        std::sort(sorted.begin(), sorted.end(),
            [](const PrefEntry* a, const PrefEntry* b) { return std::strcmp(a->key, b->key) < 0; });
        return sorted;
    }();
    const auto found = std::lower_bound(byKey.begin(), byKey.end(), key, KeyBefore);
    // The bisection gives the first key not before the one asked for, which may be another key:
    // "GridSize" lands on "InsertTextFont". Only an exact match counts.
    if (found == byKey.end() || std::strcmp((*found)->key, key) != 0)
        return nullptr;
    return *found;
}

// A file the movie export wrote and that is still there to be read.
// Calls visit with the entry's value as the type its kind names.
template <class Visit> void VisitValue(const PrefEntry& entry, Visit visit)
{
    // The visitor receives a reference to the field itself, so it can assign to it, and AddSetting
    // can tell fields apart by address. A visitor has to compile for all five types.
    switch (entry.kind) {
    case Kind::Color:
        visit(*static_cast<rgb_color*>(entry.value));
        break;
    case Kind::Int:
        visit(*static_cast<int32_t*>(entry.value));
        break;
    case Kind::Bool:
        visit(*static_cast<bool*>(entry.value));
        break;
    case Kind::Real:
        visit(*static_cast<float*>(entry.value));
        break;
    case Kind::Text:
        visit(*static_cast<QV_String*>(entry.value));
        break;
    }
}

// The settings' typed look-ups and additions under one name each, for VisitValue.
void FindSetting(const QV_Message& settings, const char* key, rgb_color& value) { settings.FindColor(key, value); }
void FindSetting(const QV_Message& settings, const char* key, int32_t& value) { settings.FindInt(key, value); }
void FindSetting(const QV_Message& settings, const char* key, bool& value) { settings.FindBool(key, value); }
void FindSetting(const QV_Message& settings, const char* key, float& value) { settings.FindFloat(key, value); }
void FindSetting(const QV_Message& settings, const char* key, QV_String& value) { settings.FindString(key, value); }
void AddSetting(QV_Message& settings, const char* key, rgb_color value) { settings.AddColor(key, value); }
void AddSetting(QV_Message& settings, const char* key, int32_t value) { settings.AddInt(key, value); }
// Bool and int32_t have overloads of their own, so a switch is stored as a bool and not widened to
// a number.
void AddSetting(QV_Message& settings, const char* key, bool value) { settings.AddBool(key, value); }
void AddSetting(QV_Message& settings, const char* key, float value) { settings.AddFloat(key, value); }

// The two upload texts are stored scrambled.
void AddSetting(QV_Message& settings, const char* key, const QV_String& value)
{
    // Scrambling works on a copy, since value is the live preference.
    QV_String text = value;
    // The two fields are recognised by address, not by key or content. The text must therefore
    // arrive by reference from gPrefs; a copy passed in would be stored unscrambled.
    if (&value == &gPrefs.ytu || &value == &gPrefs.ytp)
        ScrambleSetting(text);
    settings.AddString(key, text.CString());
}

bool IsReadableFile(const char* path)
{
    // Being able to open the file is the whole test; its content is not looked at. A null path
    // counts as unreadable.
    FILE* file = path ? PlatOpenForReading(path) : nullptr;
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// Printable ASCII is rotated within itself; every other byte stays, so UTF-8 stays valid.
char Rotate(char c, int32_t by)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126)
        return c;
    // There are 95 printable characters, 32 to 126. 'A' (65) moved by 47 gives (33 + 47 + 95) % 95
    // = 80, so 112, 'p'; moved back by -47 it gives (80 - 47 + 95) % 95 = 33, 'A' again. The added
    // 95 keeps the left side of % from going negative.
    return static_cast<char>(32 + (u - 32 + by + 95) % 95);
}

void RotateText(QV_String& text, int32_t by)
{
    // Rotated in a buffer of its final size: appending a byte at a time costs the square of the
    // length, minutes for a pasted megabyte.
    std::string result(text.CString());
    for (char& c : result)
        c = Rotate(c, by);
    // The result can go through a C string because no rotated character becomes a zero byte:
    // printable ones stay within 32 to 126.
    text = result.c_str();
}

} // namespace

// Has to run before ReadPreferences, which sets only the keys it finds and leaves the other fields
// as they are.
void ResetPreferences()
{
    gPrefs.colBack = { 215, 214, 197, 255 };
    gPrefs.colObj = { 51, 102, 102, 255 };
    gPrefs.colSel = { 255, 0, 0, 255 };
    gPrefs.colInac = { 203, 152, 152, 255 };
    gPrefs.colFill = { 255, 255, 255, 255 };
    gPrefs.colLine = { 0, 0, 0, 255 };
    gPrefs.qualityFlags = kStoredQualityFlags;
    // Worked out at the call, so the image writers and the QuickTime flag have to be settled
    // before this runs.
    gPrefs.preferredFormat = LastMovieListPosition();
    gPrefs.autoLockKeys = true;
    gPrefs.scaleCompensation = true;
    gPrefs.gapFilling = false;
    gPrefs.constructionCurves = false;
    gPrefs.autoNaming = false;
    gPrefs.zoomBox = false;
    gPrefs.masterAnimChannel = true;
    gPrefs.markZero = false;
    gPrefs.disableDrawingToolsNonZero = true;
    gPrefs.disableAudioFeedback = false;
    gPrefs.smpte = false;
    gPrefs.degreesInTimeline = false;
    gPrefs.disableCursors = false;
    gPrefs.insertTextFont = 0;
    gPrefs.insertTextFontFile = "";
    gPrefs.insertTextText = "Text";
    gPrefs.insertTextOneFill = true;
    gPrefs.insertTextCenterH = true;
    gPrefs.defaultInterp = kFirstDefaultInterp;
    gPrefs.projWidth = 720;
    gPrefs.projHeight = 534;
    gPrefs.projFps = 24.0f;
    gPrefs.projStart = 1;
    gPrefs.projEnd = 240;
    gPrefs.projBackCol = { 234, 234, 234, 255 };
    gPrefs.projDofEnabled = false;
    gPrefs.projDofDistance = 2.0f;
    gPrefs.projDofRange = 1.0f;
    gPrefs.projDofBlur = 0.05f;
    gPrefs.projEnable3D = true;
    gPrefs.projDepthSort = false;
    gPrefs.projDistanceSort = false;
    gPrefs.projNoise = 0;
    gPrefs.topStatusBar = true;
    gPrefs.advancedStyle = false;
    gPrefs.previousExportedMovie = "";
    gPrefs.ytu = "";
    gPrefs.ytp = "";
    gPrefs.welcomeScreen = true;
    // Only the field is set. The layers' trust learns of it when ApplyLayerScriptPreference runs,
    // as it does at the end of ReadPreferences.
    gPrefs.layerScripts = int32_t(LayerScriptPolicy::kAsk);
    gPrefs.recoveryCopySeconds = kDefaultRecoveryCopySeconds;

    // The toggles have no entries in the table, so these values are what each reset leaves,
    // whatever the settings hold.
    gToggles.gridShown = false;
    gToggles.gridSize = 20;
    gToggles.gridSnapping = true;
    gToggles.allowFrameSkipping = true;
    gToggles.muteAudio = false;
    gToggles.hideControlledBones = false;
    gToggles.safeArea = false;
    gToggles.showOutputOnly = false;
}

// Touches the project fields alone and only in memory; colours, switches and texts keep their
// values. A new project preference needs its default both here and in ResetPreferences.
void RestoreProjectDefaults()
{
    gPrefs.projFps = 24.0f;
    gPrefs.projDofDistance = 2.0f;
    gPrefs.projDofRange = 1.0f;
    gPrefs.projWidth = 720;
    gPrefs.projDofBlur = 0.02247191f;
    gPrefs.projHeight = 534;
    gPrefs.projStart = 1;
    gPrefs.projEnd = 240;
    gPrefs.projBackCol = { 234, 234, 234, 255 };
    gPrefs.projDofEnabled = false;
    gPrefs.projEnable3D = true;
    gPrefs.projDepthSort = false;
    gPrefs.projDistanceSort = false;
    gPrefs.projNoise = 0;
}

void ApplySettingsVersion(QV_Message& settings)
{
    QV_String version;
    // A missing version counts as a different one, and the comparison is for the exact text, with
    // no notion of older or newer.
    if (!settings.FindString("VornVersion", version) || std::strcmp(version.CString(), kSettingsVersion) != 0)
    {
        // Reading an empty text drops every entry.
        QV_MemStream empty;
        settings.Read(empty);
    }
    // Stored after the clearing, which would have dropped it; without it the next check would
    // empty the settings again.
    settings.AddString("VornVersion", kSettingsVersion);
}

void ReadPreferences(const QV_Message& settings)
{
    int32_t count = 0;
    const PrefEntry* entries = Table(count);
    for (int32_t i = 0; i < count; i++) {
        const PrefEntry& entry = entries[i];
        // The overload of FindSetting is picked by the field's type. What a look-up reports is not
        // kept, so an absent key is not an error.
        VisitValue(entry, [&](auto& value) { FindSetting(settings, entry.key, value); });
    }
    // Clearing comes before setting, so a bit named in both masks ends up set. The remaining bits
    // keep their stored values.
    gPrefs.qualityFlags = (gPrefs.qualityFlags & ~kQualityClearedOnRead) | kQualitySetOnRead;
    gPrefs.gapFilling = false;
    // An empty path ends up empty either way, so it needs no test of its own.
    if (!IsReadableFile(gPrefs.previousExportedMovie.CString()))
        gPrefs.previousExportedMovie = "";
    // Undoes the scrambling on whatever the two fields now hold, even when their keys were absent.
    // That works after ResetPreferences, since an empty text stays empty; plain text left in them
    // would be garbled.
    UnscrambleSetting(gPrefs.ytu);
    UnscrambleSetting(gPrefs.ytp);
    // A value no build wrote asks, as a first start does.
    if (gPrefs.layerScripts < int32_t(LayerScriptPolicy::kAsk)
        || gPrefs.layerScripts > int32_t(LayerScriptPolicy::kNever))
        gPrefs.layerScripts = int32_t(LayerScriptPolicy::kAsk);
    // A place beyond the list: the batch window showed its first format checked and exported
    // another.
    if (gPrefs.preferredFormat < 0 || gPrefs.preferredFormat > LastMovieListPosition() + 1)
        gPrefs.preferredFormat = LastMovieListPosition();
    // Every new key takes this mode: one the document reader would change would make keys that
    // open otherwise than they were saved. Such a value is taken as a first start takes it.
    if (!IsInRange(RangedField::kNumericInterpolation, gPrefs.defaultInterp))
        gPrefs.defaultInterp = kFirstDefaultInterp;
    // A value out of range keeps copies as a first start does rather than none at all.
    if (gPrefs.recoveryCopySeconds < 0 || gPrefs.recoveryCopySeconds > kLongestRecoveryCopySeconds)
        gPrefs.recoveryCopySeconds = kDefaultRecoveryCopySeconds;
    // Comes after the range check above, so that the number cast to the policy is one of its
    // values.
    ApplyLayerScriptPreference();
}

void ApplyLayerScriptPreference()
{
    // Needed after every change to gPrefs.layerScripts, since the trust is given the policy and
    // does not look it up in the field.
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy(gPrefs.layerScripts));
}

void WritePreferences(QV_Message& settings)
{
    int32_t count = 0;
    const PrefEntry* entries = Table(count);
    for (int32_t i = 0; i < count; i++) {
        const PrefEntry& entry = entries[i];
        // Fields are written as they stand, without the checks ReadPreferences makes; a value out
        // of range is only corrected at the next read.
        VisitValue(entry, [&](auto& value) { AddSetting(settings, entry.key, value); });
    }
}

void ScrambleSetting(QV_String& text)
{
    // 95 is odd, so no shift undoes itself: 47 twice makes 94, one short of a full turn. The way
    // back therefore needs its own shift of -47, and the two numbers must stay opposite.
    RotateText(text, 47);
}

void UnscrambleSetting(QV_String& text)
{
    RotateText(text, -47);
}

// Answers for whole numbers and switches, a switch as 1 or 0. For an unknown key or another kind
// it returns false and leaves value untouched, so the caller's own default can stand.
bool ShellPrefSource::GetInt(const char* key, int32_t& value) const
{
    // This one lives in gToggles, outside the table, so Find would not know it.
    if (std::strcmp(key, "HideControlledBones") == 0) {
        value = gToggles.hideControlledBones ? 1 : 0;
        return true;
    }
    const PrefEntry* entry = Find(key);
    if (!entry)
        return false;
    if (entry->kind == Kind::Int) {
        value = *static_cast<int32_t*>(entry->value);
        return true;
    }
    if (entry->kind == Kind::Bool) {
        value = *static_cast<bool*>(entry->value) ? 1 : 0;
        return true;
    }
    return false;
}

// Nothing is converted: "ProjFPS" answers here, while "ProjWidth", an Int, returns false even
// though GetInt would give it.
bool ShellPrefSource::GetFloat(const char* key, float& value) const
{
    const PrefEntry* entry = Find(key);
    if (!entry || entry->kind != Kind::Real)
        return false;
    value = *static_cast<float*>(entry->value);
    return true;
}

// As strict as GetFloat: only entries of the Color kind answer, and value is left alone otherwise.
bool ShellPrefSource::GetColor(const char* key, rgb_color& value) const
{
    const PrefEntry* entry = Find(key);
    if (!entry || entry->kind != Kind::Color)
        return false;
    value = *static_cast<rgb_color*>(entry->value);
    return true;
}

void KeepPreferences()
{
    if (!gApp)
        return;
    // The preferences and the colours go into the settings first and the file is written last; a
    // value added after that would be missing from it.
    WritePreferences(gApp->fUserSettings);
    gApp->SaveColors();
    gApp->WriteUserSettings();
}
