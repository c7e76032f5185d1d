// The story loader: a worker binds the StructureRoot part and parks after
// each paragraph a caller asked for.
//
// The worker and its callers meet under one mutex with two manual-reset
// events. A caller posts the paragraph it needs and signals "wanted", then
// waits on "progress"; the worker, once that paragraph is in, signals
// "progress", resets "wanted" and waits on "wanted" again. Every read of
// the paragraph list also takes the mutex: before the first request the
// worker runs on its own and may be growing the list.
#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

class CMutexGuard {
public:
    explicit CMutexGuard(MutexHandle mutex) : m_mutex(mutex) { MutexLock(m_mutex); }
    ~CMutexGuard() { MutexUnlock(m_mutex); }
    CMutexGuard(const CMutexGuard&) = delete;
    CMutexGuard& operator=(const CMutexGuard&) = delete;

private:
    MutexHandle m_mutex;
};

} // namespace

CXEKStoryLoader::CXEKStoryLoader(CXEKStructureDoc* doc) : m_doc(doc), m_mutex(MutexCreate()) {}

CXEKStoryLoader::~CXEKStoryLoader()
{
    Stop();
    EventDestroy(m_wanted);
    EventDestroy(m_progress);
    MutexDestroy(m_mutex);
}

void CXEKStoryLoader::Stop()
{
    {
        const CMutexGuard guard(m_mutex);
        m_stop = true;
        EventSignal(m_wanted);
    }
    if (m_thread != 0) {
        ThreadJoin(m_thread);
        m_thread = 0;
    }
}

int CXEKStoryLoader::Start(CXEKStructureDoc* doc)
{
    if (doc == nullptr)
        return EngineResult::kInvalidArgument;
    // A second start would leave the first worker binding into the same
    // story.
    if (m_thread != 0)
        return kStartFailed;
    m_doc = doc;
    m_done = false;
    m_failed = false;
    m_stop = false;
    m_requested = 0;
    EventDestroy(m_wanted);
    EventDestroy(m_progress);
    m_wanted = EventCreate();
    m_progress = EventCreate();
    if (m_wanted == nullptr || m_progress == nullptr || m_mutex == nullptr) {
        m_done = true;
        return kNoEvents;
    }
    // Paragraphs find their structure document through the context.
    if (CXEKDocContext* context = doc->GetContext())
        context->SetStructureDoc(doc);
    m_thread = ThreadCreate(&CXEKStoryLoader::WorkerMain, this);
    if (m_thread == 0) {
        m_done = true;
        return kNoThread;
    }
    EnsureParagraph(0, nullptr);
    return HasFailed() ? kParseFailed : EngineResult::kOk;
}

void* CXEKStoryLoader::WorkerMain(void* argument)
{
    static_cast<CXEKStoryLoader*>(argument)->Work();
    return nullptr;
}

void CXEKStoryLoader::Work()
{
    CXEKDocContext* context = m_doc->GetContext();
    CXEKSchemaSet* set = context != nullptr ? context->GetSchemaSet() : nullptr;
    const CXEKElementDesc* root = set != nullptr ? set->GetStorySchema() : nullptr;
    int result = EngineResult::kFailed;
    if (root != nullptr) {
        // A part of the document as a whole: under the content key when the
        // document is enciphered.
        const CXEKPartKey key = context->GetPartKey(0, m_doc->GetPartPath().GetString(), 0);
        result = XEKBindPart(context, m_doc->GetPartPath().GetString(), root, m_doc, &m_parse, &key);
    }
    // A paragraph the binding dropped after handing it over (its parent
    // refused it) is gone: the list is taken again from what the story
    // holds, so no caller is given a freed paragraph.
    std::vector<CXEKStructItem*> items;
    if (m_doc->story != nullptr)
        for (const CXEKSection* section : *m_doc->story)
            XEKCollectSectionItems(*section, items);
    const CMutexGuard guard(m_mutex);
    if (!m_stop && items != m_paragraphs)
        m_paragraphs.swap(items);
    m_failed = result != EngineResult::kOk;
    m_done = true;
    EventSignal(m_progress);
}

int CXEKStoryLoader::AddParagraph(CXEKStructItem* item)
{
    bool park = false;
    {
        const CMutexGuard guard(m_mutex);
        if (m_stop)
            return EngineResult::kOk;
        m_paragraphs.push_back(item);
        if (m_requested < m_paragraphs.size()) {
            EventSignal(m_progress);
            EventReset(m_wanted);
            park = true;
        }
    }
    if (!park)
        return EngineResult::kOk;
    EventWait(m_wanted, kEventWaitForever);
    bool stop = false;
    {
        const CMutexGuard guard(m_mutex);
        stop = m_stop;
    }
    // Finishing closes every open element into its parent, so what was read
    // stays in the story, and the rest of the part is skipped.
    if (stop && m_parse != nullptr)
        m_parse->Finish();
    return EngineResult::kOk;
}

bool CXEKStoryLoader::KeepDropped(CXEKStructItem* item)
{
    const CMutexGuard guard(m_mutex);
    if (m_done || std::find(m_paragraphs.begin(), m_paragraphs.end(), item) == m_paragraphs.end())
        return false;
    try {
        m_dropped.emplace_back(item);
    } catch (const std::bad_alloc&) {
        // Without room to keep it, it is left to its parent as before.
        return false;
    }
    return true;
}

int CXEKStoryLoader::EnsureParagraph(uint32_t index, CXEKPageHolder* /*pages*/)
{
    {
        const CMutexGuard guard(m_mutex);
        if (index < m_paragraphs.size())
            return EngineResult::kOk;
        if (m_done)
            return kPastTheEnd;
        m_requested = index;
        EventReset(m_progress);
        EventSignal(m_wanted);
    }
    EventWait(m_progress, kEventWaitForever);
    const CMutexGuard guard(m_mutex);
    return index < m_paragraphs.size() ? EngineResult::kOk : kPastTheEnd;
}

int CXEKStoryLoader::EnsureLoaded(CXEKPageHolder* pages)
{
    const int result = EnsureParagraph(UINT32_MAX, pages);
    return result == kPastTheEnd && IsDone() ? EngineResult::kOk : result;
}

bool CXEKStoryLoader::IsDone()
{
    const CMutexGuard guard(m_mutex);
    return m_done;
}

bool CXEKStoryLoader::HasFailed()
{
    const CMutexGuard guard(m_mutex);
    return m_failed;
}

uint32_t CXEKStoryLoader::GetCount()
{
    const CMutexGuard guard(m_mutex);
    return static_cast<uint32_t>(m_paragraphs.size());
}

CXEKStructItem* CXEKStoryLoader::GetParagraph(uint32_t index)
{
    const CMutexGuard guard(m_mutex);
    return index < m_paragraphs.size() ? m_paragraphs[index] : nullptr;
}

int CXEKStoryLoader::Rebuild()
{
    if (m_doc == nullptr)
        return kNoOwner;
    if (EnsureLoaded(nullptr) != EngineResult::kOk)
        return kLoadFailed;
    std::vector<CXEKStructItem*> items;
    if (m_doc->story != nullptr)
        for (const CXEKSection* section : *m_doc->story)
            XEKCollectSectionItems(*section, items);
    const CMutexGuard guard(m_mutex);
    m_paragraphs.swap(items);
    return EngineResult::kOk;
}
