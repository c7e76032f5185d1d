// The page's record lists and enumerators, and the owner of its distiller.
// They stand above the records (PageRecords.h) and the enumerators that fill
// them; the records' free functions are here too, since freeing a path or
// image record hands its parts back to the enumerator that made them.
#include <memory>
#include <new>
#include <utility>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/IXEKDocStory.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/PageEnumerators.h"
#include "Engine/VELM/Document/PageRecords.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"

namespace {

// A list built in order, freed whole unless handed over.
template <class Record, void (*Free)(Record*)>
class CRecordChain {
public:
    CRecordChain() = default;
    // Frees the records that were not handed over through Release, so a Get function that stops
    // halfway leaves nothing behind. After Release the head is null and Free has nothing to walk.
    ~CRecordChain() { Free(m_head); }
    // A copy would free the same records twice, and its m_tail would still point into the other
    // chain's m_head.
    CRecordChain(const CRecordChain&) = delete;
    CRecordChain& operator=(const CRecordChain&) = delete;

    // A record with the defaults of its type appended; null without memory.
    Record* Append()
    {
        auto* record = new (std::nothrow) Record();
        if (record == nullptr)
            return nullptr;
        *m_tail = record;
        // m_tail is the address of the pointer that the next record must be stored in: m_head for
        // an empty chain, then the next field of the last record. Appending therefore needs no
        // walk and no special case for the first record.
        m_tail = &record->next;
        return record;
    }
    bool IsEmpty() const { return m_head == nullptr; }
    Record* Release()
    {
        Record* head = m_head;
        m_head = nullptr;
        // Without this reset the next Append would write into the last record of the list just
        // handed over.
        m_tail = &m_head;
        return head;
    }

private:
    Record* m_head = nullptr;
    Record** m_tail = &m_head;
};

template <class Record>
void FreeChain(Record* head, void (*freeOwned)(Record*))
{
    while (head != nullptr) {
        // The link is read before the record is deleted. The freeOwned hook also runs first, since
        // it needs the record's pointers to reach the parts.
        Record* next = head->next;
        if (freeOwned != nullptr)
            freeOwned(head);
        delete head;
        head = next;
    }
}

// Swaps the page's list for the new one under the page's write lock; the
// previous list is freed. An empty list hands out null and the code.
template <class Record, void (*Free)(Record*)>
int ReplaceList(CRWLock& lock, Record*& kept, CRecordChain<Record, Free>& built, Record** out, int noneCode, int result)
{
    // On failure the head stays null and the partly built records remain in the chain, whose
    // destructor frees them in the caller. A failed call thus also drops the list kept before, and
    // pointers handed out from that list end here.
    Record* previous = nullptr;
    Record* head = result == EngineResult::kOk ? built.Release() : nullptr;
    {
        // The hold covers two pointer assignments; freeing a long list happens after it, so other
        // users of the page do not wait for it.
        const CRWLockGuard hold(lock, CRWLockGuard::kWrite);
        previous = kept;
        kept = head;
    }
    Free(previous);
    *out = head;
    if (result != EngineResult::kOk)
        return result;
    // A page without units is reported with noneCode, not with kOk, although nothing went wrong.
    return head != nullptr ? EngineResult::kOk : noneCode;
}

// Fills one record per unit of the enumerator into the chain: 0 or 8.
template <class Enumerator, class Record, void (*Free)(Record*)>
int CollectUnits(Enumerator& units, CRecordChain<Record, Free>& chain)
{
    while (units.Next()) {
        Record* record = chain.Append();
        // The record is already linked when Fill runs, so a Fill that gives up midway leaves its
        // parts to the chain's destructor. Codes other than kOutOfMemory do not stop the loop: the
        // record stays in the list as Fill left it.
        if (record == nullptr || units.Fill(record) == EngineResult::kOutOfMemory)
            return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

} // namespace

void XEKFreeTextUnitInfos(XEKTextUnitInfo* head) { FreeChain<XEKTextUnitInfo>(head, nullptr); }

void XEKFreeTextRunInfos(XEKTextRunInfo* head)
{
    // The record type is spelled out because a lambda gives template deduction no function pointer
    // to match; once the type is fixed, the captureless lambda converts. A run without positions
    // holds null, which delete[] accepts.
    FreeChain<XEKTextRunInfo>(head, [](XEKTextRunInfo* record) { delete[] record->positions; });
}

void XEKFreePathUnitInfos(XEKPathUnitInfo* head) { FreeChain<XEKPathUnitInfo>(head, CXEKPathUnitEnumerator::ReleaseOps); }

void XEKFreeImageUnitInfos(XEKImageUnitInfo* head)
{
    FreeChain<XEKImageUnitInfo>(head, CXEKImageUnitEnumerator::ReleaseData);
}

void* CXEKPage::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKInterfaceObject)
        return this;
    // The result travels as void*, so the cast decides which address the caller gets. It must be
    // read back as exactly the type returned for that ID.
    if (interfaceId == kPageInterfaceId)
        return static_cast<IXEKPage*>(this);
    if (interfaceId == kPageEditInterfaceId) {
        CXEKPageElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKPageEdit*>(element) : nullptr;
    }
    if (interfaceId == kStoryLinkInterfaceId) {
        // The link is made on the first request and handed out again later. The dynamic_cast
        // passes a null document when the page's parent is not a CXEKDoc.
        if (m_storyLink == nullptr)
            m_storyLink = XEKDocStory().MakePageStoryLink(this, dynamic_cast<CXEKDoc*>(GetParent()));
        return m_storyLink;
    }
    if (interfaceId != kDistillerInterfaceId)
        return nullptr;
    // Test and creation share one write hold, so two threads cannot both create a distiller. Other
    // IDs have left before this point without touching the lock. When Create gives null, the next
    // request tries again.
    const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    if (m_distiller == nullptr)
        m_distiller = CXEKPageDistiller::Create(this, &m_lock);
    return static_cast<IXEKPageDistiller*>(m_distiller);
}

