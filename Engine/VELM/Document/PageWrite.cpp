// The page part written back: its XML through the page companion, and the
// part with the page's resource parts saved into the target package.
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/PageItems.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Boxes closer than this are the same box.
constexpr double kBoxTolerance = 1e-4;

// Each edge is compared on its own, and one edge off by more than the tolerance is enough. A left
// edge of 10 against 10.00005 counts as equal, 10 against 10.001 as different.
bool DiffersFrom(const CDoubleRect& box, const CDoubleRect& physical)
{
    return std::fabs(box.left - physical.left) > kBoxTolerance || std::fabs(box.top - physical.top) > kBoxTolerance ||
           std::fabs(box.right - physical.right) > kBoxTolerance ||
           std::fabs(box.bottom - physical.bottom) > kBoxTolerance;
}

// Start tag, rectangle and end tag share the one failure code handed in, so the code tells which
// box could not be written but not which of the three steps failed. The chain stops at the first
// step that fails.
int WriteBox(CXMLWriter& writer, const wchar_t* name, const CDoubleRect& box, int failure)
{
    if (writer.StartElement(name) != EngineResult::kOk || writer.WriteRect(&box) != EngineResult::kOk ||
        writer.EndElement(name) != EngineResult::kOk)
        return failure;
    return EngineResult::kOk;
}

} // namespace

// Fetches all four boxes before the first tag goes out, so a missing box ends with its own code
// and no Area element is begun.
int CXEKPageElement::WriteArea(CXMLWriter& writer, int32_t version)
{
    CXEKPage& page = Page();
    CDoubleRect boxes[4];
    // Indexed by box type, so the order has to match the types passed to GetPageBox: 0 physical, 1
    // application, 2 content, 3 bleed. The writes below rely on the same indices.
    static constexpr int kMissing[] = {kNoPhysicalBox, kNoApplicationBox, kNoContentBox, kNoBleedBox};
    for (int type = 0; type < 4; ++type)
        if (page.GetPageBox(type, &boxes[type]) != EngineResult::kOk)
            return kMissing[type];
    if (writer.StartElement(L"Area") != EngineResult::kOk)
        return kWriteAreaStart;
    if (const int result = WriteBox(writer, L"PhysicalBox", boxes[0], kWritePhysicalBox); result != EngineResult::kOk)
        return result;
    if (const int result = WriteBox(writer, L"ApplicationBox", boxes[1], kWriteApplicationBox);
        result != EngineResult::kOk)
        return result;
    // Before 1.2 the content box is required; from 1.2 it is left out when
    // it is the physical box anyway.
    if (version < kXEKFormat12 || DiffersFrom(boxes[2], boxes[0]))
        if (const int result = WriteBox(writer, L"ContentBox", boxes[2], kWriteContentBox);
            result != EngineResult::kOk)
            return result;
    // Unlike the content box, the bleed box is left out at every version when it equals the
    // physical box. With four equal boxes, a version below kXEKFormat12 gets PhysicalBox,
    // ApplicationBox and ContentBox, a later one only the first two.
    if (DiffersFrom(boxes[3], boxes[0]))
        if (const int result = WriteBox(writer, L"BleedBox", boxes[3], kWriteBleedBox); result != EngineResult::kOk)
            return result;
    return writer.EndElement(L"Area") == EngineResult::kOk ? EngineResult::kOk : kWriteAreaEnd;
}

