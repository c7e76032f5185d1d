#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmBytesStream.h"

namespace ORVIA_UNITY_ID {

namespace {

// A load counts a page list in plain form and reads it on first use; any
// other list is read with the load. Either way the document answers what
// binding the whole part answers.
class DeferredPageListTest : public VelmFileTest {
protected:
    static std::string DocumentXml(const std::string& pages, const std::string& commonExtra = "")
    {
        return "<?xml version='1.0' encoding='UTF-8'?><Document><CommonData><MaxUnitID>99</MaxUnitID><PageArea>"
               "<PhysicalBox>0 0 10 10</PhysicalBox><ApplicationBox>0 0 10 10</ApplicationBox><ContentBox>0 0 10 10"
               "</ContentBox></PageArea>" +
               commonExtra + "</CommonData><Pages>" + pages + "</Pages><Outlines><OutlineElem Title='t'/>" +
               "</Outlines></Document>";
    }

    CXEKDoc* Open(const std::string& documentXml)
    {
        std::vector<VelmRawPart> parts = {{L"/__main.xml", VelmRootXml("1.2")},
                                          {L"/Doc_0/Document.xml", documentXml}};
        EXPECT_EQ(PackVelmParts(parts, 0x102, m_bytes), 0);
        m_file = MakeFile();
        m_stream = std::make_unique<VelmBytesStream>(m_bytes);
        EXPECT_EQ(m_file->OpenStream(m_stream.get(), 0), 0);
        IXEKDoc* doc = nullptr;
        EXPECT_EQ(m_file->OpenDocument(&doc, 0, nullptr), 0);
        return static_cast<CXEKDoc*>(doc);
    }

