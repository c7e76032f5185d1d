/*
 * Holds one opened document: it binds the root part, serves pages through a cache, draws them and
 * answers questions about the document's data. Load leaves the outline and a plain page list
 * unread; BoundOutline and EnsurePageList bind them on first use. Pages are numbered from 1, and
 * entry 0 of the page table and of the path list stays empty. Where both locks are needed, m_lock
 * is taken before m_cacheMutex, and the methods ending in Locked expect m_cacheMutex to be held. A
 * page from GetPage stays in memory until ReleasePage gives the hold back; trimming may then
 * destroy it.
 */
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <utility>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/DocUpdater.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PageListScan.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/ControlMaker.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Every code below has a place number of its own, so a returned result tells which step failed. A
// new code needs a number that is not in the list yet.
constexpr int kDocFile = EngineResult::LocationFile::kXEKDoc;
constexpr int kDocLoadNoContext = Location(kDocFile, 311);
constexpr int kLoadNoRootPath = Location(kDocFile, 312);
constexpr int kLoadNoPackage = Location(kDocFile, 314);
constexpr int kLoadXmlHelper = Location(kDocFile, 315);
constexpr int kLoadNoXmlHelper = Location(kDocFile, 316);
constexpr int kLoadFontManager = Location(kDocFile, 319);
constexpr int kLoadParse = Location(kDocFile, 328);
constexpr int kLoadNoCommonData = Location(kDocFile, 329);
constexpr int kLoadNoPartNamer = Location(kDocFile, 338);
constexpr int kReadNoContext = Location(kDocFile, 671);
constexpr int kReadPagePaths = Location(kDocFile, 700);
constexpr int kReadPageTable = Location(kDocFile, 702);
constexpr int kPageNullSlot = Location(kDocFile, 1095);
constexpr int kPageNoPath = Location(kDocFile, 1100);
constexpr int kPageLoad = Location(kDocFile, 1109);
constexpr int kRenderBadIndex = Location(kDocFile, 1139);
constexpr int kDocRenderNoTarget = Location(kDocFile, 1140);
constexpr int kRenderBadScale = Location(kDocFile, 1141);
constexpr int kRenderDevice = Location(kDocFile, 1143);
constexpr int kRenderDraw = Location(kDocFile, 1148);
constexpr int kTargetBadIndex = Location(kDocFile, 1174);
constexpr int kTargetNoTarget = Location(kDocFile, 1175);
constexpr int kTargetBadScale = Location(kDocFile, 1176);
constexpr int kTargetDevice = Location(kDocFile, 1178);
constexpr int kTargetDraw = Location(kDocFile, 1187);
constexpr int kDrawNoTable = Location(kDocFile, 1218);
constexpr int kDrawNoPage = Location(kDocFile, 1221);
constexpr int kDrawBox = Location(kDocFile, 1223);
constexpr int kDrawAttach = Location(kDocFile, 1229);
constexpr int kAreaNoCommonData = Location(kDocFile, 1310);
constexpr int kAreaNoPhysical = Location(kDocFile, 1321);
constexpr int kAreaNoApplication = Location(kDocFile, 1332);
constexpr int kAreaNoContent = Location(kDocFile, 1343);
constexpr int kAreaNoBleed = Location(kDocFile, 1354);
constexpr int kAreaBadType = Location(kDocFile, 1358);
constexpr int kNoSection = Location(kDocFile, 1617);
constexpr int kBadSection = Location(kDocFile, 1620);
constexpr int kFontList = Location(kDocFile, 1731);
constexpr int kNoExtension = Location(kDocFile, 1756);
constexpr int kExtensionRead = Location(kDocFile, 1759);
constexpr int kNoExtensionID = Location(kDocFile, 1769);
constexpr int kExtensionIDRead = Location(kDocFile, 1772);

// The buffer types ReleaseBuffer tells apart: the first is freed, the second is refused as not
// supported.
constexpr int kDocSignatureValue = 1;
constexpr int kDocSignatureOtherType = 2;

constexpr double kDocPi = 3.14159265358979323846;
constexpr double kDocMillimetresPerInch = 25.4;
// Used by DrawAcquired when a device reports no usable resolution.
constexpr double kDefaultDpi = 96;

// The page part's own loader: the page read to its first level.
CXEKPage* LoadPartPage(CXEKDoc* doc, uint32_t index, const CWideString& path, int* result)
{
    // The smart pointer keeps the page until it has loaded, so a failed load destroys it. On
    // success the ownership passes to the caller.
    auto page = std::unique_ptr<CXEKPage>(new (std::nothrow) CXEKPage(doc, index, path.GetString()));
    if (page == nullptr) {
        *result = EngineResult::kOutOfMemory;
        return nullptr;
    }
    *result = page->LoadContent();
    return *result == EngineResult::kOk ? page.release() : nullptr;
}

CXEKExtension* FindExtensionIn(const CXEKExtensionList* list, const wchar_t* partID)
{
    // A missing list, a missing array and a null ID all count as not found, so callers need not
    // check first whether the document has extensions.
    if (list == nullptr || list->extPart == nullptr || partID == nullptr)
        return nullptr;
    // The first match wins, whatever its case; null entries are passed over.
    for (CXEKExtension* entry : *list->extPart)
        if (entry != nullptr && entry->partID.CompareNoCase(partID) == 0)
            return entry;
    return nullptr;
}

bool IsOutlinesElement(const wchar_t* name) { return name != nullptr && std::wcscmp(name, L"Outlines") == 0; }

// The Document part without its outline: a large book's entries and their
// actions are most of the part, and most opens never read them. The
// skipped element is noted so that the outline is bound on first use.
class CXEKOutlineSkipEvents final : public CXEKSaxEvents {
public:
    explicit CXEKOutlineSkipEvents(CXEKSaxHandler& handler) : m_handler(handler) {}
    int OnStartDocument() override { return m_handler.OnStartDocument(); }
    int OnAttribute(const wchar_t* name, const CXEKBindValue& value) override
    {
        return m_handler.OnAttribute(name, value);
    }
    int OnStartElement(const wchar_t* name) override
    {
        // Depth 1 means that the root is open and none of its children is. An element of the same
        // name deeper down goes to the handler as usual.
        if (m_handler.GetDepth() != 1 || !IsOutlinesElement(name))
            return m_handler.OnStartElement(name);
        // Load looks at this after the parse and marks the outline as still to be bound.
        skipped = true;
        return EngineResult::kFailed; // skipped unread
    }
    int OnCharacters(const CXEKBindValue& value) override { return m_handler.OnCharacters(value); }
    int OnEndElement(const wchar_t* name) override { return m_handler.OnEndElement(name); }
    int OnEndDocument() override { return m_handler.OnEndDocument(); }

    bool skipped = false;

private:
    CXEKSaxHandler& m_handler;
};

// One child of the Document part's root alone (the outline, the page
// list): every other child is skipped unread, and the root's own attributes
// and text, bound by the load already, are passed over.
class CXEKOneChildEvents final : public CXEKSaxEvents {
public:
    // The handler, the child's name and the stop flag are kept by address, so they must outlive
    // the parse. A null stop means that the reading cannot be interrupted.
    CXEKOneChildEvents(CXEKSaxHandler& handler, const wchar_t* child, const std::atomic<bool>* stop)
        : m_handler(handler), m_child(child), m_stop(stop)
    {
    }
    int OnStartDocument() override { return m_handler.OnStartDocument(); }
    int OnAttribute(const wchar_t* name, const CXEKBindValue& value) override
    {
        // At depth 1 an attribute belongs to the root itself; deeper ones belong to the wanted
        // child and are bound.
        return m_handler.GetDepth() == 1 ? EngineResult::kOk : m_handler.OnAttribute(name, value);
    }
    int OnStartElement(const wchar_t* name) override
    {
        // Looked at on every start tag, so a stop takes effect at the next element and does not
        // wait for the end of a large outline.
        if (m_stop != nullptr && m_stop->load(std::memory_order_acquire)) {
            stopped = true;
            return kXEKSaxStopReading;
        }
        // A null name cannot be the wanted child, so it is skipped too. The test is limited to
        // depth 1 because the root's own start tag, and everything inside the child, must reach
        // the handler.
        if (m_handler.GetDepth() == 1 && (name == nullptr || std::wcscmp(name, m_child) != 0))
            return EngineResult::kFailed; // skipped unread
        return m_handler.OnStartElement(name);
    }
    int OnCharacters(const CXEKBindValue& value) override
    {
        return m_handler.GetDepth() == 1 ? EngineResult::kOk : m_handler.OnCharacters(value);
    }
    int OnEndElement(const wchar_t* name) override { return m_handler.OnEndElement(name); }
    int OnEndDocument() override { return m_handler.OnEndDocument(); }

