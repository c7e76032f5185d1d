// The document companion's structural edits: pages inserted (blank, or
// copied from another document), merged onto existing pages and deleted;
// the document's page area, template pages, outline, reading modes and
// extensions.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/PageContent.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Each step of an edit that can fail has a location code, built from this file's id and a number.
// A failing step hands its code to Propagate with the inner result, or returns the code itself
// when there is no inner result to pass on, so the status tells the caller where the edit stopped.
constexpr int kFile = EngineResult::LocationFile::kXEKDocWrite;
constexpr int kInsertPage = Location(kFile, 645);
constexpr int kFromSpecOpenPath = Location(kFile, 663);
constexpr int kFromSpecOpenStream = Location(kFile, 669);
constexpr int kFromSpecNoStream = Location(kFile, 672);
constexpr int kFromSpecDoc = Location(kFile, 674);
constexpr int kFromSpecNoDoc = Location(kFile, 675);
constexpr int kFromSpecInsert = Location(kFile, 690);
constexpr int kFromPackageNoPath = Location(kFile, 711);
constexpr int kFromPackageOpen = Location(kFile, 714);
constexpr int kFromPackageDoc = Location(kFile, 716);
constexpr int kFromPackageNoDoc = Location(kFile, 717);
constexpr int kFromPackageRange = Location(kFile, 720);
constexpr int kFromPackageInsert = Location(kFile, 722);
constexpr int kCopyFormsNone = Location(kFile, 785);
constexpr int kCopyFormsMerge = Location(kFile, 786);
constexpr int kInsertNoContext = Location(kFile, 811);
constexpr int kInsertSourceNotLoaded = Location(kFile, 821);
constexpr int kInsertCopyForms = Location(kFile, 828);
constexpr int kInsertBadIndex = Location(kFile, 844);
constexpr int kInsertName = Location(kFile, 860);
constexpr int kInsertLoadSource = Location(kFile, 879);
constexpr int kInsertPlacement = Location(kFile, 882);
constexpr int kInsertPublicResources = Location(kFile, 888);
constexpr int kInsertMerge = Location(kFile, 898);
constexpr int kInsertNewPage = Location(kFile, 906);
constexpr int kInsertPageMap = Location(kFile, 913);
constexpr int kInsertOutline = Location(kFile, 965);
constexpr int kMergePkgNoPath = Location(kFile, 995);
constexpr int kMergePkgOpen = Location(kFile, 998);
constexpr int kMergePkgDoc = Location(kFile, 1000);
constexpr int kMergePkgNoDoc = Location(kFile, 1001);
constexpr int kMergePkgMerge = Location(kFile, 1004);
constexpr int kMergeSpecRange = Location(kFile, 1049);
constexpr int kPlacementNoPage = Location(kFile, 1075);
constexpr int kPlacementSourceBox = Location(kFile, 1082);
constexpr int kPlacementTargetBox = Location(kFile, 1083);
constexpr int kMergeNoSource = Location(kFile, 1161);
constexpr int kMergeBadIndex = Location(kFile, 1179);
constexpr int kMergeSourceContext = Location(kFile, 1181);
constexpr int kMergeLoadSource = Location(kFile, 1184);
constexpr int kMergeTarget = Location(kFile, 1203);
constexpr int kMergeLoadTarget = Location(kFile, 1205);
constexpr int kMergePlacement = Location(kFile, 1209);
constexpr int kMergePublicResources = Location(kFile, 1215);
constexpr int kMergeMerge = Location(kFile, 1222);
constexpr int kDeleteOutlineDrop = Location(kFile, 1258);
constexpr int kDeleteOutlineShift = Location(kFile, 1259);
constexpr int kDeleteResourcesDrop = Location(kFile, 1266);
constexpr int kDeleteResourcesShift = Location(kFile, 1267);
constexpr int kDeleteLoad = Location(kFile, 1291);
constexpr int kTemplateNoContext = Location(kFile, 1352);
constexpr int kTemplateNoNamer = Location(kFile, 1354);
constexpr int kTemplateName = Location(kFile, 1355);
constexpr int kTemplateInit = Location(kFile, 1362);

constexpr int kUnknownExtension = 3003;
// Units and box sides smaller than this in magnitude are not used as divisors; the scale then
// stays 1.
constexpr double kNearZero = 0.0001;

// Lengths in source units multiplied by the result are lengths in target units: with a source unit
// of 0.1 and a target unit of 0.05 the ratio is 2, so 100 source units become 200 target units. A
// target unit near zero gives 1, which leaves lengths as they are.
double UnitRatio(double source, double target) { return std::fabs(target) < kNearZero ? 1.0 : source / target; }

// Every go-to operation of the outline's entries, at any depth, moved by
// offset from page first on, or dropped when it leads into [first, last).
template <class Visit>
int ForEachOutlineActions(const CXEKOutlineElem* entry, Visit& visit)
{
    // The walk visits an entry's own actions before those of its children and stops at the first
    // failure. Actions visited before that keep their changes, as nothing here undoes them.
    if (entry == nullptr)
        return EngineResult::kOk;
    if (entry->actions != nullptr)
        if (const int result = visit(*entry->actions); result != EngineResult::kOk)
            return result;
    for (int i = 0; i < entry->GetChildCount(); ++i)
        if (const int result = ForEachOutlineActions(entry->GetChild(i), visit); result != EngineResult::kOk)
            return result;
    return EngineResult::kOk;
}

// Moves the go-to operations that lead to page first or later by offset pages, which is negative
// after a deletion. Inserting 2 pages at 3 calls this with first 3 and offset 2, so a go-to to
// page 5 then leads to page 7. The factor 1.0 leaves positions on the page unscaled.
int ShiftOutline(CXEKOutline* outline, int32_t first, int32_t offset)
{
    if (outline == nullptr)
        return EngineResult::kOk;
    auto visit = [&](CXEKActions& actions) {
        CXEKActionsElement* element = actions.EnsureElement();
        return element != nullptr ? element->RemapGotos(first, offset, 1.0) : EngineResult::kOutOfMemory;
    };
    for (int i = 0; i < outline->GetChildCount(); ++i)
        if (const int result = ForEachOutlineActions(outline->GetChild(i), visit); result != EngineResult::kOk)
            return result;
    return EngineResult::kOk;
}

// The range is half open: last is the first page whose go-to operations stay. DeletePages relies
// on this when it passes the same end to ShiftOutline as the first page to move.
int DropOutlineRange(CXEKOutline* outline, int32_t first, int32_t last)
{
    if (outline == nullptr)
        return EngineResult::kOk;
    auto visit = [&](CXEKActions& actions) {
        CXEKActionsElement* element = actions.EnsureElement();
        return element != nullptr ? element->RemoveGotosInRange(first, last) : EngineResult::kOutOfMemory;
    };
    for (int i = 0; i < outline->GetChildCount(); ++i)
        if (const int result = ForEachOutlineActions(outline->GetChild(i), visit); result != EngineResult::kOk)
            return result;
    return EngineResult::kOk;
}

