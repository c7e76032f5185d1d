/*
 * Binds a single unit element onto a bare CXEKGraphicUnit and checks the attributes and children
 * common to graphic units. BindUnit builds the description for the asked version, parses the text
 * and returns the result with the log as text; the unit itself stays with the test. One test
 * follows a full unit through three format versions, the other goes through annotations that are
 * accepted, refused or repeated. A refused annotation does not fail the parse, so the unit's annot
 * pointer and the log show the outcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "support/velm/BindProbe.h"

namespace ORVIA_UNITY_ID {

namespace {

// A unit element with only the common group, bound onto a bare unit.
struct UnitOutcome {
    std::wstring log;
    int result = -1;
};

// Each call has its own context and log, so the returned text covers this one parse.
UnitOutcome BindUnit(int32_t version, const std::string& xml, CXEKGraphicUnit& unit)
{
    CXEKSchemaSet* set = CXEKSchemaSet::Get(version, 16);
    CXEKElementDesc* root = XEKAddGraphicUnitCommon<CXEKGraphicUnit>(set, XEKElement(set, L"Unit", kXEKUseRequired));
    // Held until the handler that was given root is gone, which the inner block sees to.
    root->AddRef();
    CXEKDocContext context(L"/tmp");
    CXEKDiagLog& log = context.GetDiagLog();
    log.enabled = true;
    unit.SetContext(&context);
    UnitOutcome out;
    {
        CXEKSaxHandler handler(root, &unit, &log);
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        out.result = parser.ParseBuffer(xml.data(), int64_t(xml.size()));
    }
    root->Release();
    out.log = DescribeLog(log);
    // The unit lives on in the caller after the local context is gone, so the pointer is cleared.
    unit.SetContext(nullptr);
    return out;
}

// Flag, Creator and LastModDate must be present, the last two not empty, or the annotation is
// dropped; AnnotationChecks goes through these cases.
const char kAnnot[] = "<Annot Type='stamp' Creator='me' Flag='5' LastModDate='2013- 5- 6T 9: 4: 7'><Remark>r</Remark>"
                      "<CustomInfomation>c</CustomInfomation><Galleries><Attachment>Att/a.bin</Attachment>"
                      "<Signature>12</Signature></Galleries></Annot>";

TEST(GraphicUnitGroupTest, CommonAttributesAndChildren)
{
    const std::string xml = std::string("<Unit ID='7' Name='n' Invisible='true' Alpha='0.5'><Actions><Action "
                                        "Event='FO'><URI URI='u'/></Action></Actions>") +
                            kAnnot +
                            "<CustomObject AppName='app' AppVersion='2'><Property Type='t' Data='d'/>"
                            "<Property Type='u' Data='e'/></CustomObject><CustomObject AppName='b' AppVersion='1'>"
                            "<Property Type='x' Data='y'/></CustomObject></Unit>";
    // At 0x100 CustomObject is not known in a unit: each of the two is reported with 1003 and
    // skipped, while the rest binds as in the later versions.
    const struct {
        int32_t version;
        size_t customObjects;
        const wchar_t* log;
    } cases[] = {{0x102, 2, L""}, {0x101, 2, L""}, {0x100, 0, L"2:1003:CustomObject@/Unit; 2:1003:CustomObject@/Unit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CXEKGraphicUnit unit;
        const UnitOutcome out = BindUnit(c.version, xml, unit);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.log, c.log);
        EXPECT_EQ(unit.id, 7);
        ASSERT_NE(unit.name, nullptr);
        EXPECT_EQ(*unit.name, L"n");
        EXPECT_TRUE(unit.invisible);
        EXPECT_FLOAT_EQ(unit.alpha, 0.5f);
        ASSERT_NE(unit.actions, nullptr);
        EXPECT_EQ(unit.actions->GetParent(), &unit);
        ASSERT_NE(unit.annot, nullptr);
        const CXEKAnnot& annot = *unit.annot;
        EXPECT_EQ(annot.GetParent(), &unit);
        EXPECT_EQ(annot.type, 10);
        EXPECT_EQ(annot.flag, 5);
        EXPECT_EQ(annot.customInfomation, L"c");
        ASSERT_NE(annot.galleries, nullptr);
        EXPECT_EQ(annot.galleries->attachment.GetPath(), L"Att/a.bin");
        // The attachment's parent is the annotation, not the galleries object that holds it.
        EXPECT_EQ(annot.galleries->attachment.GetParent(), unit.annot);
        EXPECT_EQ(annot.galleries->signature, 12);
        // The list may be null when nothing was bound, which counts as 0.
        EXPECT_EQ(unit.customObject != nullptr ? unit.customObject->size() : 0, c.customObjects);
        if (c.customObjects == 2) {
            const CXEKCustomObject& first = *unit.customObject->front();
            EXPECT_EQ(first.appName, L"app");
            ASSERT_EQ(first.property->size(), 2u);
            EXPECT_EQ((*first.property)[1]->data, L"e");
        }
    }
}

TEST(GraphicUnitGroupTest, AnnotationChecks)
{
    const struct {
        std::string annot;
        // Tells whether unit.annot is set. A repeated Annot is skipped and the first stays: Note
        // gives type 2, and the Link after it changes nothing.
        bool bound;
        // Compared only in rows that bind; in the others the 0 is not used.
        int32_t type;
        // An empty Creator or LastModDate gives two entries, the check's own and then 1023 for the
        // dropped element, while a missing Flag gives only 1009.
        const wchar_t* log;
    } cases[] = {
        {"<Annot Type='Circle' Creator='a' Flag='0' LastModDate='d'/>", true, 0, L""},
        {"<Annot Type='note' Creator='' Flag='0' LastModDate='d'/>", false, 0, L"2:1261:@; 2:1023:Annot@/Unit/Annot"},
        {"<Annot Type='note' Creator='a' Flag='0' LastModDate=''/>", false, 0, L"2:1260:@; 2:1023:Annot@/Unit/Annot"},
        {"<Annot Type='note' Creator='a' LastModDate='d'/>", false, 0, L"2:1009:Flag@/Unit/Annot"},
        {"<Annot Type='Note' Creator='a' Flag='0' LastModDate='d'/><Annot Type='Link' Creator='a' Flag='0' "
         "LastModDate='d'/>",
         true, 2, L"2:1008:Annot@/Unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.annot);
        CXEKGraphicUnit unit;
        const UnitOutcome out = BindUnit(0x102, "<Unit ID='1'>" + c.annot + "</Unit>", unit);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.log, c.log);
        ASSERT_EQ(unit.annot != nullptr, c.bound);
        if (unit.annot != nullptr) {
            EXPECT_EQ(unit.annot->type, c.type);
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
