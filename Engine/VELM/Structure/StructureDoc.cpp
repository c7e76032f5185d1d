/*
 * Builds and owns the reflow view of a book: a paragraph source, the sections it binds, the style
 * table and a cache of laid-out paragraphs. The constructor picks the source by mode, Load starts
 * it and, for a story part, installs the style table afterwards, and the queries on paragraphs and
 * sections mostly call EnsureLoaded before they read. The document context holds raw pointers to
 * this object and its style table, so both are withdrawn from it before they are destroyed.
 * Whatever drops laid-out items calls ForgetPage first, because the current page may still refer
 * to them. Arrays handed out to callers come back through the matching Free methods.
 */
#include "Engine/VELM/Structure/StructureDoc.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/DerivedStory.h"
#include "Engine/VELM/Structure/ReflowPaginator.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

constexpr int kStructureDocFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kStoryNoContext = EngineResult::Location(kStructureDocFile, 201);
constexpr int kStoryNoSchema = EngineResult::Location(kStructureDocFile, 202);
constexpr int kStoryParseFailed = EngineResult::Location(kStructureDocFile, 203);

// Entries of the groups under a group, depth first.
void AppendGroupEntries(const CXEKStructGroup& group, int depth, std::vector<__EK_FLOWSECTIONENTRY>& out)
{
    // The four values are the kind (1 for a group, 0 for a section), the entry's own index in the
    // list, its depth and its name. The size is read before the push, so it equals the index the
    // entry gets. A section with groups A (holding B) and C gives (0,0,0), (1,1,1), (1,2,2),
    // (1,3,1).
    out.push_back({1, static_cast<int>(out.size()), depth, group.name.IsEmpty() ? nullptr : group.name.GetString()});
    if (group.items == nullptr)
        return;
    for (const CXEKNode* node : *group.items)
        if (const auto* nested = dynamic_cast<const CXEKStructGroup*>(node))
            AppendGroupEntries(*nested, depth + 1, out);
}

} // namespace

// Appends to out without clearing it, so a caller can gather several groups into one list. An item
// is taken as it is and not searched further; a nested group is walked in place, which keeps
// document order.
void XEKCollectGroupItems(const CXEKStructGroup& group, std::vector<CXEKStructItem*>& out)
{
    if (group.items == nullptr)
        return;
    for (CXEKNode* node : *group.items) {
        if (auto* item = dynamic_cast<CXEKStructItem*>(node))
            out.push_back(item);
        else if (const auto* nested = dynamic_cast<const CXEKStructGroup*>(node))
            XEKCollectGroupItems(*nested, out);
    }
}

void XEKCollectSectionItems(const CXEKSection& section, std::vector<CXEKStructItem*>& out)
{
    if (section.section == nullptr)
        return;
    // Null groups are skipped here, so a section with gaps still yields its other items.
    for (const CXEKStructGroup* group : *section.section)
        if (group != nullptr)
            XEKCollectGroupItems(*group, out);
}

CXEKStructureDoc::CXEKStructureDoc() = default;

CXEKStructureDoc::CXEKStructureDoc(CXEKDoc* document, int mode, const wchar_t* partPath)
    : m_owner(document), m_mode(mode)
{
    // Without a path m_partPath stays empty, which Load refuses in mode 0.
    if (partPath != nullptr)
        m_partPath = partPath;
    if (document != nullptr)
        SetParent(document);
    // Mode 1 derives its paragraphs from the pages and builds its style
    // table along the way.
    if (mode == 1) {
        InstallStyleTable(new (std::nothrow) CXEKStyleTable(this, L""));
        m_content.reset(new (std::nothrow) CXEKDerivedStory());
    } else if (mode == 0) {
        // AddParagraph and KeepDroppedParagraph cast m_content to CXEKStoryLoader on the strength
        // of mode 0 alone, so this pairing has to stay. Any other mode leaves m_content null, and
        // so does a failed allocation; Load then returns kNoContent.
        m_content.reset(new (std::nothrow) CXEKStoryLoader(this));
    }
    // The cache may be null after a failed allocation, so UnloadContent and InvalidatePage test it
    // before clearing.
    m_cache.reset(new (std::nothrow) CXEKDataCache());
}

