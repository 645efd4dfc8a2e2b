/*
 * Keeps named values as text in two parallel arrays, names and values, with an optional hash table
 * beside them. The typed Add operations format their value and pass it to Store, which grows the
 * arrays, replaces or appends the entry and keeps the table in step. The Find operations locate
 * the name through IndexOf and parse the text again on each call. Stream and file operations hand
 * the record to the settings text functions as their source or target.
 */
#include "qv_message.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "name_hash.h"
#include "number_text.h"
#include "plat_files.h"
#include "qv_filestream.h"
#include "settings_text.h"
#include "plat_unblocking_output.h"

namespace {

constexpr int32_t kInitialCapacity = 2;
// Up to this many entries a name is found by comparing it with each: events and small records
// never pay for an index.
constexpr int32_t kMostUnindexed = 8;

const char* const kMeshName = "mesh";

uint8_t ClampByte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}

} // namespace

QV_MessageValue::QV_MessageValue() = default;

QV_MessageValue::~QV_MessageValue() = default;

QV_Message::QV_Message(int32_t what)
    : fWhat(what)
    , fCount(0)
    , fCapacity(kInitialCapacity)
    , fNames(new QV_String[kInitialCapacity])
    , fValues(new QV_MessageValue[kInitialCapacity])
    , fSlotCount(0)
{
}

QV_Message::~QV_Message() = default;

int32_t QV_Message::IndexOf(const char* name) const
{
    if (!name)
        return -1;
    if (fSlotCount == 0) {
        for (int32_t i = 0; i < fCount; i++) {
            if (fNames[i] == name)
                return i;
        }
        return -1;
    }
    // The slot count is a power of two, so the mask stands in for a modulo and makes the probe
    // wrap from the last slot to slot 0.
    const uint32_t mask = uint32_t(fSlotCount) - 1;
    for (uint32_t slot = KeyedNameHash(name) & mask;; slot = (slot + 1) & mask) {
        // An empty slot proves the name absent: Index fills the first free slot from the same
        // start, and entries are not taken out singly, only all at once by RemoveAll.
        const int32_t entry = fSlots[slot] - 1;
        if (entry < 0)
            return -1;
        if (fNames[entry] == name)
            return entry;
    }
}

// The entry's name must already be in fNames and not yet in the table, as no duplicate is looked
// for here. The loop needs a free slot to end; Reindex provides it by sizing for the whole
// capacity, not just the current count.
void QV_Message::Index(int32_t entry)
{
    const uint32_t mask = uint32_t(fSlotCount) - 1;
    uint32_t slot = KeyedNameHash(fNames[entry].CString()) & mask;
    while (fSlots[slot] != 0)
        slot = (slot + 1) & mask;
    fSlots[slot] = entry + 1;
}

void QV_Message::Reindex()
{
    // At most half full: a probe then ends after a couple of slots.
    int32_t slots = 32;
    // Sizing by capacity means no new table is needed until Grow: capacity 16 stays at 32 slots,
    // capacity 32 takes 64. The comparison is in 64 bits so that doubling the capacity cannot
    // overflow.
    while (int64_t(slots) < int64_t(fCapacity) * 2)
        slots *= 2;
    // The trailing parentheses zero the slots, which marks them empty.
    fSlots.reset(new int32_t[slots]());
    fSlotCount = slots;
    for (int32_t i = 0; i < fCount; i++)
        Index(i);
}

// Takes ownership of nested in every case: with a null name nothing is stored, the record is
// deleted and the count returned is unchanged.
int32_t QV_Message::Store(const char* name, const char* text, QV_Message* nested)
{
    if (!name) {
        delete nested;
        return fCount;
    }
    // The texts may point into this record's own entries, which Grow frees.
    QV_String keptName;
    QV_String keptText;
    // Growing comes before the lookup, so the index found below refers to the new arrays. A full
    // record therefore doubles even when the name turns out to exist already.
    if (fCount == fCapacity) {
        keptName = name;
        keptText = text;
        name = keptName.CString();
        text = keptText.CString();
        Grow();
    }
    int32_t index = IndexOf(name);
    if (index < 0) {
        // The name must be in place before Index or Reindex hashes it. The ninth entry takes the
        // Reindex branch, which enters all nine names at once; later ones are indexed singly.
        index = fCount++;
        fNames[index] = name;
        if (fSlotCount > 0)
            Index(index);
        else if (fCount > kMostUnindexed)
            Reindex();
    }
    fValues[index].text = text;
    // Resetting a unique_ptr to the pointer it already owns would delete the record and keep a
    // dangling pointer, so adding the same record again under its name skips this. A null nested
    // drops the old record.
    if (fValues[index].nested.get() != nested)
        fValues[index].nested.reset(nested);
    return fCount;
}

// Entries keep their numbers. Nested records change owner but not address, so pointers given out
// by FindMessage survive.
void QV_Message::Grow()
{
    int32_t capacity = fCapacity * 2;
    std::unique_ptr<QV_String[]> names(new QV_String[capacity]);
    std::unique_ptr<QV_MessageValue[]> values(new QV_MessageValue[capacity]);
    for (int32_t i = 0; i < fCount; i++) {
        names[i] = fNames[i];
        values[i].text = fValues[i].text;
        values[i].nested = std::move(fValues[i].nested);
    }
    fNames = std::move(names);
    fValues = std::move(values);
    fCapacity = capacity;
    if (fSlotCount > 0)
        Reindex();
}

// The strings stay in the arrays until Store overwrites them, but nested records, possibly whole
// trees, are freed now. Capacity is kept, and without the table lookups go back to comparing names
// one by one.
void QV_Message::RemoveAll()
{
    for (int32_t i = 0; i < fCount; i++)
        fValues[i].nested.reset();
    fCount = 0;
    fSlots.reset();
    fSlotCount = 0;
}

