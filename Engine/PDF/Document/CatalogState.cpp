/*
 * Reads the catalog into a page count, an empty page table, the named destinations and the
 * outline, then makes pages on demand. ReadCatalog has to succeed first, since it sizes the table
 * and both box caches that later calls index. PageAt tries the slot, then the linearization hints,
 * then the page tree; BuildPageList fills a slot together with its two boxes. Lookups by object
 * number use a map filled through RegisterPageNumber or, when that left it empty, from the pages
 * themselves.
 */
#include "Engine/PDF/Document/CatalogState.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <set>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/NameTree.h"
#include "Engine/PDF/Document/Outline.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/Parser.h"

DPKCatalogState::DPKCatalogState() = default;

DPKCatalogState::~DPKCatalogState()
{
    ResetCatalog();
}

// Each failing path calls ResetCatalog, which sets m_loaded back to false and the page count to 0.
// A page tree or outline that fails its Init does not fail the read.
int DPKCatalogState::ReadCatalog(CDPKParser* parser, const CDPKValue& root, const DPKLinearizationHints* hints,
                                 int objectLimit, CDPKResourceCache* resources)
{
    ResetCatalog();
    m_parser = parser;
    m_resources = resources;
    m_loaded = true;
    // Set before any counting, because CountPages stops by it. A negative objectLimit becomes 0,
    // and then only a document of no pages can be read.
    m_pageLimit = std::max(0, objectLimit);
    m_hintParent = std::make_unique<CDPKPageTreeNode>();
    m_hintParent->Init(this, parser, CDPKValue::Null(), nullptr, nullptr, 0);

    const CDPKDict* rootDict = root.GetDict();
    CDPKValue pages;
    if (rootDict != nullptr)
        rootDict->Get(pages, DPKNames::Pages);
    const CDPKDict* pagesDict = pages.GetDict();
    // A catalog that lost its Type is still known by its page tree; one of
    // another Type is no catalog.
    CDPKValue type;
    if (rootDict != nullptr)
        rootDict->Get(type, DPKNames::Type);
    // A Type that is not a name, such as a number, is treated like a lost one: the catalog passes
    // if Pages is a dictionary.
    if (rootDict == nullptr || (!rootDict->HasType(DPKNames::Catalog) && (type.IsName() || pagesDict == nullptr))) {
        ResetCatalog();
        return 0;
    }
    m_root = root;

    // The page count sizes the page table and both box caches: none above
    // the number of objects the file declares is believed.
    int count = 0;
    // A page count from the hints wins over the tree's Count, which is then not read at all.
    if (hints != nullptr && hints->pageCount > 0) {
        count = hints->pageCount;
        m_hints = *hints;
    } else if (pagesDict != nullptr) {
        CDPKValue countValue;
        pagesDict->Get(countValue, DPKNames::Count);
        // A Count that is missing, negative or beyond what the file can hold
        // is a damaged tree: its pages are counted instead.
        if (countValue.IsInteger() && countValue.GetInteger() >= 0 && countValue.GetInteger() <= m_pageLimit) {
            count = countValue.GetInteger();
        } else {
            count = CountPages(pages);
            m_countedPages = count;
        }
    } else {
        ResetCatalog();
        return 0;
    }
    // Only a hint count can still be too large here: with a limit of 50, hints claiming 60 pages
    // fail the read, while a Count of 60 has already been replaced by CountPages.
    if (count > m_pageLimit) {
        ResetCatalog();
        return 0;
    }
    m_pageCount = count;
    // The three vectors share one index. ResetCatalog emptied the box entries but kept the
    // vectors' length, so after the resize each entry is null whatever the size of the previous
    // catalog.
    m_pageTable.assign(static_cast<size_t>(count), nullptr);
    m_mediaBoxes.resize(static_cast<size_t>(count));
    m_visibleBoxes.resize(static_cast<size_t>(count));

    if (pagesDict != nullptr) {
        // Claimed before the tree is read, so a kid that leads back to this object gets false from
        // ClaimTreeObject.
        ClaimTreeObject(pages);
        m_treeRoot = std::make_unique<CDPKPageTreeNode>();
        // Without a tree root, pages can still come from the hints.
        if (!m_treeRoot->Init(this, parser, pages, nullptr, nullptr, 0))
            m_treeRoot.reset();
    }

    CDPKValue dests;
    rootDict->Get(dests, DPKNames::Dests);
    if (dests.IsDict())
        m_dests = dests;

    CDPKValue names;
    rootDict->Get(names, DPKNames::Names);
    if (const CDPKDict* namesDict = names.GetDict(); namesDict != nullptr) {
        CDPKValue tree;
        namesDict->Get(tree, DPKNames::Dests);
        if (tree.IsDict())
            m_destsTree = std::make_unique<CDPKNameTreeRoot>(tree, parser);
    }

    CDPKValue outlines;
    rootDict->Get(outlines, DPKNames::Outlines);
    if (outlines.IsDict()) {
        auto* outline = new CDPKOutline();
        // The reference is taken before Init: success hands it to m_outline, failure gives it back
        // through Release.
        outline->AddRef();
        if (outline->Init(parser, outlines, this))
            m_outline = outline;
        else
            outline->Release();
    }
    return 1;
}

