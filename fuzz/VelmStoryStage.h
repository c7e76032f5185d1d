// The story stage of the whole-book target: the document's story part as
// reflow reads it. Every paragraph's items are built through a page holder,
// every offset is mapped to its page point and back, the paragraph's
// fragments are written at two versions, copied and reordered in the copy;
// every section is copied for page ranges, written and pruned.
// The paragraph list the structure document keeps must name exactly the
// paragraphs of the tree.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/FragmentElement.h"
#include "Engine/VELM/Structure/PageStoryLink.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "fuzz/FuzzTarget.h"

namespace velm_story_stage {

// Offsets tried per paragraph, so a long paragraph stays quick.
constexpr uint32_t kOffsets = 48;

inline void WriteFragment(CXEKFragment& fragment, int32_t version)
{
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, 3, nullptr, 0) != 0)
        return;
    {
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, nullptr));
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        if (writer != nullptr && writer->WriteDeclaration(&settings) == 0 && writer->StartElement(L"Fragment") == 0) {
            fragment.EnsureElement()->Write(writer.get(), 16, version);
            writer->EndElement(L"Fragment");
            writer->Close();
        }
    }
    ReleaseStream(&stream);
}

// Reorders the copy's children: a move to the end and moves within the
// list through MoveChildFrom, which must keep every child exactly once.
inline void Reorder(CXEKFragment& copy)
{
    CXEKFragmentElement* editor = copy.EnsureElement();
    const int count = copy.GetChildCount();
    if (editor == nullptr || count == 0)
        return;
    std::multiset<const CXEKNode*> before(copy.items->begin(), copy.items->end());
    editor->MoveChild(0, count - 1);
    for (int n = 0; n < count; n += 2)
        FUZZ_CHECK(editor->MoveChildFrom((n * 7) % (count + 1), &copy, n) == 0);
    std::multiset<const CXEKNode*> after(copy.items->begin(), copy.items->end());
    FUZZ_CHECK(before == after && copy.GetChildCount() == count);
}

inline void DriveParagraph(CXEKStructItem& paragraph, CXEKPageHolder& pages)
{
    paragraph.BuildItems(&pages, 0);
    const int32_t total = paragraph.GetTotalLength();
    FUZZ_CHECK(total >= 0);
    for (uint32_t offset = 0; offset <= std::min<uint32_t>(static_cast<uint32_t>(total), kOffsets); ++offset) {
        int32_t pageID = 0;
        CDoubleVector point;
        if (paragraph.PointOfOffset(offset, &pageID, &point) == 0) {
            double distance = 0;
            int32_t back = -1;
            if (paragraph.OffsetAtPoint(pageID, point.x, point.y, &distance, &back))
                FUZZ_CHECK(back >= 0 && back <= total);
        }
        paragraph.PieceAtOffset(offset);
        paragraph.PieceActionAt(&pages, offset, &pageID, 0);
    }
    for (int n = 0; n < paragraph.GetFragmentCount(); ++n) {
        CXEKFragment* fragment = paragraph.GetFragment(n);
        int32_t offset = -1;
        if (paragraph.OffsetOfPage(fragment->pageID, &offset))
            FUZZ_CHECK(offset >= 0 && offset <= total);
        WriteFragment(*fragment, 0x101);
        WriteFragment(*fragment, 0x102);
        std::unique_ptr<CXEKFragment> copy(fragment->Clone(fragment->GetContext()));
        if (copy != nullptr)
            Reorder(*copy);
    }
    paragraph.EndsWithBreak();
    paragraph.FreeItems();
    FUZZ_CHECK(paragraph.GetItems() == nullptr && paragraph.GetTotalLength() == 0);
}

// The story link table of a page: every piece's objects read, then the
// page's blocks regrouped by piece twice (the second must find the first's
// blocks), no object lost or doubled.
inline void DriveLinks(CXEKPage& page)
{
    auto* links = static_cast<CXEKPageStoryLink*>(page.QueryInterface(CXEKPageStoryLink::kInterfaceId));
    if (links == nullptr)
        return;
    for (CXEKPiece* piece : links->GetPieces()) {
        CXEKNode** objects = nullptr;
        int32_t count = 0;
        if (links->GetPieceObjects(piece, &objects, &count) == 0)
            links->ReleaseBuffer(objects);
    }
    const size_t before = links->GetRecords().size();
    for (int round = 0; round < 2; ++round) {
        if (links->Refresh() != 0)
            return;
        FUZZ_CHECK(links->GetRecords().size() == before);
    }
}

// Every section copied for the first page and for the rest, each copy
// written and then pruned over the whole book: a copy holds only fragments
// of the book's pages, so the pruning leaves nothing.
inline void DriveSectionRanges(CXEKStructureDoc& structure, uint32_t pageCount)
{
    if (structure.story == nullptr)
        return;
    const int32_t end = static_cast<int32_t>(pageCount) + 1;
    const int32_t ranges[][2] = {{1, 2}, {2, end}};
    for (CXEKSection* section : *structure.story) {
        CXEKSectionElement* element = section->EnsureElement();
        if (element == nullptr)
            continue;
        for (const auto& range : ranges) {
            std::unique_ptr<CXEKSection> copy(element->CopyForRange(section->GetContext(), range[0], range[1]));
            if (copy == nullptr)
                continue;
            // The copy finds the book through the structure document above
            // it, as a section of the story does.
            copy->SetParent(&structure);
            IEosStream* stream = nullptr;
            if (CreateStream(&stream, 3, nullptr, 0) == 0) {
                std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, nullptr));
                if (writer != nullptr && writer->StartElement(L"Story") == 0)
                    copy->EnsureElement()->Write(writer.get(), 16, 0x102);
                writer.reset();
                ReleaseStream(&stream);
            }
            FUZZ_CHECK(copy->EnsureElement()->PruneGroups(1, end) == 1);
        }
    }
}

} // namespace velm_story_stage

inline void DriveStory(CXEKDoc& doc)
{
    CXEKStructureDoc* structure = doc.GetStructureDocObject();
    if (structure == nullptr)
        return;
    std::vector<CXEKStructItem*> paragraphs;
    XEKCollectParagraphs(structure->story, paragraphs);
    const std::vector<CXEKStructItem*>& listed = structure->GetParagraphs();
    FUZZ_CHECK(std::set<CXEKStructItem*>(listed.begin(), listed.end()) ==
               std::set<CXEKStructItem*>(paragraphs.begin(), paragraphs.end()));
    CXEKPageHolder pages(&doc);
    for (CXEKStructItem* paragraph : paragraphs)
        velm_story_stage::DriveParagraph(*paragraph, pages);
    for (CXEKStructItem* paragraph : paragraphs) {
        for (int n = 0; n < paragraph->GetFragmentCount(); ++n) {
            if (CXEKPage* page = paragraph->GetFragment(n)->GetPage(&pages))
                velm_story_stage::DriveLinks(*page);
        }
    }
    velm_story_stage::DriveSectionRanges(*structure, doc.GetPageCountValue());
}
