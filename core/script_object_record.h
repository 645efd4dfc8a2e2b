#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The record of the objects that scripts hold. Script bindings hand model objects to Lua by
// address; a script may keep such an object past the moment its owner deletes it (a point
// removed by DeletePoint, a layer re-created by undo). The bindings note every address they
// hand out here, and the destructors of the script-visible classes report their extent, so
// that the script objects pointing into it are emptied and later use raises the self error
// instead of reading freed memory.
//
// The record lives in core so that the model can report without knowing the script host; the
// host installs the hook that empties its script objects.

// An object handed to the script state (context) under the type name.
struct QV_ScriptObjectGone {
    void* object;
    const char* typeName;
    void* context;
};

// Empties the script object of the type at the address in the script state (context).
using QV_ScriptObjectGoneHook = void (*)(void* context, void* object, const char* typeName);

// Empties the script objects of several destroyed objects, of any states, in one call.
using QV_ScriptObjectsGoneHook = void (*)(const QV_ScriptObjectGone* gone, size_t count);

// With a batch hook, every report goes to it; without one, each object goes to the hook.
void QV_ScriptObjectRecordSetHook(QV_ScriptObjectGoneHook hook, QV_ScriptObjectsGoneHook batchHook = nullptr);

// The object was handed to the script state under the type name (a name that lives as long
// as the program, as the bindings' literals do).
void QV_ScriptObjectRecordAdd(void* context, void* object, const char* typeName);

// The script state closes: its entries go, and the hook is no longer called for it.
void QV_ScriptObjectRecordForget(void* context);

// The number of entries; 0 whenever no script holds a model object.
size_t QV_ScriptObjectRecordCount();

namespace qv_script_record {
void Gone(const void* begin, size_t size);
}

// While one lives, the objects destroyed on its thread are gathered, and their script objects
// are emptied many at a time, by the end of its life: for a whole mesh emptied at once, where
// the hook's per-object lookups would cost more than the destruction itself. No script may run
// on the thread while it lives, since a script could still reach an object destroyed but not
// yet emptied. Scopes nest; the outermost one gathers.
class QV_ScriptObjectBatch {
public:
    QV_ScriptObjectBatch();
    ~QV_ScriptObjectBatch();
    QV_ScriptObjectBatch(const QV_ScriptObjectBatch&) = delete;
    QV_ScriptObjectBatch& operator=(const QV_ScriptObjectBatch&) = delete;

private:
    friend void qv_script_record::Gone(const void* begin, size_t size);

    // Under the record's lock.
    void Gather(const QV_ScriptObjectGone* gone, size_t count);
    // Without the lock: the gathered objects go to the hook.
    void EmptyGathered();

    friend class QV_ScriptObjectBatchJoin;

    // Whether the batch was made on the calling thread.
    bool OwnedHere() const;

    bool fOutermost;
    // Tells the thread that made the batch.
    const void* fOwner;
    // The objects destroyed and not yet emptied. They are emptied whenever a block fills, so
    // that a whole mesh's pass through one small block the cache keeps, instead of an array
    // that grows through memory never touched before.
    std::vector<QV_ScriptObjectGone> fGone;
    std::vector<QV_ScriptObjectGone> fSpare;
};

// While one lives, the objects destroyed on its thread are gathered into a batch of another
// thread, which empties their script objects on its own thread by the end of its life: for a
// mesh destroyed on several threads at once, since script objects may only be emptied where the
// scripts run. The batch outlives the join.
class QV_ScriptObjectBatchJoin {
public:
    explicit QV_ScriptObjectBatchJoin(QV_ScriptObjectBatch& batch);
    ~QV_ScriptObjectBatchJoin();
    QV_ScriptObjectBatchJoin(const QV_ScriptObjectBatchJoin&) = delete;
    QV_ScriptObjectBatchJoin& operator=(const QV_ScriptObjectBatchJoin&) = delete;

private:
    QV_ScriptObjectBatch* fPrevious;
};

namespace qv_script_record {

// A filter of the pages that hold entries, one bit for every page whose number is the bit's
// index modulo the filter's size, set while any page of the bit holds an entry. It lets the
// destruction of an object that no script holds, on any thread, answer without the record's
// lock; pages kFilterBits apart share a bit.
constexpr unsigned kPageShift = 12;
constexpr size_t kFilterBits = size_t(1) << 16;
extern std::atomic<uint64_t> gPageFilter[kFilterBits / 64];

extern std::atomic<size_t> gEntries;

inline bool PageMarked(uintptr_t page)
{
    const size_t bit = page & (kFilterBits - 1);
    return (gPageFilter[bit / 64].load(std::memory_order_acquire) >> (bit % 64)) & 1;
}

// False only when no entry lies in the bytes; a range beyond two pages is left to the record.
inline bool MayHold(const void* begin, size_t size)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) >> kPageShift;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + size - 1) >> kPageShift;
    if (size == 0 || last - first > 1)
        return true;
    return PageMarked(first) || PageMarked(last);
}

} // namespace qv_script_record

// The bytes from begin on are being destroyed. While the record is empty this is one atomic
// load, and while it holds entries only on other pages a few more, so the model's own edits
// and the render threads pay next to nothing for it.
inline void QV_ScriptObjectsGone(const void* begin, size_t size)
{
    if (qv_script_record::gEntries.load(std::memory_order_acquire) != 0
        && qv_script_record::MayHold(begin, size))
        qv_script_record::Gone(begin, size);
}
