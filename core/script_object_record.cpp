#include "script_object_record.h"

#include <algorithm>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace {

using Entry = QV_ScriptObjectGone;

uintptr_t AddressOf(const Entry& entry)
{
    return reinterpret_cast<uintptr_t>(entry.object);
}

bool Before(const Entry& a, const Entry& b)
{
    return std::make_tuple(AddressOf(a), uintptr_t(a.typeName), uintptr_t(a.context))
        < std::make_tuple(AddressOf(b), uintptr_t(b.typeName), uintptr_t(b.context));
}

// The entries by page, each page's in address order. A destroyed object's extent lies within a
// page or two, so its entries are found without a walk of the whole record, and adding or
// removing one moves a few neighbours instead of allocating a node of its own.
struct Record {
    std::unordered_map<uintptr_t, std::vector<Entry>> pages;
    size_t count = 0;
};

std::mutex gLock;
Record* gRecord = nullptr;
QV_ScriptObjectGoneHook gHook = nullptr;
QV_ScriptObjectsGoneHook gBatchHook = nullptr;
thread_local QV_ScriptObjectBatch* tBatch = nullptr;
// Its address tells a thread from the others.
thread_local char tThreadTag;

// Entries added since the record began, and the extent this thread last cleared with the
// count of additions it saw then. An object's members report after the object itself: while no
// entry was added since, none can lie in the object's extent, and the member's report needs no
// lock. Only entries added on another thread since could, and the count shows them.
std::atomic<uint64_t> gAdditions { 0 };
struct Cleared {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    uint64_t additions = 0;
};
thread_local Cleared tCleared;

// A batch's block: small enough for the cache, large enough that the hook's fetches per call
// are nothing beside its lookups per object.
constexpr size_t kBatchBlock = 2048;

// The entries whose page falls on each bit of the filter. A bit is cleared when its last entry
// goes, never while one remains, so a thread reading the filter without the lock never finds a
// held page unmarked. Under the lock, as the filter's writes are.
uint32_t gBitEntries[qv_script_record::kFilterBits];

size_t BitOf(uintptr_t address)
{
    return (address >> qv_script_record::kPageShift) & (qv_script_record::kFilterBits - 1);
}

// Before the entry can be seen.
void Mark(uintptr_t address)
{
    const size_t bit = BitOf(address);
    if (gBitEntries[bit]++ == 0)
        qv_script_record::gPageFilter[bit / 64].fetch_or(
            uint64_t(1) << (bit % 64), std::memory_order_release);
}

void Unmark(uintptr_t address)
{
    const size_t bit = BitOf(address);
    if (--gBitEntries[bit] == 0)
        qv_script_record::gPageFilter[bit / 64].fetch_and(
            ~(uint64_t(1) << (bit % 64)), std::memory_order_release);
}

// Under the lock, after entries went.
void AfterRemoval()
{
    if (gRecord->count == 0) {
        delete gRecord;
        gRecord = nullptr;
    }
    qv_script_record::gEntries.store(gRecord ? gRecord->count : 0, std::memory_order_release);
}

// The entries one report took. Most objects hold an entry or two, which stay off the heap.
class Taken {
public:
    void Add(const Entry* entries, size_t count)
    {
        if (fMore.empty() && fCount + count <= kLocal) {
            std::copy(entries, entries + count, fLocal + fCount);
            fCount += count;
            return;
        }
        if (fMore.empty())
            fMore.assign(fLocal, fLocal + fCount);
        fMore.insert(fMore.end(), entries, entries + count);
    }
    const Entry* Data() const { return fMore.empty() ? fLocal : fMore.data(); }
    size_t Size() const { return fMore.empty() ? fCount : fMore.size(); }

private:
    static constexpr size_t kLocal = 8;
    Entry fLocal[kLocal];
    size_t fCount = 0;
    std::vector<Entry> fMore;
};

using PageIterator = std::unordered_map<uintptr_t, std::vector<Entry>>::iterator;

// Removes the page's entries that lie in the size bytes from first on, handing them to take;
// the page goes when it holds no more.
template <class Take> void TakeFromPage(PageIterator page, uintptr_t first, size_t size, Take& take)
{
    std::vector<Entry>& entries = page->second;
    const auto from = std::lower_bound(entries.begin(), entries.end(), first,
        [](const Entry& entry, uintptr_t address) { return AddressOf(entry) < address; });
    auto to = from;
    while (to != entries.end() && AddressOf(*to) - first < size)
        ++to;
    if (from == to)
        return;
    take(&*from, size_t(to - from));
    for (auto entry = from; entry != to; ++entry)
        Unmark(AddressOf(*entry));
    gRecord->count -= size_t(to - from);
    entries.erase(from, to);
    if (entries.empty())
        gRecord->pages.erase(page);
}

template <class Take> void TakeRange(uintptr_t first, size_t size, Take& take)
{
    auto& pages = gRecord->pages;
    const uintptr_t firstPage = first >> qv_script_record::kPageShift;
    const uintptr_t spanned = ((first + size - 1) >> qv_script_record::kPageShift) - firstPage;
    if (spanned < pages.size()) {
        for (uintptr_t page = firstPage; page - firstPage <= spanned; page++) {
            const auto found = pages.find(page);
            if (found != pages.end())
                TakeFromPage(found, first, size, take);
        }
        return;
    }
    // A range of more pages than the record holds: fewer steps through what it holds.
    for (auto page = pages.begin(); page != pages.end();) {
        const auto next = std::next(page);
        if (page->first - firstPage <= spanned)
            TakeFromPage(page, first, size, take);
        page = next;
    }
}