    bool stopped = false;

private:
    CXEKSaxHandler& m_handler;
    const wchar_t* m_child;
    const std::atomic<bool>* m_stop;
};

} // namespace

XEKCommonData::~XEKCommonData()
{
    delete publicRes;
    XEKDeleteOwnedList(templatePage);
    delete preferredReadingMode;
}

CXEKExtensionList::~CXEKExtensionList() { XEKDeleteOwnedList(extPart); }

// Makes a document without context or root path. BindPageList uses one as the temporary target of
// its reading.
CXEKDoc::CXEKDoc() { CRWLock::Create(&m_lock); }

CXEKDoc::CXEKDoc(CXEKDocContext* context, const CWideString& rootPath, int32_t index, CXEKDocEntry* entry,
                 CXEKVELMFile* file)
    : m_file(file), m_entry(entry), m_rootPath(rootPath), m_index(index)
{
    CRWLock::Create(&m_lock);
    SetContext(context);
}

CXEKDoc::~CXEKDoc()
{
    DeleteStructureDocs();
    delete m_forms;
    delete commonData;
    delete pages;
    delete outlines;
    delete actions;
    delete extension;
    // Pages are deleted whatever their hold counts say, so a pointer from GetPage must not be used
    // after the document is gone.
    for (PageSlot& slot : m_pageTable)
        delete slot.page;
    m_pageTable.clear();
    // Pages deleted since the last save go with the others, while their
    // context is still there.
    if (auto* editor = static_cast<CXEKDocElement*>(GetExistingElement()))
        editor->ReleaseRemovedPages();
    // Pages and actions point into the public resources: those go last.
    delete m_resources;
    CXEKDocContext* context = GetContext();
    // The context may serve another document by now; its pointer is cleared only while it still
    // names this one.
    if (context != nullptr && context->document == this)
        context->ClearDocument();
    // A context handed in from outside is left alone; only an owned one is destroyed, after its
    // font manager has been released.
    if (m_ownedContext != nullptr) {
        m_ownedContext->ReleaseFontManager();
        delete m_ownedContext;
        // The companion is destroyed after this body: it must not reach the
        // context it would find through the document.
        if (GetContext() == m_ownedContext)
            SetContext(nullptr);
        m_ownedContext = nullptr;
    }
    // The lock is destroyed without being taken, so no other thread may still be inside a method
    // when the destructor runs.
    CRWLock::Destroy(&m_lock);
}

int CXEKDoc::Load()
{
    // Held for the whole load: a second thread that calls Load meanwhile waits here and then finds
    // m_loaded set. Nothing called below may take m_lock again.
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (m_loaded)
        return EngineResult::kOk;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kDocLoadNoContext;
    if (m_rootPath.IsEmpty())
        return kLoadNoRootPath;
    if (context->GetSourcePackage() == nullptr)
        return kLoadNoPackage;
    int result = EngineResult::kOk;
    if (context->GetXmlHelper() == nullptr) {
        result = context->CreateXmlHelper();
        if (result != EngineResult::kOk)
            return Propagate(result, kLoadXmlHelper);
    }
    if (context->GetXmlHelper() == nullptr)
        return kLoadNoXmlHelper;
    context->SetFontHost(XEKFontCacheHost());
    result = context->CreateFontManager();
    if (result != EngineResult::kOk)
        return Propagate(result, kLoadFontManager);
    // FinishLoad and BindPageList make part paths absolute against this folder, so it has to be
    // known before either of them runs.
    GetParentFolder(m_rootPath, m_folder);
    // Entries logged during the parse are placed in the root part.
    context->GetDiagLog().SetLocation(m_rootPath.GetString());
    const CXEKElementDesc* schema = context->GetSchemaSet() != nullptr ? context->GetSchemaSet()->GetDocumentSchema()
                                                                        : nullptr;
    // The page list is counted as it passes and read when first asked for:
    // an open that wants the page count and one page binds one entry
    // instead of every page of the book.
    CXEKDeferredElement pageList;
    // The parser sets the content of the element with this name aside in pageList, where it is
    // examined after the parse, and does not pass it to the handler.
    pageList.name = "PageSet";
    {
        CXEKSaxHandler handler(schema, this, &context->GetDiagLog());
        CXEKOutlineSkipEvents events(handler);
        result = Propagate(context->ParsePartSkipping(m_rootPath.GetString(), context->GetBaseKey(), "Outlines",
                                                      &events, static_cast<IXEKSaxUserData*>(&handler), &pageList),
                           kLoadParse);
        // The outline is only marked here. After a failed parse the flag stays unset, so nobody
        // tries to read the outline later.
        if (result == EngineResult::kOk && events.skipped)
            m_outlineUnbound.store(true, std::memory_order_release);
    }
    if (result == EngineResult::kOk && pageList.skipped) {
        // Only the one page set the parser bound, in plain form, is left
        // for later; any other content is read now, as the binder sees it.
        uint32_t counted = 0;
        // For one page set in plain form the count is enough: 300 pages counted give a table of
        // 301 slots and no bound entry. Two sets, or content the scan does not accept, take the
        // other branch.
        if (pageList.startTags == 1 && XEKCountPlainPages(pageList.content, &counted)) {
            result = Propagate(DeferPageList(counted), kLoadParse);
        } else {
            // BindPageList does nothing while the flag is clear, so it is raised first although
            // the list is read at once. The argument false says that no count was made, and the
            // function then takes it from the list.
            m_pageListUnbound.store(true, std::memory_order_release);
            result = Propagate(BindPageList(false), kLoadParse);
        }
    }
    // The unit and the highest ID are taken from it below, so a document without it cannot finish
    // loading.
    if (result == EngineResult::kOk && commonData == nullptr)
        result = kLoadNoCommonData;
    if (result == EngineResult::kOk && context->GetPartNamer() == nullptr)
        result = kLoadNoPartNamer;
    if (result != EngineResult::kOk) {
        // Takes back the font manager and the part namer of this attempt. m_loaded stays false, so
        // a failed load is not taken for a finished one.
        context->ReleaseFontManager();
        context->ReleasePartNamer();
        return result;
    }
    m_loaded = true;
    // The document's unit is kept in the context from here on; GetUnit and the render matrix read
    // it there.
    context->SetUnit(commonData->defaultUnit);
    context->AttachMaxUnitID(commonData->maxUnitID);
    context->GetPartNamer()->SetPrefix(m_folder);
    return EngineResult::kOk;
}

CXEKOutline* CXEKDoc::BoundOutline()
{
    // A cheap test without the mutex; BindOutline looks at the flag again under it. Once a stop
    // was asked for, no new reading starts and outlines is returned as it stands, possibly null.
    if (m_outlineUnbound.load(std::memory_order_acquire) && !m_outlineStopped.load(std::memory_order_acquire))
        BindOutline();
    return outlines;
}

void CXEKDoc::ForgetUnboundOutline()
{
    // Taking the mutex waits for a reading in progress to end. Afterwards BindOutline finds the
    // flag clear and leaves outlines as it is.
    const std::lock_guard<std::mutex> hold(m_outlineMutex);
    m_outlineUnbound.store(false, std::memory_order_release);
}

