#include "Engine/VELM/Interactive/Actions.h"

#include <algorithm>
#include <cwchar>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKActions;
constexpr int kRegionNoPath = Location(kFile, 108);
constexpr int kRegionTooShort = Location(kFile, 109);
constexpr int kRegionStartFailed = Location(kFile, 110);
constexpr int kResolveFailed = Location(kFile, 197);
constexpr int kGotoBadType = Location(kFile, 355);
constexpr int kGotoRBadType = Location(kFile, 415);
constexpr int kSoundNotFound = Location(kFile, 549);
constexpr int kScriptNotFound = Location(kFile, 686);

constexpr int kNoOperation = 1090;
constexpr int kRegionWithoutArea = 1091;
constexpr int kSoundKind = 17;
constexpr int kScriptKind = 11;

} // namespace

void XEKCopyInfoText(wchar_t* field, size_t count, const CWideString& text)
{
    if (field == nullptr || count == 0)
        return;
    const size_t length = std::min(static_cast<size_t>(text.GetLength()), count - 1);
    std::wmemcpy(field, text.GetString(), length);
    field[length] = 0;
}

int32_t CXEKDest::GetPageIndex(const CXEKDoc* doc) const
{
    if (pageNum >= 1)
        return pageNum;
    if (pageID != 0 && doc != nullptr)
        return static_cast<int32_t>(doc->GetPageIndex(pageID));
    return 0;
}

int32_t CXEKDest::GetPageId(const CXEKDoc* doc) const
{
    if (pageID != 0)
        return pageID;
    if (pageNum >= 1 && doc != nullptr)
        return doc->GetPageId(static_cast<uint32_t>(pageNum));
    return 0;
}

int CXEKDest::FillRecord(const CXEKDoc* doc, XEKDestRecord* out, int location) const
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    out->pageID = GetPageId(doc);
    out->pageIndex = GetPageIndex(doc);
    out->left = left;
    out->top = top;
    out->right = right;
    out->bottom = bottom;
    out->zoom = static_cast<float>(zoom);
    out->anchorName = anchorName.GetStringOrNull();
    if (type < 1 || type > 5)
        return location;
    out->type = type - 1;
    return EngineResult::kOk;
}

const CXEKDoc* CXEKActionOp::GetDocument() const
{
    const CXEKDocContext* context = GetContext();
    return context != nullptr ? static_cast<const CXEKDoc*>(context->document) : nullptr;
}

int CXEKGotoAction::GetDest(XEKDestRecord* out) const { return dest.FillRecord(GetDocument(), out, kGotoBadType); }

int CXEKGotoAction::GetInfo(void* out) const { return GetDest(static_cast<XEKDestRecord*>(out)); }

int CXEKGotoRAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKGotoRInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    info->newWindow = newWindow ? 1 : 0;
    XEKCopyInfoText(info->file, kXEKInfoPathText, file);
    const int result = dest.FillRecord(GetDocument(), &info->dest, kGotoRBadType);
    // A page of another file has no index in this document.
    info->dest.pageIndex = 0;
    return result;
}

int CXEKLaunchAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKLaunchInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    info->osType = osType;
    XEKCopyInfoText(info->file, kXEKInfoPathText, file.GetPath());
    XEKCopyInfoText(info->parameters, kXEKInfoPathText, parameters);
    return EngineResult::kOk;
}

int CXEKURIAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKURIInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    XEKCopyInfoText(info->uri, kXEKInfoLongText, uri);
    XEKCopyInfoText(info->base, kXEKInfoLongText, base);
    return EngineResult::kOk;
}

int CXEKRunScriptAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKRunScriptInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    info->refresh = refresh ? 1 : 0;
    info->script = script;
    return EngineResult::kOk;
}

int CXEKSoundAction::ResolveResources(IXEKResourceFinder* finder)
{
    if (finder == nullptr)
        return EngineResult::kInvalidArgument;
    if (sound != 0)
        soundResource = finder->FindResourceInChain(kSoundKind, sound);
    return soundResource != nullptr ? EngineResult::kOk : kSoundNotFound;
}

