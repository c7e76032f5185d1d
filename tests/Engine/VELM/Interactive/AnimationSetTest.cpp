/*
 * Exercises animation sets and their items through editing calls, XML output and a read-back of
 * that output. A test fills a set either by its fields or through the element that EnsureElement
 * returns, then has that element write into a writer and compares the text or the returned code.
 * To reach the error codes in the middle of a write, a writer subclass counts starts and fails at
 * a chosen one. The round trip goes the long way instead: the XML is stored as page content,
 * loaded into a page, and the bound TimeLine is saved again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// A writer whose n-th attribute or element start fails (0: none fails).
class CFailAtWriter final : public CXMLWriter {
public:
    // failAt counts from 1, because the counter is raised before it is compared; with 0 the
    // comparison never matches.
    CFailAtWriter(IEosStream* stream, const CWideString* path, int failAt)
        : CXMLWriter(stream, path), m_failAt(failAt)
    {
    }
    int StartAttribute(const wchar_t* name) override
    {
        // Attributes and elements share one counter, so n is a position in the whole output order.
        // The failing start returns 1 without reaching the base writer, and later starts work
        // again. A caller that ignored the 1 would therefore carry on and end with a different
        // code.
        return ++m_count == m_failAt ? 1 : CXMLWriter::StartAttribute(name);
    }
    int StartElement(const wchar_t* name) override
    {
        return ++m_count == m_failAt ? 1 : CXMLWriter::StartElement(name);
    }

private:
    int m_failAt;
    int m_count = 0;
};

// The set's Animation content; *result gets the writer's code.
std::string Written(CXEKAnimationSet& set, int* result = nullptr)
{
    // The element's Write adds attributes and children to an element that is already open. The
    // helper opens it under the name given here, just as WriteFailingAt does by hand.
    return VelmWrittenXml(
        L"Animation", [&](CXMLWriter* writer) { return set.EnsureElement()->Write(writer, 16, 0x102); }, result);
}

// The code of writing the set with the n-th start failing.
int WriteFailingAt(CXEKAnimationSet& set, int failAt)
{
    IEosStream* stream = nullptr;
    // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in
    // a function that returns int.
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    const CWideString path(L"/Doc_0/Pages/Page_0/Page.xml");
    int result = 0;
    {
        // The root's start is the first the writer counts.
        CFailAtWriter writer(stream, &path, failAt + 1);
        // With failAt 1 the writer fails at its second start: the root takes count 1, and the
        // first attribute of the set takes count 2.
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        EXPECT_EQ(writer.WriteDeclaration(&settings), 0);
        EXPECT_EQ(writer.StartElement(L"Animation"), 0);
        result = set.EnsureElement()->Write(&writer, 16, 0x102);
    }
    // The inner block has ended the writer's life by now. It was given the raw stream pointer, so
    // the stream has to outlive it.
    ReleaseStream(&stream);
    return result;
}

} // namespace

// The attribute table: a name gives its lowest code within the kind's
// range, exactly spelt; codes set the table's names.
TEST(AnimationSetTest, AttributeCodes)
{
    CXEKSetAnimation set;
    CXEKSimpleAnimation simple;
    CXEKColorAnimation color;
    // The expected code depends on the kind of item as well as on the name: "FillColor" is 29 for
    // a set animation but 0, meaning no match, for a simple one. "width" gives 0 because of its
    // small w.
    const struct {
        CXEKAttributeAnimation* item;
        const wchar_t* name;
        int code;
    } cases[] = {{&set, L"Width", 5},      {&set, L"Stroke", 41},      {&set, L"FillColor", 29},
                 {&simple, L"FillColor", 0}, {&simple, L"width", 0},   {&color, L"StrokeColor", 30},
                 {&color, L"Alpha", 0},     {&set, L"ReflectMethod", 53}};
    for (const auto& c : cases) {
        c.item->attributeName = c.name;
        EXPECT_EQ(c.item->GetAttributeCode(), c.code) << c.code;
    }
    simple.attributeName = L"Size";
    // A refused code must leave the old name in place. 29 is the code the set animation gives for
    // "FillColor", and it is outside what a simple animation accepts.
    EXPECT_EQ(simple.EnsureElement()->SetAttributeByCode(29), EngineResult::kInvalidArgument);
    EXPECT_EQ(simple.attributeName, L"Size");
    // 31 also stands for "FillColor", although the set animation reads that name as 29. Names
    // repeat in the table, so setting a code and reading it back need not give the same number.
    EXPECT_EQ(color.EnsureElement()->SetAttributeByCode(31), 0);
    EXPECT_EQ(color.attributeName, L"FillColor");
    // Code 2 is refused here, while the simple animation in the next test takes it and gets
    // "Alpha".
    CXEKMotionAnimation motion;
    EXPECT_EQ(motion.EnsureElement()->SetAttributeByCode(2), EngineResult::kInvalidArgument);
}

// What a set writes: ID lists, triggers, each kind's element with the
// attributes that are set, times in seconds or milliseconds.
TEST(AnimationSetTest, WritesSetsAndItems)
{
    CXEKAnimationSet set;
    CXEKAnimationSetElement* edit = set.EnsureElement();
    const int32_t ids[] = {3, 7};
    ASSERT_EQ(edit->SetRefIDs(ids, 2), 0);
    edit->SetTrigger(CXEKAnimationSet::kAfterPrevious);
    CXEKSimpleAnimation* simple = edit->AddSimpleAnimation();
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->GetParent(), &set);
    CXEKAnimationElement* item = simple->EnsureElement();
    // The attribute name is set first but comes last in the expected text: the writer has its own
    // fixed order, whatever order the setters are called in.
    ASSERT_EQ(item->SetAttributeByCode(2), 0);
    item->SetTo(L"1");
    // Both To and By are set, and the expected text has To alone. The colour item below, which has
    // no To, does write its By.
    item->SetBy(L"0.5");
    // Durations are held in milliseconds: 2500 is written as "2.5" in seconds, 50 as "50ms". The
    // zero End is left out, and the indefinite flag of RepeatCount wins over its value of 0.
    item->SetDuration(CDuration{2500, false});
    item->SetBegin(CDuration{50, false});
    item->SetEnd(CDuration{0, false});
    item->SetRepeatCount(CDuration{0, true});
    item->SetFill(1);
    item->SetAccumulate(1);
    CXEKMotionAnimation* motion = edit->AddMotionAnimation();
    auto* moving = static_cast<CXEKMotionAnimationElement*>(motion->EnsureElement());
    moving->SetPath(L"S 0 0 L 10 0");
    // An angle of 0 leaves no attribute behind, so the expected motion element has nothing but its
    // path.
    moving->SetRotateAngle(0);
    CXEKColorAnimation* color = edit->AddColorAnimation();
    color->attributeName = L"FillColor";
    color->by = L"[R 1 2 3]";
    EXPECT_EQ(Written(set),
              "<Animation RefIDList=\"[3 7]\" Trigger=\"Sequence\">"
              "<SimpleAnimation To=\"1\" Begin=\"50ms\" Duration=\"2.5\" RepeatCount=\"indefinite\" Fill=\"Freeze\" "
              "Accumulate=\"Sum\" AttributeName=\"Alpha\"/>"
              "<MotionAnimation Path=\"S 0 0 L 10 0\"/>"
              "<ColorAnimation By=\"[R 1 2 3]\" AttributeName=\"FillColor\"/></Animation>");

    // Types 1 and 2 write a RotateType and type 3 writes the angle instead. An angle as close to
    // zero as 0.00001 counts as none, and the unknown type 7 writes nothing even with an angle of
    // 5.
    const struct {
        int rotate;
        double angle;
        const char* written;
    } rotations[] = {{1, 0, " RotateType=\"Auto\""}, {2, 0, " RotateType=\"AutoReverse\""},
                     {3, 90, " RotateAngle=\"90\""}, {3, 0.00001, ""}, {7, 5, ""}};
    for (const auto& r : rotations) {
        motion->rotateType = r.rotate;
        motion->rotateAngle = r.angle;
        const std::string xml = Written(set);
        // The searched text runs from the path to the closing "/>", so an unexpected attribute
        // after the path fails the test too.
        EXPECT_NE(xml.find(std::string("Path=\"S 0 0 L 10 0\"") + r.written + "/>"), std::string::npos) << xml;
    }
}

// Every failure of a set's writer, and that it stops at the first.
TEST(AnimationSetTest, WriteFailures)
{
    {
        // One set is completed bit by bit, and each write reports the next thing it lacks. This
        // fixes the order of the checks: targets, trigger, items, then the item's value and its
        // attribute name.
        CXEKAnimationSet set;
        int result = 0;
        Written(set, &result);
        EXPECT_EQ(result, CXEKAnimationSetElement::kNoTargets);
        const int32_t id = 5;
        set.EnsureElement()->SetRefIDs(&id, 1);
        // The target list is already in the output when the trigger is found to be bad, and it
        // stands directly after "<Animation ", at position 11. Checks and output are interleaved,
        // so a failed write leaves a partial element.
        EXPECT_EQ(Written(set, &result).find("RefIDList=\"[5]\""), std::string("<Animation ").size());
        EXPECT_EQ(result, CXEKAnimationSetElement::kBadTrigger);
        set.trigger = 1;
        Written(set, &result);
        EXPECT_EQ(result, CXEKAnimationSetElement::kNoItems);
        CXEKSetAnimation* item = set.EnsureElement()->AddSetAnimation();
        Written(set, &result);
        EXPECT_EQ(result, CXEKAnimationElement::kNoValue);
        item->to = L"1";
        Written(set, &result);
        EXPECT_EQ(result, CXEKAnimationElement::kNoAttributeName);
        item->attributeName = L"Alpha";
        Written(set, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(set.EnsureElement()->Write(nullptr, 16, 0x102), EngineResult::kInvalidArgument);
    }
    // The n-th start fails: its location code, nothing after it.
    CXEKAnimationSet set;
    const int32_t id = 5;
    set.EnsureElement()->SetRefIDs(&id, 1);
    set.trigger = CXEKAnimationSet::kWithPrevious;
    CXEKSetAnimation* item = set.EnsureElement()->AddSetAnimation();
    item->attributeName = L"Alpha";
    item->from = L"0";
    item->to = L"1";
    item->begin = CDuration{1000, false};
    item->additive = 1;
    // The codes follow the output order: two attributes of the set, the start of the SetAnimation
    // element, then its five attributes with the name last. That makes eight starts, so the ninth
    // entry is never reached by the failure and the write returns 0.
    const int expected[] = {CXEKAnimationSetElement::kWriteTargets, CXEKAnimationSetElement::kWriteParallel,
                            CXEKAnimationSetElement::kWriteSet,     CXEKAnimationElement::kWriteFrom,
                            CXEKAnimationElement::kWriteTo,         CXEKAnimationElement::kWriteBegin,
                            CXEKAnimationElement::kWriteAdditive,   CXEKAnimationElement::kWriteSetName,
                            0};
    for (int n = 0; n < static_cast<int>(std::size(expected)); ++n)
        EXPECT_EQ(WriteFailingAt(set, n + 1), expected[n]) << n + 1;
}

// Editing: ID lists replaced whole, items removed by index, and a set's
// items dropped at once.
TEST(AnimationSetTest, Editing)
{
    CXEKAnimationSet set;
    CXEKAnimationSetElement* edit = set.EnsureElement();
    EXPECT_EQ(set.QueryInterface(13), &set);
    EXPECT_EQ(set.QueryInterface(93), edit);
    // The set does not answer to 15, although the simple animation further down does.
    EXPECT_EQ(set.QueryInterface(15), nullptr);
    // A null list is refused when the count is not zero.
    EXPECT_EQ(edit->SetRefIDs(nullptr, 2), EngineResult::kInvalidArgument);
    const int32_t first[] = {1, 2, 3};
    const int32_t second[] = {9};
    ASSERT_EQ(edit->SetRefIDs(first, 3), 0);
    ASSERT_EQ(edit->SetRefIDs(second, 1), 0);
    EXPECT_EQ(set.GetTargetCount(), 1);
    EXPECT_EQ(set.GetTargetId(0), 9);
    edit->ClearRefIDs();
    EXPECT_EQ(set.GetTargetCount(), 0);

    // With no items yet, removing reports a bad argument, while moving has a code of its own for
    // the absent list.
    EXPECT_EQ(edit->RemoveItem(0), EngineResult::kInvalidArgument);
    EXPECT_EQ(edit->MoveItem(0, 1), CXEKAnimationSetElement::kMoveNoList);
    CXEKSimpleAnimation* a = edit->AddSimpleAnimation();
    CXEKSetAnimation* b = edit->AddSetAnimation();
    EXPECT_EQ(a->GetKind(), CXEKAnimation::kSimple);
    EXPECT_EQ(b->GetKind(), CXEKAnimation::kSet);
    EXPECT_EQ(a->QueryInterface(15), a);
    EXPECT_EQ(a->QueryInterface(16), a);
    EXPECT_EQ(a->QueryInterface(17), nullptr);
    EXPECT_EQ(b->QueryInterface(97), b->EnsureElement());
    EXPECT_EQ(edit->RemoveItem(2), EngineResult::kInvalidArgument);
    CXEKColorAnimation* c = edit->AddColorAnimation();
    // The items go from a, b, c to c, a, b. The second index is the place the item has after the
    // move, so moving 0 to 2 later puts c at the very end again.
    ASSERT_EQ(edit->MoveItem(2, 0), 0);
    EXPECT_EQ(set.GetItem(0), c);
    EXPECT_EQ(set.GetItem(1), a);
    // Moving an item onto its own place is an error, not a silent success, and so is a destination
    // equal to the count.
    EXPECT_EQ(edit->MoveItem(1, 1), EngineResult::kInvalidArgument);
    EXPECT_EQ(edit->MoveItem(0, 3), EngineResult::kInvalidArgument);
    ASSERT_EQ(edit->MoveItem(0, 2), 0);
    EXPECT_EQ(set.GetItem(2), c);
    // Higher index first: c leaves from 2, then a from 0, and b moves down to 0.
    ASSERT_EQ(edit->RemoveItem(2), 0);
    ASSERT_EQ(edit->RemoveItem(0), 0);
    EXPECT_EQ(set.GetItem(0), b);
    EXPECT_EQ(edit->ClearItems(), 0);
    EXPECT_EQ(set.GetItemCount(), 0);
}

namespace {

class TimeLineRoundTripTest : public VelmBookTest {
protected:
    // The TimeLine of a page part around the element, as its writer writes
    // it.
    std::string BindAndWrite(const std::string& timeline)
    {
        Write(L"/Doc_0/Pages/Page_0/Content.xml", "<Page>" + timeline + "</Page>");
        // The format has to be set before the content is loaded. It is the same pair that Save
        // gets below, there in the opposite order.
        m_context.SetFormat(0x102, 16);
        CXEKPage page;
        page.SetContext(&m_context);
        page.SetPath(L"/Doc_0/Pages/Page_0/Content.xml");
        EXPECT_EQ(page.LoadContent(), 0);
        // A page that bound no TimeLine gives an empty text, which fails the comparison instead of
        // dereferencing null.
        if (page.timeLine == nullptr)
            return "";
        return VelmWrittenXml(L"TimeLine", [&](CXMLWriter* writer) {
            return page.timeLine->EnsureElement()->Save(writer, 16, 0x102);
        });
    }
};

} // namespace

// A TimeLine read and written comes back the same, and so again.
TEST_F(TimeLineRoundTripTest, WrittenTimeLinesBindBack)
{
    // The input is deliberately not in the writer's form: single quotes, and AttributeName in
    // front. The first pass is therefore compared with normalised text.
    const std::string first = BindAndWrite(
        "<TimeLine ID='9'><Animation RefIDList='[3 7]' Trigger='Click'>"
        "<SimpleAnimation AttributeName='Alpha' From='0.2' To='1' Begin='0.5' Duration='50ms' RepeatCount='2.5' "
        "Fill='Freeze' Additive='Sum' Accumulate='Sum'/>"
        "<MotionAnimation Path='S 0 0 L 10 0' RotateType='AutoReverse' End='indefinite'/></Animation>"
        "<Animation RefIDList='[4]' Trigger='Parallel'><SetAnimation AttributeName='Invisible' To='true' "
        "RepeatDuration='3'/><ColorAnimation AttributeName='FillColor' By='[R 1 2 3]' End='2'/>"
        "<MotionAnimation Path='S 1 1 L 2 2' RotateAngle='45'/></Animation></TimeLine>");
    EXPECT_EQ(first,
              "<TimeLine ID=\"9\"><Animation RefIDList=\"[3 7]\" Trigger=\"Click\">"
              "<SimpleAnimation From=\"0.2\" To=\"1\" Begin=\"0.5\" Duration=\"50ms\" RepeatCount=\"2.5\" "
              "Fill=\"Freeze\" Additive=\"Sum\" Accumulate=\"Sum\" AttributeName=\"Alpha\"/>"
              "<MotionAnimation End=\"indefinite\" Path=\"S 0 0 L 10 0\" RotateType=\"AutoReverse\"/></Animation>"
              "<Animation RefIDList=\"[4]\" Trigger=\"Parallel\"><SetAnimation To=\"true\" RepeatDuration=\"3\" "
              "AttributeName=\"Invisible\"/><ColorAnimation By=\"[R 1 2 3]\" End=\"2\" "
              "AttributeName=\"FillColor\"/><MotionAnimation Path=\"S 1 1 L 2 2\" RotateAngle=\"45\"/>"
              "</Animation></TimeLine>");
    // The second pass feeds the writer its own output, so here the text must match exactly.
    EXPECT_EQ(BindAndWrite(first), first);
}

}  // namespace ORVIA_UNITY_ID