// Parses the root part again and binds just the named child onto object. The skipped argument
// names an element the parser passes over by itself, or is null for none.
int CXEKDoc::ReadRootChild(const CXEKElementDesc* schema, void* object, const wchar_t* child, const char* skipped,
                           const std::atomic<bool>* stop)
{
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kDocLoadNoContext;
    if (schema == nullptr)
        return kLoadParse;
    context->GetDiagLog().SetLocation(m_rootPath.GetString());
    CXEKSaxHandler handler(schema, object, &context->GetDiagLog());
    CXEKOneChildEvents events(handler, child, stop);
    // One reading of the root part at a time: the outline and the page list may be asked for by
    // different threads, and their own mutexes do not exclude each other.
    const std::lock_guard<std::mutex> reading(m_rootPartMutex);
    const int result = Propagate(context->ParsePartSkipping(m_rootPath.GetString(), context->GetBaseKey(), skipped,
                                                            &events, static_cast<IXEKSaxUserData*>(&handler)),
                                 kLoadParse);
    // A parse ended by the stop flag can report kOk although the child was read only in part, so
    // it is turned into a failure.
    return result == EngineResult::kOk && events.stopped ? EngineResult::kFailed : result;
}

int CXEKDoc::BindOutline()
{
    const std::lock_guard<std::mutex> hold(m_outlineMutex);
    // Another thread may have bound the outline while this one waited. The mutex already orders
    // the accesses, so a relaxed load is enough.
    if (!m_outlineUnbound.load(std::memory_order_relaxed))
        return EngineResult::kOk;
    CXEKDocContext* context = GetContext();
    const CXEKElementDesc* schema = context != nullptr && context->GetSchemaSet() != nullptr
                                        ? context->GetSchemaSet()->GetDocumentOutlineSchema()
                                        : nullptr;
    // The outline is bound straight onto this document, unlike the page list, which goes through a
    // temporary one.
    const int result = ReadRootChild(schema, this, L"Outlines", nullptr, &m_outlineStopped);
    // An outline that does not read whole is no outline: the part read
    // whole when the document loaded, so this is a package gone bad since,
    // no memory, or a document on its way out that stopped the reading.
    if (result != EngineResult::kOk) {
        delete outlines;
        outlines = nullptr;
    }
    // Cleared after a failure too, so a bad package is not parsed again on each request. The store
    // comes after outlines has its final value, so a thread that sees the flag clear also sees
    // that value.
    m_outlineUnbound.store(false, std::memory_order_release);
    return result;
}

void CXEKDoc::EnsurePageList() const
{
    // Binding is a delayed part of the load, so const methods may set it off. The result is
    // dropped: a page that could not be read shows itself by its missing path.
    if (m_pageListUnbound.load(std::memory_order_acquire))
        const_cast<CXEKDoc*>(this)->BindPageList(true);
}

