/*
 * Checks how a document's root XML part is loaded, held in memory and written back, across format
 * versions 1.0 to 1.2 and profiles 1, 8 and 16. Tests put XML into the fixture's package with
 * Load, change or query the resulting document, and inspect the text that Saved gets from
 * WriteDocumentXml. The package context is shared by the documents of a test, and Load sets its
 * format, so the latest Load decides the format they all see. Several tests concern the outline,
 * which a load leaves unread until GetOutline, a write or an edit needs it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PageMap.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"
#include "support/velm/VelmXmlOut.h"
#include "tools/gen/books/VelmMiniBook.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kRoot[] = L"/Doc_0/Document.xml";

std::string VersionName(int32_t version) { return version == 0x100 ? "1.0" : version == 0x101 ? "1.1" : "1.2"; }

class DocumentXmlTest : public VelmBookTest {
protected:
    // The part loaded the way a package opens it.
    std::unique_ptr<CXEKDoc> Load(const std::string& xml, int32_t version, int32_t profile = 16,
                                  const wchar_t* path = kRoot)
    {
        // The format comes first because the schemas used for reading come from the context and
        // follow the version; an item newer than that version is refused.
        m_context.SetFormat(version, profile);
        Write(path, xml);
        // The public resources hold the script the generated document's
        // RunScript names, so that its actions are written back.
        Write(L"/Doc_0/PublicRes.xml",
              VelmResPartXml("<Scripts><Script ID='14' LanguageType='JavaScript'><Code>x</Code></Script></Scripts>"));
        auto doc = std::make_unique<CXEKDoc>(&m_context, CWideString(path), 0, nullptr, nullptr);
        // ASSERT_EQ works only in functions returning void, so a failed load is reported here and
        // the caller still receives the document.
        EXPECT_EQ(doc->Load(), 0);
        return doc;
    }

    // Writes the document to a fresh stream and returns the text. Without a result pointer a
    // non-zero return of the writer fails the test; with one, the code goes to the caller, which
    // is how expected failures are read.
    std::string Saved(CXEKDoc& doc, int32_t profile, int32_t version, int* result = nullptr)
    {
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        const int written = doc.WriteDocumentXml(stream, profile, version);
        if (result != nullptr)
            *result = written;
        else
            EXPECT_EQ(written, 0);
        std::string text = VelmStreamText(stream);
        ReleaseStream(&stream);
        return text;
    }

    static bool Has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(DocumentXmlTest, GeneratedDocumentsReadBackAsWritten)
{
    // Nine combinations, each loading, writing, loading the written text from a second path and
    // writing again. The two written texts are compared with each other, not with the generated
    // XML.
    for (int32_t version : {0x100, 0x101, 0x102}) {
        for (int32_t profile : {1, 8, 16}) {
            SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(profile));
            auto doc = Load(VelmDocumentXml(VersionName(version), 7), version, profile);
            const std::string first = Saved(*doc, profile, version);
            auto again = Load(first, version, profile, L"/Doc_0/Again.xml");
            EXPECT_EQ(again->GetPageCountValue(), 7u);
            EXPECT_EQ(again->GetPageId(3), doc->GetPageId(3));
            ASSERT_NE(again->GetOutline(), nullptr);
            EXPECT_EQ(again->GetOutline()->GetChildCount(), 2);
            // Page sections survive only from version 1.1 on and outside profile 1: version 0x101
            // with profile 8 gives 2, while version 0x102 with profile 1 gives 0.
            EXPECT_EQ(again->GetPageSectionCount(), version >= 0x101 && profile != 1 ? 2 : 0);
            // Written again, the part does not change.
            std::string second = Saved(*again, profile, version);
            EXPECT_EQ(second, first);
            EXPECT_EQ(Has(first, "<TemplatePage"), version >= 0x101);
            EXPECT_EQ(Has(first, "<PreferredReadingMode"), version >= 0x102 && profile != 1);
            EXPECT_EQ(Has(first, "<StructureRoot>Story.xml</StructureRoot>"), version >= 0x101 && profile != 1);
            EXPECT_EQ(Has(first, "<CustomTags>Tags.xml</CustomTags>"), profile != 1);
            EXPECT_EQ(Has(first, "<Extension>"), profile != 1);
            EXPECT_TRUE(Has(first, "<PublicRes>PublicRes.xml</PublicRes>"));
        }
    }
}

TEST_F(DocumentXmlTest, CommonDataRules)
{
    // A case gives one fragment of CommonData, the version to load and save with, and text that
    // must or must not appear; a null pointer skips that check. A unit of 0.10001 is close enough
    // to 0.1 to be left out, whereas 0.1002 is written. The first row also demands MaxUnitID, so
    // an empty output cannot pass.
    struct Case {
        const char* name;
        const char* common;
        int32_t version;
        const char* present;
        const char* absent;
    } cases[] = {
        {"unit near 0.1", "<DefaultUnit>0.10001</DefaultUnit>", 0x102, "<MaxUnitID>", "<DefaultUnit>"},
        {"unit written", "<DefaultUnit>0.1002</DefaultUnit>", 0x102, "<DefaultUnit>0.1002</DefaultUnit>", nullptr},
        {"template background by default", "<TemplatePage ID='3' BaseLoc='T/C.xml'/>", 0x102,
         "<TemplatePage ID=\"3\" BaseLoc=\"T/C.xml\" ZOrderType=\"Background\"/>", nullptr},
        {"template foreground", "<TemplatePage ID='3' BaseLoc='T/C.xml' ZOrderType='Foreground'/>", 0x102,
         "ZOrderType=\"Foreground\"", nullptr},
        {"screen size of another word", "<PreferredReadingMode DefaultType='Fixed'><ReadingMode ScreenSize='Huge' "
                                        "Type='Reflow'/></PreferredReadingMode>",
         0x102, "<ReadingMode ScreenSize=\"Large\" Type=\"Reflow\"/>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DefaultUnit opens CommonData, the others follow the page area.
        const std::string common(c.common);
        const bool unit = common.rfind("<DefaultUnit", 0) == 0;
        const std::string xml = "<?xml version='1.0'?><Document><CommonData>" + (unit ? common : "") +
                                "<MaxUnitID>9</MaxUnitID><PageArea><PhysicalBox>1 2 30 40</PhysicalBox><ApplicationBox>1 2 30 40"
                                "</ApplicationBox><ContentBox>1 2 30 40</ContentBox></PageArea>" +
                                (unit ? "" : common) +
                                "</CommonData><Pages><PageSet Count='1'><Page ID='1' BaseLoc='P.xml'/></PageSet>"
                                "</Pages></Document>";
        auto doc = Load(xml, c.version);
        const std::string text = Saved(*doc, 16, c.version);
        if (c.present != nullptr) {
            EXPECT_TRUE(Has(text, c.present)) << text;
        }
        if (c.absent != nullptr) {
            EXPECT_FALSE(Has(text, c.absent)) << text;
        }
    }
}

TEST_F(DocumentXmlTest, MissingBoxesAreWrittenAsThePhysicalBox)
{
    auto doc = Load(VelmDocumentXml("1.2", 1), 0x102);
    // The writer turns corners into origin and size: left 1, top 2, right 31 and bottom 42 come
    // out as 1 2 30 40, since 31 - 1 = 30 and 42 - 2 = 40.
    XEKPageArea& area = doc->commonData->pageArea;
    *area.physicalBox = CDoubleRect(1, 2, 31, 42);
    // The boxes are held by raw pointers, so each is deleted and then set to null. Null is what
    // tells the writer that a box is missing; a dangling pointer would be read.
    delete area.applicationBox;
    area.applicationBox = nullptr;
    delete area.contentBox;
    area.contentBox = nullptr;
    const std::string v12 = Saved(*doc, 16, 0x102);
    EXPECT_TRUE(Has(v12, "<ApplicationBox>1 2 30 40</ApplicationBox>")) << v12;
    EXPECT_FALSE(Has(v12, "<ContentBox>"));
    // Below 1.2 the content box is required: the physical one stands in.
    EXPECT_TRUE(Has(Saved(*doc, 16, 0x101), "<ContentBox>1 2 30 40</ContentBox>"));
}

// A load leaves the outline unread; its first use reads the same entries a
// bind of the whole part reads.
TEST_F(DocumentXmlTest, TheOutlineIsReadOnFirstUseAsTheWholePartHasIt)
{
    const std::string nested = VelmDocumentXml("1.2", 7);
    // Cuts out the whole outline element: the added 11 is the length of the closing tag, and
    // subtracting the start turns the end position into a length.
    const std::string outlines = nested.substr(nested.find("<Outlines>"),
                                               nested.find("</Outlines>") + 11 - nested.find("<Outlines>"));
    auto replaced = [&](const std::string& by) {
        std::string out = nested;
        return out.replace(out.find(outlines), outlines.size(), by);
    };
    struct Case {
        const char* name;
        std::string xml;
        int32_t version;
        bool hasOutline;
    } cases[] = {
        {"nested entries with actions", nested, 0x102, true},
        {"version 1.0", VelmDocumentXml("1.0", 7), 0x100, true},
        {"generated chapters", VelmDocumentXml("1.2", 30, 45), 0x102, true},
        {"end tag in a comment", replaced("<!-- </Outlines> -->" + outlines), 0x102, true},
        {"two outlines, the second refused", replaced(outlines + "<Outlines><OutlineElem Title='x'/></Outlines>"),
         0x102, true},
        {"no outline", replaced(""), 0x102, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lazy = Load(c.xml, c.version);
        // With no outline in the part there is nothing left to read, so the document counts as
        // bound right after the load.
        EXPECT_EQ(lazy->IsOutlineBound(), !c.hasOutline);
        CXEKOutline* read = lazy->GetOutline();
        EXPECT_TRUE(lazy->IsOutlineBound());
        // The comparison document binds the same part in one go with the full document schema. It
        // relies on Load having just written this case's XML to kRoot.
        CXEKDoc whole;
        whole.SetContext(&m_context);
        Bind(kRoot, m_context.GetSchemaSet()->GetDocumentSchema(), &whole);
        ASSERT_EQ(read != nullptr, whole.outlines != nullptr);
        if (read == nullptr)
            continue;
        EXPECT_EQ(read->GetParent(), static_cast<CXEKNode*>(lazy.get()));
        const auto written = [&](CXEKOutline* outline) {
            return VelmWrittenXml(L"Outlines", [&](CXMLWriter* writer) {
                return outline->EnsureElement()->WriteChildren(writer, 16, c.version);
            });
        };
        // Both outlines go through the same writer, so a difference in the text comes from the
        // reading. The search for OutlineElem keeps two empty outlines from passing as equal.
        const std::string expected = written(whole.outlines);
        EXPECT_NE(expected.find("OutlineElem"), std::string::npos);
        EXPECT_EQ(written(read), expected);
        // The document's write reads the outline it has not read yet.
        auto unread = Load(c.xml, c.version);
        EXPECT_TRUE(Has(Saved(*unread, 16, c.version), "<Outlines>"));
    }
}

TEST_F(DocumentXmlTest, AnOutlineDroppedBeforeItIsReadStaysDropped)
{
    auto doc = Load(VelmDocumentXml("1.2", 7), 0x102);
    ASSERT_FALSE(doc->IsOutlineBound());
    // Removal must also cancel the pending read; otherwise the next GetOutline or save would bring
    // the outline back from the part.
    doc->EnsureElement()->RemoveOutline();
    EXPECT_EQ(doc->GetOutline(), nullptr);
    EXPECT_FALSE(Has(Saved(*doc, 16, 0x102), "<Outlines>"));
    // A new outline made before the old one was read starts from it.
    auto other = Load(VelmDocumentXml("1.2", 7), 0x102);
    CXEKOutline* made = other->EnsureElement()->GetOrCreateOutline();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetChildCount(), 2);
}

// A document on its way out reads no outline it has not read: a stop
// before the first use leaves it unread, one after keeps what was read,
// and a stop while another thread reads it leaves all of it or none.
TEST_F(DocumentXmlTest, AStoppedDocumentReadsNoMoreOfItsOutline)
{
    auto stopped = Load(VelmDocumentXml("1.2", 7), 0x102);
    ASSERT_FALSE(stopped->IsOutlineBound());
    stopped->StopOutlineBinding();
    EXPECT_EQ(stopped->GetOutline(), nullptr);
    // A stop is not a read: the outline stays marked unbound although GetOutline returns null, so
    // null alone does not prove that the part has no outline.
    EXPECT_FALSE(stopped->IsOutlineBound());

    auto read = Load(VelmDocumentXml("1.2", 7), 0x102);
    CXEKOutline* outline = read->GetOutline();
    ASSERT_NE(outline, nullptr);
    read->StopOutlineBinding();
    EXPECT_EQ(read->GetOutline(), outline);
    EXPECT_EQ(outline->GetChildCount(), 2);

    const std::string large = VelmDocumentXml("1.2", 30, 3000);
    int whole = 0;
    {
        auto reference = Load(large, 0x102);
        ASSERT_NE(reference->GetOutline(), nullptr);
        whole = reference->GetOutline()->GetChildCount();
        ASSERT_GT(whole, 0);
    }
    // The stop and the read run in no agreed order. Even rounds stop at once, odd rounds yield
    // first to give the reader a chance to start; the scheduler still decides which side wins, so
    // both results are accepted.
    for (int round = 0; round < 20; ++round) {
        auto racing = Load(large, 0x102);
        CXEKOutline* seen = nullptr;
        std::thread reader([&] { seen = racing->GetOutline(); });
        if (round % 2 == 1)
            std::this_thread::yield();
        racing->StopOutlineBinding();
        // The reader thread writes seen as a plain pointer, so it may be looked at only after the
        // join.
        reader.join();
        if (seen != nullptr) {
            EXPECT_EQ(seen->GetChildCount(), whole) << round;
        }
        EXPECT_EQ(racing->GetOutline(), seen) << round;
    }
}

TEST_F(DocumentXmlTest, MissingPartsStopTheWriter)
{
    auto doc = Load(VelmDocumentXml("1.2", 2), 0x102);
    // The gaps are made one after another in the same document, and the writer has a separate code
    // for each: the structure root missing at profile 8, then the physical box missing at profile
    // 16.
    int result = 0;
    // A structure document is required by profile 8.
    doc->structureRoot = CWideString();
    Saved(*doc, 8, 0x102, &result);
    EXPECT_EQ(result, 20432047);
    delete doc->commonData->pageArea.physicalBox;
    doc->commonData->pageArea.physicalBox = nullptr;
    Saved(*doc, 16, 0x102, &result);
    EXPECT_EQ(result, 20431876);
    EXPECT_EQ(doc->WriteDocumentXml(nullptr, 16, 0x102), 5);
}

TEST_F(DocumentXmlTest, ProfileAWritesCommonDataPagesAndOutlinesOnly)
{
    auto doc = Load(VelmDocumentXml("1.2", 2), 0x102);
    // The document was loaded with the helper's default profile 16, so the absence of these items
    // comes from writing with profile 1.
    const std::string text = Saved(*doc, 1, 0x102);
    for (const char* gone : {"<Forms>", "<StructureRoot>", "<CustomTags>", "<Extension>", "<PageSections>",
                             "<PreferredReadingMode"})
        EXPECT_FALSE(Has(text, gone)) << gone;
    EXPECT_TRUE(Has(text, "<Outlines>"));
}

TEST_F(DocumentXmlTest, TemporaryUnitIDsOfVersionOneRaiseTheStoredCounter)
{
    auto doc = Load(VelmDocumentXml("1.0", 1), 0x100);
    EXPECT_EQ(m_context.GetMaxUnitID(), 500);
    EXPECT_EQ(m_context.NewUnitID(), -1);
    EXPECT_EQ(m_context.NewUnitID(), -2);
    // Under version 1.0 new units got temporary IDs counting down from -1. The save makes room for
    // them in the stored counter: 500 plus two temporary IDs gives 502.
    const std::string text = Saved(*doc, 16, 0x100);
    EXPECT_TRUE(Has(text, "<MaxUnitID>502</MaxUnitID>")) << text;
    // An edit after the save takes the next free ID.
    m_context.SetFormat(0x102, 16);
    // The next ID is 503 only because the save raised the context's counter too, not just the
    // number in the text.
    EXPECT_EQ(m_context.NewUnitID(), 503);
}

// The package has no binary schema file here: the part is stored deflated
// and reads back.
TEST_F(DocumentXmlTest, SavedPartReadsBackWithoutABinarySchema)
{
    auto doc = Load(VelmDocumentXml("1.2", 3), 0x102);
    ASSERT_EQ(doc->SaveDocumentXml(16, 0x102), 0);
    // The document is constructed directly because Load would first overwrite the saved part with
    // the XML it is given.
    auto again = std::make_unique<CXEKDoc>(&m_context, CWideString(kRoot), 0, nullptr, nullptr);
    ASSERT_EQ(again->Load(), 0);
    EXPECT_EQ(again->GetPageCountValue(), 3u);
    EXPECT_EQ(again->GetPageSectionCount(), 2);
    // The profile 1 save replaces the same part while the context keeps profile 16, so the reduced
    // part has to load under the fuller format as well.
    ASSERT_EQ(doc->SaveDocumentXml(1, 0x102), 0);
    auto profileA = std::make_unique<CXEKDoc>(&m_context, CWideString(kRoot), 0, nullptr, nullptr);
    ASSERT_EQ(profileA->Load(), 0);
    EXPECT_EQ(profileA->GetPageCountValue(), 3u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