int CXEKRunScriptAction::ResolveResources(IXEKResourceFinder* finder)
{
    if (finder == nullptr)
        return EngineResult::kInvalidArgument;
    if (script != 0)
        scriptResource = finder->FindResourceInChain(kScriptKind, script);
    return scriptResource != nullptr ? EngineResult::kOk : kScriptNotFound;
}

int CXEKRegionPath::GetStartPoint(double* x, double* y) const
{
    if (operations == nullptr)
        return kRegionNoPath;
    if (operations->size() < 2)
        return kRegionTooShort;
    const CXEKPathOp* start = operations->front();
    if (start == nullptr || x == nullptr || y == nullptr)
        return kRegionStartFailed;
    *x = start->point.x;
    *y = start->point.y;
    return EngineResult::kOk;
}

int CXEKRegionPath::GetSegmentCount() const
{
    return operations != nullptr && !operations->empty() ? static_cast<int>(operations->size()) - 1 : 0;
}

XEKRegion::~XEKRegion()
{
    if (ownsAreas)
        XEKDeleteOwnedList(area);
    else
        delete area;
}

CXEKAction::~CXEKAction()
{
    delete region;
    if (ownsOperations)
        XEKDeleteOwnedList(operations);
    else
        delete operations;
}

int CXEKAction::FinishLoad()
{
    if (operations == nullptr || operations->empty()) {
        XEKReportModelError(this, kNoOperation);
        return kNoOperation;
    }
    if (region == nullptr)
        return EngineResult::kOk;
    if (region->area != nullptr) {
        for (CXEKRegionPath* area : *region->area) {
            area->stroke = true;
            area->fill = false;
        }
    }
    if (region->area == nullptr || region->area->empty()) {
        XEKReportModelError(this, kRegionWithoutArea);
        return kRegionWithoutArea;
    }
    return EngineResult::kOk;
}

CXEKActions::~CXEKActions() { XEKDeleteOwnedList(action); }

CXEKElement* CXEKActions::GetElement() { return EnsureElement(); }

CXEKActionsElement* CXEKActions::EnsureElement() { return EnsureCompanion<CXEKActionsElement>(); }

bool CXEKActionsElement::HasWritableActions(int32_t, int32_t) const
{
    const auto& owner = *static_cast<const CXEKActions*>(m_owner);
    return owner.action != nullptr && !owner.action->empty();
}

int CXEKActionsElement::Write(CXMLWriter*, int32_t, int32_t) { return EngineResult::kNotSupported; }

int CXEKActionsElement::RemapGotos(int32_t, int32_t, int32_t, int32_t) { return EngineResult::kNotSupported; }

int CXEKActionsElement::RemoveGotosInRange(int32_t, int32_t) { return EngineResult::kNotSupported; }

int CXEKActions::ResolveResources(IXEKResourceFinder* finder)
{
    if (finder == nullptr)
        return EngineResult::kInvalidArgument;
    if (action == nullptr)
        return EngineResult::kOk;
    for (CXEKAction* one : *action) {
        for (int n = 0; n < one->GetOperationCount(); ++n) {
            const int result = one->GetOperation(n)->ResolveResources(finder);
            if (result != EngineResult::kOk)
                return Propagate(result, kResolveFailed);
        }
    }
    return EngineResult::kOk;
}

const CXEKGotoAction* CXEKActions::GetFirstGoto() const
{
    for (int a = 0; a < GetActionCount(); ++a) {
        const CXEKAction* one = GetAction(a);
        for (int n = 0; n < one->GetOperationCount(); ++n) {
            if (const CXEKActionOp* op = one->GetOperation(n); op->GetKind() == CXEKActionOp::kGoto)
                return static_cast<const CXEKGotoAction*>(op);
        }
    }
    return nullptr;
}
