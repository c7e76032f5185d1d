/*
 * Loads small one-page documents and checks what they answer about resources, fonts, extensions,
 * units, access, structure and forms. Each test first writes the parts its document refers to,
 * then builds the XML with DocumentXml and passes it to Load, which reads it through the fixture's
 * shared context. Many cases look at how absence is reported: some parts may be missing without
 * failing the load, while single queries answer with null, a code or an empty list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kRoot[] = L"/Doc_0/Document.xml";

// A one-page document; common is added to CommonData, tail after Pages.
std::string DocumentXml(const std::string& common, const std::string& tail)
{
    // Both arguments are pasted in as raw XML and have to be well formed.
    return "<?xml version='1.0'?><Document><CommonData><MaxUnitID>20</MaxUnitID><PageArea>"
           "<PhysicalBox>0 0 200 300</PhysicalBox><ApplicationBox>0 0 200 300</ApplicationBox>"
           "<ContentBox>0 0 200 300</ContentBox></PageArea>" +
           common + "</CommonData><Pages><PageSet Count='1'><Page ID='101' BaseLoc='Pages/P1.xml'/></PageSet></Pages>" +
           tail + "</Document>";
}

class DocQueriesTest : public VelmBookTest {
protected:
    // A failed load is recorded by EXPECT_EQ but the document is still returned. Parts read during
    // loading, such as resources and forms, must be written before this call.
    std::unique_ptr<CXEKDoc> Load(const std::string& xml)
    {
        m_context.SetFormat(0x102, 16);
        Write(kRoot, xml);
        auto doc = std::make_unique<CXEKDoc>(&m_context, CWideString(kRoot), 0, nullptr, nullptr);
        EXPECT_EQ(doc->Load(), 0);
        return doc;
    }
};

TEST_F(DocQueriesTest, PublicResourcesLoadIntoTheSetAndBindTheDocumentActions)
{
    Write(L"/Doc_0/PublicRes.xml",
          VelmResPartXml("<Fonts><Font ID='4' FontName='Serif' FamilyName='Book' Weight='700'/>"
                         "<Font ID='5' FontName='Sans'/></Fonts>"
                         "<Media><Audio ID='14' Type='MP3' IconType='Song' Title='Bell'><File>Res/a.mp3</File></Audio></Media>"));
    auto doc = Load(DocumentXml("<PublicRes>PublicRes.xml</PublicRes>",
                                "<Actions><Action Event='DO'><Sound><Sound>14</Sound></Sound></Action></Actions>"));
    CXEKResourceSet* resources = doc->GetResources();
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(resources->GetPartCount(), 1);
    // The relative location in the XML is resolved against the folder of the document part.
    EXPECT_EQ(resources->GetPartAt(0)->GetPartName(), L"/Doc_0/PublicRes.xml");
    EXPECT_NE(doc->GetResourceFactory(), nullptr);
    CXEKIdObject* bell = resources->FindResource(14, kXEKKindAudio);
    ASSERT_NE(bell, nullptr);
    ASSERT_NE(doc->GetActions(), nullptr);
    // The cast relies on the XML above, whose first action has a sound as its first operation.
    const auto* sound = static_cast<const CXEKSoundAction*>(doc->actions->GetAction(0)->GetOperation(0));
    // Comparing pointers shows that ID 14 in the action was bound to the very object in the
    // resource set, which needs the resources loaded before the actions are bound.
    EXPECT_EQ(sound->GetSound(), bell);

    XEKFontListEntry* fonts = nullptr;
    int count = -1;
    ASSERT_EQ(doc->GetFontList(&fonts, &count), 0);
    ASSERT_EQ(count, 2);
    // The listed name is FontName, not the FamilyName "Book"; neither font names a file, so it is
    // not marked as embedded.
    EXPECT_STREQ(fonts[0].name, L"Serif");
    EXPECT_EQ(fonts[0].embedded, 0);
    EXPECT_STREQ(fonts[1].name, L"Sans");
    // The caller owns the list and gives it back with its count.
    doc->FreeFontList(fonts, count);
}

TEST_F(DocQueriesTest, ADocumentWithoutPublicResourcesListsNoFonts)
{
    auto doc = Load(DocumentXml("", ""));
    ASSERT_NE(doc->GetResources(), nullptr);
    EXPECT_EQ(doc->GetResources()->GetPartCount(), 0);
    // Starts from a non-null value, so the check below proves that the call writes null for an
    // empty list. This pointer must never be followed.
    XEKFontListEntry* fonts = reinterpret_cast<XEKFontListEntry*>(1);
    int count = -1;
    EXPECT_EQ(doc->GetFontList(&fonts, &count), 0);
    EXPECT_EQ(fonts, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(doc->GetForms(), nullptr);
}

TEST_F(DocQueriesTest, ExtensionsHandOutTheirStringsAndDataBytes)
{
    Write(L"/Doc_0/Ext/a.bin", "hello");
    auto doc = Load(DocumentXml("", "<Extension><ExtPart PartID='Ext-A' Name='n' Version='1' Author='me'>"
                                    "<Data>Ext/a.bin</Data></ExtPart>"
                                    "<ExtPart PartID='Ext-B' Name='m' Version='2'><Data>Ext/none.bin</Data></ExtPart>"
                                    "</Extension>"));
    ASSERT_EQ(doc->GetExtensionCount(), 2);
    __EK_EXTENSIONDATA data;
    ASSERT_EQ(doc->GetExtensionData(0, &data), 0);
    EXPECT_STREQ(data.PartID, L"Ext-A");
    EXPECT_STREQ(data.Author, L"me");
    // An attribute absent from the XML comes back as an empty string, not as null.
    EXPECT_STREQ(data.Company, L"");
    // The size is that of the part's bytes, 5 for "hello", with no terminator counted.
    ASSERT_EQ(data.Data.size, 5u);
    EXPECT_EQ(std::memcmp(data.Data.data, "hello", 5), 0);
    // Releasing also clears pointer and size, so the same structure can be used for the next
    // query.
    EXPECT_EQ(doc->ReleaseExtensionData(&data), 0);
    EXPECT_EQ(data.Data.data, nullptr);
    EXPECT_EQ(data.Data.size, 0u);
    // Two extensions have indexes 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(doc->GetExtensionData(2, &data), 20421756);

    __EK_EXTENSIONDATA byID;
    // Here PartID is input: it selects the extension, and the call fills in the other fields. Case
    // is ignored, so "ext-a" finds "Ext-A".
    byID.PartID = L"ext-a";
    ASSERT_EQ(doc->GetExtensionDataByID(&byID), 0);
    EXPECT_STREQ(byID.Name, L"n");
    EXPECT_EQ(byID.Data.size, 5u);
    doc->ReleaseExtensionData(&byID);
    __EK_EXTENSIONDATA missing;
    missing.PartID = L"Ext-C";
    EXPECT_EQ(doc->GetExtensionDataByID(&missing), 20421769);
    // A data part that is not in the package fails the read.
    __EK_EXTENSIONDATA unread;
    EXPECT_NE(doc->GetExtensionData(1, &unread), 0);
    EXPECT_EQ(unread.Data.data, nullptr);

    CXEKExtension* b = doc->FindExtension(L"EXT-B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(doc->GetExtensionIndex(b), 1);
    EXPECT_EQ(doc->GetExtensionIndex(nullptr), -1);
    // The whole ID has to match; a common beginning is not enough.
    EXPECT_EQ(doc->FindExtension(L"Ext"), nullptr);
}

TEST_F(DocQueriesTest, UnitConversionsWorkInPlace)
{
    // One unit is 0.5 mm, so the point (2, 4) becomes (1, 2) in millimetres, and its x is 1 / 25.4
    // in inches. Each conversion overwrites its argument, so every step starts from the result of
    // the one before.
    auto doc = Load(DocumentXml("<DefaultUnit>0.5</DefaultUnit>", ""));
    __EK_POS pos{2, 4};
    doc->PointUnitToMM(&pos);
    EXPECT_DOUBLE_EQ(pos.x, 1);
    EXPECT_DOUBLE_EQ(pos.y, 2);
    doc->PointMMToUnit(&pos);
    EXPECT_DOUBLE_EQ(pos.y, 4);
    doc->PointUnitToInch(&pos);
    EXPECT_DOUBLE_EQ(pos.x, 1 / 25.4);
    doc->PointInchToUnit(&pos);
    EXPECT_DOUBLE_EQ(pos.x, 2);
    __EK_BOX box{2, 4, 6, 8};
    doc->BoxUnitToMM(&box);
    EXPECT_DOUBLE_EQ(box.bottom, 4);
    doc->BoxMMToUnit(&box);
    EXPECT_DOUBLE_EQ(box.right, 6);
    doc->BoxUnitToInch(&box);
    EXPECT_DOUBLE_EQ(box.left, 1 / 25.4);
    doc->BoxInchToUnit(&box);
    EXPECT_DOUBLE_EQ(box.top, 4);
    // Null arguments are accepted and ignored.
    doc->PointUnitToMM(nullptr);
    doc->BoxInchToUnit(nullptr);
}

TEST_F(DocQueriesTest, AnUnprotectedDocumentAnswersOwnerAndHasNoSegments)
{
    auto doc = Load(DocumentXml("", ""));
    // Without protection any password gives 99, the same level the document reports by itself.
    EXPECT_EQ(doc->CheckPassword(L"anything"), 99);
    EXPECT_EQ(doc->GetAccessLevel(), 99);
    const int32_t* ids = nullptr;
    uint32_t count = 7;
    // The segment queries answer 1 when there are no segments, while looking up a page's segment
    // gives 0.
    EXPECT_EQ(doc->GetSegmentIDs(&ids, &count), 1);
    EXPECT_EQ(doc->GetSegmentOfPage(1), 0);
    const XEKPageRange* ranges = nullptr;
    int rangeCount = 0;
    EXPECT_EQ(doc->GetSegmentPageRanges(1, &ranges, &rangeCount), 1);
    XEKSegmentInfo* info = nullptr;
    EXPECT_EQ(doc->GetSegmentInfo(1, &info), 1);
}

TEST_F(DocQueriesTest, ReleaseBufferFreesValuesOfTheFirstKindOnly)
{
    auto doc = Load(DocumentXml("", ""));
    struct Case {
        int type;
        int expected;
    } cases[] = {{1, 0}, {2, 3}, {7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* value = new XEKSignatureValue();
        value->data = new uint8_t[4];
        value->size = 4;
        // Type 1 frees both the structure and its data and answers 0, so the value must not be
        // touched afterwards. Types 2 and 7 are refused with different codes.
        EXPECT_EQ(doc->ReleaseBuffer(c.type, value), c.expected);
        // A refused value still belongs to the caller, and its array has to go before the
        // structure that points to it.
        if (c.expected != 0) {
            delete[] value->data;
            delete value;
        }
    }
    EXPECT_EQ(doc->ReleaseBuffer(1, nullptr), 0);
}

TEST_F(DocQueriesTest, AStructureRootThatDoesNotLoadIsNotTriedAgain)
{
    // A book without a story part derives its story from the pages.
    auto plain = Load(DocumentXml("", ""));
    CXEKStructureDoc* derived = plain->GetStructureDocObject();
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->GetMode(), 1);
    // The derived story is kept: asking for the built one gives the same object, not a second one.
    EXPECT_EQ(plain->GetBuiltStructureDocObject(), derived);
    EXPECT_EQ(plain->GetStructureDocument(0), nullptr);
    EXPECT_EQ(plain->GetStructureDocument(2), nullptr);
    // A story part the package lacks, and one that is there but does not
    // read, answer alike; afterwards the book derives its story.
    Write(L"/Doc_0/Story/broken.xml", "<StructureRoot><Story");
    for (const char* name : {"missing", "broken"}) {
        SCOPED_TRACE(name);
        auto broken = Load(DocumentXml("", std::string("<StructureRoot>Story/") + name + ".xml</StructureRoot>"));
        // Has to be checked before the next call, because the failed read empties the path. That
        // empty path is what keeps the document from trying the part again.
        EXPECT_EQ(broken->structureRoot, (L"/Doc_0/Story/" + CWideString(name, 1) + L".xml").GetString());
        EXPECT_EQ(broken->GetStructureDocument(0), nullptr);
        EXPECT_TRUE(broken->structureRoot.IsEmpty());
        // The failed story must not stay registered in the context, which the documents of this
        // test share.
        EXPECT_EQ(m_context.GetStructureDoc(), nullptr);
        CXEKStructureDoc* derived = broken->GetStructureDocObject();
        ASSERT_NE(derived, nullptr);
        EXPECT_EQ(derived->GetMode(), 1);
    }
}

TEST_F(DocQueriesTest, DefaultFontsComeFromTheFontCache)
{
    auto doc = Load(DocumentXml("", ""));
    EXPECT_EQ(doc->GetDefaultFontName(0), L"Arial");
    EXPECT_EQ(doc->GetDefaultFontName(134), L"SimSun");
    // A character set without a default changes nothing and still answers 0.
    EXPECT_EQ(doc->SetDefaultFont(L"Serif", 7), 0);
    EXPECT_EQ(doc->GetDefaultFontName(0), L"Arial");
}

TEST_F(DocQueriesTest, AFormsPartLoadsWithTheDocumentAndOneThatFailsIsLeftOut)
{
    // The form names a default data part, d.xml, which this test does not write; the forms are
    // loaded all the same.
    Write(L"/Doc_0/Forms.xml", "<?xml version='1.0' encoding='UTF-8'?><Forms><Form ID='1' Name='order'>"
                               "<DefaultFormData>d.xml</DefaultFormData></Form></Forms>");
    auto doc = Load(DocumentXml("", "<Forms>Forms.xml</Forms>"));
    ASSERT_NE(doc->GetForms(), nullptr);
    EXPECT_EQ(doc->GetForms()->GetPartName(), L"/Doc_0/Forms.xml");
    EXPECT_NE(doc->GetForms()->FindFormByName(L"order"), nullptr);
    auto without = Load(DocumentXml("", "<Forms>Missing.xml</Forms>"));
    EXPECT_EQ(without->GetForms(), nullptr);
    // The document loads without its forms but keeps their resolved path, unlike a structure root,
    // whose path is cleared on failure.
    EXPECT_EQ(without->forms, L"/Doc_0/Missing.xml");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