// Writes the children in a fixed order: Area, PageRes, Content, actions, TimeLine. The first
// failing step ends the write, which leaves a partial document in the stream and the page's
// unsaved bit as it was, so the caller must not store the stream unless this returns kOk.
int CXEKPageElement::WritePage(IEosStream* stream, int32_t profile, int32_t version)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPage& page = Page();
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &page.GetPath()));
    if (writer == nullptr)
        return kWriteNoWriter;
    if (writer->WriteDeclaration(nullptr) != EngineResult::kOk)
        return kWriteDeclaration;
    if (writer->StartElement(L"Page") != EngineResult::kOk)
        return kWritePageStart;

    // Templates the page set hands down are the page set's to write.
    if (!page.TemplatesInherited() && page.templateIDs != nullptr && !page.templateIDs->empty()) {
        // The attribute belongs to the Page start tag, so it has to be written before any child
        // element. Template IDs 7 and 9 both go into the list from kXEKFormat12 on; kXEKFormat11
        // gets only 7, the front one, and any other lower version gets no attribute.
        if (version >= kXEKFormat12) {
            CWideString list;
            FormatIntList(*page.templateIDs, list);
            if (WriteTextAttribute(*writer, L"Template", list) != EngineResult::kOk)
                return kWriteTemplateList;
        } else if (version == kXEKFormat11) {
            if (WriteIntAttribute(*writer, L"Template", page.templateIDs->front()) != EngineResult::kOk)
                return kWriteTemplateId;
        }
    }

    // A page without a box of its own gets no Area element at all, so the missing-box codes of
    // WriteArea can come up only for a page that has one.
    if (page.HasOwnBox())
        if (const int result = WriteArea(*writer, version); result != EngineResult::kOk)
            return result;

    // The resource parts as the set names them after level 2; a page not
    // brought that far still names the parts its part listed, so writing it
    // does not lose them.
    std::vector<CWideString> paths;
    // The paths are collected into a local list because MakeRelative rewrites them in the loop
    // below; the page's own pageRes keeps its entries as they are. An existing resource set always
    // wins, even when it yields no paths. Copying may run out of memory, which becomes a result
    // code here.
    try {
        if (page.m_resources != nullptr)
            page.m_resources->CollectPartPaths(paths);
        else if (page.pageRes != nullptr)
            paths = *page.pageRes;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    for (CWideString& path : paths) {
        writer->MakeRelative(path);
        if (WriteTextElement(*writer, L"PageRes", path) != EngineResult::kOk)
            return kWritePageRes;
    }

    if (page.content != nullptr) {
        // The companion is made before the start tag goes out, so a lack of memory is reported
        // without leaving an open Content element behind.
        if (page.content->EnsureElement() == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"Content") != EngineResult::kOk)
            return kWriteContentStart;
        // The content's own custom tags come before its layers, as read.
        if (const int result = XEKWriteCustomTags(*writer, page.content->customTag, kWriteContentTags);
            result != EngineResult::kOk)
            return result;
        if (const int result = page.content->WriteLayers(writer.get(), profile, version); result != EngineResult::kOk)
            return Propagate(result, kWriteLayers);
        if (writer->EndElement(L"Content") != EngineResult::kOk)
            return kWriteContentEnd;
    }

    // The three failure codes are passed in, so the result already names the step that failed and
    // is returned without Propagate.
    if (const int result = XEKWriteActionsChild(writer.get(), page.actions, profile, version, kWriteActionsStart,
                                                kWriteActions, kWriteActionsEnd);
        result != EngineResult::kOk)
        return result;

    // Below kXEKFormat12, or under kXEKProfileA, the time line is left out without an error: the
    // written part lacks it while the page in memory keeps it.
    if (page.timeLine != nullptr && version >= kXEKFormat12 && profile != kXEKProfileA) {
        CXEKPageAnimationElement* element = page.timeLine->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"TimeLine") != EngineResult::kOk)
            return kWriteTimeLineStart;
        if (const int result = element->Save(writer.get(), profile, version); result != EngineResult::kOk)
            return Propagate(result, kWriteTimeLine);
        if (writer->EndElement(L"TimeLine") != EngineResult::kOk)
            return kWriteTimeLineEnd;
    }

    if (writer->EndElement(L"Page") != EngineResult::kOk)
        return kWritePageEnd;
    // Closing can still fail, so it is checked before the page is allowed to count as saved.
    if (writer->Close() != EngineResult::kOk)
        return kWriteClose;
    const CXEKDocContext* context = page.GetContext();
    // Only this one bit is cleared, and only when the context has no target package. While a
    // target package is set, the page stays marked as unsaved in the document it belongs to.
    if (context != nullptr && !context->HasTargetPackage())
        page.unsavedChanges &= ~kUnsavedBit;
    return EngineResult::kOk;
}