int CXEKDoc::DeferPageList(uint32_t count)
{
    try {
        // One entry more than there are pages, because numbers start at 1: 3 pages need 4 entries,
        // and entry 0 stays empty.
        m_pagePaths.assign(static_cast<size_t>(count) + 1, CWideString());
        const std::lock_guard<std::mutex> hold(m_cacheMutex);
        // Cleared first, since resize alone would keep slots made earlier for another count.
        m_pageTable.clear();
        m_pageTable.resize(static_cast<size_t>(count) + 1);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    m_pageCount = count;
    // Raised last, when the table and the count are in place. From now on the first request for a
    // path or an ID binds the list.
    m_pageListUnbound.store(true, std::memory_order_release);
    return EngineResult::kOk;
}

int CXEKDoc::BindPageList(bool counted)
{
    const std::lock_guard<std::mutex> hold(m_pageListMutex);
    if (!m_pageListUnbound.load(std::memory_order_relaxed))
        return EngineResult::kOk;
    CXEKDocContext* context = GetContext();
    const CXEKElementDesc* schema = context != nullptr && context->GetSchemaSet() != nullptr
                                        ? context->GetSchemaSet()->GetDocumentPagesSchema()
                                        : nullptr;
    // Read into a document of its own: the page map the load made keeps its
    // page sections (callers hold their titles) and takes the page set.
    CXEKDoc read;
    // The parser passes over the outline by itself, so a large one is not walked again for the
    // sake of the page list. No stop flag is given, so this reading runs to its end.
    int result = ReadRootChild(schema, &read, L"Pages", "Outlines", nullptr);
    if (pages != nullptr && read.pages != nullptr && read.pages->pageSet != nullptr) {
        // The swap hands the page set over without a copy and leaves the old one with the
        // temporary document. Build has to follow it, so that the map works from the new set.
        std::swap(pages->pageSet, read.pages->pageSet);
        pages->Build();
    }
    if (pages != nullptr) {
        try {
            // A counted list keeps the table made by DeferPageList. This branch must not run for
            // it: LoadPageLocked gets here through GetPagePath with m_cacheMutex held, and taking
            // that mutex a second time would deadlock.
            if (!counted) {
                m_pageCount = pages->GetPageCount();
                m_pagePaths.assign(static_cast<size_t>(m_pageCount) + 1, CWideString());
                const std::lock_guard<std::mutex> table(m_cacheMutex);
                m_pageTable.clear();
                m_pageTable.resize(static_cast<size_t>(m_pageCount) + 1);
            }
            // A list that reads otherwise than it was counted (the package
            // went bad since) keeps the counted pages: those beyond what
            // was read have no part and do not load.
            pages->KeepFirst(m_pageCount);
            // Deferred pages get their paths here. Until now their entries were empty, and
            // GetPagePath would have answered null for them.
            pages->ResolvePagePaths(m_pagePaths, m_folder);
        } catch (const std::bad_alloc&) {
            result = EngineResult::kOutOfMemory;
        }
    }
    // Cleared after a failure as well: the list is not read a second time, and pages left without
    // a path do not load.
    m_pageListUnbound.store(false, std::memory_order_release);
    return result;
}

int CXEKDoc::FinishLoad()
{
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kReadNoContext;
    // Part paths become absolute against the root part's folder; a document
    // bound without a root part keeps them as read.
    const auto resolve = [this](CWideString& path) {
        // An empty path stays empty. Joined with the folder, a part that is not there would look
        // like one that is.
        if (!m_folder.IsEmpty() && !path.IsEmpty())
            CombinePath(path, m_folder);
    };
    if (commonData != nullptr && commonData->publicRes != nullptr) {
        // Has to come before LoadParts, which is given these same paths.
        for (CWideString& path : *commonData->publicRes)
            resolve(path);
    }
    if (m_resources == nullptr) {
        // Made even when the document names no public resources, because the actions and the forms
        // below are handed this set.
        m_resources = new (std::nothrow) CXEKResourceSet(this, m_folder.GetString(), nullptr);
        if (m_resources == nullptr)
            return EngineResult::kOutOfMemory;
        // A document bound without a root part has no package to read from.
        if (commonData != nullptr && commonData->publicRes != nullptr && !m_rootPath.IsEmpty()) {
            // Public resources that do not load fail the document, unlike the forms further down.
            const int loaded = m_resources->LoadParts(commonData->publicRes);
            if (loaded != EngineResult::kOk)
                return loaded;
        }
    }
    if (commonData != nullptr && commonData->templatePage != nullptr) {
        for (CXEKTemplatePage* item : *commonData->templatePage)
            resolve(item->baseLoc);
    }
    if (pages != nullptr) {
        // Sized for the page set the map holds at this point. For a list that was put aside,
        // DeferPageList sizes it again with the counted pages.
        m_pagePaths.assign(static_cast<size_t>(pages->GetPageCount()) + 1, CWideString());
        if (pages->ResolvePagePaths(m_pagePaths, m_folder) != EngineResult::kOk)
            return kReadPagePaths;
        m_pageCount = pages->GetPageCount();
    }
    // Has to follow the assignment of m_pageCount, which gives the table its size.
    const int table = InitPageTable();
    if (table != EngineResult::kOk)
        return Propagate(table, kReadPageTable);
    // Sound and script operations find their resources; one that finds
    // none stays unresolved and the document loads all the same.
    if (actions != nullptr) {
        CXEKContainerFinder finder(m_resources);
        actions->ResolveResources(&finder);
    }
    if (m_forms == nullptr && !forms.IsEmpty()) {
        // The member forms is the path as it was read; it is made absolute before the part is
        // opened. Forms that exist already are kept.
        resolve(forms);
        if (!m_rootPath.IsEmpty()) {
            auto made = std::unique_ptr<CXEKForms>(new (std::nothrow) CXEKForms(this, forms.GetString()));
            if (made == nullptr)
                return EngineResult::kOutOfMemory;
            // A Forms part that does not load leaves the document without
            // forms; the log holds why.
            if (made->LoadPart(m_resources) == EngineResult::kOk)
                m_forms = made.release();
        }
    }
    // Only the path is made absolute; the structure part is not opened here.
    resolve(structureRoot);
    if (extension != nullptr) {
        extension->SetParent(this);
        if (extension->extPart != nullptr) {
            for (CXEKExtension* part : *extension->extPart) {
                part->SetParent(extension);
                // The data part gets its absolute path now but is not read until FillExtensionData
                // asks for it.
                if (!m_folder.IsEmpty())
                    part->data.ResolvePath(m_folder);
            }
        }
    }
    // From here on the context leads back to this document; the destructor takes that back.
    context->SetDocument(this);
    context->controlMaker = XEKFormControlMaker();
    XEKRegisterUnitParts();
    return EngineResult::kOk;
}

void* CXEKDoc::QueryInterface(int id)
{
    // The answer is a void pointer, so each branch must convert to the exact type the ID stands
    // for: with several base classes the address of an interface can differ from that of the
    // object. For this ID the caller gets a CXEKDoc.
    if (id == kXEKInterfaceObject)
        return this;
    if (id == kInterfaceID)
        return static_cast<IXEKDoc*>(this);
    if (id == IXEKDocEditor::kInterfaceID) {
        // Made on first request. The destructor asks for an existing element instead, so that none
        // is created while the document goes.
        CXEKDocElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKDocEditor*>(element) : nullptr;
    }
    if (id == IXEKDocUpdater::kInterfaceId) {
        // Threads that ask at the same time still share one updater. It belongs to the document,
        // so the caller must not delete it.
        std::call_once(m_updaterOnce, [this] { m_updater.reset(new (std::nothrow) CXEKDocUpdater(this)); });
        return static_cast<IXEKDocUpdater*>(m_updater.get());
    }
    return nullptr;
}

float CXEKDoc::GetUnit() const
{
    const CXEKDocContext* context = GetContext();
    // The length of one unit in millimetres, 0.1 without a context, as in DrawAcquired. At 0.1,
    // 254 units are 25.4 mm, which is one inch.
    return static_cast<float>(context != nullptr ? context->GetUnit() : 0.1);
}

// This and the conversions below work in place, one coordinate at a time, and ignore a null
// argument.
void CXEKDoc::BoxUnitToInch(__EK_BOX* box) const
{
    if (box == nullptr)
        return;
    box->left = UnitToInch(box->left);
    box->top = UnitToInch(box->top);
    box->right = UnitToInch(box->right);
    box->bottom = UnitToInch(box->bottom);
}

void CXEKDoc::PointUnitToMM(__EK_POS* pos) const
{
    if (pos == nullptr)
        return;
    pos->x = UnitToMM(pos->x);
    pos->y = UnitToMM(pos->y);
}

void CXEKDoc::BoxUnitToMM(__EK_BOX* box) const
{
    if (box == nullptr)
        return;
    box->left = UnitToMM(box->left);
    box->top = UnitToMM(box->top);
    box->right = UnitToMM(box->right);
    box->bottom = UnitToMM(box->bottom);
}

void CXEKDoc::PointUnitToInch(__EK_POS* pos) const
{
    if (pos == nullptr)
        return;
    pos->x = UnitToInch(pos->x);
    pos->y = UnitToInch(pos->y);
}

void CXEKDoc::PointMMToUnit(__EK_POS* pos) const
{
    if (pos == nullptr)
        return;
    pos->x = MMToUnit(pos->x);
    pos->y = MMToUnit(pos->y);
}

void CXEKDoc::BoxMMToUnit(__EK_BOX* box) const
{
    if (box == nullptr)
        return;
    box->left = MMToUnit(box->left);
    box->top = MMToUnit(box->top);
    box->right = MMToUnit(box->right);
    box->bottom = MMToUnit(box->bottom);
}

void CXEKDoc::PointInchToUnit(__EK_POS* pos) const
{
    if (pos == nullptr)
        return;
    pos->x = InchToUnit(pos->x);
    pos->y = InchToUnit(pos->y);
}

void CXEKDoc::BoxInchToUnit(__EK_BOX* box) const
{
    if (box == nullptr)
        return;
    box->left = InchToUnit(box->left);
    box->top = InchToUnit(box->top);
    box->right = InchToUnit(box->right);
    box->bottom = InchToUnit(box->bottom);
}

int CXEKDoc::CheckPassword(const wchar_t* password)
{
    CXEKDocContext* context = GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    // A document without a security part treats everybody as its owner, whatever the password;
    // GetAccessLevel answers the same way.
    if (security == nullptr)
        return CXEKSecurityPart::kOwner;
    return security->CheckPassword(CWideString(password != nullptr ? password : L""));
}

int CXEKDoc::GetSegmentIDs(const int32_t** ids, uint32_t* count)
{
    CXEKDocContext* context = GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    if (security == nullptr || ids == nullptr || count == nullptr)
        return EngineResult::kFailed;
    // The security part counts in a signed int. A negative count becomes 0, as the cast alone
    // would make it a huge number. The count is written whatever the result is.
    int n = 0;
    const int result = security->GetSegmentIDs(ids, &n);
    *count = n > 0 ? static_cast<uint32_t>(n) : 0;
    return result;
}

int32_t CXEKDoc::GetSegmentOfPage(uint32_t page)
{
    const CXEKDocContext* context = GetContext();
    const CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    // 0 means no segment; it is also the answer for a page outside 1 to m_pageCount.
    if (security == nullptr || page == 0 || page > m_pageCount)
        return 0;
    return security->GetSegmentOfPage(page);
}

int CXEKDoc::GetSegmentPageRanges(int32_t segID, const XEKPageRange** ranges, int* count)
{
    const CXEKDocContext* context = GetContext();
    const CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    // Segment numbers start at 1, so 0, which GetSegmentOfPage uses for no segment, is refused
    // here.
    if (security == nullptr || segID < 1 || ranges == nullptr || count == nullptr)
        return EngineResult::kFailed;
    return security->GetSegmentPageRanges(segID, ranges, count);
}

int CXEKDoc::GetSegmentInfo(int32_t segID, XEKSegmentInfo** info)
{
    const CXEKDocContext* context = GetContext();
    const CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    if (security == nullptr || segID < 1 || info == nullptr)
        return EngineResult::kFailed;
    return security->GetSegmentInfo(segID, info);
}

// The scope operator picks the free function of the same name; without it the method would call
// itself.
void CXEKDoc::FreeSegmentInfo(XEKSegmentInfo* info) { ::FreeSegmentInfo(info); }

int CXEKDoc::ReleaseBuffer(int type, XEKSignatureValue* value)
{
    // Null is accepted before the type is looked at, so it succeeds for an unknown type too.
    if (value == nullptr)
        return EngineResult::kOk;
    if (type == kDocSignatureOtherType)
        return EngineResult::kNotSupported;
    if (type != kDocSignatureValue)
        return EngineResult::kInvalidArgument;
    // The data is a separate allocation and goes first, because its pointer is gone once the value
    // is deleted. Both must have come from the matching forms of new.
    delete[] value->data;
    delete value;
    return EngineResult::kOk;
}

CXEKResourceSetElement* CXEKDoc::GetResourceFactory()
{
    // Null until FinishLoad has made the resource set.
    return m_resources != nullptr ? m_resources->EnsureElement() : nullptr;
}

int CXEKDoc::GetFontList(XEKFontListEntry** list, int* count)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    // Cleared first, so a document without resources gives an empty list and not what the caller's
    // variables held before.
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    if (m_resources == nullptr)
        return EngineResult::kOk;
    return Propagate(m_resources->GetFontInfoList(list, count), kFontList);
}

