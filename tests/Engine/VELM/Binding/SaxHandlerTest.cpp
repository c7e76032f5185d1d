/*
 * Checks how a stream of parser events is bound into an object tree under a schema, and which
 * mistakes are skipped, logged or fatal. The table cases run whole documents through BindToyXml
 * and compare the result, a dump of the tree, the log and the count of objects left alive. Later
 * tests drive the handler by hand, to send typed values, to send events outside an element, to
 * drop it with elements still open, or to starve it of memory. In both styles a refused element is
 * left out while its siblings still bind, whereas an event outside the root throws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "support/common/FailingAllocations.h"
#include "support/velm/BindProbe.h"
#include "support/velm/BindToy.h"

namespace ORVIA_UNITY_ID {

namespace {

// A document with its expected outcome. The dump and the log are compared as whole strings, so an
// extra log entry or an entry in another order fails the case just as a missing one does.
struct Case {
    const char* name;
    std::string xml;
    bool ends;            // the parse fails
    const wchar_t* bound; // the root object afterwards
    const wchar_t* log;   // "level:code:text@element path; ..."
};

// A Book with depth groups, each inside the one before: Nested(2) gives Book, Group, Group. The
// groups carry their required label, so that none is dropped for lack of it.
std::string Nested(int depth)
{
    std::string xml = "<Book version='1'>";
    for (int i = 0; i < depth; ++i)
        xml += "<Group label='g'>";
    for (int i = 0; i < depth; ++i)
        xml += "</Group>";
    return xml + "</Book>";
}

// The dump lists children by kind, not in document order: Item comes before Meta even where the
// document has Meta first. An attribute that was not given shows its default, such as 0.000000 for
// size and F for visible. A required attribute is checked apart from its conversion: id='x' fails
// to convert (1022), so id is still unset when the required ones are checked (1009), and the Item
// goes together with its good name. For the root this check comes after the children, which is why
// Item and Meta stay bound although version is missing.
const Case kCases[] = {
    {"everything bound",
     "<Book version='2' title='T'><Item id='1' size='2.5' visible='true' name='n'>one</Item>"
     "<Meta><Author>A</Author></Meta><Note> a note </Note>"
     "<Group label='L'><Item id='2'/><Group label='M'/></Group></Book>",
     0,
     L"{v=2 title=T label= Item(1,2.500000,T,n,,'one',fin) Meta(A) Note( a note ) "
     L"Group{v=0 title= label=L Item(2,0.000000,F,,,'',fin) Group{v=0 title= label=M}}}",
     L""},
    {"repeatable children any number of times", "<Book version='1'><Item id='1'/><Item id='2'/><Item id='3'/></Book>",
     0, L"{v=1 title= label= Item(1,0.000000,F,,,'',fin) Item(2,0.000000,F,,,'',fin) Item(3,0.000000,F,,,'',fin)}",
     L""},
    {"a second use-once child is skipped with its content, its siblings bound",
     "<Book version='1'><Meta><Author>A</Author></Meta><Meta><Author>B</Author><Junk/></Meta>"
     "<Item id='4'/></Book>",
     0, L"{v=1 title= label= Item(4,0.000000,F,,,'',fin) Meta(A)}", L"2:1008:Meta@/Book"},
    {"a required attribute with a bad value is logged twice and the element dropped",
     "<Book version='1'><Item id='x' name='kept?'/><Item id='5'/></Book>", 0,
     L"{v=1 title= label= Item(5,0.000000,F,,,'',fin)}", L"2:1022:id@/Book/Item; 2:1009:id@/Book/Item"},
    {"whitespace between children is dropped, inside a text binding it is text",
     "<Book version='1'>\n  <Note> \t\n</Note>\r\n  <Item id='1'>  </Item>\n</Book>", 0,
     L"{v=1 title= label= Item(1,0.000000,F,,,'  ',fin) Note( \t\n)}", L""},
    {"text where none is bound", "<Book version='1'>stray<Legacy>old</Legacy></Book>", 0, L"{v=1 title= label=}",
     L"2:1004:@; 1:1006:Legacy@; 2:1004:@"},
    {"a missing required attribute of the root ends the parse, what was bound stays",
     "<Book title='t'><Item id='1'/><Meta><Author>A</Author></Meta></Book>", 1,
     L"{v=0 title=t label= Item(1,0.000000,F,,,'',fin) Meta(A)}", L"2:1009:version@"},
    {"a wrong root binds nothing", "<Books version='1'><Item id='1'/></Books>", 1, L"{v=0 title= label=}", L"3:1021:@"},
    {"unknown, deprecated and missing parts",
     "<Book version='1' colour='red'><Item id='1' old='o' extra='e'/><Meta/><Unknown><Item id='9'/></Unknown>"
     "<Group label='g'><Unknown/></Group></Book>",
     0, L"{v=1 title= label= Item(1,0.000000,F,,o,'',fin) Group{v=0 title= label=g}}",
     L"2:1002:colour@; 1:1005:old@; 2:1002:extra@; 2:1010:Author@/Book/Meta; 2:1003:Unknown@/Book; "
     L"2:1003:Unknown@/Book/Group"},
    {"a failing end hook drops the element", "<Book version='1'><Item id='-1'>x</Item><Item id='2'/></Book>", 0,
     L"{v=1 title= label= Item(2,0.000000,F,,,'',fin)}", L"2:1023:Item@/Book/Item"},
    {"a group without its required label is dropped with its items",
     "<Book version='1'><Group><Item id='3'/></Group></Book>", 0, L"{v=1 title= label=}", L"2:1009:label@/Book/Group"},
    // Item and Meta are shared with Group, where Item takes the place Meta
    // has in Book: each parent keeps its own places.
    {"a shared descriptor marks its own place in each parent",
     "<Book version='1'><Item id='1'/><Meta><Author>A</Author></Meta>"
     "<Group label='g'><Meta><Author>B</Author></Meta><Item id='2'/></Group></Book>",
     0,
     L"{v=1 title= label= Item(1,0.000000,F,,,'',fin) Meta(A) Group{v=0 title= label=g "
     L"Item(2,0.000000,F,,,'',fin) Meta(B)}}",
     L""},
    {"character references and text beyond the basic plane",
     "<Book version='1' title='&#x1F600;&amp;&lt;'><Note>a&#x10FFFF;b<![CDATA[<c>]]>d</Note></Book>", 0,
     L"{v=1 title=\U0001F600&< label= Note(a\U0010FFFFb<c>d)}", L""},
};

TEST(CXEKSaxHandlerTest, BindsPartsIntoTheToyTree)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const BindOutcome outcome = BindToyXml(c.xml);
        // The table says just whether the parse fails, so the exact error code is not pinned here.
        EXPECT_EQ(outcome.result != 0, c.ends);
        EXPECT_EQ(outcome.bound, c.bound);
        EXPECT_EQ(outcome.log, c.log);
        // Counts the toy objects still alive after the run. Zero covers both the bound ones and
        // those created and then dropped, such as the Item whose end hook fails.
        EXPECT_EQ(outcome.liveAfter, 0);
    }
}

// With the log off nothing is recorded, but binding and skipping are the
// same.
TEST(CXEKSaxHandlerTest, ADisabledLogBindsTheSame)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const BindOutcome on = BindToyXml(c.xml, true);
        const BindOutcome off = BindToyXml(c.xml, false);
        // Here the two codes must be equal, so a failing parse has to fail in the same way with
        // the log off.
        EXPECT_EQ(off.result, on.result);
        EXPECT_EQ(off.bound, on.bound);
        EXPECT_EQ(off.log, L"");
    }
}

TEST(CXEKSaxHandlerTest, ARefusedStartSkipsTheElementWithItsContent)
{
    // The second flag turns on the refusal of the Item. The inner Item and the text are part of
    // what is skipped, so they add no entries of their own, and Note binds as usual afterwards.
    const BindOutcome outcome =
        BindToyXml("<Book version='1'><Item id='1'><Item id='2'/>t</Item><Note>n</Note></Book>", true, true);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.bound, L"{v=1 title= label= Note(n)}");
    // The path stops at /Book because the Item was never opened. The same code from a failing end
    // hook has the path /Book/Item, as the element is still open then.
    EXPECT_EQ(outcome.log, L"2:1023:Item@/Book");
    EXPECT_EQ(outcome.liveAfter, 0);
}

TEST(CXEKSaxHandlerTest, NestingStopsAtTheDepthLimit)
{
    const BindOutcome outcome = BindToyXml(Nested(300));
    EXPECT_EQ(outcome.result, 0);
    // The root and 255 groups are open when the 256th group is refused.
    size_t groups = 0;
    // The label of the nested groups is g, so the search word matches the group names in the dump
    // and nothing else.
    for (size_t at = outcome.bound.find(L"Group"); at != std::wstring::npos; at = outcome.bound.find(L"Group", at + 1))
        ++groups;
    // One level less than the limit, since the root takes the first one.
    EXPECT_EQ(groups, size_t(kXEKMaxElementDepth - 1));
    std::wstring path;
    for (int i = 0; i < kXEKMaxElementDepth - 1; ++i)
        path += L"/Group";
    // One entry stands for all 45 groups that are left out (300 - 255): those below the refused
    // one are skipped with it and not reported again.
    EXPECT_EQ(outcome.log, L"2:1003:Group@/Book" + path);
}

// Events straight from a parser of the binary form: typed values, and the
// structural errors that end a parse.
TEST(CXEKSaxHandlerTest, EventsOutsideAnElementEndTheParse)
{
    static const ToyBindTree tree;
    // Each event gets a fresh handler, log and root, because the abort ends the parse and the log
    // must hold one entry.
    for (int event = 0; event < 3; ++event) {
        ToyNode root;
        CXEKDiagLog log;
        log.enabled = true;
        CXEKSaxHandler handler(tree.Root(), &root, &log);
        EXPECT_EQ(handler.OnStartDocument(), 0);
        EXPECT_THROW(event == 0   ? handler.OnAttribute(L"version", CXEKBindValue::Integer(1))
                     : event == 1 ? handler.OnCharacters(CXEKBindValue::Text(L"x"))
                                  : handler.OnEndElement(L"Book"),
                     CXEKParseAbort);
        // The entry is written before the exception leaves the handler. Its path is empty, as no
        // element is open.
        EXPECT_EQ(DescribeLog(log), L"3:1012:@");
    }
}

TEST(CXEKSaxHandlerTest, TypedValuesDuplicatesAndFinish)
{
    static const ToyBindTree tree;
    ToyNode root;
    CXEKDiagLog log;
    log.enabled = true;
    {
        // OnStartDocument is not called here: the handler takes the root's start tag without it.
        // The inner scope destroys the handler before the tree and the log are examined.
        CXEKSaxHandler handler(tree.Root(), &root, &log);
        ASSERT_EQ(handler.OnStartElement(L"Book"), 0);
        EXPECT_EQ(handler.OnAttribute(L"version", CXEKBindValue::Integer(7)), 0);
        EXPECT_EQ(handler.OnAttribute(L"version", CXEKBindValue::Integer(8)), 0); // 1007, first stays
        ASSERT_EQ(handler.OnStartElement(L"Item"), 0);
        EXPECT_EQ(handler.OnAttribute(L"id", CXEKBindValue::Integer(3)), 0);
        EXPECT_EQ(handler.OnAttribute(L"size", CXEKBindValue::Double(1.25)), 0);
        EXPECT_EQ(handler.OnAttribute(L"visible", CXEKBindValue::Bool(true)), 0);
        // The nonzero return concerns this attribute alone. As name is not required, the Item is
        // still bound, with an empty name in the dump.
        EXPECT_NE(handler.OnAttribute(L"name", CXEKBindValue::Integer(1)), 0); // kind not taken: 1022
        // Item has no children: a start inside it is refused without an entry.
        EXPECT_NE(handler.OnStartElement(L"Item"), 0);
        // Book and the first Item. The refused start did not open a level, so no end event is owed
        // for it.
        EXPECT_EQ(handler.GetDepth(), 2);
        // Ends the open Item (bound) and the Book, innermost first.
        EXPECT_EQ(handler.Finish(), 0);
        EXPECT_TRUE(handler.IsFinished());
        EXPECT_EQ(handler.GetDepth(), 0);
        // Once finished, the handler accepts further events with 0 and ignores them; the log below
        // has no entry for Anything.
        EXPECT_EQ(handler.OnStartElement(L"Anything"), 0);
        EXPECT_EQ(handler.OnEndElement(L"Anything"), 0);
    }
    EXPECT_EQ(root.Dump(), L"{v=7 title= label= Item(3,1.250000,T,,,'',fin)}");
    EXPECT_EQ(DescribeLog(log), L"2:1007:version@; 2:1022:name@/Book/Item");
}

TEST(CXEKSaxHandlerTest, OpenElementsAreDiscardedWhenTheHandlerGoes)
{
    static const ToyBindTree tree;
    ToyNode root;
    {
        CXEKSaxHandler handler(tree.Root(), &root, nullptr);
        handler.OnStartElement(L"Book");
        handler.OnStartElement(L"Group");
        handler.OnStartElement(L"Item");
        // The Group and the Item. The root belongs to the test and is not part of the count.
        EXPECT_EQ(ToyLiveObjects(), 2);
    }
    EXPECT_EQ(ToyLiveObjects(), 0);
    // The Group never reached its parent: a child is attached when it ends, so a handler that goes
    // earlier has to destroy the open objects itself.
    EXPECT_EQ(root.Dump(), L"{v=0 title= label=}");
}

// The seen set has 32 places: an element with more attributes fails the
// parse when the 33rd is bound.
TEST(CXEKSaxHandlerTest, TheSeenSetHoldsThirtyTwoPlaces)
{
    static wchar_t names[40][8];
    CXEKElementDesc root(L"R", kXEKUseRequired);
    for (int i = 0; i < 40; ++i) {
        std::swprintf(names[i], 8, L"a%d", i);
        // The places are numbered in the order of these calls, so a0 gets place 0 and a39 place
        // 39. No converter, target or setter is installed, and binding such an attribute still
        // returns 0.
        root.AddAttribute(new CXEKAttributeDesc(names[i], kXEKUseOptional));
    }
    ToyNode object;
    CXEKSaxHandler handler(&root, &object, nullptr);
    ASSERT_EQ(handler.OnStartElement(L"R"), 0);
    // Place 31 is the last that fits and 32 the first that does not. What counts is the place of
    // the descriptor and not how many attributes the element has: a31 is the first one sent.
    EXPECT_EQ(handler.OnAttribute(L"a31", CXEKBindValue::Text(L"x")), 0);
    EXPECT_THROW(handler.OnAttribute(L"a32", CXEKBindValue::Text(L"x")), std::out_of_range);
}

} // namespace

namespace {

// Without memory for its frames the handler refuses every start tag; when
// the frames cannot grow, deeper elements are refused and skipped.
TEST(CXEKSaxHandlerTest, FramesWithoutMemory)
{
    static const ToyBindTree tree;
    ToyNode root;
    {
        std::unique_ptr<CXEKSaxHandler> handler;
        {
            // The failure covers the construction alone. The handler object itself is still
            // allocated, while its frames are not, and the later calls report that from its state:
            // OnStartDocument gives 8 and the start tag is refused.
            CFailingAllocations failing(512);
            handler = std::make_unique<CXEKSaxHandler>(tree.Root(), &root, nullptr);
        }
        EXPECT_EQ(handler->OnStartDocument(), 8);
        EXPECT_NE(handler->OnStartElement(L"Book"), 0);
        EXPECT_EQ(handler->GetDepth(), 0);
    }
    CXEKSaxHandler handler(tree.Root(), &root, nullptr);
    EXPECT_EQ(handler.OnStartDocument(), 0);
    ASSERT_EQ(handler.OnStartElement(L"Book"), 0);
    // This handler already has its first frames, with room for 32 elements. Book takes one, so 31
    // of the 40 groups open and the other 9 are refused when the frames would have to grow.
    CFailingAllocations failing(512);
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        if (handler.OnStartElement(L"Group") != 0) {
            ++refused;
            // A refused start opened nothing, so its label must not be sent either.
            continue;
        }
        handler.OnAttribute(L"label", CXEKBindValue::Text(L"g"));
    }
    EXPECT_EQ(handler.GetDepth(), 32);
    EXPECT_EQ(refused, 9);
    // Shows that memory was the reason: 32 levels are far below the depth limit, which would
    // refuse elements too.
    EXPECT_GT(failing.Refused(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
