#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/PageStoryLink.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// The page's ID: the book numbers pages after the highest ID its parts use.
constexpr int32_t kPageID = 105;

VelmBookPage LinkedPage()
{
    VelmBookPage page;
    page.res = "<Paths><Path ID='11' Fill='true'><Rect>0 0 20 20</Rect></Path></Paths>";
    page.content = "<Layer><PageBlock ID='90'><PageObject ID='101' BaseRef='11'/><PageObject ID='102' BaseRef='11'/>"
                   "</PageBlock><PageBlock ID='91'><PageObject ID='103' BaseRef='11'/></PageBlock>"
                   "<PageBlock ID='92' Flag='NotReflow'><PageObject ID='104' BaseRef='11'/></PageBlock></Layer>";
    return page;
}

VelmBookFile Story()
{
    const std::string xml =
        "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Story Name='s'><Section Name='x'><Paragraph>"
        "<Fragment PageID='105'><Piece Name='p1'><ReferenceBlockList>[90]</ReferenceBlockList></Piece>"
        "<Piece Name='p2'><ReferenceBlockList>[91]</ReferenceBlockList></Piece></Fragment></Paragraph>"
        "</Section></Story></StructureRoot>";
    return {L"Story.xml", std::vector<uint8_t>(xml.begin(), xml.end())};
}

class PageStoryLinkTest : public ::testing::Test {
protected:
    PageStoryLinkTest() : m_book({LinkedPage()}, {Story()})
    {
        m_doc = static_cast<CXEKDoc*>(m_book.Doc());
        m_page = m_book.Page();
        EXPECT_EQ(m_doc->GetPageId(1), kPageID);
    }

    // The table of a book with its story part.
    CXEKPageStoryLink* Links()
    {
        m_doc->structureRoot = L"/Doc_0/Story.xml";
        auto* links = static_cast<CXEKPageStoryLink*>(m_page->QueryInterface(CXEKPageStoryLink::kInterfaceId));
        EXPECT_NE(links, nullptr);
        EXPECT_EQ(links->GetPieces().size(), 2u);
        return links;
    }

    CXEKPiece* Piece(size_t n) { return m_page->GetStoryLink()->GetPieces().at(n); }

    CXEKNode* Object(int32_t id) { return m_page->GetObjectById(id); }

    // The layer's blocks as "id:objects" with the objects' IDs.
    std::string Blocks()
    {
        std::string out;
        CXEKLayer* layer = m_page->GetContent()->GetLayer(0);
        for (int b = 0; b < layer->GetBlockCount(); ++b) {
            const CXEKPageBlock* block = layer->GetBlock(b);
            out += (out.empty() ? "" : " ") + std::to_string(block->id) + ":";
            for (int i = 0; i < block->GetChildCount(); ++i) {
                for (int32_t id : {101, 102, 103, 104})
                    if (block->GetChild(i) == Object(id))
                        out += std::to_string(id) + (i + 1 < block->GetChildCount() ? "," : "");
            }
        }
        return out;
    }

    static std::vector<int> Ids(const CXEKPiece* piece)
    {
        return piece->referenceBlockList != nullptr ? *piece->referenceBlockList : std::vector<int>();
    }

    VelmOpenedBook m_book;
    CXEKDoc* m_doc = nullptr;
    CXEKPage* m_page = nullptr;
};

} // namespace

TEST_F(PageStoryLinkTest, WithoutAStructureDocumentTheTableIsEmpty)
{
    auto* links = static_cast<CXEKPageStoryLink*>(m_page->QueryInterface(CXEKPageStoryLink::kInterfaceId));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(m_page->QueryInterface(CXEKPageStoryLink::kInterfaceId), links);
    EXPECT_EQ(links->QueryInterface(53), static_cast<IXEKPage*>(m_page));
    EXPECT_FALSE(links->IsValid());
    EXPECT_TRUE(links->GetRecords().empty());
    CXEKPiece piece;
    CXEKNode** objects = nullptr;
    int32_t count = -1;
    EXPECT_EQ(links->GetPieceObjects(&piece, &objects, &count), 5);
    EXPECT_EQ(count, 0);
    CXEKNode* object = Object(101);
    EXPECT_EQ(links->SetPieceObjects(&piece, &object, 1), 1);
    EXPECT_EQ(links->Refresh(), CXEKPageStoryLink::kRefreshFailed);
    EXPECT_EQ(Blocks(), "90:101,102 91:103 92:104");
}