void CXEKDoc::FreeFontList(XEKFontListEntry* list, int count)
{
    // Without resources GetFontList handed out no list, so there is nothing to free.
    if (m_resources != nullptr)
        ::FreeFontInfoList(list, count);
}

CWideString CXEKDoc::GetDefaultFontName(int charset)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    const CXEKDocContext* context = GetContext();
    CXEKFontCache* cache = context != nullptr ? context->GetFontCache() : nullptr;
    return cache != nullptr ? XEKGetDefaultFontName(cache, charset) : CWideString();
}

int CXEKDoc::SetDefaultFont(const wchar_t* name, int charset)
{
    // A write lock, because the cache is changed here while GetDefaultFontName reads it under the
    // read lock.
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    const CXEKDocContext* context = GetContext();
    if (CXEKFontCache* cache = context != nullptr ? context->GetFontCache() : nullptr; cache != nullptr)
        XEKSetDefaultFont(cache, name, charset);
    return EngineResult::kOk;
}

int CXEKDoc::GetAccessLevel()
{
    const CXEKDocContext* context = GetContext();
    const CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    return security != nullptr ? security->GetAccessLevel() : CXEKSecurityPart::kOwner;
}

IXEKDocInfo* CXEKDoc::GetDocInfo()
{
    return m_entry != nullptr && m_entry->docInfo != nullptr ? static_cast<IXEKDocInfo*>(m_entry->docInfo) : nullptr;
}

int CXEKDoc::GetPageArea(int type, __EK_BOX* out)
{
    if (commonData == nullptr)
        return kAreaNoCommonData;
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    const XEKPageArea& area = commonData->pageArea;
    const CDoubleRect* box = nullptr;
    // Remembers the code of the box that was asked for, so the answer still names it after the
    // fallback below has been tried.
    int missing = 0;
    switch (type) {
    case 0:
        box = area.physicalBox;
        missing = kAreaNoPhysical;
        break;
    case 1:
        box = area.applicationBox;
        missing = kAreaNoApplication;
        break;
    case 2:
        box = area.contentBox;
        missing = kAreaNoContent;
        break;
    case 3:
        box = area.bleedBox;
        missing = kAreaNoBleed;
        break;
    default:
        return kAreaBadType;
    }
    // An absent box is answered with the physical one. Type 2 without a content box but with a
    // physical box gives the latter and kOk; with neither, out is reset and kAreaNoContent comes
    // back.
    if (box == nullptr)
        box = area.physicalBox;
    if (box == nullptr) {
        *out = __EK_BOX();
        return missing;
    }
    out->left = box->left;
    out->top = box->top;
    out->right = box->right;
    out->bottom = box->bottom;
    return EngineResult::kOk;
}

int CXEKDoc::GetPageCount(uint32_t* out) const
{
    // Does not bind the page list: the count was already set during the load, even for a list that
    // was only counted.
    if (out != nullptr)
        *out = m_pageCount;
    return EngineResult::kOk;
}

// The cast is not checked, so the node must really be a CXEKPage. Null gives 0, which is no page
// number.
uint32_t CXEKDoc::PageNumberOf(const CXEKNode* page) const
{
    // Only pages of this document are asked about.
    return page != nullptr ? static_cast<uint32_t>(static_cast<const CXEKPage*>(page)->pageNumber) : 0;
}

uint32_t CXEKDoc::GetPageIndex(int32_t pageID) const
{
    // A deferred list has no entries in the map yet, so it is bound before the lookup.
    EnsurePageList();
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return pages != nullptr ? pages->GetPageIndex(pageID) : 0;
}

int32_t CXEKDoc::GetPageId(uint32_t index) const
{
    EnsurePageList();
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (pages == nullptr || index == 0 || index > m_pageCount)
        return 0;
    return pages->GetPageId(index);
}

int CXEKDoc::GetPageBox(uint32_t index, int type, CDoubleRect* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // Used when the page is not cached: it is read as far as its head, answers this one question
    // and is destroyed on return. It does not enter the table, so asking for the boxes of a whole
    // book pushes no page out of the cache.
    std::unique_ptr<CXEKPage> head;
    {
        const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
        const std::lock_guard<std::mutex> hold(m_cacheMutex);
        // The table is checked besides the count, because it can still be empty when the count is
        // asked about.
        if (index == 0 || index > m_pageCount || index >= m_pageTable.size())
            return EngineResult::kInvalidArgument;
        // A page in the cache, or one a factory makes, answers for itself.
        if (m_pageTable[index].page == nullptr && m_pageFactory == nullptr) {
            const CWideString* path = GetPagePath(index);
            if (path == nullptr || path->IsEmpty())
                return kPageNoPath;
            head.reset(new (std::nothrow) CXEKPage(this, index, path->GetString()));
            if (head == nullptr)
                return EngineResult::kOutOfMemory;
            const int result = head->LoadHead();
            if (result != EngineResult::kOk)
                return Propagate(result, kPageLoad);
            // The same inheritance as in LoadPageLocked, so the box does not depend on whether the
            // page was cached.
            if (head->templateIDs == nullptr && pages != nullptr)
                head->SetTemplateIds(pages->GetInheritedTemplates(index), 1);
            head->SetTemplateSource(&m_templateSource);
        }
    }
    if (head != nullptr)
        return head->GetPageBox(type, out);
    // Both locks are free again by now. GetPage and ReleasePage take them themselves and would
    // deadlock inside the block above. If the page was evicted in between, GetPage loads it again.
    CXEKPage* page = GetPage(index);
    if (page == nullptr)
        return kPageLoad;
    const int result = page->GetPageBox(type, out);
    ReleasePage(page);
    return result;
}

CXEKPage* CXEKDoc::GetPage(uint32_t index)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // The 1 counts the hold as the caller's. Each successful GetPage needs its ReleasePage, or the
    // page cannot be evicted.
    return AcquirePage(index, 1);
}

void CXEKDoc::ReleasePage(IXEKPage* page)
{
    if (page == nullptr)
        return;
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    ReleaseIndex(page->GetPageIndex(), 1);
}

void CXEKDoc::ReleasePageEx(CXEKPage* page, int mode)
{
    if (page == nullptr)
        return;
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // Mode 1 gives back a caller's hold, as ReleasePage does; another mode gives back one of the
    // engine's.
    ReleaseIndex(page->GetPageIndex(), mode);
}

int CXEKDoc::SetPageCacheSize(int n)
{
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    // 0 and negative sizes are raised to 1. A smaller size takes effect at once, as far as the
    // pages are free to go.
    m_cacheSize = n < 1 ? 1 : n;
    TrimLocked();
    return EngineResult::kOk;
}

int CXEKDoc::InitPageTable()
{
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    // An existing table is left alone, since its slots may hold loaded pages.
    if (m_pageTable.empty()) {
        try {
            m_pageTable.resize(static_cast<size_t>(m_pageCount) + 1);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
    }
    return EngineResult::kOk;
}

const CWideString* CXEKDoc::GetPagePath(uint32_t index) const
{
    // This can set off the reading of the whole page list, also from callers that hold
    // m_cacheMutex.
    EnsurePageList();
    if (index == 0 || index >= m_pagePaths.size() || m_pagePaths[index].IsEmpty())
        return nullptr;
    // Points into m_pagePaths, so it is good only until that list is assigned anew.
    return &m_pagePaths[index];
}

void CXEKDoc::PreloadAllPages()
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    for (uint32_t i = 1; i <= m_pageCount; ++i) {
        const CWideString* path = GetPagePath(i);
        if (path == nullptr || path->IsEmpty())
            continue;
        int result = EngineResult::kOk;
        // The page is read and destroyed at once, so neither the table nor the recent list
        // changes. One that fails is passed over. The page factory is not asked.
        delete LoadPartPage(this, i, *path, &result);
    }
}