// Another package opened for its first document, closed with this object.
class COtherPackage {
public:
    // The other package shares the resource and working folders of the file it is opened beside;
    // without one both are empty. The allocation may fail here, and Open then reports it, so the
    // constructor itself needs no status.
    explicit COtherPackage(const CXEKVELMFile* like)
        : m_file(new (std::nothrow) CXEKVELMFile(like != nullptr ? like->GetResourceFolder() : CWideString(),
                                                 like != nullptr ? like->GetWorkingFolder() : CWideString(),
                                                 CWideString()))
    {
    }
    // The document goes before the package it was opened from, and the file object is freed last
    // by its unique_ptr. Pages of the other document must therefore not be used once this object
    // leaves its scope.
    ~COtherPackage()
    {
        if (m_file == nullptr)
            return;
        if (m_doc != nullptr)
            m_file->CloseDocument(m_doc);
        m_file->Close();
    }
    COtherPackage(const COtherPackage&) = delete;
    COtherPackage& operator=(const COtherPackage&) = delete;

    // 0, or the failing step's code (noDoc when the package has none).
    int Open(const wchar_t* path, int openCode, int docCode, int noDocCode)
    {
        return Open(path, nullptr, 0, 0, openCode, docCode, noDocCode);
    }
    // The package at path, else the caller's stream, opened with openMode as
    // its section count; its document docIndex.
    int Open(const wchar_t* path, IXEKStream* stream, int openMode, int docIndex, int openCode, int docCode,
             int noDocCode)
    {
        if (m_file == nullptr)
            return EngineResult::kOutOfMemory;
        // A path that is not empty wins over the stream. Callers that accept both check beforehand
        // that at least one is there, because a missing path leads straight to OpenStream,
        // whatever the stream is.
        int result = path != nullptr && *path != 0 ? m_file->Open(path, openMode) : m_file->OpenStream(stream, openMode);
        if (result != EngineResult::kOk)
            return Propagate(result, openCode);
        if ((result = m_file->OpenDocument(&m_doc, docIndex, nullptr)) != EngineResult::kOk)
            return Propagate(result, docCode);
        return m_doc != nullptr ? EngineResult::kOk : noDocCode;
    }
    // The edits work on the document object, whose AcquirePage and EnsurePageList are not reached
    // through the pointer that OpenDocument fills. The result is null until Open has succeeded.
    CXEKDoc* Doc() const { return m_doc != nullptr ? static_cast<CXEKDoc*>(m_doc->QueryInterface(kXEKInterfaceObject)) : nullptr; }

private:
    std::unique_ptr<CXEKVELMFile> m_file;
    IXEKDoc* m_doc = nullptr;
};

} // namespace

CXEKDocElement::CXEKDocElement(CXEKNode* owner) : CXEKPartElement(owner) {}

// The flags steer later edits and nonzero turns them on. The outline and structure flags act in
// InsertPages and DeletePages, and the forms flag when pages come from another document. MergePage
// reads none of them.
void CXEKDocElement::SetEditOptions(uint8_t updateOutline, uint8_t updateStructure, uint8_t copyForms)
{
    m_updateOutline = updateOutline;
    m_updateStructure = updateStructure;
    m_copyForms = copyForms;
}

// Computes the matrix that lays the source page on the target page. The source box is first
// brought to target units, then scaled by the fit, then aligned, so box sizes and offsets are
// compared in one unit. A null placement stands for a default constructed XEKPlacement.
int CXEKDocElement::ComputePlacement(CXEKPage* target, CXEKPage* source, const XEKPlacement* placement,
                                     CFloatMatrix& out)
{
    // The source must have been read to level 1 at least, and this method does not load it.
    // Callers raise the level first.
    if (target == nullptr || source == nullptr || source->GetLevel() < 1)
        return kPlacementNoPage;
    const CXEKDocContext* targetContext = target->GetContext();
    const CXEKDocContext* sourceContext = source->GetContext();
    const double b = UnitRatio(sourceContext != nullptr ? sourceContext->GetUnit() : 1.0,
                               targetContext != nullptr ? targetContext->GetUnit() : 1.0);
    CDoubleRect src;
    CDoubleRect dst;
    if (source->GetPageBox(0, &src) != EngineResult::kOk)
        return kPlacementSourceBox;
    if (target->GetPageBox(0, &dst) != EngineResult::kOk)
        return kPlacementTargetBox;
    src = CDoubleRect(src.left * b, src.top * b, src.right * b, src.bottom * b);
    const double W = dst.right - dst.left;
    const double H = dst.bottom - dst.top;
    const double w = src.right - src.left;
    const double h = src.bottom - src.top;
    const XEKPlacement none;
    const XEKPlacement& how = placement != nullptr ? *placement : none;
    double sx = 1;
    double sy = 1;
    const auto nearZero = [](double v) { return std::fabs(v) < kNearZero; };
    // Fit 2 keeps the proportions and takes the smaller of the two ratios, so the whole source box
    // fits. A 2000 x 1000 source on a 1000 x 1000 target compares 2000 * 1000 with 1000 * 1000,
    // takes W / w = 0.5 and comes out 1000 x 500. Fit 1 stretches each axis on its own to fill the
    // target. With other values only the unit conversion changes the size.
    if (how.fit == 2) {
        if (!nearZero(w) && !nearZero(h) && !nearZero(W) && !nearZero(H))
            sx = sy = w * H > W * h ? W / w : H / h;
    } else if (how.fit == 1) {
        if (!nearZero(w) && !nearZero(h)) {
            sx = W / w;
            sy = H / h;
        }
    }
    src = CDoubleRect(src.left * sx, src.top * sy, src.right * sx, src.bottom * sy);
    // Works the same for both axes: 1 centres, 2 aligns the high edges, and other values align the
    // low edges. With the 1000 x 500 result on a 1000 x 1000 target, vertical alignment 1 gives
    // 500 - 250 = 250. The source box must already be scaled here, or the offset would belong to
    // another size.
    const auto offset = [](int alignment, double dstLow, double dstHigh, double srcLow, double srcHigh) {
        if (alignment == 1)
            return (dstLow + dstHigh) / 2 - (srcLow + srcHigh) / 2;
        if (alignment == 2)
            return dstHigh - srcHigh;
        return dstLow - srcLow;
    };
    out = CFloatMatrix();
    // The matrix is applied to coordinates in source units, so the unit ratio goes into the scale
    // together with the fit. The offsets are in target units already and must not be multiplied by
    // it again.
    out.a = static_cast<float>(sx * b);
    out.b = 0;
    out.c = 0;
    out.d = static_cast<float>(sy * b);
    out.e = static_cast<float>(offset(how.horizontal, dst.left, dst.right, src.left, src.right));
    out.f = static_cast<float>(offset(how.vertical, dst.top, dst.bottom, src.top, src.bottom));
    return EngineResult::kOk;
}