    std::vector<uint8_t> m_bytes;
    std::unique_ptr<VelmBytesStream> m_stream;
    std::unique_ptr<CXEKVELMFile> m_file;
};

struct ListCase {
    const char* name;
    std::string pages;      // the Pages element's content
    std::string commonData; // more of CommonData
    bool counted;           // the load left the list for later
    std::vector<int32_t> ids;
};

TEST_F(DeferredPageListTest, EveryListReadsAsTheBinderReadsIt)
{
    const ListCase cases[] = {
        {"plain, nested",
         "<PageSet Count='0'><Page ID='10' BaseLoc='a.xml'/><PageSet Count='1'><Page ID='20' BaseLoc='b.xml'/>"
         "</PageSet>\n<Page ID=\"30\" BaseLoc=\"c.xml\"></Page></PageSet>",
         "", true, {10, 20, 30}},
        {"plain, with sections",
         "<PageSections><PageSection Title='x' PageSeqBegin='1' PageSeqEnd='2'/></PageSections>"
         "<PageSet Count='2'><Page ID='11' BaseLoc='a.xml'/><Page ID='12' BaseLoc='b.xml'/></PageSet>",
         "", true, {11, 12}},
        {"an empty set", "<PageSet Count='0'></PageSet>", "", true, {}},
        {"an empty element", "<PageSet Count='0'/>", "", false, {}},
        {"a page without BaseLoc",
         "<PageSet Count='2'><Page ID='10' BaseLoc='a.xml'/><Page ID='20'/><Page ID='30' BaseLoc='c.xml'/></PageSet>",
         "", false, {10, 30}},
        {"a nested set without Count",
         "<PageSet Count='0'><Page ID='10' BaseLoc='a.xml'/><PageSet><Page ID='20' BaseLoc='b.xml'/></PageSet>"
         "</PageSet>",
         "", false, {10}},
        {"a comment", "<PageSet Count='1'><!-- <Page ID='9' BaseLoc='x'/> --><Page ID='10' BaseLoc='a.xml'/></PageSet>",
         "", false, {10}},
        {"a reference in a path", "<PageSet Count='1'><Page ID='10' BaseLoc='a&amp;b.xml'/></PageSet>", "", false, {10}},
        {"a path beyond ASCII", "<PageSet Count='1'><Page ID='10' BaseLoc='\xc3\xa9.xml'/></PageSet>", "", false, {10}},
        {"a stray set the binder skips", "<PageSet Count='1'><Page ID='10' BaseLoc='a.xml'/></PageSet>",
         "<PageSet Count='1'><Page ID='50' BaseLoc='z.xml'/></PageSet>", false, {10}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKDoc* doc = Open(DocumentXml(c.pages, c.commonData));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->IsPageListBound(), !c.counted);
        ASSERT_EQ(doc->GetPageCountValue(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            const auto index = static_cast<uint32_t>(i + 1);
            EXPECT_EQ(doc->GetPageId(index), c.ids[i]) << "page " << index;
            EXPECT_EQ(doc->GetPageIndex(c.ids[i]), index);
            const CWideString* path = doc->GetPagePath(index);
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(path->Find(L"/Doc_0/"), 0) << "resolved against the document's folder";
        }
        EXPECT_EQ(doc->GetPageId(static_cast<uint32_t>(c.ids.size() + 1)), 0);
        EXPECT_TRUE(doc->IsPageListBound());
        m_file->CloseDocument(doc);
    }
}

// The first readers of a counted list may come on several threads at once
// (the reading screen, the catalog, a search): one reads it, all see it.
TEST_F(DeferredPageListTest, ReadersOnSeveralThreadsShareOneReading)
{
    std::string set = "<PageSet Count='0'>";
    for (int n = 1; n <= 200; ++n)
        set += "<Page ID='" + std::to_string(100 + n) + "' BaseLoc='Pages/Page_" + std::to_string(n) + ".xml'/>";
    CXEKDoc* doc = Open(DocumentXml(set + "</PageSet>"));
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsPageListBound());
    ASSERT_EQ(doc->GetPageCountValue(), 200u);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([doc, t, &wrong] {
            for (uint32_t i = 1; i <= 200; ++i) {
                const uint32_t index = (i * 7 + static_cast<uint32_t>(t) * 13) % 200 + 1;
                const CWideString* path = doc->GetPagePath(index);
                if (doc->GetPageId(index) != static_cast<int32_t>(100 + index) || path == nullptr ||
                    path->Find((L"Page_" + std::to_wstring(index) + L".xml").c_str()) < 0)
                    ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    m_file->CloseDocument(doc);
}

// The outline and the page list both come from the Document part, read
// again on first use: a catalog reading the one while the reader asks for a
// page reads the part on two threads, which the package cannot do at once.
TEST_F(DeferredPageListTest, TheOutlineAndThePageListReadOnTwoThreads)
{
    VelmBookSpec spec;
    spec.documents[0].pages = 40;
    spec.documents[0].outlineEntries = 300;
    const std::string path = Book(spec);
    for (int round = 0; round < 20; ++round) {
        auto file = Opened(path);
        IXEKDoc* opened = nullptr;
        ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
        auto* doc = static_cast<CXEKDoc*>(opened);
        int entries = -1;
        std::thread catalog([doc, &entries] {
            CXEKOutline* outline = doc->GetOutline();
            entries = outline != nullptr ? outline->GetChildCount() : 0;
        });
        const int32_t id = doc->GetPageId(40);
        catalog.join();
        EXPECT_NE(id, 0);
        EXPECT_GT(entries, 0);
    }
}

// A book from the builder: the load only counts its pages, a page still
// loads, and a save writes every page back.
TEST_F(DeferredPageListTest, ABuilderBookIsCountedAndReadsWhole)
{
    VelmBookSpec spec;
    spec.documents[0].pages = 5;
    spec.documents[0].outlineEntries = 12;
    auto file = Opened(Book(spec));
    IXEKDoc* opened = nullptr;
    ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
    auto* doc = static_cast<CXEKDoc*>(opened);
    EXPECT_FALSE(doc->IsPageListBound());
    EXPECT_EQ(doc->GetPageCountValue(), 5u);
    IXEKPage* page = doc->GetPage(4);
    ASSERT_NE(page, nullptr);
    doc->ReleasePage(page);
    EXPECT_TRUE(doc->IsPageListBound());
    ASSERT_NE(doc->GetOutline(), nullptr);
    EXPECT_GT(doc->GetOutline()->GetChildCount(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