// Makes sure that the slot has a page. Hold counts and the recent list are left to AcquirePage,
// which calls this under m_cacheMutex.
int CXEKDoc::LoadPageLocked(uint32_t index)
{
    if (index == 0 || index > m_pageCount || index >= m_pageTable.size())
        return EngineResult::kInvalidArgument;
    PageSlot& slot = m_pageTable[index];
    if (slot.page != nullptr)
        return EngineResult::kOk;
    const CWideString* path = GetPagePath(index);
    if (path == nullptr || path->IsEmpty())
        return kPageNoPath;
    int result = EngineResult::kOk;
    // An installed factory takes the place of LoadPartPage and must keep its terms: the page it
    // returns belongs to the slot, and a failure is told by null together with result.
    CXEKPage* page = (m_pageFactory != nullptr ? m_pageFactory : LoadPartPage)(this, index, *path, &result);
    // A null page reported with kOk is a failure all the same and gets a code of its own.
    if (page == nullptr)
        return result == EngineResult::kOk ? kPageNullSlot : Propagate(result, kPageLoad);
    // A page that names no template of its own takes the one its page set
    // gives it.
    if (page->templateIDs == nullptr && pages != nullptr)
        page->SetTemplateIds(pages->GetInheritedTemplates(index), 1);
    page->SetTemplateSource(&m_templateSource);
    slot.page = page;
    return EngineResult::kOk;
}

CXEKPage* CXEKDoc::AcquirePage(uint32_t index, int callerFlag)
{
    // Counted before the load is tried, so requests that fail are included.
    m_pageAcquisitions.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    if (LoadPageLocked(index) != EngineResult::kOk)
        return nullptr;
    PageSlot& slot = m_pageTable[index];
    // The two kinds of hold are counted apart. Drawing takes an engine hold, so a caller that
    // gives back its own holds cannot free a page while it is being drawn.
    if (callerFlag != 0)
        ++slot.callerHolds;
    else
        ++slot.engineHolds;
    // The old place is removed before the number goes to the front, so it stands in the list once.
    // With 5, 3, 8 in the list, asking for 8 gives 8, 5, 3.
    if (slot.inRecent)
        m_recent.erase(slot.recent);
    m_recent.push_front(index);
    // The slot remembers its place, so the next use or an unload can remove it without a search. A
    // list iterator stays valid while other entries come and go.
    slot.recent = m_recent.begin();
    slot.inRecent = true;
    return slot.page;
}

void CXEKDoc::ReleaseIndex(uint32_t index, int mode)
{
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    ReleaseIndexLocked(index, mode);
}

void CXEKDoc::ReleaseIndexLocked(uint32_t index, int mode)
{
    if (index == 0 || index > m_pageCount || index >= m_pageTable.size())
        return;
    // The slot of that number is tried first. If it is empty or its page reports another number,
    // the recent list is searched for the page that reports this one; a held page keeps its entry
    // there, so it can be found.
    PageSlot* found = nullptr;
    if (m_pageTable[index].page != nullptr && m_pageTable[index].page->GetPageIndex() == index) {
        found = &m_pageTable[index];
    } else {
        for (uint32_t recent : m_recent) {
            PageSlot& slot = m_pageTable[recent];
            if (slot.page != nullptr && slot.page->GetPageIndex() == index) {
                found = &slot;
                break;
            }
        }
    }
    if (found == nullptr)
        return;
    if (mode == 1) {
        // A release too many does not take the count below zero.
        if (found->callerHolds > 0)
            --found->callerHolds;
    } else if (found->engineHolds > 0)
        --found->engineHolds;
    // AcquirePage does not trim, so the cache can stand above its size until a release. The page
    // just freed may be the first that can go.
    TrimLocked();
}

bool CXEKDoc::SlotEvictable(const PageSlot& slot) const
{
    // Whoever holds the page would be left with a dangling pointer, and changes not yet saved
    // would be lost, so both keep it in memory.
    return slot.page != nullptr && slot.callerHolds == 0 && slot.engineHolds == 0 && !slot.page->IsModified() &&
           slot.page->unsavedChanges == 0;
}

void CXEKDoc::TrimLocked()
{
    const size_t count = m_recent.size();
    const size_t bound = static_cast<size_t>(m_cacheSize);
    if (count <= bound)
        return;
    // Goes down to three quarters of the size, so that the next few pages need no trimming. With a
    // size of 8 and 9 pages listed, 9 - 6 = 3 are to go. With a size of 1 the quarter sum rounds
    // to 0, so both of 2 pages may go.
    size_t remove = count - (3 * bound) / 4;
    // Least recently used first; a page that is held or changed keeps its
    // place, so it is still evicted once it is free.
    for (auto node = m_recent.end(); remove > 0 && node != m_recent.begin();) {
        // Stepped back before use: end() lies past the last entry, and erase returns the entry
        // after the removed one, which has been looked at already.
        --node;
        const uint32_t index = *node;
        if (!SlotEvictable(m_pageTable[index]))
            continue;
        UnloadSlotLocked(index);
        // The erase below makes the iterator kept in the slot invalid; with the flag cleared,
        // AcquirePage will not use it.
        m_pageTable[index].inRecent = false;
        node = m_recent.erase(node);
        --remove;
    }
}

// Refuses a changed page but does not look at the holds; TrimLocked has checked those through
// SlotEvictable. The recent list is left to the caller.
int CXEKDoc::UnloadSlotLocked(uint32_t index)
{
    if (index == 0 || index > m_pageCount || index >= m_pageTable.size())
        return EngineResult::kFailed;
    PageSlot& slot = m_pageTable[index];
    if (slot.page == nullptr || slot.page->IsModified() || slot.page->unsavedChanges != 0)
        return EngineResult::kFailed;
    delete slot.page;
    slot.page = nullptr;
    return EngineResult::kOk;
}

int CXEKDoc::UnloadPage(CXEKPage* page)
{
    if (page == nullptr)
        return EngineResult::kFailed;
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    uint32_t index = page->GetPageIndex();
    // The page's own number is only a first guess, since the slot must hold this very page.
    // Otherwise the table is searched from 1, and 0 is left to mean not found.
    if (index >= m_pageTable.size() || m_pageTable[index].page != page) {
        index = 0;
        for (uint32_t i = 1; i < m_pageTable.size(); ++i) {
            if (m_pageTable[i].page == page) {
                index = i;
                break;
            }
        }
    }
    if (index == 0)
        return EngineResult::kFailed;
    PageSlot& slot = m_pageTable[index];
    // A page someone holds or changed stays: destroying it would leave the
    // holder a dangling page, or lose the changes.
    if (!SlotEvictable(slot))
        return EngineResult::kFailed;
    delete slot.page;
    slot.page = nullptr;
    // An entry left behind would count against the cache size and, with no page in its slot, could
    // not be evicted.
    if (slot.inRecent) {
        m_recent.erase(slot.recent);
        slot.inRecent = false;
    }
    return EngineResult::kOk;
}

std::vector<uint32_t> CXEKDoc::GetRecentPages() const
{
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    // A copy, most recently used first, so the caller can walk it without the mutex.
    return std::vector<uint32_t>(m_recent.begin(), m_recent.end());
}

bool CXEKDoc::IsPageLoaded(uint32_t index) const
{
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    // Slot 0 stays empty, so the number 0 answers false like one beyond the table.
    return index < m_pageTable.size() && m_pageTable[index].page != nullptr;
}

