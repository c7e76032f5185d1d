/*
 * Checks the XML form of annotation lists by driving AnnotationParser in both directions. Objects
 * built in memory are saved and their text compared, while handwritten XML is loaded and inspected
 * through casts to the concrete annotation types. Save and Load adapt the parser's byte interface
 * to strings, and Reference supplies text ranges with recognisable numbers. The expected strings
 * fix attribute order and number format, so a change to the writer shows up here even when the
 * reader still understands the result. Each test builds its own data and depends on no other test.
 */
#include "Classes/Annotation/AnnotationParser.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ORVIA_UNITY_ID {

using namespace pf;

// Builds the string from the vector's range, so the length comes from the vector and no
// terminating zero is needed.
std::string Save(const CMKAnnotationObjects& list)
{
    const std::vector<uint8_t> data = AnnotationParser::saveAnnotation(list);
    return std::string(data.begin(), data.end());
}

// The size excludes the string's terminating zero, so the parser sees exactly the characters of
// the document. A null result means that no list could be read, which differs from a list with no
// entries.
std::shared_ptr<CMKAnnotationObjects> Load(const std::string& xml)
{
    return AnnotationParser::loadAnnotation(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
}

// Numbers the ten fields consecutively so that a swapped or dropped field changes the result:
// Reference(10) gives 10 to 14 for the start and 15 to 19 for the end.
std::shared_ptr<CMKRefContentObject> Reference(uint32_t base)
{
    auto ref = std::make_shared<CMKRefContentObject>();
    ref->setStartPos(std::make_shared<CMKRefPosObject>(base, base + 1, base + 2, base + 3, base + 4));
    ref->setEndPos(std::make_shared<CMKRefPosObject>(base + 5, base + 6, base + 7, base + 8, base + 9));
    return ref;
}

TEST(ReadingData, HighlightDocumentShape)
{
    CMKAnnotationObjects list;
    auto highlight = std::make_shared<CMKAnnHighlightObject>();
    highlight->setCreatedTime(u"2026-01-02T03:04:05");
    highlight->setAuthor(u"Ann & Bob");
    highlight->setRefObject(Reference(10));
    list.annObjects()->push_back(highlight);
    // The whole document is compared, which also proves that nothing extra is written. The
    // ampersand must come out escaped, and the colour is the highlight's default because the test
    // sets none.
    EXPECT_EQ(Save(list),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ReadingData Version=\"1\">"
              "<Highlight CreateTime=\"2026-01-02T03:04:05\" Author=\"Ann &amp; Bob\" Color=\"255 239 113\">"
              "<RefContent><SegmentReference>"
              "<Start ObjID=\"10\" PageNum=\"11\" ObjElemIndex=\"12\" ParaIndex=\"13\" ElemIndex=\"14\"/>"
              "<End ObjID=\"15\" PageNum=\"16\" ObjElemIndex=\"17\" ParaIndex=\"18\" ElemIndex=\"19\"/>"
              "</SegmentReference></RefContent></Highlight></ReadingData>");
}

TEST(ReadingData, EveryKindRoundTrips)
{
    CMKAnnotationObjects list;
    auto underline = std::make_shared<CMKAnnUnderlineObject>();
    underline->setStyle(kMKAnnLineStyleDotDash);
    underline->setColor(MakeColor255(0, 128, 255));
    underline->setRefObject(Reference(1));
    auto crossline = std::make_shared<CMKAnnCrosslineObject>();
    crossline->setStyle(kMKAnnLineStyleDash);
    crossline->setRefObject(Reference(100));
    auto pencil = std::make_shared<CMKAnnPencilObject>();
    pencil->setNPageNumber(7);
    pencil->setWidth(2.7f);
    // The coordinates are exact in binary and need at most two decimals, so the two-decimal text
    // loses nothing and the points can be compared for equality after loading.
    pencil->setArrayPoints({{1.25f, 2.5f}, {300, 400.75f}});
    auto bookmark = std::make_shared<CMKAnnBookmarkObject>();
    bookmark->setNPageNumber(3);
    bookmark->setNParaIndex(4);
    bookmark->setNElemIndex(5);
    // Combines markup characters, a character that takes two bytes in UTF-8 and one that takes a
    // surrogate pair in UTF-16, so both the escaping and the text conversion must work in each
    // direction.
    bookmark->setStrContent(u"Chapter <1> \u00e9\U0001F600");
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setNPageNumber(9);
    note->setPtPosition({12.5f, 99.25f});
    note->setStrContent(u"a note");
    note->setAuthor(u"me");
    auto unused = std::make_shared<CMKAnnNoteObject>();
    // An object of this type is left out on saving, as is the null entry in the list below. Seven
    // entries therefore become five, and the others keep their order.
    unused->setNType(kMKAnnTypeUnused);
    *list.annObjects() = {underline, nullptr, crossline, unused, pencil, bookmark, note};

    const std::string xml = Save(list);
    // An untouched width is written with six decimals for an underline but as a plain 1 for a
    // deletion line, so the two kinds can't share one expected format.
    EXPECT_NE(xml.find("<UnderLine CreateTime=\"\" Author=\"\" Color=\"0 128 255\" Style=\"DotDash\" Width=\"1.000000\">"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<DeleteLine CreateTime=\"\" Author=\"\" Color=\"255 0 0\" Style=\"Dash\" Width=\"1\">"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<Freehand CreateTime=\"\" Author=\"\" PageNum=\"7\" Color=\"255 0 0\" Width=\"2\">"
                       "<Points>1.25 2.50 300.00 400.75</Points></Freehand>"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find("<Note CreateTime=\"\" Author=\"me\" PageNum=\"9\" Position=\"12.50 99.25\" ParaIndex=\"0\" "
                       "ElemIndex=\"0\" LastModeTime=\"\"><Content>a note</Content></Note>"),
              std::string::npos) << xml;

    const auto read = Load(xml);
    ASSERT_NE(read, nullptr);
    // Stops the test on a wrong count, since the fixed indexes 0 to 4 below would otherwise run
    // past the end or meet another kind.
    ASSERT_EQ(read->getAnnotationCount(), 5u);
    const auto& objects = *read->annObjects();

    // The pointer form of the cast gives null for a wrong type, so the next line can report it.
    // The object still belongs to the loaded list.
    auto* u = dynamic_cast<CMKAnnUnderlineObject*>(objects[0].get());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->style(), kMKAnnLineStyleDotDash);
    EXPECT_EQ(u->color(), MakeColor255(0, 128, 255));
    ASSERT_NE(u->refObject(), nullptr);
    // Dereferencing compares the positions by value; the loaded objects are new, so comparing the
    // pointers would fail.
    EXPECT_EQ(*u->refObject()->startPos(), *underline->refObject()->startPos());
    EXPECT_EQ(*u->refObject()->endPos(), *underline->refObject()->endPos());
    // The XML carries no id, so a loaded object has 0 here.
    EXPECT_EQ(u->nID(), 0u);

    auto* c = dynamic_cast<CMKAnnCrosslineObject*>(objects[1].get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->style(), kMKAnnLineStyleDash);
    EXPECT_EQ(*c->refObject()->endPos(), *crossline->refObject()->endPos());

    auto* p = dynamic_cast<CMKAnnPencilObject*>(objects[2].get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nPageNumber(), 7);
    EXPECT_EQ(p->width(), 2.0f);  // written truncated
    EXPECT_EQ(p->arrayPoints(), pencil->arrayPoints());

    auto* b = dynamic_cast<CMKAnnBookmarkObject*>(objects[3].get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->nPageNumber(), 3);
    EXPECT_EQ(b->nParaIndex(), 4u);
    EXPECT_EQ(b->nElemIndex(), 5u);
    EXPECT_EQ(b->strContent(), bookmark->strContent());

    auto* n = dynamic_cast<CMKAnnNoteObject*>(objects[4].get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->ptPosition(), note->ptPosition());
    EXPECT_EQ(n->strContent(), u"a note");
    EXPECT_EQ(n->author(), u"me");
}

TEST(ReadingData, ListWithoutArrayGivesOnlyTheRoot)
{
    CMKAnnotationObjects list;
    // Removes the array itself rather than emptying it. The writer must cope with the null and
    // still produce a root element.
    list.setAnnObjects(nullptr);
    EXPECT_EQ(Save(list), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ReadingData Version=\"1\"/>");
}

TEST(ReadingData, ReaderEdgeCases)
{
    const std::string ref = "<RefContent><SegmentReference><Start ObjID=\"1\"/><End ObjID=\"2\"/></SegmentReference></RefContent>";
    struct Case {
        const char* name;
        std::string body;
        // The checks cast to references, so a wrong type throws and fails the test instead of
        // yielding a null to dereference.
        std::function<void(const CMKAnnotationObject&)> check;
    };
    // Each body must produce exactly one annotation, because the loop passes only the first to the
    // check. Partly unusable input keeps the annotation and loses just the affected value: three
    // coordinates give no points at all, not one point and a remainder.
    const Case cases[] = {
        {"Postion spelling", "<Note Postion=\"3.5 4\"><Content>x</Content></Note>",
         [](const CMKAnnotationObject& o) {
             auto& n = dynamic_cast<const CMKAnnNoteObject&>(o);
             EXPECT_EQ(n.ptPosition(), (CPoint{3.5f, 4}));
             EXPECT_FALSE(n.bOpened());
         }},
        {"FreeLine is a pencil", "<FreeLine PageNum=\"2\"><Points>1 2 3 4</Points></FreeLine>",
         [](const CMKAnnotationObject& o) {
             auto& p = dynamic_cast<const CMKAnnPencilObject&>(o);
             EXPECT_EQ(p.arrayPoints().size(), 2u);
             EXPECT_EQ(p.width(), 1.0f);  // absent width
         }},
        {"odd point count", "<Freehand><Points>1 2 3</Points></Freehand>",
         [](const CMKAnnotationObject& o) { EXPECT_TRUE(dynamic_cast<const CMKAnnPencilObject&>(o).arrayPoints().empty()); }},
        {"comment beside content", "<Bookmark><Content>t</Content><!-- c --></Bookmark>",
         [](const CMKAnnotationObject& o) { EXPECT_TRUE(dynamic_cast<const CMKAnnBookmarkObject&>(o).strContent().empty()); }},
        {"two nodes in RefContent",
         "<Highlight><RefContent><SegmentReference><Start/><End/></SegmentReference><x/></RefContent></Highlight>",
         [](const CMKAnnotationObject& o) {
             // A second node beside the segment discards the whole reference, yet the highlight
             // stays in the list.
             auto& h = dynamic_cast<const CMKAnnHighlightObject&>(o);
             EXPECT_EQ(h.refObject(), nullptr);
         }},
        {"three ends", "<Highlight><RefContent><SegmentReference><a/><b/><c/></SegmentReference></RefContent></Highlight>",
         [](const CMKAnnotationObject& o) {
             // With three children the reference object exists but has no start position, so code
             // using a loaded reference has to test both levels.
             auto& h = dynamic_cast<const CMKAnnHighlightObject&>(o);
             ASSERT_NE(h.refObject(), nullptr);
             EXPECT_EQ(h.refObject()->startPos(), nullptr);
         }},
        {"red colour", "<UnderLine Color=\"255 0 0\">" + ref + "</UnderLine>",
         [](const CMKAnnotationObject& o) { EXPECT_EQ(o.color(), MakeColor(1, 0, 0, 1)); }},
        {"short colour", "<UnderLine Color=\"0 255\" Width=\"-2\">" + ref + "</UnderLine>",
         [](const CMKAnnotationObject& o) {
             // Two colour numbers are not partly applied: the result is red, not a mix with 0 and
             // 255. The negative width becomes 1, and the reference is still read.
             auto& u = dynamic_cast<const CMKAnnUnderlineObject&>(o);
             EXPECT_EQ(u.color(), MakeColor(1, 0, 0, 1));
             EXPECT_EQ(u.width(), 1.0f);
             EXPECT_EQ(u.refObject()->endPos()->nRefID(), 2u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unknown element in front must be skipped without being counted.
        const auto read = Load("<ReadingData Version=\"1\"><Other/>" + c.body + "</ReadingData>");
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->getAnnotationCount(), 1u);
        c.check(*read->annObjects()->front());
    }
}

// Numbers past what a float or a colour step holds read as bounded values,
// and what is written from them reads back to the same document.
TEST(ReadingData, OutOfRangeNumbersSurviveASave)
{
    const std::string ref = "<RefContent><SegmentReference><Start/><End/></SegmentReference></RefContent>";
    // Overflow is handled by field. Coordinates beyond a float, and nan, become 0; a width beyond
    // a float becomes 1, while 1e30 fits a float and is limited on writing. Colour steps are
    // clamped to 0 to 255, so 99999999999, -99999999999 and 300 give 255, 0 and 255.
    const struct {
        const char* name;
        std::string body;
        std::string written;
    } cases[] = {
        {"point beyond float", "<Freehand Color=\"1 2 3\"><Points>1e99 2 -1e40 nan</Points></Freehand>",
         "<Freehand CreateTime=\"\" Author=\"\" PageNum=\"0\" Color=\"1 2 3\" Width=\"1\"><Points>0.00 2.00 0.00 0.00</Points></Freehand>"},
        {"huge pencil width", "<Freehand Width=\"1e30\"><Points>1 2</Points></Freehand>",
         "<Freehand CreateTime=\"\" Author=\"\" PageNum=\"0\" Color=\"\" Width=\"2147483648\"><Points>1.00 2.00</Points></Freehand>"},
        {"width beyond float", "<DeleteLine Width=\"1e99\">" + ref + "</DeleteLine>",
         "<DeleteLine CreateTime=\"\" Author=\"\" Color=\"255 0 0\" Style=\"Solid\" Width=\"1\">"},
        {"huge colour steps", "<Highlight Color=\"99999999999 -99999999999 300\">" + ref + "</Highlight>",
         "<Highlight CreateTime=\"\" Author=\"\" Color=\"255 0 255\">"},
        {"note far away", "<Note Position=\"1e39 5\"/>",
         "<Note CreateTime=\"\" Author=\"\" PageNum=\"0\" Position=\"0.00 5.00\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = Load("<ReadingData>" + c.body + "</ReadingData>");
        ASSERT_NE(read, nullptr);
        const std::string first = Save(*read);
        EXPECT_NE(first.find(c.written), std::string::npos) << first;
        const auto again = Load(first);
        ASSERT_NE(again, nullptr);
        // Compares the second save with the first, not with the input, because the first pass may
        // already have replaced values.
        EXPECT_EQ(Save(*again), first);
    }
}

TEST(ReadingData, UnreadableOrRootlessDataGivesNull)
{
    EXPECT_EQ(Load(""), nullptr);
    EXPECT_EQ(Load("<ReadingData>"), nullptr);
    EXPECT_EQ(Load("<Other><Note/></Other>"), nullptr);
    // The last "ReadingData" at any depth wins.
    const auto read = Load("<a><ReadingData><Note/></ReadingData><b><ReadingData><Bookmark/><Bookmark/></ReadingData></b></a>");
    ASSERT_NE(read, nullptr);
    // Two means the bookmarks of the later element replaced the earlier note; merging both would
    // give three.
    EXPECT_EQ(read->getAnnotationCount(), 2u);
}

TEST(ReadingData, DeepNestingDoesNotExhaustTheStack)
{
    std::string xml;
    // Opening and closing tags must match in number, or the document would be malformed and a null
    // result would say nothing about depth.
    for (int i = 0; i < 200000; ++i)
        xml += "<d>";
    xml += "<ReadingData><Note/></ReadingData>";
    for (int i = 0; i < 200000; ++i)
        xml += "</d>";
    const auto read = Load(xml);
    // Refusing such depth is as acceptable as reading it. The essential check is that the process
    // gets this far, since a stack overflow would end it.
    if (read != nullptr) {
        EXPECT_EQ(read->getAnnotationCount(), 1u);
    }
}

}  // namespace ORVIA_UNITY_ID