// Works in three stages: the page part is copied as stored or written anew, then the resource
// parts are written, then the change mark is cleared. An error in an earlier stage returns at once
// and so keeps the mark, which lets a later save try again.
int CXEKPageElement::SavePart(int32_t profile, int32_t version, int32_t arg)
{
    CXEKPage& page = Page();
    CXEKDocContext* context = page.GetContext();
    if (context == nullptr)
        return EngineResult::kInvalidArgument;
    // A save into a new package writes every part, changed or not; one
    // that did not change may go over as it is stored.
    bool write = IsModified() || context->GetSecurityChanged() != 0 || context->GetWriteAll();
    // Only a page whose own state shows no change, and which has a path, may go over as stored. If
    // the copy gives kOk, write turns false and the XML is not built; kFailed leaves write true,
    // so the page is written from the model instead; any other code ends the save.
    if (write && m_state.touched == 0 && m_state.modified == 0 && !page.GetPath().IsEmpty()) {
        const int32_t segment = page.SegmentOfPage();
        const int copied = context->CopyPartAsStored(
            page.GetPath().GetString(), context->GetPartKey(segment, page.GetPath().GetString(), segment),
            context->GetPartKeyIfActive(segment, page.GetPath().GetString(), segment));
        if (copied != EngineResult::kOk && copied != EngineResult::kFailed)
            return Propagate(copied, kSaveStore);
        write = copied != EngineResult::kOk;
    }
    if (write) {
        IEosStream* made = nullptr;
        int result = CreateStream(&made, 3, nullptr, 0);
        // A call that reports kOk but hands back no stream is turned into kFailed, since passing
        // on kOk would make the save look successful.
        if (result != EngineResult::kOk || made == nullptr)
            return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kSaveNoStream);
        XEKStreamPtr stream(made);
        // Has to come before WritePage, which takes the resource part names from the set as it
        // stands after level 2 and otherwise falls back to the names listed in the part.
        if ((result = page.EnsureLevel(2)) != EngineResult::kOk)
            return result;
        // The XML is completed in the temporary stream first and handed to the package only
        // afterwards, so a failure halfway stores no partial page.
        if ((result = WritePage(stream.get(), profile, version)) != EngineResult::kOk)
            return Propagate(result, kSaveWrite);
        // The page is written under the key it is read with: its security
        // segment's, which is the document's base key outside segments.
        const int32_t segment = page.SegmentOfPage();
        const CXEKPartKey key = context->GetPartKeyIfActive(segment, page.GetPath().GetString(), segment);
        result = context->WritePartFromStream(page.GetPath().GetString(), stream.get(), key,
                                              context->GetXmlPartFilter(profile));
        if (result != EngineResult::kOk)
            return Propagate(result, kSaveStore);
    }
    // Runs whether or not the page part was written, so changed resource parts are saved even when
    // the page's own XML is not. The segment is set before WriteParts so that it is in place when
    // the parts go out.
    if (page.m_resources != nullptr) {
        if (CXEKResourceSetElement* element = page.m_resources->EnsureElement()) {
            page.m_resources->SetSegment(page.SegmentOfPage());
            if (const int result = element->WriteParts(arg, version); result != EngineResult::kOk)
                return Propagate(result, kSaveResources);
        }
    }
    // Same condition as for the unsaved bit in WritePage: a save into a target package leaves the
    // page marked as modified.
    if (!context->HasTargetPackage())
        ClearModified();
    return EngineResult::kOk;
}