void CXEKDoc::BuildRenderMatrix(const __EK_RENDEROPTION& option, double unit, double dpiX, double dpiY,
                                CFloatMatrix& out)
{
    CFloatMatrix zoom;
    // Scales the page and moves the corner of the view to the origin. The shift is in scaled
    // units: with rcView.left 100 and dScaleX 2 it is -200, so x = 100 lands on 200 - 200 = 0.
    CFloatMatrix::Compose(option.dScaleX, option.dScaleY, 0, 0, -option.rcView.left * option.dScaleX,
                          -option.rcView.top * option.dScaleY, zoom);
    CFloatMatrix turn;
    // The angle comes in degrees and is turned into radians with its sign reversed. The offset is
    // applied after the rotation and before the device scale, so it is not turned and is given in
    // page units.
    CFloatMatrix::Compose(1, 1, 0, -option.dRotate * kDocPi / 180, option.dOffsetX, option.dOffsetY, turn);
    CFloatMatrix device;
    // From units to pixels: a unit of 0.1 mm at 96 dpi gives 0.1 * 96 / 25.4, about 0.378 pixels.
    CFloatMatrix::Compose(unit * dpiX / kDocMillimetresPerInch, unit * dpiY / kDocMillimetresPerInch, 0, 0, 0, 0, device);
    // The order matters: zoom, then rotation, then the device scale. Resolutions that differ in x
    // and y must come last, or the rotated page would be distorted.
    CFloatMatrix::Concat(zoom, turn, out);
    CFloatMatrix::Concat(out, device, out);
}

int CXEKDoc::RenderOnDevice(CDrawDevice* device, const __EK_RENDEROPTION* option, void* extra,
                            IXEKDrawCancel* cancel)
{
    if (device == nullptr || option == nullptr)
        return EngineResult::kInvalidArgument;
    {
        // In a block of its own, because AcquirePage takes the same mutex.
        const std::lock_guard<std::mutex> hold(m_cacheMutex);
        if (m_pageTable.empty())
            return kDrawNoTable;
    }
    // The page is held while it is drawn, and only then: the caller's own
    // GetPage and ReleasePage keep it beyond.
    const auto index = static_cast<uint32_t>(option->nPageIndex);
    CXEKPage* page = AcquirePage(index, 0);
    if (page == nullptr)
        return kDrawNoPage;
    const int result = DrawAcquired(page, device, option, extra, cancel);
    // Runs whatever the drawing returned, so a failure or a cancel leaves no hold behind.
    ReleaseIndex(index, 0);
    return result;
}

// Draws a page that somebody holds already. Once AttachTarget has succeeded, each way out must
// detach the target again.
int CXEKDoc::DrawAcquired(CXEKPage* page, CDrawDevice* device, const __EK_RENDEROPTION* option, void* extra,
                          IXEKDrawCancel* cancel)
{
    CDoubleRect box;
    int result = page->GetPageBox(1, &box);
    if (result != EngineResult::kOk)
        return Propagate(result, kDrawBox);
    const __EK_BOX& view = option->rcView;
    // A page wholly outside the view is a success with nothing drawn, and the target is not
    // attached. Edges that just touch still count as inside.
    if (box.left > view.right || box.right < view.left || box.top > view.bottom || box.bottom < view.top)
        return EngineResult::kOk;
    // The device keeps zoom and rotation beside the target.
    int attach[6];
    const double triple[3] = {option->dScaleX, option->dScaleY, option->dRotate};
    // Three doubles fill 24 bytes, as do six ints of 4 bytes. Copying the bytes avoids reading a
    // double through an int pointer.
    std::memcpy(attach, triple, sizeof(attach));
    if (!device->AttachTarget(option->nDevType, option->pDevTarget, extra != nullptr ? 1 : 0, extra, attach))
        return kDrawAttach;
    device->SetRenderFlags(static_cast<int>(option->nRenderFlags));
    device->SetTextGamma(option->gamma.gamma);
    double dpiX = 0;
    double dpiY = 0;
    device->GetResolution(&dpiX, &dpiY);
    // A resolution of 0 would flatten the page and a negative one would mirror it. Both axes fall
    // back together, so the proportions stay right.
    if (dpiX <= 0 || dpiY <= 0) {
        dpiX = kDefaultDpi;
        dpiY = kDefaultDpi;
    }
    const CXEKDocContext* context = GetContext();
    CFloatMatrix matrix;
    BuildRenderMatrix(*option, context != nullptr ? context->GetUnit() : 0.1, dpiX, dpiY, matrix);
    // Saved before the clip is set, so that restoring it after the drawing removes the clip again.
    CDrawState* state = device->SaveState();
    CDoubleRect clip;
    CDoubleRect::Intersect(clip, box, CDoubleRect(view.left, view.top, view.right, view.bottom));
    // Without rotation the clip stays upright and can be set as a rectangle. A turned one goes in
    // as a path, since its bounding rectangle would let content outside the view through.
    if (std::fabs(option->dRotate) < 0.0001) {
        CDoubleRect mapped;
        CFloatMatrix::TransformRect(mapped, matrix, clip);
        device->ClipRect(mapped.left, mapped.top, mapped.right, mapped.bottom, 1);
        result = page->Draw(device, matrix, option->pAnimation, cancel);
    } else {
        CDrawPath* path = device->CreatePath(nullptr);
        if (path == nullptr) {
            // Nothing has been clipped yet, so the state is freed and need not be restored.
            if (state != nullptr)
                device->FreeState(state);
            device->DetachTarget();
            return EngineResult::kOutOfMemory;
        }
        AddTransformedRectToPath(matrix, clip, path);
        device->ClipPath(path, 1);
        device->ReleaseObject(path);
        result = page->Draw(device, matrix, option->pAnimation, cancel);
    }
    if (state != nullptr)
        device->RestoreState(state);
    device->DetachTarget();
    return result;
}

// The five codes come from the public methods, so the same failed check reports a different place
// depending on which of them was called.
int CXEKDoc::RenderWith(CXEKPage* held, const __EK_RENDEROPTION* option, void* extra, IXEKDrawCancel* cancel,
                        int badIndex, int noTarget, int badScale, int deviceFailed, int drawFailed)
{
    // A read lock, so that several threads can draw at once. The page is therefore taken with
    // AcquirePage further down and not with GetPage, which would ask for the write lock on top.
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (option == nullptr)
        return EngineResult::kInvalidArgument;
    // The sign is tested before the cast, as a negative number would become a large unsigned one.
    if (option->nPageIndex <= 0 || static_cast<uint32_t>(option->nPageIndex) > m_pageCount)
        return badIndex;
    if (option->pDevTarget == nullptr)
        return noTarget;
    // Written as a negation so that NaN is refused along with 0 and negative scales; a test for <=
    // 0 would let it pass.
    if (!(option->dScaleX > 0) || !(option->dScaleY > 0))
        return badScale;
    CDrawDevice* made = nullptr;
    const int created = CreateDrawDevice(option->nDevType, option->pDevTarget, &made);
    // Takes ownership before the result is looked at, so a device left by a failed creation is
    // freed as well.
    std::unique_ptr<CDrawDevice> device(made);
    if (created != EngineResult::kOk)
        return Propagate(created, deviceFailed);
    if (device == nullptr)
        return EngineResult::kUnsupportedAlgorithm;
    // No hold is taken or given back here: whoever passed the page in must keep it held until the
    // drawing ends.
    if (held != nullptr)
        return Propagate(DrawAcquired(held, device.get(), option, extra, cancel), drawFailed);
    return Propagate(RenderOnDevice(device.get(), option, extra, cancel), drawFailed);
}

int CXEKDoc::RenderPage(const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel)
{
    return RenderWith(nullptr, option, nullptr, cancel, kRenderBadIndex, kDocRenderNoTarget, kRenderBadScale,
                      kRenderDevice, kRenderDraw);
}