int DPKCatalogState::CountPages(const CDPKValue& root) const
{
    // Leaves under the tree, each node visited once (a tree that reaches
    // itself counts no page twice), within the depth and the page limit.
    constexpr int kMaxDepth = 64;
    std::set<int> visited;
    int pages = 0;
    std::function<void(const CDPKValue&, int)> walk = [&](const CDPKValue& node, int depth) {
        const CDPKDict* dict = node.GetDict();
        if (dict == nullptr || depth > kMaxDepth || pages > m_pageLimit)
            return;
        CDPKValue kids;
        dict->Get(kids, DPKNames::Kids);
        const CDPKArray* array = kids.GetArray();
        // A dictionary without a Kids array counts as one page, whatever its Type says.
        if (array == nullptr) {
            ++pages;
            return;
        }
        for (int i = 0; i < array->GetCount() && pages <= m_pageLimit; ++i) {
            CDPKValue raw, kid;
            // The raw entry shows the reference number, so a repeated kid is skipped before it is
            // resolved. Direct kids have no number and are held only by the depth and page limits.
            array->GetAtRaw(raw, i);
            int number = 0, generation = 0;
            if (raw.GetRef(number, generation) && !visited.insert(number).second)
                continue;
            array->GetAt(kid, i);
            walk(kid, depth + 1);
        }
    };
    walk(root, 0);
    // The walk stops once the limit is exceeded, so pages may be one too many: with a limit of 50,
    // a tree of 80 leaves stops at 51 and answers 50.
    return std::min(pages, m_pageLimit);
}

void DPKCatalogState::ResetCatalog()
{
    // A page released here clears its own slot, so the table is walked by
    // index and emptied afterwards.
    for (size_t i = 0; i < m_pageTable.size(); ++i) {
        CDPKPage* page = m_pageTable[i];
        m_pageTable[i] = nullptr;
        if (page != nullptr)
            page->Release();
    }
    m_pageTable.clear();
    FreeBoxCaches();
    // The nodes go after the pages, which were given plain pointers to them as parents.
    m_treeRoot.reset();
    m_hintParent.reset();
    m_pageNumbers.clear();
    m_claimedObjects.clear();
    m_claimedDirect.clear();
    m_hints = DPKLinearizationHints();
    // -1 and not 0, because 0 is a possible result of a real count.
    m_countedPages = -1;
    m_pageCount = 0;
    m_dests.Drop();
    m_destsTree.reset();
    if (m_outline != nullptr)
        m_outline->Release();
    m_outline = nullptr;
    m_root.Drop();
    m_loaded = false;
}

void DPKCatalogState::FreeBoxCaches()
{
    for (auto& box : m_mediaBoxes)
        box.reset();
    for (auto& box : m_visibleBoxes)
        box.reset();
}

int DPKCatalogState::BuildPageList(CDPKParser* parser, const CDPKValue& pageDictionary, CDPKPageTreeNode* parent,
                                   int index)
{
    if (!IndexInRange(index))
        return 0;
    auto* page = new CDPKPage(parser, pageDictionary, parent, index, m_resources, this);
    page->AddRef();
    CDPKPage*& slot = m_pageTable[static_cast<size_t>(index)];
    CDPKPage* previous = slot;
    // The new page takes the slot before the old one is released, so ClearPageSlot called for the
    // old page finds another pointer there and leaves the slot alone.
    slot = page;
    if (previous != nullptr)
        previous->Release();
    page->EnsureAttributes();
    auto visible = std::make_unique<DPKRect>();
    auto media = std::make_unique<DPKRect>();
    page->GetBox(kDPKBoxVisibleSize, visible.get());
    page->GetBox(kDPKBoxMediaRelative, media.get());
    m_visibleBoxes[static_cast<size_t>(index)] = std::move(visible);
    m_mediaBoxes[static_cast<size_t>(index)] = std::move(media);
    return 1;
}

CDPKPage* DPKCatalogState::LoadPageFromHints(int index)
{
    if (m_parser != nullptr && m_hints.pageCount > 0 && IndexInRange(index) &&
        static_cast<size_t>(index) < m_hints.pageObjects.size()) {
        const int number = m_hints.pageObjects[static_cast<size_t>(index)];
        if (number > 0) {
            CDPKValue page;
            m_parser->LoadObject(page, number, 0);
            const CDPKDict* dict = page.GetDict();
            // A hint may point at the wrong object. Anything but a dictionary of Type Page is
            // ignored, the slot stays empty and FindPage goes on to the tree.
            if (dict != nullptr && dict->HasType(DPKNames::Page) && m_hintParent != nullptr) {
                BuildPageList(m_parser, page, m_hintParent.get(), index);
                // The index was checked above and BuildPageList has just filled the slot, so
                // PeekPage cannot answer null here.
                PeekPage(index)->EnsureAttributes();
            }
        }
    }
    return PeekPage(index);
}