// Gives a new page its boxes before it enters the page list. Mode 2 takes them from a neighbouring
// page of this document, and mode 0 from the source page, converted to this document's unit. Other
// modes, and mode 0 without a source, set no box and succeed.
int CXEKDocElement::InitNewPageArea(int sizeMode, uint32_t at, CXEKPage* page, CXEKPage* source)
{
    CXEKDoc& doc = Doc();
    CXEKPageElement* element = page->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    CXEKPage* from = nullptr;
    double scale = 1;
    uint32_t neighbour = 0;
    if (sizeMode == 2) {
        // The neighbour is the page before the insertion point, or page 1 when inserting at the
        // front: at 5 gives page 4, at 1 gives page 1. The new page has no slot yet, so page 1 is
        // still the old first page. In a document without pages neighbour 1 exceeds the count 0
        // and no box is set. When several pages go in, each later one copies the page inserted
        // just before it.
        neighbour = at < 2 ? at : at - 1;
        if (neighbour == 0 || neighbour > doc.GetPageCountValue())
            return EngineResult::kOk;
        from = doc.AcquirePage(neighbour, 0);
    } else if (sizeMode == 0 && source != nullptr) {
        if (const int result = source->EnsureLevel(1); result != EngineResult::kOk)
            return result;
        const CXEKDocContext* context = doc.GetContext();
        scale = UnitRatio(source->GetContext() != nullptr ? source->GetContext()->GetUnit() : 1.0,
                          context != nullptr ? context->GetUnit() : 1.0);
        from = source;
    }
    int result = EngineResult::kOk;
    if (from != nullptr) {
        // The order of this array is the box type that SetPageBox takes, the same order
        // SetPageArea uses: physical, application, content, bleed.
        const CDoubleRect* boxes[] = {from->area.physicalBox, from->area.applicationBox, from->area.contentBox,
                                      from->area.bleedBox};
        // A page without boxes of its own still has a size: its physical
        // box as the document gives it.
        CDoubleRect effective;
        if (boxes[0] == nullptr && from->GetPageBox(0, &effective) == EngineResult::kOk)
            boxes[0] = &effective;
        // A failure only ends the loop instead of returning, so that the neighbour's hold is still
        // released below.
        for (int type = 0; type < 4 && result == EngineResult::kOk; ++type) {
            if (boxes[type] == nullptr)
                continue;
            const CDoubleRect& box = *boxes[type];
            const CDoubleRect scaled(box.left * scale, box.top * scale, box.right * scale, box.bottom * scale);
            result = element->SetPageBox(type, &scaled);
        }
    }
    // Only mode 2 acquired a page here. The source page of mode 0 is held by the caller, which
    // also lets it go.
    if (sizeMode == 2 && from != nullptr)
        doc.ReleaseIndex(neighbour, 0);
    return result;
}

// One inserted page takes the content of its source page; id gets the page
// ID it is given here.
int CXEKDocElement::MergeSourcePage(CXEKPageElement* element, CXEKPage* page, CXEKDoc* source, CXEKPage* from,
                                    uint32_t s, bool firstOfRange, uint32_t count, const XEKPlacement* placement,
                                    int32_t* id)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    CXEKIDMap* ids = context->GetIDMap();
    int result = EngineResult::kOk;
    // Level 2 is needed for the content that is merged, and it also satisfies the level that
    // ComputePlacement demands of its source.
    if ((result = from->EnsureLevel(2)) != EngineResult::kOk)
        return Propagate(result, kInsertLoadSource);
    // The merge takes the layers and resource parts of the page it merges.
    // A page of this same document stays where it is, so the merge takes a
    // copy of the page as it stands, with the changes it has not saved; a
    // page of another document gives its content over.
    std::unique_ptr<CXEKPage> copied;
    if (source == &doc) {
        CXEKPageElement* fromElement = from->EnsureElement();
        if (fromElement == nullptr)
            return EngineResult::kOutOfMemory;
        copied.reset(fromElement->MakeDetachedCopy(&result));
        if (copied == nullptr)
            return Propagate(result, kInsertLoadSource);
    }
    CXEKPage* content = copied != nullptr ? copied.get() : from;
    CFloatMatrix matrix;
    // The placement reads the page boxes of the new page, so InitNewPageArea has to run before
    // this merge.
    if ((result = ComputePlacement(page, from, placement, matrix)) != EngineResult::kOk)
        return Propagate(result, kInsertPlacement);
    CXEKResourceSet* shared = nullptr;
    // A range from another document moves the public resources over once, with its first page,
    // into this document's public set. The later pages of the range find them there, through the
    // ID map that InsertPages resets only once for the whole range. Moving them per page would
    // look for parts the source has already given up.
    if (count > 1 && source != &doc && source->GetResources() != nullptr && firstOfRange) {
        shared = source->GetResources();
        CXEKResourceSet* own = doc.MakeResources();
        CXEKResourceSetElement* ownElement = own != nullptr ? own->EnsureElement() : nullptr;
        if (ownElement == nullptr)
            return EngineResult::kOutOfMemory;
        if ((result = ownElement->MovePartsFrom(shared, context, 0)) != EngineResult::kOk)
            return Propagate(result, kInsertPublicResources);
        shared = nullptr;
    } else if (count == 1 && source != &doc) {
        // One page brings the public resources it draws with along into its
        // own resources.
        shared = source->GetResources();
    }
    // The resource set is passed only for a single page from another document. The rename table is
    // null when no forms were copied, and it is not used for pages of this same document, whose
    // form names have not changed.
    if ((result = element->MergePage(content, matrix, 0, shared,
                                     source != &doc ? m_formRename.get() : nullptr)) != EngineResult::kOk)
        return Propagate(result, kInsertMerge);
    // InsertPages has already added the source page IDs of the range to the map, so Translate
    // yields the ID reserved for this page. JoinSourceStory later depends on that pairing. A
    // source page without an ID, or a context without a map, gets the next free ID.
    const int32_t sourceID = source->GetPageId(s);
    *id = sourceID != 0 && ids != nullptr ? ids->Translate(sourceID) : context->NextUnitID();
    return EngineResult::kOk;
}