int CXEKDoc::RenderHeldPage(CXEKPage* page, const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel)
{
    if (page == nullptr)
        return EngineResult::kInvalidArgument;
    // The page number in the option is still checked, although the page drawn is the one passed
    // in.
    return RenderWith(page, option, nullptr, cancel, kRenderBadIndex, kDocRenderNoTarget, kRenderBadScale,
                      kRenderDevice, kRenderDraw);
}

int CXEKDoc::RenderPageToTarget(const __EK_RENDEROPTION* option, void* target)
{
    // Its address serves as extra when the caller gives no target, because DrawAcquired tells the
    // device by a non-null extra that this is the other kind of rendering.
    static int noRecord = 0;
    return RenderWith(nullptr, option, target != nullptr ? target : &noRecord, nullptr, kTargetBadIndex,
                      kTargetNoTarget, kTargetBadScale, kTargetDevice, kTargetDraw);
}

int CXEKDoc::GetTemplatePageCount()
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return commonData != nullptr && commonData->templatePage != nullptr
               ? static_cast<int>(commonData->templatePage->size())
               : 0;
}

// An entry handed out has its page loaded; a failed load still hands out
// the entry, whose page then stays null.
CXEKTemplatePage* CXEKDoc::GetTemplatePage(uint32_t n)
{
    // A write lock although this looks like a query: the page of the entry may be loaded now.
    // Entries are counted from 0, unlike pages.
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (commonData == nullptr || commonData->templatePage == nullptr || n >= commonData->templatePage->size())
        return nullptr;
    return m_templateSource.Load((*commonData->templatePage)[n]);
}

CXEKTemplatePage* CXEKDoc::FindTemplatePage(int32_t id)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return m_templateSource.Find(id);
}

CXEKTemplatePage* CXEKDoc::CTemplateSource::Load(CXEKTemplatePage* entry)
{
    if (entry == nullptr)
        return nullptr;
    // CTemplateSource::FindTemplatePage takes no document lock, so this mutex is what keeps two
    // threads from loading the same entry at once.
    const std::lock_guard<std::mutex> hold(m_mutex);
    entry->EnsureLoaded(&m_doc);
    // The page of a template gets the same source, so it can look up templates in its turn. After
    // a failed load there is no page to give it to.
    if (CXEKPage* page = entry->GetPage())
        page->SetTemplateSource(this);
    return entry;
}

CXEKTemplatePage* CXEKDoc::CTemplateSource::Find(int32_t id)
{
    const XEKCommonData* common = m_doc.commonData;
    // An ID of 0 or less matches nothing, even if an entry carries it.
    if (id <= 0 || common == nullptr || common->templatePage == nullptr)
        return nullptr;
    // Searches without m_mutex, because Load takes it and it cannot be taken twice.
    for (CXEKTemplatePage* entry : *common->templatePage)
        if (entry != nullptr && entry->id == id)
            return Load(entry);
    return nullptr;
}

bool CXEKDoc::CTemplateSource::FindTemplatePage(int32_t id, XEKTemplateRef* out)
{
    const CXEKTemplatePage* entry = Find(id);
    // With a null out the call only tells whether the ID exists, though the template is loaded all
    // the same.
    if (entry == nullptr || out == nullptr)
        return entry != nullptr;
    out->id = id;
    out->zOrderType = entry->GetZOrderType();
    // Null when the template did not load; the answer is true even then, so callers must check the
    // page.
    out->page = entry->GetPage();
    return true;
}

int CXEKDoc::GetPreferredReadingMode() const
{
    return commonData != nullptr && commonData->preferredReadingMode != nullptr
               ? commonData->preferredReadingMode->defaultType
               : 0;
}

int CXEKDoc::GetReadingModeCount() const
{
    const XEKPreferredReadingMode* mode = commonData != nullptr ? commonData->preferredReadingMode : nullptr;
    return mode != nullptr && mode->readingMode != nullptr ? static_cast<int>(mode->readingMode->size()) : 0;
}

int CXEKDoc::GetReadingMode(uint32_t n, __EK_READINGMODE* out) const
{
    // The count is 0 when a link of the chain is missing, so past this test the pointers below are
    // not null.
    if (out == nullptr || n >= static_cast<uint32_t>(GetReadingModeCount()))
        return EngineResult::kInvalidArgument;
    const XEKReadingMode& mode = (*commonData->preferredReadingMode->readingMode)[n];
    out->ScreenSize = mode.screenSize;
    out->Type = mode.type;
    return EngineResult::kOk;
}

int CXEKDoc::GetPageSectionCount()
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return pages != nullptr ? XEKPageSections::Count(pages->pageSections) : 0;
}

int CXEKDoc::GetPageSection(uint32_t n, __EK_PAGESECTION* out)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    // A document without sections and a number out of range get different codes, so a caller can
    // tell them apart.
    if (pages == nullptr || XEKPageSections::Count(pages->pageSections) == 0)
        return kNoSection;
    const XEKPageSectionRecord* record = XEKPageSections::Get(pages->pageSections, static_cast<int>(n));
    if (record == nullptr)
        return kBadSection;
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // The strings are not copied: Title, Prefix and Suffix point into the record, so the caller
    // must copy what has to outlive it.
    out->Title = record->title.GetString();
    out->PageSeqBegin = record->pageSeqBegin;
    out->PageSeqEnd = record->pageSeqEnd;
    out->PageNumBegin = record->pageNumBegin;
    out->NumberStyle = record->numberStyle;
    out->Prefix = record->prefix.GetString();
    out->Suffix = record->suffix.GetString();
    return EngineResult::kOk;
}

int CXEKDoc::GetExtensionCount() const
{
    return extension != nullptr && extension->extPart != nullptr ? static_cast<int>(extension->extPart->size()) : 0;
}

int CXEKDoc::FillExtensionData(CXEKExtension* entry, __EK_EXTENSIONDATA* out, int readFailed)
{
    // The strings point into the entry and need no release. Data is read from its part on each
    // call, and the caller gives it back through ReleaseExtensionData.
    out->PartID = entry->partID.GetString();
    out->Name = entry->name.GetString();
    out->Version = entry->version.GetString();
    out->Author = entry->author.GetString();
    out->Company = entry->company.GetString();
    const CXEKDocContext* context = GetContext();
    return Propagate(entry->data.ReadPart(context != nullptr ? context->GetBaseKey() : CXEKPartKey(), &out->Data),
                     readFailed);
}

int CXEKDoc::GetExtensionData(uint32_t n, __EK_EXTENSIONDATA* out)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // Without extensions the count is 0, so each number is refused before the list is
    // dereferenced.
    if (n >= static_cast<uint32_t>(GetExtensionCount()))
        return kNoExtension;
    return FillExtensionData((*extension->extPart)[n], out, kExtensionRead);
}

int CXEKDoc::GetExtensionDataByID(__EK_EXTENSIONDATA* data)
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    if (data == nullptr)
        return EngineResult::kInvalidArgument;
    // The argument is both question and answer: PartID is read here, and FillExtensionData then
    // replaces it with the entry's own spelling, which may differ in case.
    CXEKExtension* entry = FindExtensionIn(extension, data->PartID);
    if (entry == nullptr)
        return kNoExtensionID;
    return FillExtensionData(entry, data, kExtensionIDRead);
}

int CXEKDoc::ReleaseExtensionData(__EK_EXTENSIONDATA* data)
{
    if (data != nullptr)
        data->Data.Release();
    return EngineResult::kOk;
}

CXEKExtension* CXEKDoc::FindExtension(const wchar_t* partID)
{
    // The lock covers only the search. The entry returned stays the document's, so the caller must
    // not delete it.
    const CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return FindExtensionIn(extension, partID);
}

int CXEKDoc::GetExtensionIndex(const CXEKExtension* entry) const
{
    // Compares addresses, not IDs, so an equal entry of another document gives -1. With no
    // extensions the loop does not run and the list is not dereferenced.
    for (int i = 0, n = GetExtensionCount(); i < n; ++i)
        if ((*extension->extPart)[static_cast<size_t>(i)] == entry)
            return i;
    return -1;
}