CXEKStructureDoc::~CXEKStructureDoc()
{
    // A pagination pass reads the content: it ends first.
    m_paginator.reset();
    ForgetPage();
    // The worker binds into the story and the style table path: it is
    // stopped and joined before either goes.
    m_content.reset();
    CXEKDocContext* context = GetContext();
    // The context is cleared only if it still points at this table or this document; another
    // structure document may have registered its own since.
    if (context != nullptr && m_styleTable != nullptr && context->GetCurrentStyleTable() == m_styleTable)
        context->SetCurrentStyleTable(nullptr);
    if (context != nullptr && context->GetStructureDoc() == this)
        context->SetStructureDoc(nullptr);
    // An edited structure document leaves the context's set of modified
    // nodes with it.
    if (CXEKElement* element = GetExistingElement())
        element->ForgetModified();
    delete m_styleTable;
    XEKDeleteOwnedList(story);
}

CXEKStructureDocElement* CXEKStructureDoc::EnsureElement() { return EnsureCompanion<CXEKStructureDocElement>(); }

void CXEKStructureDoc::StructureChanged()
{
    CXEKStructureDocElement* element = EnsureElement();
    if (element != nullptr)
        element->Reload();
}

// Takes ownership of table, which may be null after a failed allocation. Passing the table already
// installed does not delete it, it just makes it current again.
void CXEKStructureDoc::InstallStyleTable(CXEKStyleTable* table)
{
    CXEKDocContext* context = GetContext();
    if (m_styleTable != nullptr && m_styleTable != table) {
        // The context's pointer is cleared before the delete, so it does not dangle, even when the
        // new table is null and nothing replaces it.
        if (context != nullptr && context->GetCurrentStyleTable() == m_styleTable)
            context->SetCurrentStyleTable(nullptr);
        delete m_styleTable;
    }
    m_styleTable = table;
    if (context != nullptr && table != nullptr)
        context->SetCurrentStyleTable(table);
}

int CXEKStructureDoc::LoadStory(const wchar_t* partName)
{
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    // Paragraphs join the structure document of their context as they end.
    if (context != nullptr)
        context->SetStructureDoc(this);
    // The three codes tell apart a missing context, a missing schema and a part that failed to
    // parse. The result is held back until the paragraph list is rebuilt, so the list matches the
    // story after a failed parse too.
    const int result = XEKLoadPart(context, partName, &CXEKSchemaSet::GetStorySchema, this,
                                   {kStoryNoContext, kStoryNoSchema, kStoryParseFailed});
    // A paragraph joins the list as it ends, but a section that then fails
    // its own checks is dropped with its paragraphs: the list keeps exactly
    // the paragraphs the story holds.
    m_paragraphs.clear();
    XEKCollectParagraphs(story, m_paragraphs);
    return result;
}