// Inserts count pages before page at, where the page count plus one appends. With a source the
// pages take the content of its pages from first on; without one they are blank. An error returns
// at once, and pages placed in earlier rounds of the loop stay in the document. The result in out
// is filled only for a count of 1.
int CXEKDocElement::InsertPages(uint32_t at, CXEKDoc* source, uint32_t first, uint32_t count, int sizeMode,
                                const XEKPlacement* placement, CXEKPage** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (count == 0)
        return EngineResult::kOk;
    CXEKDoc& doc = Doc();
    // Page IDs and the page map are read below, and a load may only have counted the pages. Both
    // lists are bound before anything uses them.
    doc.EnsurePageList();
    if (source != nullptr)
        source->EnsurePageList();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr || context->GetPartNamer() == nullptr)
        return kInsertNoContext;
    // Translations left from an earlier edit would map this source's IDs to the wrong objects. The
    // reset comes before the page IDs are added and is not repeated in the loop, since the pages
    // of a range share their translations.
    CXEKIDMap* ids = context->GetIDMap();
    if (ids != nullptr)
        ids->Reset();
    if (source != nullptr) {
        if (!source->IsLoaded())
            return kInsertSourceNotLoaded;
        if (first == 0 || first + count - 1 > source->GetPageCountValue())
            return EngineResult::kInvalidArgument;
        // A rename table from an earlier source must not reach controls of this one. It stays
        // empty unless forms are copied from another document just below.
        m_formRename.reset();
        if (source != &doc && source->GetForms() != nullptr && m_copyForms != 0)
            if (const int result = CopySourceForms(*source); result != EngineResult::kOk)
                return Propagate(result, kInsertCopyForms);
        // Every inserted page gets a page ID of this document.
        for (uint32_t s = first; s < first + count; ++s)
            if (const int32_t id = source->GetPageId(s); id != 0 && ids != nullptr)
                ids->Add(id);
    }
    // Positions count from 1. A document with 5 pages accepts 1 to 6, and an empty one accepts
    // only 1.
    if (at == 0 || at > doc.GetPageCountValue() + 1)
        return kInsertBadIndex;
    if (doc.pages == nullptr && (doc.pages = new (std::nothrow) XEKPageMap()) == nullptr)
        return EngineResult::kOutOfMemory;
    // Pages copied within this document move on as copies go in before
    // them: source page p stands at p + n once n copies went in at or before
    // it. Each copy goes in at at + i, so the i copies made before source
    // page first + i are all at or before it exactly when it is at or after
    // at; an insertion point inside the copied range thus leaves the pages
    // before it in place and moves the rest.
    const auto sourceIndex = [&](uint32_t original, uint32_t inserted) {
        // Copying pages 2 to 4 to position 3 reads page 2 first, which is before the insertion
        // point. Page 3 has by then moved to 4, and page 4 to 6 after two copies, so the rounds
        // read 2, 4 and 6 while the copies land at 3, 4 and 5.
        return source == &doc && original >= at ? original + inserted : original;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = at + i;
        const uint32_t s = sourceIndex(first + i, i);
        // An engine hold keeps the source page loaded through this round. A blank page has no
        // source, and the hold object below then does nothing.
        CXEKPage* from = source != nullptr ? source->AcquirePage(s, 0) : nullptr;
        if (source != nullptr && from == nullptr)
            return kInsertLoadSource;
        // The source page is held while its content moves over, and let go
        // by itself: the insertion may change its index.
        struct CHold {
            CXEKDoc* doc;
            CXEKPage* page;
            ~CHold()
            {
                if (doc != nullptr && page != nullptr)
                    doc->ReleasePageEx(page, 0);
            }
        } hold{source, from};
        CWideString name;
        if (context->GetPartNamer()->NewPagePartName(static_cast<int>(t), name) != EngineResult::kOk)
            return kInsertName;
        auto page = std::unique_ptr<CXEKPage>(new (std::nothrow) CXEKPage(&doc, t, name.GetString()));
        CXEKPageElement* element = page != nullptr ? page->EnsureElement() : nullptr;
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        element->Touch();
        int result = element->InitNewPage();
        if (result != EngineResult::kOk)
            return Propagate(result, kInsertNewPage);
        // A new page exists nowhere but here until it is saved: changed, the
        // page cache never lets it go.
        element->SetModified();
        // The boxes are set while the page is still outside the page list, because the neighbour
        // of mode 2 is looked up by its position before the insertion.
        if ((result = InitNewPageArea(sizeMode, t, page.get(), from)) != EngineResult::kOk)
            return result;
        int32_t id = 0;
        if (from != nullptr) {
            if ((result = MergeSourcePage(element, page.get(), source, from, s, i == 0, count, placement, &id)) !=
                EngineResult::kOk)
                return result;
        } else {
            id = context->NextUnitID();
        }
        // The page map and the page slots are two lists of the same pages, so both get the new
        // entry at the same index. The slot table takes the page object only on success; until
        // then the unique_ptr frees it on an early return.
        if ((result = doc.pages->InsertPage(t, id, name)) != EngineResult::kOk)
            return Propagate(result, kInsertPageMap);
        if ((result = doc.InsertPageSlot(t, page.get(), name)) != EngineResult::kOk)
            return result;
        CXEKPage* placed = page.release();
        // The caller gets the page with a caller hold, which it has to give back with ReleasePage.
        // If the cache answers with another object than the one just placed, out stays null.
        if (out != nullptr && count == 1)
            *out = doc.AcquirePage(t, 1) == placed ? placed : nullptr;
    }
    // The outline moves once, after the whole range is in, by the full count. BoundOutline reads
    // an outline the load left aside, which makes the direct use of outlines below valid.
    if (m_updateOutline != 0 && doc.BoundOutline() != nullptr) {
        if (const int result = ShiftOutline(doc.outlines, static_cast<int32_t>(at), static_cast<int32_t>(count));
            result != EngineResult::kOk)
            return Propagate(result, kInsertOutline);
    }
    // The source's story of the inserted pages joins this document's,
    // naming them by the page IDs they were given here. The source pages of
    // this same document stand where the copies moved them. A range the
    // copies went into spans the copies as well, which the story does not
    // name yet.
    if (source != nullptr && m_updateStructure != 0) {
        // In the example of pages 2 to 4 copied to position 3, the originals end up at 2, 6 and 7,
        // and the range passed is 2 up to but not including 8. It spans the copies at 3 to 5. For
        // another document nothing moved, and the range is simply first to first + count.
        if (const int result = JoinSourceStory(*source, at, sourceIndex(first, count),
                                               sourceIndex(first + count - 1, count) + 1);
            result != EngineResult::kOk)
            return result;
    }
    SetModified();
    return EngineResult::kOk;
}