void Deliver(
    const Entry* entries, size_t count, QV_ScriptObjectGoneHook hook, QV_ScriptObjectsGoneHook batchHook)
{
    if (count == 0)
        return;
    if (batchHook) {
        batchHook(entries, count);
    } else if (hook) {
        for (size_t i = 0; i < count; i++)
            hook(entries[i].context, entries[i].object, entries[i].typeName);
    }
}

} // namespace

namespace qv_script_record {

std::atomic<uint64_t> gPageFilter[kFilterBits / 64];
std::atomic<size_t> gEntries { 0 };

void Gone(const void* begin, size_t size)
{
    if (size == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
    if (first >= tCleared.begin && first - tCleared.begin + size <= tCleared.end - tCleared.begin
        && gAdditions.load(std::memory_order_acquire) == tCleared.additions)
        return;
    QV_ScriptObjectBatch* const batch = tBatch;
    Taken taken;
    auto take = [&](const Entry* entries, size_t count) {
        if (batch)
            batch->Gather(entries, count);
        else
            taken.Add(entries, count);
    };
    QV_ScriptObjectGoneHook hook;
    QV_ScriptObjectsGoneHook batchHook;
    bool batchFull = false;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!gRecord)
            return;
        TakeRange(first, size, take);
        tCleared = { first, first + size, gAdditions.load(std::memory_order_relaxed) };
        AfterRemoval();
        hook = gHook;
        batchHook = gBatchHook;
        batchFull = batch && batch->fGone.size() >= kBatchBlock;
    }
    // Outside the lock: emptying a script object may free others, whose destructors report too.
    // A batch joined from another thread is emptied only on its own.
    if (!batch)
        Deliver(taken.Data(), taken.Size(), hook, batchHook);
    else if (batchFull && batch->OwnedHere())
        batch->EmptyGathered();
}

} // namespace qv_script_record

QV_ScriptObjectBatch::QV_ScriptObjectBatch()
    : fOutermost(tBatch == nullptr)
    , fOwner(&tThreadTag)
{
    if (fOutermost)
        tBatch = this;
}

QV_ScriptObjectBatch::~QV_ScriptObjectBatch()
{
    if (!fOutermost)
        return;
    // Before the hook, which may destroy objects that gather in a batch of their own.
    tBatch = nullptr;
    if (!fGone.empty())
        EmptyGathered();
}

void QV_ScriptObjectBatch::Gather(const QV_ScriptObjectGone* gone, size_t count)
{
    if (fGone.capacity() == 0)
        fGone.reserve(kBatchBlock);
    fGone.insert(fGone.end(), gone, gone + count);
}

void QV_ScriptObjectBatch::EmptyGathered()
{
    // The hook may destroy objects that gather meanwhile: they go to the spare block.
    // Under the lock, as threads joined to the batch gather into it.
    std::vector<QV_ScriptObjectGone> full;
    QV_ScriptObjectGoneHook hook;
    QV_ScriptObjectsGoneHook batchHook;
    {
        std::lock_guard<std::mutex> guard(gLock);
        full.swap(fGone);
        fGone.swap(fSpare);
        hook = gHook;
        batchHook = gBatchHook;
    }
    Deliver(full.data(), full.size(), hook, batchHook);
    full.clear();
    if (fSpare.capacity() < full.capacity())
        fSpare.swap(full);
}

bool QV_ScriptObjectBatch::OwnedHere() const
{
    return fOwner == &tThreadTag;
}

QV_ScriptObjectBatchJoin::QV_ScriptObjectBatchJoin(QV_ScriptObjectBatch& batch)
    : fPrevious(tBatch)
{
    tBatch = &batch;
}

QV_ScriptObjectBatchJoin::~QV_ScriptObjectBatchJoin()
{
    tBatch = fPrevious;
}

void QV_ScriptObjectRecordSetHook(QV_ScriptObjectGoneHook hook, QV_ScriptObjectsGoneHook batchHook)
{
    std::lock_guard<std::mutex> guard(gLock);
    gHook = hook;
    gBatchHook = batchHook;
}

void QV_ScriptObjectRecordAdd(void* context, void* object, const char* typeName)
{
    if (!object)
        return;
    const Entry entry { object, typeName, context };
    const uintptr_t page = AddressOf(entry) >> qv_script_record::kPageShift;
    std::lock_guard<std::mutex> guard(gLock);
    if (!gRecord)
        gRecord = new Record;
    std::vector<Entry>& entries = gRecord->pages[page];
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry, Before);
    if (at != entries.end() && !Before(entry, *at))
        return;
    Mark(AddressOf(entry));
    entries.insert(at, entry);
    gAdditions.fetch_add(1, std::memory_order_release);
    gRecord->count++;
    qv_script_record::gEntries.store(gRecord->count, std::memory_order_release);
}

void QV_ScriptObjectRecordForget(void* context)
{
    std::lock_guard<std::mutex> guard(gLock);
    if (!gRecord)
        return;
    for (auto page = gRecord->pages.begin(); page != gRecord->pages.end();) {
        std::vector<Entry>& entries = page->second;
        for (const Entry& entry : entries) {
            if (entry.context == context)
                Unmark(AddressOf(entry));
        }
        const auto kept = std::remove_if(entries.begin(), entries.end(),
            [context](const Entry& entry) { return entry.context == context; });
        gRecord->count -= size_t(entries.end() - kept);
        entries.erase(kept, entries.end());
        if (entries.empty())
            page = gRecord->pages.erase(page);
        else
            ++page;
    }
    AfterRemoval();
}

size_t QV_ScriptObjectRecordCount()
{
    return qv_script_record::gEntries.load(std::memory_order_acquire);
}
