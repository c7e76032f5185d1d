/*
 * Checks what graphic units share: drawing under annotation flags, writing common attributes and
 * children, custom objects, actions and interface lookup. A small rectangle unit stands in for
 * real content and records the matrix of each draw. Changes go through the companion from
 * EnsureUnitElement, and most results are read back from the unit, so the tests also show that
 * both work on the same data. XEKRegisterUnitParts runs first in the tests that use annotations,
 * attribute or child writing, or actions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmModelDoubles.h"
#include "support/velm/VelmTestUnit.h"

namespace ORVIA_UNITY_ID {

namespace {

// Scales by 2 and moves by (10, 20), so a lost scale or a lost offset would each show up.
const CFloatMatrix kPlace{2, 0, 0, 2, 10, 20};

// Compares with a tolerance because the expected matrices are reached through floating-point
// division and rotation.
bool Near(const CFloatMatrix& a, const CFloatMatrix& b)
{
    return std::fabs(a.a - b.a) < 1e-4 && std::fabs(a.b - b.b) < 1e-4 && std::fabs(a.c - b.c) < 1e-4 &&
           std::fabs(a.d - b.d) < 1e-4 && std::fabs(a.e - b.e) < 1e-4 && std::fabs(a.f - b.f) < 1e-4;
}

} // namespace

// Hidden annotations never draw; non-printing ones draw on screen only;
// fixed-zoom ones undo the view zoom in front of the object's matrix.
TEST(GraphicUnitTest, DrawUnitFollowsTheAnnotationFlags)
{
    XEKRegisterUnitParts();
    // The view is given as x zoom, y zoom and rotation in degrees. The two zooms differ so that
    // swapping the axes would be noticed.
    const double zoom2[3] = {2, 4, 0};
    const double zoom1[3] = {1.00001, 1, 0};
    // The matrix is compared only when drawn is true; the cases that draw nothing leave it at {}.
    struct Case {
        const char* name;
        bool annotated;
        int32_t flag;
        bool print;
        const double* view;
        bool drawn;
        CFloatMatrix matrix;
    };
    // At zoom 2 and 4 the scale of 2 becomes 2/2 = 1 and 2/4 = 0.5, while the offset stays (10,
    // 20) because the zoom is undone in front of the matrix. The hidden case is also printable,
    // which shows that hidden wins. A unit without an annotation prints although no printable flag
    // is set.
    const Case cases[] = {
        {"no annotation", false, 0, true, nullptr, true, kPlace},
        {"hidden on screen", true, CXEKAnnot::kFlagHidden | CXEKAnnot::kFlagPrintable, false, nullptr, false, {}},
        {"not printable, screen", true, 0, false, nullptr, true, kPlace},
        {"not printable, print", true, 0, true, nullptr, false, {}},
        {"printable, print", true, CXEKAnnot::kFlagPrintable, true, nullptr, true, kPlace},
        {"fixed zoom without view", true, CXEKAnnot::kFlagFixedZoom, false, nullptr, true, kPlace},
        {"fixed zoom at 1", true, CXEKAnnot::kFlagFixedZoom, false, zoom1, true, kPlace},
        {"fixed zoom at 2 and 4", true, CXEKAnnot::kFlagFixedZoom, false, zoom2, true, {1, 0, 0, 0.5, 10, 20}},
        {"fixed rotation without rotation", true, CXEKAnnot::kFlagFixedRotation, false, zoom2, true, kPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new unit for each case, so drawn holds the draws of that case alone.
        CTestRectUnit unit(1, 0, 0, 4, 4);
        if (c.annotated)
            unit.EnsureUnitElement()->GetOrCreateAnnot()->flag = c.flag;
        CCallLogDevice device(32, 32, c.print, c.view);
        CXEKGraphicUnit::DrawUnit(&unit, &device, kPlace, nullptr);
        // Must be an ASSERT: drawn[0] is read below and would be out of range after a missed draw.
        ASSERT_EQ(unit.drawn.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_TRUE(Near(unit.drawn[0], c.matrix));
        }
    }
}

TEST(GraphicUnitTest, FixedRotationTurnsBackTheView)
{
    XEKRegisterUnitParts();
    // A quarter turn at zoom 1. Undoing it on the identity matrix leaves a = cos 90 = 0 and b = 1
    // or -1; the absolute value below accepts either direction.
    const double turned[3] = {1, 1, 90};
    CTestRectUnit unit(1, 0, 0, 4, 4);
    unit.EnsureUnitElement()->GetOrCreateAnnot()->flag = CXEKAnnot::kFlagFixedRotation;
    CCallLogDevice device(32, 32, false, turned);
    CXEKGraphicUnit::DrawUnit(&unit, &device, CFloatMatrix(), nullptr);
    ASSERT_EQ(unit.drawn.size(), 1u);
    EXPECT_NEAR(std::fabs(unit.drawn[0].b), 1, 1e-4);
    EXPECT_NEAR(unit.drawn[0].a, 0, 1e-4);
}

// Alpha is written only strictly between 0 and 1, or at 0.
TEST(GraphicUnitTest, CommonAttributesFollowTheAlphaRule)
{
    struct Case {
        float alpha;
        bool written;
    };
    // Values outside 0 to 1 are left out rather than clamped, and 0.99999 already counts as 1.
    const Case cases[] = {{1.0f, false}, {0.5f, true}, {0.0f, true}, {1.5f, false}, {-0.5f, false}, {0.99999f, false}};
    XEKRegisterUnitParts();
    for (const Case& c : cases) {
        CTestRectUnit unit(7, 0, 0, 1, 1);
        unit.EnsureUnitElement()->SetAlpha(c.alpha);
        int result = -1;
        const std::string xml = XEKWrittenXml(
            [&](CXMLWriter* writer) {
                // Attributes need an open element, so the test supplies one and passes on the code
                // of the attribute call after closing it.
                writer->StartElement(L"Path");
                const int r = unit.EnsureUnitElement()->WriteCommonAttributes(writer, 16, 0x102);
                writer->EndElement(L"Path");
                return r;
            },
            &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(xml.find("Alpha") != std::string::npos, c.written) << c.alpha << " " << xml;
    }
    // The exact text fixes the order ID, Name, Invisible, and shows that a unit whose alpha was
    // not set writes no Alpha.
    CTestRectUnit named(8, 0, 0, 1, 1);
    named.EnsureUnitElement()->SetName(L"Logo");
    named.EnsureUnitElement()->SetInvisible(true);
    int result = -1;
    const std::string xml = XEKWrittenXml(
        [&](CXMLWriter* writer) {
            writer->StartElement(L"Path");
            const int r = named.EnsureUnitElement()->WriteCommonAttributes(writer, 16, 0x102);
            writer->EndElement(L"Path");
            return r;
        },
        &result);
    EXPECT_EQ(xml, "<Path ID=\"8\" Name=\"Logo\" Invisible=\"true\"/>");
    // Setting an empty name removes it: the getter gives null, not an empty string.
    named.EnsureUnitElement()->SetName(L"");
    EXPECT_EQ(named.GetName(), nullptr);
}

// A unit carrying an annotation without a type word or a custom object
// without properties fails to write with their codes rather than dropping
// them; without a form in the version or profile the custom objects are
// left out.
TEST(GraphicUnitTest, ChildrenThatCannotBeWrittenFailTheUnit)
{
    struct Case {
        bool annot;
        bool custom;
        int32_t profile;
        int32_t version;
        int result;
    };
    // The last two cases hold the same incomplete custom object as the third, but version 0x100 or
    // profile 1 leaves it out, so its missing properties cause no error.
    const Case cases[] = {
        {false, false, 16, 0x102, 0},
        {true, false, 16, 0x102, CXEKAnnotElement::kNoTypeWord},
        {false, true, 16, 0x102, CXEKCustomObject::kWriteNoProperties},
        {false, true, 16, 0x100, 0},
        {false, true, 1, 0x102, 0},
    };
    XEKRegisterUnitParts();
    for (const Case& c : cases) {
        CTestRectUnit unit(7, 0, 0, 1, 1);
        // The annotation is left as created, without a type, which is what makes the write fail.
        if (c.annot)
            unit.EnsureUnitElement()->GetOrCreateAnnot();
        if (c.custom)
            unit.EnsureUnitElement()->AddCustomObject(L"App", L"1");
        int result = -1;
        XEKWrittenXml([&](CXMLWriter* writer) { return unit.EnsureUnitElement()->WriteCommonChildren(writer, c.profile, c.version); },
                      &result);
        EXPECT_EQ(result, c.result) << c.annot << c.custom << " " << c.profile << " " << c.version;
    }
}

// Indexes follow the order of adding. The element edits the list and the unit reads it, so each
// check on the unit also tests the edit before it.
TEST(GraphicUnitTest, CustomObjectsAreFoundAndEdited)
{
    CTestRectUnit unit(1, 0, 0, 1, 1);
    CXEKGraphicUnitElement* element = unit.EnsureUnitElement();
    // An empty application name or a null version is refused with -1 and adds nothing; the count
    // of 3 below confirms it.
    EXPECT_EQ(element->AddCustomObject(L"", L"1"), -1);
    EXPECT_EQ(element->AddCustomObject(L"A", nullptr), -1);
    EXPECT_EQ(element->AddCustomObject(L"A", L"1"), 0);
    EXPECT_EQ(element->AddCustomObject(L"B", L"1"), 1);
    EXPECT_EQ(element->AddCustomObject(L"A", L"2"), 2);
    // The same name and version again returns the existing index 0 instead of adding a fourth
    // object; "A" with version "2" was a new one.
    EXPECT_EQ(element->AddCustomObject(L"A", L"1"), 0);
    EXPECT_EQ(unit.GetCustomObjectCount(), 3);
    EXPECT_EQ(unit.FindCustomObject(L"A"), 0);
    // The search starts after the given index, so -1 covers the whole list and starting from the
    // last match finds nothing.
    EXPECT_EQ(unit.FindNextCustomObject(L"A", 0), 2);
    EXPECT_EQ(unit.FindNextCustomObject(L"A", -1), 0);
    EXPECT_EQ(unit.FindNextCustomObject(L"A", 2), -1);
    EXPECT_EQ(unit.FindCustomObject(nullptr), -1);
    EXPECT_STREQ(unit.GetCustomObjectAppVersion(2), L"2");
    EXPECT_EQ(unit.GetCustomObjectAppName(3), nullptr);

    EXPECT_EQ(element->SetCustomObjectProperty(0, L"T", L"one"), 0);
    EXPECT_EQ(element->SetCustomObjectProperty(0, L"U", L"two"), 0);
    // Setting "T" again replaces its data in place: the count stays 2 and "U" keeps index 1.
    EXPECT_EQ(element->SetCustomObjectProperty(0, L"T", L"three"), 0);
    EXPECT_EQ(element->SetCustomObjectProperty(3, L"T", L"x"), EngineResult::kInvalidArgument);
    EXPECT_EQ(element->SetCustomObjectProperty(0, L"", L"x"), EngineResult::kInvalidArgument);
    EXPECT_EQ(unit.GetCustomObjectPropertyCount(0), 2);
    EXPECT_STREQ(unit.FindCustomObjectProperty(0, L"T"), L"three");
    EXPECT_EQ(unit.FindCustomObjectProperty(0, L""), nullptr);
    const wchar_t* type = nullptr;
    const wchar_t* data = nullptr;
    EXPECT_EQ(unit.GetCustomObjectProperty(0, 1, &type, &data), 0);
    EXPECT_STREQ(type, L"U");
    // An index past the end gives 1, for the property as well as for the object.
    EXPECT_EQ(unit.GetCustomObjectProperty(0, 2, &type, &data), 1);
    EXPECT_EQ(unit.GetCustomObjectProperty(5, 0, &type, &data), 1);

    EXPECT_EQ(element->RemoveCustomObjectProperty(0, L"T"), 0);
    // Object 0 still holds "U", so the type is merely not found; object 1 never had a property and
    // gives the other code.
    EXPECT_EQ(element->RemoveCustomObjectProperty(0, L"T"), CXEKCustomObject::kRemoveNoMatch);
    EXPECT_EQ(element->RemoveCustomObjectProperty(1, L"T"), CXEKCustomObject::kRemoveNoProperties);
    EXPECT_EQ(element->RemoveCustomObjectProperty(3, L"T"), EngineResult::kInvalidArgument);
    EXPECT_EQ(element->SetCustomObjectAppVersion(1, L"9"), 0);
    EXPECT_STREQ(unit.GetCustomObjectAppVersion(1), L"9");
    EXPECT_EQ(element->SetCustomObjectAppVersion(3, L"9"), EngineResult::kInvalidArgument);

    // Removing only takes the object out of the list and does not delete it. The pointer must be
    // fetched before the removal, and the caller then has to delete the object.
    CXEKCustomObject* kept = (*unit.customObject)[0];
    EXPECT_EQ(element->RemoveCustomObject(0), 0);
    EXPECT_EQ(element->RemoveCustomObject(5), 1);
    EXPECT_EQ(unit.GetCustomObjectCount(), 2);
    delete kept;
}

// A unit runs the first operation of the first action of the event; the
// document's action registration reaches every operation.
TEST(GraphicUnitTest, ActionsRunByEventAndTakeTheRegistration)
{
    XEKRegisterUnitParts();
    CTestRectUnit unit(1, 0, 0, 1, 1);
    // Without any actions there is nothing to run, which gives 1, the same code as an event that
    // no action handles.
    EXPECT_EQ(unit.RunAction(1, 0), 1);
    CXEKActions* actions = unit.EnsureUnitElement()->GetOrCreateActions();
    ASSERT_NE(actions, nullptr);
    actions->action = new std::vector<CXEKAction*>();
    auto* click = new CXEKAction();
    click->event = 2;
    // Two operations, so that the registration check below covers more than the first one.
    click->operations = new std::vector<CXEKActionOp*>{new CXEKURIAction(), new CXEKGotoAction()};
    actions->action->push_back(click);
    // kNotSupported rather than 1 shows that the action for event 2 was found and its operation
    // reached.
    EXPECT_EQ(unit.RunAction(2, 0), EngineResult::kNotSupported);
    EXPECT_EQ(unit.RunAction(3, 0), 1);

    CXEKDocContext context(L"/tmp");
    // Only the address of this variable is compared; its value plays no part.
    int registration = 0;
    context.actionRegistration = &registration;
    // The context must be set before RegisterId, which gets no registration as an argument and
    // finds it through the unit's context.
    unit.SetContext(&context);
    CXEKGraphicUnit::RegisterId(&unit, nullptr);
    for (CXEKActionOp* operation : *click->operations)
        EXPECT_EQ(operation->registration, &registration);
    unit.EnsureUnitElement()->RemoveActions();
    EXPECT_EQ(unit.GetActions(), nullptr);
}

TEST(GraphicUnitTest, UnitsOfADocumentWithoutSecurityAreInEverySegment)
{
    CTestRectUnit unit(1, 0, 0, 1, 1);
    CXEKDocContext context(L"/tmp");
    unit.SetContext(&context);
    EXPECT_TRUE(unit.IsComponentInSegment(&context));
    // Interface 122 leads to the companion element and 22 to the unit itself, so callers can get
    // from one to the other by number.
    EXPECT_EQ(unit.QueryInterface(122), unit.EnsureUnitElement());
    EXPECT_EQ(unit.QueryInterface(22), &unit);
    EXPECT_TRUE(unit.IsGraphicUnit());
}

}  // namespace ORVIA_UNITY_ID