// Merges the source's forms into this document's, which are made when there are none, and records
// new names in m_formRename. It has to run before the page content is merged, because
// MergeSourcePage hands that table to each page merge.
int CXEKDocElement::CopySourceForms(CXEKDoc& source)
{
    CXEKForms* forms = GetOrCreateForms();
    if (forms == nullptr)
        return kCopyFormsNone;
    m_formRename.reset(new (std::nothrow) XEKFormRename());
    if (m_formRename == nullptr)
        return EngineResult::kOutOfMemory;
    // Controls of the copied pages find their forms under the names the
    // merge gave them.
    try {
        return Propagate(forms->MergeFrom(source.GetForms(), m_formRename.get()), kCopyFormsMerge);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
}

// Answers the document's forms and makes them on first need. The document is changed only after
// the new object and its element both exist, so a failure leaves it without forms, as it was.
CXEKForms* CXEKDocElement::GetOrCreateForms()
{
    CXEKDoc& doc = Doc();
    if (doc.m_forms == nullptr) {
        std::unique_ptr<CXEKForms> made(CXEKForms::CreateForDocument(&doc, doc.GetDocumentFolder()));
        CXEKFormsElement* element = made != nullptr ? made->EnsureElement() : nullptr;
        if (element == nullptr)
            return nullptr;
        doc.forms = made->GetPartName();
        // Written at the next save although it holds nothing yet.
        element->SetModified();
        // The context keeps a second pointer to the same object, while the document owns it. Both
        // are set together here and cleared together in RemoveForms.
        if (CXEKDocContext* context = doc.GetContext())
            context->formFields = made.get();
        doc.m_forms = made.release();
        SetModified();
    }
    return doc.m_forms;
}

void CXEKDocElement::RemoveForms()
{
    CXEKDoc& doc = Doc();
    // The context's pointer is cleared before the object is deleted, or it would point to freed
    // memory. It is left alone when it names other forms than the document's.
    if (CXEKDocContext* context = doc.GetContext(); context != nullptr && context->formFields == doc.m_forms)
        context->formFields = nullptr;
    delete doc.m_forms;
    doc.m_forms = nullptr;
    doc.forms = CWideString();
    SetModified();
}

// Inserts one page at position at: a copy of the source's content, or a blank page when source is
// null. The source may belong to this document or to another one, and out receives the page with a
// caller hold.
int CXEKDocElement::InsertPage(uint32_t at, CXEKPage* source, CXEKPage** out)
{
    CXEKDoc* from = nullptr;
    uint32_t index = 1;
    if (source != nullptr) {
        // Type code 16 is what CXEKDoc answers, so the climb ends at the owning document and the
        // cast below is valid. A page with no document above it ends with null and is refused.
        CXEKNode* node = source->GetParent();
        while (node != nullptr && node->GetTypeCode() != 16)
            node = node->GetParent();
        from = static_cast<CXEKDoc*>(node);
        index = source->GetPageIndex();
        if (from == nullptr)
            return kInsertPage;
    }
    return Propagate(InsertPages(at, from, index, 1, 0, nullptr, out), kInsertPage);
}

int CXEKDocElement::InsertPagesFromPackage(uint32_t at, const wchar_t* path, int first, int count)
{
    if (path == nullptr || *path == 0)
        return kFromPackageNoPath;
    // The package must stay open until InsertPages is done, since the source pages are read and
    // emptied during the insertion. It closes when the method returns.
    COtherPackage other(Doc().GetFile());
    int result = other.Open(path, kFromPackageOpen, kFromPackageDoc, kFromPackageNoDoc);
    if (result != EngineResult::kOk)
        return result;
    CXEKDoc* source = other.Doc();
    // The range must lie wholly inside the source. For 10 source pages, first 9 with count 2 ends
    // at page 10 and passes, while count 3 is refused rather than shortened.
    if (first < 1 || count < 1 || static_cast<uint32_t>(first + count - 1) > source->GetPageCountValue())
        return kFromPackageRange;
    result = InsertPages(at, source, static_cast<uint32_t>(first), static_cast<uint32_t>(count), 0, nullptr,
                         nullptr);
    return Propagate(result, kFromPackageInsert);
}

// Without a source one blank page is inserted, sized by the spec's mode. Otherwise the pages come
// from the package at the path or, when the path is empty, from the stream.
int CXEKDocElement::InsertPagesFromSpec(uint32_t at, const XEKInsertPagesSpec* spec)
{
    if (spec == nullptr)
        return EngineResult::kInvalidArgument;
    const XEKPageSource* from = spec->source;
    if (from == nullptr)
        return InsertPages(at, nullptr, 1, 1, spec->sizeMode, &spec->placement, nullptr);
    if (spec->count < 0 || from->firstPage < 0)
        return EngineResult::kInvalidArgument;
    const bool byPath = from->path != nullptr && *from->path != 0;
    if (!byPath && from->stream == nullptr)
        return kFromSpecNoStream;
    COtherPackage other(Doc().GetFile());
    const int result = other.Open(from->path, from->stream, from->openMode, from->docIndex,
                                  byPath ? kFromSpecOpenPath : kFromSpecOpenStream, kFromSpecDoc, kFromSpecNoDoc);
    if (result != EngineResult::kOk)
        return result;
    CXEKDoc* source = other.Doc();
    const uint32_t first = from->firstPage == 0 ? 1 : static_cast<uint32_t>(from->firstPage);
    const uint32_t available = source->GetPageCountValue();
    // A count of 0 takes the pages from first to the end: with 10 pages and first 4 that is 10 - 4
    // + 1 = 7. A first page beyond the end leaves 0, and nothing is inserted, with success. A
    // count the caller gave is not shortened; InsertPages refuses one that runs past the last
    // page.
    const uint32_t count =
        spec->count != 0 ? static_cast<uint32_t>(spec->count) : (first <= available ? available - first + 1 : 0);
    if (count == 0)
        return EngineResult::kOk;
    return Propagate(InsertPages(at, source, first, count, spec->sizeMode, &spec->placement, nullptr),
                     kFromSpecInsert);
}

// Merges one source page onto count existing pages from at on, without adding pages. A count of 0
// means up to the last page. The source page must stay held by the caller for the whole call, and
// its document has to stay open.
int CXEKDocElement::MergePage(uint32_t at, uint32_t count, CXEKPage* source, int where,
                              const XEKPlacement* placement)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr || source == nullptr)
        return kMergeNoSource;
    // The end is one past the last target and is cut to the document: at 3 with count 10 in a
    // document of 5 pages gives 6, so pages 3, 4 and 5 are merged onto.
    const uint32_t end =
        count == 0 ? doc.GetPageCountValue() + 1 : std::min(at + count, doc.GetPageCountValue() + 1);
    if (at == 0 || at >= end)
        return kMergeBadIndex;
    if (source->GetContext() == nullptr)
        return kMergeSourceContext;
    int result = source->EnsureLevel(2);
    if (result != EngineResult::kOk)
        return Propagate(result, kMergeLoadSource);
    CXEKNode* owner = source->GetParent();
    while (owner != nullptr && owner->GetTypeCode() != 16)
        owner = owner->GetParent();
    auto* sourceDoc = static_cast<CXEKDoc*>(owner);
    // A merge takes the layers and resource parts of the page it merges:
    // every target after the first merges a copy of the source page as it
    // stands (changes not saved included), made before the source
    // document's resources move. A page of this same document stays as it
    // is, so every target takes a copy.
    const uint32_t takesSource = sourceDoc == &doc ? 0 : 1;
    std::vector<std::unique_ptr<CXEKPage>> copies;
    // A page outside any document can be merged onto one target only, since that target takes the
    // page itself and no copy is needed. More targets without a source document are refused before
    // anything has changed.
    if (end - at > takesSource) {
        if (sourceDoc == nullptr)
            return kMergeLoadSource;
        CXEKPageElement* sourceElement = source->EnsureElement();
        if (sourceElement == nullptr)
            return EngineResult::kOutOfMemory;
        try {
            copies.reserve(end - at - takesSource);
            for (uint32_t t = at + takesSource; t < end; ++t) {
                copies.emplace_back(sourceElement->MakeDetachedCopy(&result));
                if (copies.back() == nullptr)
                    return Propagate(result, kMergeLoadSource);
            }
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
    }
    CXEKIDMap* ids = context->GetIDMap();
    // The copies are finished and no target is touched yet, so the renumbering starts from an
    // empty map here.
    if (ids != nullptr)
        ids->Reset();
    // This stays null for a page of this same document, whose public resources are already the
    // ones its pages use.
    CXEKResourceSet* shared = sourceDoc != nullptr && sourceDoc != &doc ? sourceDoc->GetResources() : nullptr;
    // With several targets the public resources move into this document's public set once, and no
    // page merge gets them afterwards. With a single target they are handed to that merge instead,
    // which keeps them out of the public set.
    if (end - at > 1 && shared != nullptr) {
        CXEKResourceSet* own = doc.MakeResources();
        CXEKResourceSetElement* ownElement = own != nullptr ? own->EnsureElement() : nullptr;
        if (ownElement == nullptr || ownElement->MovePartsFrom(shared, context, 0) != EngineResult::kOk)
            return kMergePublicResources;
        shared = nullptr;
    }
    // Each copy numbers its own objects anew; what the public resources
    // were renumbered to holds for all of them.
    std::map<int32_t, int32_t> common;
    try {
        if (ids != nullptr)
            common = ids->SaveMap();
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // An error stops at the page it occurs on, and the pages before it keep what was merged onto
    // them. The target's hold is released on each way out of the loop body.
    for (uint32_t t = at; t < end; ++t) {
        // For a foreign page merged onto pages 3 to 5, page 3 takes the source itself, page 4
        // copies[0] and page 5 copies[1]. For a page of this document takesSource is 0, so page 3
        // already takes copies[0].
        CXEKPage* from = t - at < takesSource ? source : copies[t - at - takesSource].get();
        // The first target still finds the map just as it was saved. From the second on it is put
        // back, which drops the numbers given to the previous target's objects but keeps those of
        // the public resources.
        if (t != at && ids != nullptr) {
            try {
                ids->RestoreMap(common);
            } catch (const std::bad_alloc&) {
                return EngineResult::kOutOfMemory;
            }
        }
        CXEKPage* page = doc.AcquirePage(t, 0);
        CXEKPageElement* element = page != nullptr ? page->EnsureElement() : nullptr;
        if (element == nullptr) {
            if (page != nullptr)
                doc.ReleaseIndex(t, 0);
            return kMergeTarget;
        }
        result = page->EnsureLevel(2);
        if (result != EngineResult::kOk) {
            doc.ReleaseIndex(t, 0);
            return Propagate(result, kMergeLoadTarget);
        }
        element->Touch();
        // Computed anew for each target, because the target pages may have boxes of different
        // sizes.
        CFloatMatrix matrix;
        if ((result = ComputePlacement(page, from, placement, matrix)) != EngineResult::kOk) {
            doc.ReleaseIndex(t, 0);
            return Propagate(result, kMergePlacement);
        }
        result = element->MergePage(from, matrix, where, shared);
        doc.ReleaseIndex(t, 0);
        if (result != EngineResult::kOk)
            return Propagate(result, kMergeMerge);
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::MergePageFromPackage(uint32_t at, const wchar_t* path, uint32_t sourcePage, int where)
{
    if (path == nullptr || *path == 0)
        return kMergePkgNoPath;
    COtherPackage other(Doc().GetFile());
    int result = other.Open(path, kMergePkgOpen, kMergePkgDoc, kMergePkgNoDoc);
    if (result != EngineResult::kOk)
        return result;
    CXEKDoc* source = other.Doc();
    // The source page is held across the merge and released while its document is still open,
    // before the local package object closes it.
    CXEKPage* page = source->AcquirePage(sourcePage, 0);
    if (page == nullptr)
        return kMergePkgDoc;
    result = MergePage(at, 1, page, where, nullptr);
    source->ReleaseIndex(sourcePage, 0);
    return Propagate(result, kMergePkgMerge);
}

int CXEKDocElement::MergePageFromSpec(uint32_t at, uint32_t count, const XEKMergePageSpec* spec)
{
    if (spec == nullptr)
        return EngineResult::kInvalidArgument;
    const bool byPath = spec->path != nullptr && *spec->path != 0;
    if (!byPath && spec->stream == nullptr)
        return kMergePkgNoPath;
    COtherPackage other(Doc().GetFile());
    int result = other.Open(spec->path, spec->stream, spec->openMode, spec->docIndex, kMergePkgOpen, kMergePkgDoc,
                            kMergePkgNoDoc);
    if (result != EngineResult::kOk)
        return result;
    CXEKDoc* source = other.Doc();
    // Source pages count from 1, and 0 is refused here, unlike the first page of an insertion
    // spec, where it stands for page 1.
    if (spec->sourcePage < 1 || static_cast<uint32_t>(spec->sourcePage) > source->GetPageCountValue())
        return kMergeSpecRange;
    const auto sourcePage = static_cast<uint32_t>(spec->sourcePage);
    CXEKPage* page = source->AcquirePage(sourcePage, 0);
    if (page == nullptr)
        return kMergePkgDoc;
    result = MergePage(at, count, page, spec->where, &spec->placement);
    source->ReleaseIndex(sourcePage, 0);
    return Propagate(result, kMergePkgMerge);
}

// Removes pages from the list and keeps their objects in m_removedPages. References to the pages
// are dealt with first, while the old numbering still holds: the story, then the outline, then the
// actions in public resources. Only after that do pages leave the map and the slots.
int CXEKDocElement::DeletePages(uint32_t first, uint32_t count)
{
    CXEKDoc& doc = Doc();
    doc.EnsurePageList();
    const uint32_t pageCount = doc.GetPageCountValue();
    if (first == 0 || first > pageCount || count == 0)
        return EngineResult::kInvalidArgument;
    // A count past the end is cut: first 8 and count 10 in a document of 10 pages deletes 3 pages,
    // and end becomes 11.
    count = std::min(count, pageCount - first + 1);
    const auto begin = static_cast<int32_t>(first);
    const auto end = static_cast<int32_t>(first + count);
    int result = EngineResult::kOk;
    // The story forgets what lay on the pages while their IDs still name
    // them; a story left without sections is no failure.
    if (m_updateStructure != 0 && (result = ForgetStoryOfPages(begin, end)) != EngineResult::kOk)
        return result;
    if (m_updateOutline != 0 && doc.BoundOutline() != nullptr) {
        // Go-tos into the range are dropped before the later ones move. Deleting pages 3 and 4
        // drops go-tos to 3 and 4, then turns 5 into 3. In the other order the one to page 5 would
        // arrive at 3 and be dropped as well.
        if ((result = DropOutlineRange(doc.outlines, begin, end)) != EngineResult::kOk)
            return Propagate(result, kDeleteOutlineDrop);
        if ((result = ShiftOutline(doc.outlines, end, -static_cast<int32_t>(count))) != EngineResult::kOk)
            return Propagate(result, kDeleteOutlineShift);
    }
    if (CXEKResourceSet* resources = doc.GetResources()) {
        // Resource parts carry go-tos of their own, and they are dropped and moved in the same
        // order as the outline's. This does not depend on the outline option.
        for (CXEKResourcePart* part : resources->parts) {
            CXEKResourcePartElement* element = part->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if ((result = element->RemoveGotosInRange(begin, end)) != EngineResult::kOk)
                return Propagate(result, kDeleteResourcesDrop);
            if ((result = element->ShiftGotos(end, -static_cast<int32_t>(count), 1.0)) != EngineResult::kOk)
                return Propagate(result, kDeleteResourcesShift);
        }
    }
    // The room for the removed pages is reserved before the first page leaves the document, so
    // that the push_back in the loop needs no memory. Otherwise a page already taken from its slot
    // could be lost to a failed allocation.
    try {
        if (m_removedPages == nullptr)
            m_removedPages = new std::vector<CXEKPage*>();
        m_removedPages->reserve(m_removedPages->size() + count);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // Going from the last page down keeps the lower indexes valid, since removing a page moves
    // only the pages after it. Going upwards, each removal would put another page under the next
    // index.
    for (uint32_t index = first + count - 1; index >= first; --index) {
        CXEKPage* page = doc.GetLoadedPage(index);
        if (page == nullptr) {
            // A page that is not loaded is read now, while its index still leads to its part. This
            // has to come before the map and slot entries go, after which the index names another
            // page.
            page = doc.LoadDetachedPage(index, &result);
            if (page == nullptr)
                return Propagate(result, kDeleteLoad);
        }
        page->EnsureElement();
        // The map and the slot table lose the same index in the same round, so the page IDs and
        // paths stay matched with the slots.
        if (doc.pages != nullptr)
            doc.pages->RemovePage(index);
        CXEKPage* held = doc.ErasePageSlot(index);
        // A page read only for the deletion is the list's; one from a slot
        // leaves the slot with it.
        m_removedPages->push_back(held != nullptr ? held : page);
        if (index == 1)
            break;
    }
    SetModified();
    return EngineResult::kOk;
}

// Sets one of the document's own page boxes, by type 0 to 3. The common data and the box are made
// on first use, and a box that exists is overwritten in place.
int CXEKDocElement::SetPageArea(int type, const __EK_BOX* box)
{
    if (type < 0 || type > 3 || box == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDoc& doc = Doc();
    {
        // The lock covers the making and writing of the box, so readers that take the document
        // lock do not see it half written. It is given back before SetModified.
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (doc.commonData == nullptr && (doc.commonData = new (std::nothrow) XEKCommonData()) == nullptr)
            return EngineResult::kOutOfMemory;
        XEKPageArea& area = doc.commonData->pageArea;
        // The slots hold the addresses of the area's pointers rather than the boxes, so a box
        // allocated below is stored in the area itself.
        CDoubleRect** slots[] = {&area.physicalBox, &area.applicationBox, &area.contentBox, &area.bleedBox};
        CDoubleRect*& slot = *slots[type];
        if (slot == nullptr && (slot = new (std::nothrow) CDoubleRect()) == nullptr)
            return EngineResult::kOutOfMemory;
        *slot = CDoubleRect(box->left, box->top, box->right, box->bottom);
    }
    SetModified();
    return EngineResult::kOk;
}

// Adds an empty template page at the end of the document's template list. The page and its entry
// are built completely before the list gets them; on an earlier failure the smart pointers free
// them, and the list keeps its entries. The pointer in out stays owned by the document.
int CXEKDocElement::NewTemplatePage(CXEKTemplatePage** out)
{
    if (out != nullptr)
        *out = nullptr;
    CXEKDoc& doc = Doc();
    if (doc.commonData == nullptr && (doc.commonData = new (std::nothrow) XEKCommonData()) == nullptr)
        return EngineResult::kOutOfMemory;
    if (doc.commonData->templatePage == nullptr &&
        (doc.commonData->templatePage = new (std::nothrow) std::vector<CXEKTemplatePage*>()) == nullptr)
        return EngineResult::kOutOfMemory;
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr)
        return kTemplateNoContext;
    if (context->GetPartNamer() == nullptr)
        return kTemplateNoNamer;
    CWideString name;
    if (context->GetPartNamer()->NewTemplatePagePartName(static_cast<int>(doc.commonData->templatePage->size()),
                                                         name) != EngineResult::kOk)
        return kTemplateName;
    // Number 0 fits no place in the page list, which counts from 1: a template page belongs to the
    // template list and takes no page slot.
    auto page = std::unique_ptr<CXEKPage>(new (std::nothrow) CXEKPage(&doc, 0, name.GetString()));
    CXEKPageElement* element = page != nullptr ? page->EnsureElement() : nullptr;
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    element->Touch();
    if (const int result = element->InitNewPage(); result != EngineResult::kOk)
        return Propagate(result, kTemplateInit);
    std::unique_ptr<CXEKTemplatePage> entry(CXEKTemplatePage::Create());
    if (entry == nullptr)
        return EngineResult::kOutOfMemory;
    entry->SetParent(&doc);
    entry->id = context->NextUnitID();
    entry->baseLoc = name;
    if (entry->AdoptPage(page.get()) != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    // The entry owns the page from here on. If the push_back below throws, the entry's unique_ptr
    // frees both.
    page.release();
    try {
        doc.commonData->templatePage->push_back(entry.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    if (out != nullptr)
        *out = entry.get();
    // Released only once the list holds the pointer. The list stores plain pointers, so a release
    // before the push_back would leak the entry on failure.
    entry.release();
    SetModified();
    return EngineResult::kOk;
}

// BoundOutline comes first so that an outline still unread in the Document part is read and
// returned. Testing outlines alone would replace it with an empty one.
CXEKOutline* CXEKDocElement::GetOrCreateOutline()
{
    CXEKDoc& doc = Doc();
    if (doc.BoundOutline() == nullptr) {
        doc.outlines = new (std::nothrow) CXEKOutline();
        if (doc.outlines == nullptr)
            return nullptr;
        doc.outlines->SetParent(&doc);
        SetModified();
    }
    return doc.outlines;
}

void CXEKDocElement::RemoveOutline()
{
    CXEKDoc& doc = Doc();
    // Without this an outline the load left unread could still be bound by a later BoundOutline
    // call and bring back what was removed here.
    doc.ForgetUnboundOutline();
    delete doc.outlines;
    doc.outlines = nullptr;
    SetModified();
}

// The default mode is stored beside the list of modes per screen size, and setting it does not
// touch that list. The record for both is made on first use, here or in AddReadingMode.
int CXEKDocElement::SetPreferredReadingMode(int defaultType)
{
    CXEKDoc& doc = Doc();
    if (doc.commonData == nullptr)
        return EngineResult::kOk;
    XEKPreferredReadingMode*& mode = doc.commonData->preferredReadingMode;
    if (mode == nullptr && (mode = new (std::nothrow) XEKPreferredReadingMode()) == nullptr)
        return EngineResult::kOk;
    mode->defaultType = defaultType;
    SetModified();
    return EngineResult::kOk;
}

// Appends one screen size and type pair. Nothing checks for an entry with the same screen size, so
// a repeated call adds a second one.
int CXEKDocElement::AddReadingMode(const __EK_READINGMODE* mode)
{
    CXEKDoc& doc = Doc();
    if (mode == nullptr)
        return EngineResult::kInvalidArgument;
    if (doc.commonData == nullptr)
        return EngineResult::kOutOfMemory;
    XEKPreferredReadingMode*& preferred = doc.commonData->preferredReadingMode;
    if (preferred == nullptr && (preferred = new (std::nothrow) XEKPreferredReadingMode()) == nullptr)
        return EngineResult::kOutOfMemory;
    try {
        if (preferred->readingMode == nullptr)
            preferred->readingMode = new std::vector<XEKReadingMode>();
        preferred->readingMode->push_back(XEKReadingMode{mode->ScreenSize, mode->Type});
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

// Replaces the n-th entry, counting from 0. With 3 entries, n may be 0 to 2; it does not append,
// which is left to AddReadingMode.
int CXEKDocElement::SetReadingMode(uint32_t n, const __EK_READINGMODE* mode)
{
    CXEKDoc& doc = Doc();
    const XEKPreferredReadingMode* preferred = doc.commonData != nullptr ? doc.commonData->preferredReadingMode
                                                                         : nullptr;
    if (mode == nullptr || preferred == nullptr || preferred->readingMode == nullptr ||
        n >= preferred->readingMode->size())
        return EngineResult::kInvalidArgument;
    (*preferred->readingMode)[n] = XEKReadingMode{mode->ScreenSize, mode->Type};
    SetModified();
    return EngineResult::kOk;
}

// The entries after n move down by one, so a caller that removes several by index should go from
// the highest to the lowest. The default mode stays when the last entry goes.
int CXEKDocElement::RemoveReadingMode(uint32_t n)
{
    CXEKDoc& doc = Doc();
    const XEKPreferredReadingMode* preferred = doc.commonData != nullptr ? doc.commonData->preferredReadingMode
                                                                         : nullptr;
    if (preferred == nullptr || preferred->readingMode == nullptr || n >= preferred->readingMode->size())
        return EngineResult::kInvalidArgument;
    preferred->readingMode->erase(preferred->readingMode->begin() + n);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::RemoveExtension(uint32_t n)
{
    CXEKDoc& doc = Doc();
    std::vector<CXEKExtension*>* list = doc.extension != nullptr ? doc.extension->extPart : nullptr;
    if (list == nullptr || n >= list->size())
        return kUnknownExtension;
    // The list holds plain pointers, so the object is deleted here and its pointer erased right
    // after. Pointers from FindExtension to this entry are invalid from now on.
    delete (*list)[n];
    list->erase(list->begin() + n);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::RemoveExtensionByID(const wchar_t* partID)
{
    if (partID == nullptr || *partID == 0)
        return EngineResult::kInvalidArgument;
    CXEKDoc& doc = Doc();
    // FindExtension ignores letter case and answers the first match, so one call removes one
    // extension even if others share the ID. An ID that is not found ends as index -1 and as the
    // unknown extension status.
    const int index = doc.GetExtensionIndex(doc.FindExtension(partID));
    return index < 0 ? kUnknownExtension : RemoveExtension(static_cast<uint32_t>(index));
}

// Shared path of copying and moving an object between two pages of this document. The result is
// the object on the target page, or null when a step fails. A moved object keeps its address and
// ID, while a copy gets an ID of its own.
CXEKPageObject* CXEKDocElement::TransferPageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage,
                                                   bool move)
{
    if (object == nullptr)
        return nullptr;
    // A composite draws objects of its own content that name resources of
    // their own: it does not travel as one object.
    CXEKGraphicUnit* unit = object->GetUnit();
    if (unit == nullptr || unit->GetKind() == kXEKKindComposite)
        return nullptr;
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr)
        return nullptr;
    struct CHeld {
        CXEKDoc& doc;
        uint32_t index;
        CXEKPage* page;
        CHeld(CXEKDoc& d, uint32_t i) : doc(d), index(i), page(d.AcquirePage(i, 0)) {}
        ~CHeld()
        {
            if (page != nullptr)
                doc.ReleaseIndex(index, 0);
        }
        CHeld(const CHeld&) = delete;
        CHeld& operator=(const CHeld&) = delete;
    };
    // Both pages stay held until the method returns, whichever way it leaves. If the two numbers
    // are equal, the page is held twice, which the counted engine holds allow.
    const CHeld from(doc, fromPage);
    const CHeld to(doc, toPage);
    CXEKPageElement* fromElement = from.page != nullptr ? from.page->EnsureElement() : nullptr;
    CXEKPageElement* toElement = to.page != nullptr ? to.page->EnsureElement() : nullptr;
    CXEKResourceSet* shared = doc.MakeResources();
    if (fromElement == nullptr || toElement == nullptr || shared == nullptr || shared->EnsureElement() == nullptr)
        return nullptr;
    // Only an object of the page it is said to be on is taken.
    if (fromElement->FindObjectById(object->id) != object)
        return nullptr;
    // Moving within one page changes nothing, so the object goes back as it is and the document is
    // not marked as changed. Copying within one page carries on and makes a second object.
    if (move && fromPage == toPage)
        return object;
    // Both pages belong to this document, so what the object names in the public set can be
    // reached from either of them. This happens before the object is attached elsewhere.
    if (fromElement->PublishResources(object, shared) != EngineResult::kOk)
        return nullptr;
    std::unique_ptr<CXEKPageObject> clone;
    CXEKPageObject* placed = object;
    if (!move) {
        CXEKPageObjectElement* element = object->EnsureElement();
        clone.reset(element != nullptr ? element->Clone() : nullptr);
        if (clone == nullptr)
            return nullptr;
        clone->id = context->NewUnitID();
        placed = clone.get();
    }
    // A clone that cannot be attached is freed by its unique_ptr. A moved object is still in the
    // layers of its old page at this point, so its parent is set back to that page.
    if (toElement->AttachObject(placed) != EngineResult::kOk) {
        if (move)
            object->SetParent(from.page);
        return nullptr;
    }
    // The target page owns the copy now. On a move the pointer was empty all along, and releasing
    // it has no effect.
    clone.release();
    // The moved object leaves its page's layers, alive on the other page.
    if (move && fromElement->DetachObject(object->id, 0) != EngineResult::kOk)
        return nullptr;
    SetModified();
    return placed;
}

// The original object stays on its page. The copy belongs to the target page, so the caller must
// not delete it.
CXEKPageObject* CXEKDocElement::CopyPageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage)
{
    return TransferPageObject(fromPage, object, toPage, false);
}

// The same object changes pages, so pointers to it remain valid, but it now belongs to the target
// page.
CXEKPageObject* CXEKDocElement::MovePageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage)
{
    return TransferPageObject(fromPage, object, toPage, true);
}
