/*
 * Checks the page map of a document: the tree of page sets, the numbered list of pages and the
 * lookup from page ID to number, which have to agree after reading and after each edit. Most tests
 * bind a small Document part through the fixture's Read, then query, edit or write the resulting
 * Pages element. Page numbers start at 1, with 0 as the answer for an unknown ID, while the
 * section table kept beside the pages counts from 0. Other tests cover joining page paths to a
 * folder and what each format version may read or write.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageMap.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

class PageMapTest : public VelmBookTest {
protected:
    // The Pages element bound from the XML inside a Document part of the
    // version.
    void Read(const std::string& version, const std::string& pagesXml)
    {
        // The two older versions are matched by name and any other string means 0x102. This must
        // come before Bind, which takes its schema from the context.
        m_context.SetFormat(version == "1.0" ? 0x100 : version == "1.1" ? 0x101 : 0x102, 16);
        Write(L"/Doc_0/Document.xml",
              "<?xml version='1.0'?><Document><CommonData><MaxUnitID>9</MaxUnitID><PageArea><PhysicalBox>0 0 10 10"
              "</PhysicalBox><ApplicationBox>0 0 10 10</ApplicationBox><ContentBox>0 0 10 10</ContentBox>"
              "</PageArea></CommonData><Pages>" +
                  pagesXml + "</Pages></Document>");
        m_doc.SetContext(&m_context);
        m_log = Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &m_doc);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(m_doc.pages, nullptr);
    }

    // Gives the Pages element as text for one profile and version, without changing the format set
    // in the context. The result pointer is needed only by a test that expects the writing to
    // fail.
    std::string Written(int32_t profile, int32_t version, int* result = nullptr)
    {
        return VelmWrittenXml(
            L"Pages", [&](CXMLWriter* writer) { return m_doc.pages->Write(writer, profile, version); }, result);
    }

    CXEKDoc m_doc;
    // What Bind reported while reading, kept so that a test can look for the code of a refused
    // element.
    std::wstring m_log;
};

// Three pages, the third one set deeper. The tests below rely on this shape: page 3 is the only
// one whose set is not the root.
const char kNested[] = "<PageSet Count='5'><Page ID='10' BaseLoc='a.xml'/><Page ID='20' BaseLoc='b.xml'/>"
                       "<PageSet Count='1'><Page ID='30' BaseLoc='c.xml'/></PageSet></PageSet>";

TEST_F(PageMapTest, NestedSetsNumberPagesInDocumentOrder)
{
    Read("1.2", kNested);
    const XEKPageMap& map = *m_doc.pages;
    // The Count attribute of 5 lies: three pages were read.
    EXPECT_EQ(map.pageSet->count, 3);
    EXPECT_EQ(map.GetPageCount(), 3u);
    // The two lookups run in opposite directions: ID 30 gives number 3, and number 2 gives ID 20.
    // Both answer 0 when nothing matches, so 0 can't serve as a page number.
    EXPECT_EQ(map.GetPageIndex(30), 3u);
    EXPECT_EQ(map.GetPageId(2), 20);
    EXPECT_EQ(map.GetPageId(4), 0);
    EXPECT_EQ(map.GetPageId(0), 0);
    EXPECT_EQ(map.GetPageIndex(99), 0u);
    // The document resolved every page against its folder.
    EXPECT_EQ(m_doc.GetPageCountValue(), 3u);
    ASSERT_NE(m_doc.GetPagePath(3), nullptr);
    EXPECT_EQ(*m_doc.GetPagePath(3), L"c.xml");
    EXPECT_EQ(m_doc.GetPagePath(4), nullptr);
}

TEST_F(PageMapTest, ALaterPageWithTheSameIDTakesTheIDOver)
{
    Read("1.2", "<PageSet Count='2'><Page ID='7' BaseLoc='a.xml'/><Page ID='7' BaseLoc='b.xml'/></PageSet>");
    EXPECT_EQ(m_doc.pages->GetPageCount(), 2u);
    // Both pages stay in the list, but the ID leads to the later one. Number 1 still gives ID 7,
    // so going from number to ID and back does not return to page 1 here.
    EXPECT_EQ(m_doc.pages->GetPageIndex(7), 2u);
    EXPECT_EQ(m_doc.pages->GetPageId(1), 7);
}

TEST_F(PageMapTest, PagesInheritTheNearestSetsTemplates)
{
    Read("1.2", "<PageSet Count='0' Template='[3 4]'><Page ID='1' BaseLoc='a.xml'/><PageSet Count='0'>"
                "<Page ID='2' BaseLoc='b.xml'/><PageSet Count='0' Template='[8]'><Page ID='3' BaseLoc='c.xml'/>"
                "</PageSet></PageSet></PageSet>");
    const XEKPageMap& map = *m_doc.pages;
    ASSERT_NE(map.GetInheritedTemplates(1), nullptr);
    EXPECT_EQ(*map.GetInheritedTemplates(1), (std::vector<int>{3, 4}));
    ASSERT_NE(map.GetInheritedTemplates(2), nullptr);
    // Page 2 sits in a set without a Template of its own, so the search goes on to the outer set
    // and finds 3 and 4.
    EXPECT_EQ(*map.GetInheritedTemplates(2), (std::vector<int>{3, 4}));
    // The nearest list replaces the outer one and is not added to it: page 3 gets 8 alone, not 3,
    // 4 and 8.
    EXPECT_EQ(*map.GetInheritedTemplates(3), (std::vector<int>{8}));
    EXPECT_EQ(map.GetInheritedTemplates(4), nullptr);
}

TEST_F(PageMapTest, InsertAndRemoveKeepTreeListAndIndexInStep)
{
    Read("1.2", kNested);
    XEKPageMap& map = *m_doc.pages;
    // Appending at count + 1 works, count + 2 does not.
    EXPECT_EQ(map.InsertPage(4, 40, CWideString(L"d.xml")), 0);
    // The map holds four pages by now, so 5 would append and 6 would leave a gap. The refusal must
    // also leave the map untouched, as the counts below show.
    EXPECT_EQ(map.InsertPage(6, 50, CWideString(L"e.xml")), 1);
    // Page 3 lies in the nested set: the new page goes in front of it.
    EXPECT_EQ(map.InsertPage(3, 25, CWideString(L"x.xml")), 0);
    // The root's count covers the pages of nested sets too: three read, one appended and one
    // inserted make 5.
    EXPECT_EQ(map.pageSet->count, 5);
    // The root's entries are page 10, page 20, the nested set and page 40, so the set is found at
    // index 2. Page 25 went into it and took no entry in the root.
    const auto* nested = dynamic_cast<CXEKPageSet*>((*map.pageSet->entries)[2]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->count, 2);
    const int32_t ids[] = {10, 20, 25, 30, 40};
    // The list is checked in both directions, since an insertion in the middle must also renumber
    // the IDs behind it: 30 moves from 3 to 4, and 40 from 4 to 5.
    for (uint32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(map.GetPageId(i), ids[i - 1]) << i;
        EXPECT_EQ(map.GetPageIndex(ids[i - 1]), i) << i;
    }
    // Page 4 is ID 30 in the nested set. Its set drops from 2 pages to 1, its ID is forgotten and
    // 40 moves up from number 5 to 4.
    EXPECT_EQ(map.RemovePage(4), 0);
    EXPECT_EQ(nested->count, 1);
    EXPECT_EQ(map.GetPageIndex(30), 0u);
    EXPECT_EQ(map.GetPageIndex(40), 4u);
    // Only four pages are left, so 5 is now out of range and the failed removal changes nothing.
    EXPECT_EQ(map.RemovePage(5), 1);
    EXPECT_EQ(map.GetPageCount(), 4u);
}

// Page paths join the document's folder exactly as a path combination does,
// whether the page's path is plain steps or not.
TEST(PageMapPathsTest, PagePathsJoinTheFolderAsACombinedPath)
{
    // Next to plain paths stand the forms a shortcut could get wrong: names that merely begin with
    // dots, steps up beyond the root, doubled and trailing slashes, backslashes and absolute
    // paths.
    const wchar_t* bases[] = {L"Pages/Page_0/Content.xml", L"a.xml", L".hidden/x", L"...", L"a/..b/c.",
                              L"./a.xml", L"../up.xml", L"../../far.xml", L"a/./b", L"a/../b", L"a//b", L"a/",
                              L"/abs/x.xml", L"a\\b.xml", L"..", L".", L"\\root"};
    const wchar_t* folders[] = {L"/Doc_0/", L"/", L"/a/../Doc_1/", L"Doc_2", L"/Doc_3//x/./"};
    for (const wchar_t* folder : folders) {
        XEKPageMap map;
        ASSERT_EQ(map.EnsureRoot(), 0);
        uint32_t n = 0;
        for (const wchar_t* base : bases) {
            ++n;
            ASSERT_EQ(map.InsertPage(n, static_cast<int32_t>(n), CWideString(base)), 0);
        }
        // Slot 0 stays unused so that the index of a path equals its page number.
        std::vector<CWideString> paths(n + 1);
        ASSERT_EQ(map.ResolvePagePaths(paths, CWideString(folder)), 0);
        for (uint32_t i = 1; i <= n; ++i) {
            // CombinePath rewrites its first argument, so each expected path starts from a fresh
            // copy of the base.
            CWideString expected(bases[i - 1]);
            CombinePath(expected, CWideString(folder));
            const std::wstring want = expected.GetString();
            EXPECT_EQ(std::wstring(paths[i].GetString()), want) << "from " << i;
            // Resolving stores the joined path in the page entry as well as in the list handed in.
            EXPECT_EQ(std::wstring(map.pageTable[i]->baseLoc.GetString()), want) << "from " << i;
        }
        // Fixed results for one folder, so the test doesn't rest on comparing two routines alone.
        // Page 7 is "../up.xml", which steps out of /Doc_0/ and lands at /up.xml.
        if (std::wcscmp(folder, L"/Doc_0/") == 0) {
            EXPECT_EQ(std::wstring(paths[1].GetString()), L"/Doc_0/Pages/Page_0/Content.xml");
            EXPECT_EQ(std::wstring(paths[7].GetString()), L"/up.xml");
        }
    }
}

TEST_F(PageMapTest, WritesSetsAndTemplatesAsTheVersionKnowsThem)
{
    Read("1.2", "<PageSet Count='9' Template='[3 4]'><Page ID='1' BaseLoc='/Doc_0/a.xml'/></PageSet>");
    // The Count read as 9 is written as 1, the pages really there, and the path is written
    // relative to the document's folder. Version 1.1 keeps just the first template, without
    // brackets, and 1.0 has no Template at all.
    EXPECT_EQ(Written(16, 0x102),
              "<Pages><PageSet Count=\"1\" Template=\"[3 4]\"><Page ID=\"1\" BaseLoc=\"a.xml\"/></PageSet></Pages>");
    EXPECT_EQ(Written(16, 0x101),
              "<Pages><PageSet Count=\"1\" Template=\"3\"><Page ID=\"1\" BaseLoc=\"a.xml\"/></PageSet></Pages>");
    EXPECT_EQ(Written(16, 0x100), "<Pages><PageSet Count=\"1\"><Page ID=\"1\" BaseLoc=\"a.xml\"/></PageSet></Pages>");
}

TEST_F(PageMapTest, SectionsAreWrittenWithTheWordsOfTheVersion)
{
    Read("1.2", "<PageSections><PageSection Title='A' PageSeqBegin='1' PageSeqEnd='2'/>"
                "<PageSection Title='B' PageSeqBegin='3' PageSeqEnd='4' PageNumBegin='7' NumberStyle="
                "'LowercaseChineseNumeral' Prefix='p'/></PageSections>" +
                    std::string(kNested));
    const int count = XEKPageSections::Count(m_doc.pages->pageSections);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(m_doc.GetPageSectionCount(), 2);
    __EK_PAGESECTION section;
    // Section indexes start at 0, so 1 is the section titled B, and 2 is already past the end and
    // answers with an error code.
    EXPECT_EQ(m_doc.GetPageSection(1, &section), 0);
    EXPECT_STREQ(section.Title, L"B");
    EXPECT_EQ(section.NumberStyle, 4);
    EXPECT_EQ(m_doc.GetPageSection(2, &section), 20421620);

    const std::string sections12 = Written(16, 0x102);
    // A section numbered from 1 in the default style writes neither.
    EXPECT_NE(sections12.find("<PageSection Title=\"A\" PageSeqBegin=\"1\" PageSeqEnd=\"2\"/>"), std::string::npos);
    EXPECT_NE(sections12.find("PageNumBegin=\"7\" NumberStyle=\"LowercaseChineseNumeral\" Prefix=\"p\""),
              std::string::npos);
    // The same stored style, 4, goes by another word in version 1.1. In 1.0, or under profile 1
    // even with version 1.2, the sections are left out altogether.
    EXPECT_NE(Written(16, 0x101).find("NumberStyle=\"SimpleChineseNumeral\""), std::string::npos);
    EXPECT_EQ(Written(16, 0x100).find("PageSections"), std::string::npos);
    EXPECT_EQ(Written(1, 0x102).find("PageSections"), std::string::npos);

    // A section must start at page 1 or later to be written.
    XEKPageSectionRecord bad;
    // The table accepts the record as it is. The start page is checked only on writing, so the
    // failure shows up in the result of Written.
    bad.title = L"Z";
    bad.pageSeqBegin = 0;
    ASSERT_EQ(XEKPageSections::Insert(m_doc.pages->pageSections, 0, bad), 0);
    int result = 0;
    Written(16, 0x102, &result);
    EXPECT_EQ(result, 21020097);
}

TEST_F(PageMapTest, SectionTableEditsCheckTheirIndexes)
{
    // The table begins as a null pointer. Moving within it fails with 1, while the first Insert
    // creates the table and sets the pointer.
    XEKPageSections* table = nullptr;
    EXPECT_EQ(XEKPageSections::Move(table, 0, 1), 1);
    XEKPageSectionRecord record;
    for (const wchar_t* title : {L"a", L"b", L"c"}) {
        record.title = title;
        // An index past the end appends, so inserting at 99 three times gives a, b, c in that
        // order.
        ASSERT_EQ(XEKPageSections::Insert(table, 99, record), 0);
    }
    // Moving a section onto itself is refused with 5, the same code as for an index outside the
    // table.
    EXPECT_EQ(XEKPageSections::Move(table, 1, 1), 5);
    EXPECT_EQ(XEKPageSections::Move(table, 0, 3), 5);
    // Moving a from 0 to 2 leaves b, c, a. Removing index 0 then takes b away, so c comes first.
    EXPECT_EQ(XEKPageSections::Move(table, 0, 2), 0);
    EXPECT_EQ(XEKPageSections::Get(table, 2)->title, L"a");
    EXPECT_EQ(XEKPageSections::Remove(table, 3), 5);
    EXPECT_EQ(XEKPageSections::Remove(table, 0), 0);
    EXPECT_EQ(XEKPageSections::Get(table, 0)->title, L"c");
    XEKDeletePageTable(table);
    EXPECT_EQ(table, nullptr);
}

TEST_F(PageMapTest, SectionsOfANewerVersionAreRefusedByOlderBooks)
{
    Read("1.0", "<PageSections><PageSection Title='A' PageSeqBegin='1' PageSeqEnd='1'/></PageSections>" +
                    std::string(kNested));
    // Version 1.0 has no sections: the element is reported under code 1003 and dropped, yet the
    // pages after it are still read.
    EXPECT_EQ(m_doc.pages->pageSections, nullptr);
    EXPECT_NE(m_log.find(L"1003:PageSections"), std::wstring::npos) << m_log;
    EXPECT_EQ(m_doc.pages->GetPageCount(), 3u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