CXEKTextUnitEnumerator* CXEKPage::EnumerateTextUnits()
{
    const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(CreateObjectIterator(kXEKKindText));
    if (!iterator)
        return nullptr;
    // The iterator is passed with get() and released only once the enumerator exists. If the
    // allocation fails, the constructor has not run and the unique_ptr still frees the iterator.
    // The read lock covers the creation alone, not the caller's later walk.
    auto* made = new (std::nothrow) CXEKTextUnitEnumerator(iterator.get());
    if (made != nullptr)
        iterator.release();
    return made;
}

void CXEKPage::ReleaseTextUnitEnumerator(CXEKTextUnitEnumerator* enumerator) { delete enumerator; }

CXEKPathUnitEnumerator* CXEKPage::EnumeratePathUnits()
{
    const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(CreateObjectIterator(kXEKKindPath));
    if (!iterator)
        return nullptr;
    // Ownership moves as in EnumerateTextUnits: the unique_ptr lets go of the iterator after the
    // allocation has succeeded.
    auto* made = new (std::nothrow) CXEKPathUnitEnumerator(iterator.get());
    if (made != nullptr)
        iterator.release();
    return made;
}

void CXEKPage::ReleasePathUnitEnumerator(CXEKPathUnitEnumerator* enumerator) { delete enumerator; }

CXEKImageUnitEnumerator* CXEKPage::EnumerateImageUnits()
{
    const CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(CreateObjectIterator(kXEKKindImage));
    if (!iterator)
        return nullptr;
    auto* made = new (std::nothrow) CXEKImageUnitEnumerator(iterator.get());
    if (made != nullptr)
        iterator.release();
    return made;
}

void CXEKPage::ReleaseImageUnitEnumerator(CXEKImageUnitEnumerator* enumerator) { delete enumerator; }