TEST_F(PageStoryLinkTest, RecordsFollowTheContentWithTheirPieces)
{
    CXEKPageStoryLink* links = Links();
    ASSERT_TRUE(links->IsValid());
    // The block kept out of reflow gives no record.
    const std::vector<CXEKPageStoryLink::Record>& records = links->GetRecords();
    ASSERT_EQ(records.size(), 3u);
    const CXEKPiece* owners[] = {Piece(0), Piece(0), Piece(1)};
    for (size_t n = 0; n < records.size(); ++n) {
        EXPECT_EQ(records[n].item, Object(101 + static_cast<int32_t>(n)));
        EXPECT_EQ(records[n].piece, owners[n]);
    }
    CXEKNode** objects = nullptr;
    int32_t count = 0;
    ASSERT_EQ(links->GetPieceObjects(Piece(0), &objects, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(objects[0], Object(101));
    EXPECT_EQ(objects[1], Object(102));
    links->ReleaseBuffer(objects);
    CXEKPiece loose;
    EXPECT_EQ(links->GetPieceObjects(&loose, &objects, &count), CXEKPageStoryLink::kPieceWithoutBlocks);
    EXPECT_EQ(links->GetPieceObjects(nullptr, &objects, &count), 5);
}

// Regrouping gives one block per run of one piece in one old block, takes
// the freed IDs in ascending order before any new one, and leaves the block
// kept out of reflow and every object where they belong.
TEST_F(PageStoryLinkTest, AssigningRegroupsTheBlocks)
{
    CXEKPageStoryLink* links = Links();
    CXEKNode* second[] = {Object(102), Object(103)};
    ASSERT_EQ(links->SetPieceObjects(Piece(1), second, 2), 0);
    const int32_t drawn = Ids(Piece(1)).size() == 2 ? Ids(Piece(1))[1] : -1;
    EXPECT_GT(drawn, kPageID);
    EXPECT_EQ(Blocks(), "90:101 91:102 " + std::to_string(drawn) + ":103 92:104");
    EXPECT_EQ(Ids(Piece(0)), (std::vector<int>{90}));
    EXPECT_EQ(Ids(Piece(1)), (std::vector<int>{91, drawn}));
}

TEST_F(PageStoryLinkTest, ConsecutiveItemsOfOneBlockMakeOneBlock)
{
    CXEKPageStoryLink* links = Links();
    CXEKNode* both[] = {Object(101), Object(102)};
    ASSERT_EQ(links->SetPieceObjects(Piece(1), both, 2), 0);
    EXPECT_TRUE(Ids(Piece(0)).empty());
    EXPECT_EQ(Ids(Piece(1)), (std::vector<int>{90}));
    EXPECT_EQ(Blocks(), "90:101,102 91:103 92:104");
}

TEST_F(PageStoryLinkTest, TakingItemsAwayAndBack)
{
    CXEKPageStoryLink* links = Links();
    // The piece's only item taken away: an empty list, the item alone.
    CXEKNode* last[] = {Object(103)};
    ASSERT_EQ(links->RemovePieceObjects(Piece(1), last, 1), 0);
    EXPECT_TRUE(Ids(Piece(1)).empty());
    EXPECT_EQ(Blocks(), "90:101,102 91:103 92:104");
    ASSERT_EQ(links->AddPieceObjects(Piece(1), last, 1), 0);
    EXPECT_EQ(Ids(Piece(1)), (std::vector<int>{91}));
    ASSERT_EQ(links->UnlinkPiece(Piece(0)), 0);
    EXPECT_TRUE(Ids(Piece(0)).empty());
    EXPECT_EQ(Blocks(), "90:101,102 91:103 92:104");
    EXPECT_EQ(links->Refresh(), 0);
    EXPECT_EQ(Blocks(), "90:101,102 91:103 92:104");
}

TEST_F(PageStoryLinkTest, ArgumentsAndThePieceList)
{
    CXEKPageStoryLink* links = Links();
    CXEKNode* object = Object(101);
    EXPECT_EQ(links->SetPieceObjects(nullptr, &object, 1), 5);
    EXPECT_EQ(links->SetPieceObjects(Piece(0), nullptr, 1), 5);
    EXPECT_EQ(links->AddPieceObjects(Piece(0), &object, 0), 5);
    EXPECT_EQ(links->UnlinkPiece(nullptr), 5);
    CXEKPiece extra;
    EXPECT_EQ(links->AddPiece(nullptr), 5);
    EXPECT_EQ(links->AddPiece(Piece(0)), 1);
    EXPECT_EQ(links->AddPiece(&extra), 0);
    EXPECT_EQ(links->RemovePiece(nullptr), 5);
    EXPECT_EQ(links->RemovePiece(&extra), 1);
    EXPECT_EQ(links->RemovePiece(Piece(1)), 0);
    EXPECT_EQ(links->GetPieces().size(), 1u);
}

// A fragment removed from the story takes its pieces with it: the table
// of its page goes stale at once and its next use lists what is left.
TEST_F(PageStoryLinkTest, RemovingAFragmentMarksItsPageStale)
{
    CXEKPageStoryLink* links = Links();
    ASSERT_FALSE(links->IsStale());
    std::vector<CXEKStructItem*> paragraphs;
    XEKCollectParagraphs(m_doc->GetStructureDocObject()->story, paragraphs);
    ASSERT_EQ(paragraphs.size(), 1u);
    auto* edit = static_cast<IXEKStructItemEdit*>(paragraphs[0]->QueryInterface(IXEKStructItemEdit::kInterfaceId));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->RemoveFragment(0), 0);
    EXPECT_TRUE(links->IsStale());
    EXPECT_EQ(links->Refresh(), 0);
    EXPECT_FALSE(links->IsStale());
    EXPECT_TRUE(links->GetPieces().empty());
    for (const CXEKPageStoryLink::Record& record : links->GetRecords())
        EXPECT_EQ(record.piece, nullptr);
    EXPECT_EQ(Blocks(), "90:101,102 91:103 92:104");
}

// A change of the story's shape reaches every loaded page: the document
// marks their tables stale, and a page without a table is left without
// one.
TEST_F(PageStoryLinkTest, StructureEditsMarkEveryLoadedPageStale)
{
    m_doc->DropPageContents();
    EXPECT_EQ(m_page->GetStoryLink(), nullptr);
    CXEKPageStoryLink* links = Links();
    m_doc->DropPageContents();
    EXPECT_TRUE(links->IsStale());
    CXEKPiece loose;
    // Any use rebuilds first, a read as well as an edit.
    CXEKNode** objects = nullptr;
    int32_t count = 0;
    EXPECT_EQ(links->GetPieceObjects(&loose, &objects, &count), CXEKPageStoryLink::kPieceWithoutBlocks);
    EXPECT_FALSE(links->IsStale());
    EXPECT_EQ(links->GetPieces().size(), 2u);

    // The paragraph leaves its group: the structure reloads and the page's
    // table goes stale with it.
    CXEKStructureDoc* structure = m_doc->GetStructureDocObject();
    ASSERT_NE(structure, nullptr);
    ASSERT_EQ(structure->EnsureLoaded(), 0);
    CXEKStructGroup* group = (*structure->story)[0]->GetGroup(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->EnsureElement()->RemoveChild(0), 0);
    EXPECT_TRUE(links->IsStale());
    EXPECT_EQ(links->Refresh(), 0);
    EXPECT_TRUE(links->GetPieces().empty());
}

}  // namespace ORVIA_UNITY_ID