int32_t QV_Message::AddString(const char* name, const char* text)
{
    return Store(name, text, nullptr);
}

int32_t QV_Message::AddBool(const char* name, bool value)
{
    return Store(name, value ? "TRUE" : "FALSE", nullptr);
}

int32_t QV_Message::AddInt(const char* name, int32_t value)
{
    char text[16];
    FormatInt32(text, value);
    return Store(name, text, nullptr);
}

int32_t QV_Message::AddFloat(const char* name, float value)
{
    // The largest float has 39 digits before the point; with sign, point, six decimals and the NUL
    // that makes 48 bytes.
    char text[64];
    FormatFixed6(text, value);
    return Store(name, text, nullptr);
}

int32_t QV_Message::AddColor(const char* name, rgb_color color)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d %d %d %d", color.r, color.g, color.b, color.a);
    return Store(name, text, nullptr);
}

int32_t QV_Message::AddPoint(const char* name, int32_t x, int32_t y)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId32 " %" PRId32, x, y);
    return Store(name, text, nullptr);
}

// A null record still stores the text "msg", but FindMessage then reports the name as not found.
int32_t QV_Message::AddMessage(const char* name, QV_Message* message)
{
    return Store(name, "msg", message);
}

int32_t QV_Message::AddMesh(M_Mesh* mesh)
{
    // The whole address: a 32-bit number cannot hold a pointer here.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIuPTR, reinterpret_cast<uintptr_t>(mesh));
    return Store(kMeshName, text, nullptr);
}

bool QV_Message::FindString(const char* name, const char** text) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    if (text)
        *text = fValues[index].text.CString();
    return true;
}

bool QV_Message::FindString(const char* name, QV_String& text) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    text = fValues[index].text;
    return true;
}

bool QV_Message::FindBool(const char* name, bool& value) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    QV_String text(fValues[index].text);
    text.ToLower();
    value = text == "true" || text == "1";
    return true;
}

bool QV_Message::FindInt(const char* name, int32_t& value) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    ParseInt32Prefix(fValues[index].text.CString(), value);
    return true;
}

bool QV_Message::FindFloat(const char* name, float& value) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    // A value that is not a finite number is refused as a text that is no number is: the
    // setting keeps what it held ("nan" as a frame rate would reach every division by it).
    float parsed;
    if (ParseFloatPrefix(fValues[index].text.CString(), parsed) && std::isfinite(parsed))
        value = parsed;
    return true;
}

bool QV_Message::FindColor(const char* name, rgb_color& color) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        return false;
    uint8_t* channels[4] = { &color.r, &color.g, &color.b, &color.a };
    const char* text = fValues[index].text.CString();
    // Each parse moves text past the number it read, so the channels fill in order until no number
    // follows. "300 -5 12" sets r to 255, g to 0 and b to 12, and leaves a alone.
    for (uint8_t* channel : channels) {
        int32_t number;
        if (!ParseInt32Prefix(text, number, &text))
            break;
        *channel = ClampByte(number);
    }
    return true;
}

bool QV_Message::FindMessage(const char* name, QV_Message** message) const
{
    int32_t index = IndexOf(name);
    if (index < 0 || !fValues[index].nested)
        return false;
    if (message)
        *message = fValues[index].nested.get();
    return true;
}

// The address means something only in the process that stored it and while the mesh exists; the
// entry does not keep the mesh alive.
bool QV_Message::FindMesh(M_Mesh** mesh) const
{
    int32_t index = IndexOf(kMeshName);
    if (index < 0)
        return false;
    const char* text = fValues[index].text.CString();
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so a stale value
    // would look like a failure.
    errno = 0;
    unsigned long long address = std::strtoull(text, &end, 10);
    if (end == text || errno != 0 || address > UINTPTR_MAX)
        return false;
    if (mesh)
        *mesh = reinterpret_cast<M_Mesh*>(static_cast<uintptr_t>(address));
    return true;
}

void QV_Message::Read(QV_IoStream& stream)
{
    RemoveAll();
    ReadSettingsText(stream, *this);
}

void QV_Message::Write(QV_IoStream& stream) const
{
    WriteSettingsText(stream, *this);
}

// A null path, like an absent file, returns 0 with the entries untouched, so the result alone does
// not tell either from a file read whole.
int32_t QV_Message::ReadFile(const char* path, QV_String* problem)
{
    QV_FileStream file;
    if (file.Open(path, true) == 0) {
        RemoveAll();
        return ReadSettingsText(file, *this);
    }
    // No settings file yet is the usual first start; anything else in its place is named.
    if (!path || PlatNameIsAbsent(path))
        return 0;
    PlatErrorLine("Celvane: %s; its settings are not read.\n", file.Failure().CString());
    if (problem)
        *problem = file.Failure();
    return -1;
}

bool QV_Message::WriteFile(const char* path, QV_String* reason, bool ownerOnly) const
{
    if (fCount == 0)
        return true;
    QV_FileStream file;
    file.SetOwnerOnly(ownerOnly);
    if (file.Open(path, false) == 0) {
        Write(file);
        // Write returns nothing, so Commit's result decides whether the file counts as written. A
        // failed Open or Commit falls through to the same report below.
        if (file.Commit())
            return true;
    }
    if (reason)
        *reason = file.Failure();
    return false;
}

// The index is not checked and must lie in 0..Count() - 1. The reference points into an array that
// Grow replaces, so it must not be held across an Add.
const QV_String& QV_Message::NameAt(int32_t index) const
{
    return fNames[index];
}

const QV_MessageValue& QV_Message::ValueAt(int32_t index) const
{
    return fValues[index];
}