namespace {

CXEKPageObjectEnumerator* MakeObjectEnumerator(CXEKPage& page, int kind, bool annotated, bool customData)
{
    const CRWLockGuard hold(page.GetLock(), CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(page.CreateObjectIterator(kind));
    if (!iterator)
        return nullptr;
    // Both flags go on to the enumerator, while kind is used up in creating the iterator. The
    // handover of the iterator follows the other Enumerate functions.
    auto* made = new (std::nothrow) CXEKPageObjectEnumerator(iterator.get(), annotated, customData);
    if (made != nullptr)
        iterator.release();
    return made;
}

} // namespace

CXEKPageObjectEnumerator* CXEKPage::EnumerateObjects(int kind) { return MakeObjectEnumerator(*this, kind, false, false); }

// Passes kind 0 and leaves the selection to the annotated flag; EnumerateObjectsWithCustomData
// does the same with the other flag.
CXEKPageObjectEnumerator* CXEKPage::EnumerateAnnotatedObjects() { return MakeObjectEnumerator(*this, 0, true, false); }

CXEKPageObjectEnumerator* CXEKPage::EnumerateObjectsWithCustomData()
{
    return MakeObjectEnumerator(*this, 0, false, true);
}

void CXEKPage::ReleaseObjectEnumerator(CXEKPageObjectEnumerator* enumerator) { delete enumerator; }

int CXEKPage::GetTextObjects(XEKTextUnitInfo** out)
{
    // A null out is refused before anything changes, so the list from an earlier call stays valid.
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // The lock is taken and dropped inside EnumerateTextUnits and taken again in ReplaceList; it
    // is not held here while the records are filled. No enumerator counts as out of memory.
    std::unique_ptr<CXEKTextUnitEnumerator> units(EnumerateTextUnits());
    CRecordChain<XEKTextUnitInfo, XEKFreeTextUnitInfos> chain;
    const int result = units ? CollectUnits(*units, chain) : EngineResult::kOutOfMemory;
    return ReplaceList(m_lock, m_textRecords, chain, out, XEKPageRecordCodes::kNoTextUnits, result);
}

int CXEKPage::GetTextRuns(XEKTextRunInfo** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXEKTextUnitEnumerator> units(EnumerateTextUnits());
    CRecordChain<XEKTextRunInfo, XEKFreeTextRunInfos> chain;
    int result = units ? EngineResult::kOk : EngineResult::kOutOfMemory;
    // Two levels feed one chain: the runs of each text unit follow those of the unit before. The
    // inner break leaves just the run loop, and the test of result here then ends the outer one.
    while (result == EngineResult::kOk && units->Next()) {
        std::unique_ptr<CXEKTextRunEnumerator> runs(units->CreateRunEnumerator());
        if (!runs) {
            result = EngineResult::kOutOfMemory;
            break;
        }
        while (runs->Next()) {
            XEKTextRunInfo* record = chain.Append();
            if (record == nullptr || runs->Fill(record) == EngineResult::kOutOfMemory) {
                result = EngineResult::kOutOfMemory;
                break;
            }
        }
    }
    return ReplaceList(m_lock, m_runRecords, chain, out, XEKPageRecordCodes::kNoTextRuns, result);
}

int CXEKPage::GetPathObjects(XEKPathUnitInfo** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXEKPathUnitEnumerator> units(EnumeratePathUnits());
    CRecordChain<XEKPathUnitInfo, XEKFreePathUnitInfos> chain;
    // A path record's operations are freed by CXEKPathUnitEnumerator::ReleaseOps, which the chain
    // reaches through XEKFreePathUnitInfos, also when collecting stops early.
    const int result = units ? CollectUnits(*units, chain) : EngineResult::kOutOfMemory;
    return ReplaceList(m_lock, m_pathRecords, chain, out, XEKPageRecordCodes::kNoPathUnits, result);
}

int CXEKPage::GetImageObjects(XEKImageUnitInfo** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXEKImageUnitEnumerator> units(EnumerateImageUnits());
    CRecordChain<XEKImageUnitInfo, XEKFreeImageUnitInfos> chain;
    const int result = units ? CollectUnits(*units, chain) : EngineResult::kOutOfMemory;
    return ReplaceList(m_lock, m_imageRecords, chain, out, XEKPageRecordCodes::kNoImageUnits, result);
}

int CXEKPage::FreeRecords()
{
    // FreeTextRecords takes the write lock itself, so it has to finish before the hold below
    // begins.
    FreeTextRecords();
    XEKTextUnitInfo* texts = nullptr;
    XEKTextRunInfo* runs = nullptr;
    XEKPathUnitInfo* paths = nullptr;
    XEKImageUnitInfo* images = nullptr;
    CXEKPageDistiller* distiller = nullptr;
    {
        // The swaps leave null in the page's members within one hold, so nobody sees a list that
        // is being freed, and a second call finds nothing to free. A later Get function builds its
        // list anew.
        const CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        std::swap(texts, m_textRecords);
        std::swap(runs, m_runRecords);
        std::swap(paths, m_pathRecords);
        std::swap(images, m_imageRecords);
        std::swap(distiller, m_distiller);
    }
    XEKFreeTextUnitInfos(texts);
    XEKFreeTextRunInfos(runs);
    XEKFreePathUnitInfos(paths);
    XEKFreeImageUnitInfos(images);
    // The distiller was created with a pointer to this page's lock, so it is let go after the hold
    // has ended.
    if (distiller != nullptr)
        distiller->Release();
    return EngineResult::kOk;
}