int CXEKStructureDoc::AddParagraph(CXEKStructItem* item)
{
    if (item == nullptr)
        return EngineResult::kInvalidArgument;
    // A structure document that only binds its part lists the paragraphs as
    // they end; LoadStory then keeps those its story still holds.
    if (m_content == nullptr) {
        // The exception is turned into a code here, so running out of memory reaches the caller as
        // a result like other failures.
        try {
            m_paragraphs.push_back(item);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        return EngineResult::kOk;
    }
    // A derived story makes its own paragraphs from the pages, so an item offered to it is ignored
    // and still reported as success.
    if (m_mode != 0)
        return EngineResult::kOk;
    return static_cast<CXEKStoryLoader*>(m_content.get())->AddParagraph(item);
}

bool CXEKStructureDoc::KeepDroppedParagraph(CXEKStructItem* item)
{
    // The null test also covers a default-constructed document, whose mode is 0 although it has no
    // loader to cast to.
    if (m_content == nullptr || m_mode != 0 || item == nullptr)
        return false;
    return static_cast<CXEKStoryLoader*>(m_content.get())->KeepDropped(item);
}

// The order matters in mode 0: the source has to start first, because it binds the styles path
// that decides between a new style table and an existing one. Mode 1 got its table in the
// constructor and merely checks that the allocation succeeded.
int CXEKStructureDoc::Load()
{
    if (m_content == nullptr)
        return kNoContent;
    if (m_mode == 0 && m_partPath.IsEmpty())
        return kNoPartPath;
    const int started = m_content->Start(this);
    if (started != EngineResult::kOk)
        return EngineResult::Propagate(started, kStartFailed);
    if (m_mode == 1)
        return m_styleTable != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
    // The worker is parked after the first paragraph, so the style table
    // path it bound before is read here without a race.
    CWideString folder;
    GetParentFolder(m_partPath, folder);
    CXEKStyleTable* table = nullptr;
    if (styles.IsEmpty()) {
        CXEKDocContext* context = GetContext();
        CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
        CWideString name;
        // Failing to find a name ends the load before a table is installed, although the paragraph
        // source has already started.
        if (namer != nullptr && namer->NewStyleTablePartName(folder, name) != EngineResult::kOk)
            return kStyleTableName;
        // Without a namer the table stays nameless until it is first saved.
        if ((table = new (std::nothrow) CXEKStyleTable(this, name.GetString())) == nullptr)
            return EngineResult::kOutOfMemory;
    } else {
        // The path is combined on a copy, so the styles member keeps the value bound from the
        // part.
        CWideString path = styles;
        CombinePath(path, folder);
        if ((table = new (std::nothrow) CXEKStyleTable(this, path.GetString())) == nullptr)
            return EngineResult::kOutOfMemory;
        if (table->Load() != EngineResult::kOk) {
            // A style table that does not load leaves the story readable
            // with the default styles.
            delete table;
            // A fresh table replaces the failed one, so nothing half read remains, while the path
            // stays the same.
            if ((table = new (std::nothrow) CXEKStyleTable(this, path.GetString())) == nullptr)
                return EngineResult::kOutOfMemory;
        }
    }
    // The table is installed only once it is complete, so the context does not see one that is
    // still loading or about to be deleted.
    InstallStyleTable(table);
    return EngineResult::kOk;
}

int CXEKStructureDoc::EnsureLoaded()
{
    if (m_content == nullptr)
        return kNoContent;
    // The page holder lives for this call alone and gives the source access to the owner's pages
    // while it loads.
    CXEKPageHolder pages(m_owner);
    return EngineResult::Propagate(m_content->EnsureLoaded(&pages), kLoadFailed);
}

int CXEKStructureDoc::CollectPartPaths(std::vector<CWideString>& paths) const
{
    if (m_styleTable == nullptr)
        return EngineResult::kOk;
    // The table's own part comes first, then the parts it refers to. A table that is still
    // nameless adds no path of its own. Paths are appended to what the caller already has.
    if (!m_styleTable->GetPartName().IsEmpty())
        paths.push_back(m_styleTable->GetPartName());
    return m_styleTable->CollectPartPaths(paths);
}

uint32_t CXEKStructureDoc::GetParagraphCount()
{
    // A load failure also gives 0, so a caller cannot tell it from an empty story by the count.
    if (EnsureLoaded() != EngineResult::kOk)
        return 0;
    return m_content->GetCount();
}

CXEKSection* CXEKStructureDoc::GetSectionByIndex(uint32_t index)
{
    if (EnsureLoaded() != EngineResult::kOk || story == nullptr || index >= story->size())
        return nullptr;
    return (*story)[index];
}

int CXEKStructureDoc::FindParagraphIndex(CXEKStructItem* item, bool /*layOut*/, uint32_t* index)
{
    if (m_mode != 0 || m_content == nullptr)
        return EngineResult::kFailed;
    if (item == nullptr || index == nullptr)
        return EngineResult::kInvalidArgument;
    // Laying out waits for the reflow paragraph items; the index does not
    // depend on it.
    if (EnsureLoaded() != EngineResult::kOk)
        return EngineResult::kFailed;
    // A linear search by pointer identity: an equal copy of a paragraph is not found. On failure
    // the caller's index is left untouched.
    for (uint32_t i = 0, n = m_content->GetCount(); i < n; ++i) {
        if (m_content->GetParagraph(i) == item) {
            *index = i;
            return EngineResult::kOk;
        }
    }
    return EngineResult::kFailed;
}

void* CXEKStructureDoc::QueryInterface(int id)
{
    switch (id) {
    case kXEKInterfaceObject:
        // The result is an untyped pointer and the class has several bases, which may lie at
        // different addresses. Each case therefore casts to the exact type the caller will cast
        // back to; returning plain this could give the wrong base.
        return static_cast<CXEKNode*>(this);
    case kXEKStructureDocInterfaceId:
        return static_cast<IXEKStructureDoc*>(this);
    case kXEKStructureDocEditorInterfaceId:
        return EnsureElement();
    case kXEKReflowPaginatorInterfaceId:
        return static_cast<IXEKReflowPaginator*>(EnsurePaginator());
    default:
        return nullptr;
    }
}

IXEKStyleTable* CXEKStructureDoc::GetStyleTable() { return m_styleTable; }

int CXEKStructureDoc::IsEmpty() { return m_content == nullptr || m_content->IsEmpty() ? 1 : 0; }

int CXEKStructureDoc::UnloadContent(int /*mode*/)
{
    // Clearing the cache can free paragraph items, so the page lets go of them first. The mode
    // argument is ignored; m_mode decides what is dropped.
    ForgetPage();
    if (m_mode == 1) {
        // The derived styles go with the table's contents; the story then
        // derives its paragraphs and styles again from page 1.
        if (m_styleTable != nullptr)
            m_styleTable->Clear();
        if (auto* derived = dynamic_cast<CXEKDerivedStory*>(m_content.get()))
            derived->Reset();
        if (m_cache != nullptr)
            m_cache->Clear();
        return EngineResult::kOk;
    }
    // The paragraphs keep no prepared items until they are laid out; the
    // cache of laid-out paragraphs is what there is to drop.
    if (m_cache != nullptr)
        m_cache->Clear();
    return EngineResult::kOk;
}

int CXEKStructureDoc::Unload()
{
    UnloadContent(m_mode);
    return EngineResult::kOk;
}

int CXEKStructureDoc::SetReflowFlag(uint8_t flag)
{
    // Setting the current value again keeps the laid-out paragraphs. The flag starts as 1, so a
    // first call with 1 does nothing, while a call with 0 drops the content.
    if (flag == m_reflowFlag)
        return EngineResult::kOk;
    m_reflowFlag = flag;
    return UnloadContent(m_mode);
}

int CXEKStructureDoc::InvalidatePage(int pageIndex)
{
    // Page indexes count from 1, so 0, negative values and a document without an owner all end as
    // page ID 0 and return kNoPageID.
    const int32_t pageID = m_owner != nullptr && pageIndex > 0 ? m_owner->GetPageId(static_cast<uint32_t>(pageIndex))
                                                                : 0;
    if (pageID == 0)
        return kNoPageID;
    if (m_content == nullptr || m_cache == nullptr)
        return EngineResult::kOk;
    bool any = false;
    for (uint32_t i = 0, n = m_content->GetCount(); i < n; ++i) {
        const IXEKReflowParagraph* paragraph = m_content->GetParagraph(i);
        // Once one paragraph has matched, the remaining ones are no longer asked, since a single
        // hit is enough to drop the whole cache.
        any = any || (paragraph != nullptr && paragraph->HasFragmentOnPage(pageID));
    }
    // Until the paragraphs keep prepared items themselves, a paragraph on
    // the page is dropped with the whole cache.
    if (any) {
        // This has to come before Clear, which may free items the page still refers to.
        ForgetPage();
        m_cache->Clear();
    }
    return EngineResult::kOk;
}

int CXEKStructureDoc::GetSectionTree(__EK_FLOWSECTIONENTRY** entries, int* count)
{
    if (entries == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *entries = nullptr;
    *count = 0;
    if (m_mode != 0)
        return kNotStory;
    if (const int loaded = EnsureLoaded(); loaded != EngineResult::kOk)
        return loaded;
    if (story == nullptr)
        return EngineResult::kOk;
    // The entries are gathered in a vector because their number is unknown until the groups have
    // been walked; the exact array is allocated afterwards. An empty story returns success with a
    // null array and a count of 0.
    std::vector<__EK_FLOWSECTIONENTRY> list;
    for (const CXEKSection* section : *story) {
        list.push_back({0, static_cast<int>(list.size()), 0, section->name.IsEmpty() ? nullptr : section->name.GetString()});
        if (section->section != nullptr)
            for (const CXEKStructGroup* group : *section->section)
                AppendGroupEntries(*group, 1, list);
    }
    if (list.empty())
        return EngineResult::kOk;
    auto* array = new (std::nothrow) __EK_FLOWSECTIONENTRY[list.size()];
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    // The names are copied as pointers into the sections' and groups' own strings. They are valid
    // only while the story keeps those strings, and FreeSectionTree releases just the array.
    std::copy(list.begin(), list.end(), array);
    *entries = array;
    *count = static_cast<int>(list.size());
    return EngineResult::kOk;
}

int CXEKStructureDoc::FreeSectionTree(__EK_FLOWSECTIONENTRY* entries)
{
    delete[] entries;
    return EngineResult::kOk;
}

int CXEKStructureDoc::GetSectionCount()
{
    if (m_mode != 0 || EnsureLoaded() != EngineResult::kOk || story == nullptr)
        return 0;
    return static_cast<int>(story->size());
}

CXEKSection* CXEKStructureDoc::GetSection(unsigned index)
{
    // Unlike GetSectionByIndex, this does not call EnsureLoaded and sees whatever the story holds
    // at the moment. Calling GetSectionCount first makes sure the load has been requested and
    // checked.
    if (m_mode != 0 || story == nullptr || index >= story->size())
        return nullptr;
    return (*story)[index];
}

int CXEKStructureDoc::FreeLineInfo(__EK_FLOWELEMINFO* elements)
{
    // The array must come from new[], as for the other Free methods here; null is accepted because
    // delete[] ignores it.
    delete[] elements;
    return EngineResult::kOk;
}
int CXEKStructureDoc::GetRangeRects(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, __EK_BOX** rects, int* count)
{
    // Asks for the rectangles of kind 0; the array goes back through FreeRects.
    return GetRangeRectsOfKind(start, end, 0, rects, count);
}
int CXEKStructureDoc::FreeRects(__EK_BOX* rects)
{
    delete[] rects;
    return EngineResult::kOk;
}
int CXEKStructureDoc::FreeText(wchar_t* text)
{
    delete[] text;
    return EngineResult::kOk;
}
int CXEKStructureDoc::FreeSearchResults(__EK_FLOWSEARCHRESULT* hits, int count)
{
    // Each hit owns its context string, so the strings go before the array that points to them.
    // The count has to be the one returned with the hits: a smaller one leaks strings, a larger
    // one reads past the array.
    for (int i = 0; hits != nullptr && i < count; ++i)
        delete[] hits[i].context;
    delete[] hits;
    return EngineResult::kOk;
}
int CXEKStructureDoc::FreeHTML(wchar_t* html)
{
    delete[] html;
    return EngineResult::kOk;
}
int CXEKStructureDoc::FreeSectionHTML(wchar_t* html)
{
    delete[] html;
    return EngineResult::kOk;
}
int CXEKStructureDoc::FreeParagraphsHTML(wchar_t* html)
{
    delete[] html;
    return EngineResult::kOk;
}