CDPKPage* DPKCatalogState::PeekPage(int index) const
{
    return IndexInRange(index) ? m_pageTable[static_cast<size_t>(index)] : nullptr;
}

int DPKCatalogState::MadePageRotation(int index) const
{
    CDPKPage* page = PeekPage(index);
    return page != nullptr ? page->GetRotation() : 0;
}

CDPKPage* DPKCatalogState::FindPage(int index)
{
    if (!IndexInRange(index))
        return nullptr;
    CDPKPage* page = PeekPage(index);
    if (page == nullptr)
        page = LoadPageFromHints(index);
    if (page == nullptr && m_treeRoot != nullptr) {
        // Success is judged by the slot and not by what LoadPage returns: a page left unmade reads
        // back as null.
        m_treeRoot->LoadPage(index);
        page = PeekPage(index);
    }
    return page;
}

CDPKPage* DPKCatalogState::PageAt(int index)
{
    CDPKPage* page = FindPage(index);
    if (page != nullptr)
        page->EnsureAttributes();
    return page;
}

void DPKCatalogState::ClearPageSlot(int index, const CDPKPage* page)
{
    if (IndexInRange(index) && m_pageTable[static_cast<size_t>(index)] == page)
        m_pageTable[static_cast<size_t>(index)] = nullptr;
}

void DPKCatalogState::ForgetPage(CDPKPage* page)
{
    if (m_document != nullptr)
        m_document->ForgetPage(page);
}

bool DPKCatalogState::ClaimTreeObject(const CDPKValue& object)
{
    const CDPKObject* heap = object.GetObject();
    // A value without a heap object has no identity to record, so it is never refused.
    if (heap == nullptr)
        return true;
    if (heap->IsIndirect())
        return m_claimedObjects.emplace(heap->GetObjNum(), heap->GetGenNum()).second;
    // The address is only compared as a key, never followed.
    return m_claimedDirect.insert(heap).second;
}

void DPKCatalogState::RegisterPageNumber(int number, int index)
{
    m_pageNumbers.emplace(number, index);
}

int DPKCatalogState::PageIndexOf(int number)
{
    // A number may stand anywhere in the tree: the whole tree is indexed
    // before the first answer.
    if (m_treeRoot != nullptr)
        m_treeRoot->IndexKids(INT_MAX);
    // Reached with an empty map only when the tree recorded no number. Making every page is
    // costly, but once the map has an entry later calls skip it.
    if (m_pageNumbers.empty()) {
        for (int i = 0; i < m_pageCount; ++i) {
            CDPKPage* page = PageAt(i);
            if (page == nullptr)
                continue;
            int pageNumber = 0;
            page->GetObjectRef(&pageNumber, nullptr);
            // emplace keeps the first entry, so a number shared by pages 2 and 5 answers 2.
            m_pageNumbers.emplace(pageNumber, i);
        }
        if (m_pageNumbers.empty())
            return -1;
    }
    const auto it = m_pageNumbers.find(number);
    return it != m_pageNumbers.end() ? it->second : -1;
}

const DPKRect* DPKCatalogState::GetCachedMediaBox(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_mediaBoxes.size())
        return nullptr;
    // Making the page fills this entry through BuildPageList. ClearPageSlot does not touch the
    // boxes, so a box outlives its page and is answered without making the page again. After
    // ResetCatalog the vector keeps its length, but PageAt finds no page in range and the answer
    // is null.
    if (m_mediaBoxes[static_cast<size_t>(index)] == nullptr)
        PageAt(index);
    return m_mediaBoxes[static_cast<size_t>(index)].get();
}

const DPKRect* DPKCatalogState::GetCachedVisibleBox(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_visibleBoxes.size())
        return nullptr;
    // Follows the same path as GetCachedMediaBox; one page making fills both caches.
    if (m_visibleBoxes[static_cast<size_t>(index)] == nullptr)
        PageAt(index);
    return m_visibleBoxes[static_cast<size_t>(index)].get();
}

CDPKValue DPKCatalogState::FindNamedDestination(const char* name) const
{
    CDPKDict* dests = m_dests.GetDict();
    if (dests != nullptr && name != nullptr) {
        CDPKValue found;
        dests->GetByName(found, name);
        // An entry that is present but null counts as absent, so the name tree is still asked.
        if (!found.IsNone() && !found.IsNull())
            return found;
    }
    if (m_destsTree != nullptr && m_destsTree->Root().IsDict() && name != nullptr)
        return CDPKNameTree::Find(name, m_destsTree->Root());
    return CDPKValue::Null();
}
