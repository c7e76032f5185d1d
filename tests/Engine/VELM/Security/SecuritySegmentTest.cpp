/*
 * Tests page segments on their own and in their table and description: reading page ranges,
 * deciding which units a segment covers, refusing overlaps, editing, lookups and cached keys.
 * Segments are built either as a reader would, by parsing the range text and then calling the read
 * hook, or through the editing calls. Both ways must end under the same overlap rules, and part
 * names are compared without regard to case throughout. The overlap check exists for a pair of
 * segments and as a single pass over a whole table, and the two must agree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/Security/SecuritySegment.h"

namespace ORVIA_UNITY_ID {

namespace {

using Ranges = std::vector<XEKPageRange>;

// A segment as read: PageRange text, then the read hook.
std::unique_ptr<CXEKSegment> ReadSegment(int32_t segID, const wchar_t* pageRange,
                                         std::vector<std::wstring> components = {})
{
    auto segment = std::make_unique<CXEKSegment>();
    segment->segID = segID;
    // The segment takes over the list. OnRead turns it into ranges, then frees it and clears the
    // pointer, so it has to be filled before that call.
    segment->pageRange = new CBracketList();
    EXPECT_NE(ParseBracketList(pageRange, segment->pageRange), nullptr) << pageRange;
    // Without components the pointer stays null, the state in which a segment covers every unit.
    if (!components.empty()) {
        segment->component = new std::vector<CWideString>();
        for (const std::wstring& c : components)
            segment->component->push_back(CWideString(c.c_str()));
    }
    EXPECT_EQ(segment->OnRead(), 0);
    // Makes relative part names absolute from /Doc_0/ and leaves kind words such as "Text" as they
    // are.
    segment->ResolveComponents(CWideString(L"/Doc_0/"));
    return segment;
}

TEST(CXEKSegmentTest, PageRangesAsRead)
{
    // Reading is lenient and Validate is strict. A reversed 7-3 becomes 3-7, and junk such as -4,
    // 4- or 3--4 is dropped without an error. Page 0 is kept by the reader and refused only by
    // Validate. The largest page is 4294967295; a range with one end beyond that is dropped whole.
    // A null in the last column skips the formatting check.
    const struct {
        const wchar_t* text;
        Ranges ranges;
        bool valid;
        const wchar_t* written;
    } cases[] = {
        {L"[1-5 8]", {{1, 5}, {8, 8}}, true, L"[1-5 8 ]"},
        {L"[7-3]", {{3, 7}}, true, L"[3-7 ]"},
        {L"[-4 4- 6]", {{6, 6}}, true, L"[6 ]"},
        {L"[0 3]", {{0, 0}, {3, 3}}, false, nullptr},
        // Beyond 32 bits: skipped like junk.
        {L"[4294967296 2-4294967296 9]", {{9, 9}}, true, L"[9 ]"},
        {L"[4294967295-0]", {{0, 4294967295u}}, false, nullptr},
        {L"[4294967295]", {{4294967295u, 4294967295u}}, true, L"[4294967295 ]"},
        {L"[3--4]", {}, true, nullptr},
        {L"[2x-5]", {{2, 5}}, true, L"[2-5 ]"},
        {L"[]", {}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << CWideString(c.text).GetMultiByte());
        auto segment = ReadSegment(1, c.text);
        EXPECT_EQ(segment->pageRange, nullptr); // freed once read
        EXPECT_EQ(segment->GetRanges(), c.ranges);
        EXPECT_EQ(segment->Validate() == 0, c.valid);
        if (c.written != nullptr) {
            CWideString text;
            FormatPageRanges(segment->GetRanges(), text);
            EXPECT_EQ(text, c.written);
        }
    }
}

TEST(CXEKSegmentTest, ComponentBitsAndUnitKinds)
{
    const int kinds[] = {kXEKKindText,      kXEKKindPath,  kXEKKindImage,       kXEKKindAudio, kXEKKindVideo,
                         kXEKKindComposite, kXEKKindTable, kXEKKindFormControl, kXEKKindShading};
    // Composite units are encrypted in every row, whatever the list says. "Media" stands for audio
    // and video together, while "Audio" leaves video out.
    const struct {
        std::vector<std::wstring> components;
        std::vector<int> answers; // in the order of kinds
    } cases[] = {
        {{}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {{L"Audio"}, {0, 0, 0, 1, 0, 1, 0, 0, 0}},
        {{L"Media"}, {0, 0, 0, 1, 1, 1, 0, 0, 0}},
        {{L"Text", L"Path", L"Form"}, {1, 1, 0, 0, 0, 1, 0, 1, 0}},
        {{L"Image", L"Table", L"Attachment"}, {0, 0, 1, 0, 0, 1, 1, 0, 0}},
        // Part names only: no kind, every unit enciphered.
        {{L"Res/a.xml"}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        auto segment = ReadSegment(1, L"[2]", c.components);
        std::vector<int> answers;
        for (int kind : kinds)
            answers.push_back(segment->IsComponentEncrypted(kind));
        EXPECT_EQ(answers, c.answers) << c.components.size();
    }
    auto parts = ReadSegment(1, L"[2]", {L"Res/../Res/a.xml", L"Text"});
    EXPECT_EQ((*parts->component)[0], L"/Doc_0/Res/a.xml");
    EXPECT_EQ((*parts->component)[1], L"Text");
}

TEST(CXEKSegmentTest, OverlapRules)
{
    struct Side {
        const wchar_t* pages;
        std::vector<std::wstring> components;
    };
    // Segments sharing a page must both have components and have none in common. Part names are
    // accepted only from a segment covering a single page. In the last case page 1 is clear of 5-9
    // but page 9 is not, so looking at the first range alone would miss the conflict.
    const struct {
        const char* label;
        Side a;
        Side b;
        bool allowed;
    } cases[] = {
        {"apart", {L"[1-3]", {}}, {L"[4-6]", {}}, true},
        {"shared pages, no components", {L"[1-3]", {}}, {L"[3-6]", {L"Text"}}, false},
        {"kinds on both sides", {L"[1-3]", {L"Text"}}, {L"[3-6]", {L"Image"}}, true},
        {"the same kind", {L"[1-3]", {L"Text"}}, {L"[3-6]", {L"text"}}, false},
        {"parts over several pages", {L"[1-3]", {L"Res/a.xml"}}, {L"[2]", {L"Text"}}, false},
        {"a part on a single page", {L"[2]", {L"Res/a.xml"}}, {L"[1-3]", {L"Text"}}, true},
        {"one part named twice", {L"[2]", {L"Res/a.xml"}}, {L"[2]", {L"RES/A.xml"}}, false},
        {"second range overlaps", {L"[1 9]", {L"Path"}}, {L"[5-9]", {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto a = ReadSegment(1, c.a.pages, c.a.components);
        auto b = ReadSegment(2, c.b.pages, c.b.components);
        // Checked in both directions, since the answer may not depend on which segment comes
        // first.
        EXPECT_EQ(CheckSegmentOverlap(*a, *b) == 0, c.allowed);
        EXPECT_EQ(CheckSegmentOverlap(*b, *a) == 0, c.allowed);
        // The table's sorted pass agrees with the pair.
        CXEKSegmentTable table;
        // Releasing the pointers hands the segments to the table, so this must come after the pair
        // checks that still use a and b.
        table.segment = new std::vector<CXEKSegment*>{a.release(), b.release()};
        EXPECT_EQ(table.CheckOverlaps() == 0, c.allowed);
    }
}

TEST(CXEKSegmentTableTest, ThousandsOfSegmentsAreCheckedInOnePass)
{
    // Every segment a single page 1 with a part of its own: all pairs
    // overlap and all are allowed, which pair by pair would be 50 million.
    CXEKSegmentTable table;
    table.segment = new std::vector<CXEKSegment*>();
    for (int i = 0; i < 10000; ++i) {
        auto* s = new CXEKSegment();
        s->segID = i + 1;
        // Stored in the table before the asserts, so a failing one does not leave the segment
        // without an owner.
        table.segment->push_back(s);
        ASSERT_EQ(s->AddPageRange(1, 1), 0);
        ASSERT_EQ(s->AddComponent(CWideString((L"/p" + std::to_wstring(i)).c_str())), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(table.CheckOverlaps(), 0);
    // A late pair naming one part conflicts.
    ASSERT_EQ(table.segment->back()->AddComponent(CWideString(L"/P17")), 0);
    // The last segment now also names /P17, which segment 18 holds as /p17. The pass has to find
    // this pair among 10000 segments, ignoring case.
    EXPECT_NE(table.CheckOverlaps(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Many ranges in one segment read linearly too.
    std::wstring text = L"[";
    for (int i = 1; i <= 20000; ++i)
        text += std::to_wstring(i) + L"-" + std::to_wstring(i) + L" ";
    text += L"]";
    auto big = ReadSegment(3, text.c_str());
    // Neighbouring ranges such as 1-1 and 2-2 are not merged, so all 20000 remain.
    EXPECT_EQ(big->GetRanges().size(), 20000u);
}

TEST(CXEKSegmentTableTest, EditingAndLookups)
{
    CXEKSegmentTable table;
    int32_t id = 0;
    // The ends may come in either order; 5 and 1 are stored as 1-5.
    ASSERT_EQ(table.AddSegment(5, 1, &id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(table.FindSegment(1)->GetRanges(), (Ranges{{1, 5}}));
    // Over a segment without components nothing may be added.
    EXPECT_NE(table.AddSegment(3, 3, &id), 0);
    ASSERT_EQ(table.FindSegment(1)->AddComponent(CWideString(L"Text")), 0);
    // Now a single page over it is allowed; two pages are not.
    EXPECT_NE(table.AddSegment(2, 3, &id), 0);
    ASSERT_EQ(table.AddSegment(3, 3, &id), 0);
    EXPECT_EQ(id, 2);
    EXPECT_NE(table.AddSegment(0, 0, &id), 0);
    // Refused segments use up no ID: after three failed attempts this one still gets 3.
    ASSERT_EQ(table.AddSegment(9, 8, &id), 0);
    EXPECT_EQ(id, 3);

    CXEKSegment& two = *table.FindSegment(2);
    EXPECT_EQ(two.AddComponent(CWideString(L"/Doc_0/Res/a.xml")), 0);
    EXPECT_EQ(two.AddComponent(CWideString(L"/DOC_0/Res/A.xml")), 0); // already there
    EXPECT_EQ(two.component->size(), 1u);
    CXEKSegment& three = *table.FindSegment(3);
    EXPECT_NE(three.AddComponent(CWideString(L"/Doc_0/Res/b.xml")), 0); // two pages
    // Page 9 is already in this segment's own range 8-9. Ranges within one segment may not overlap
    // either, and this case has a fixed code.
    EXPECT_EQ(three.AddPageRange(9, 10), 3067);
    EXPECT_NE(three.AddPageRange(0, 0), 0);
    EXPECT_EQ(three.AddPageRange(12, 11), 0);

    int32_t found = -1;
    // Page 3 lies in segment 1 (kinds) before segment 2.
    EXPECT_EQ(table.FindSegmentOfPage(3, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(table.FindSegmentOfPage(12, &found), 0);
    EXPECT_EQ(found, 3);
    // A page in no segment gives the plain code 1, unlike the location code that a failed search
    // by part path returns below.
    EXPECT_EQ(table.FindSegmentOfPage(7, &found), 1);
    EXPECT_EQ(table.FindSegmentOfPartName(CWideString(L"/doc_0/res/a.xml"), &found), 0);
    EXPECT_EQ(found, 2);

    CXEKSegmentDescription description;
    description.segmentTable.segment = table.segment;
    // The description now holds the same vector. Clearing this pointer leaves it with one owner
    // and avoids a double delete.
    table.segment = nullptr;
    // Backslashes are accepted, but the leading separator is required: Doc_0/Res/a.xml is not
    // found.
    const struct {
        const wchar_t* path;
        int32_t segID; // -1: a location code
    } paths[] = {{L"/Doc_0/Res/a.xml", 2}, {L"\\Doc_0\\Res\\a.xml", 2}, {L"Doc_0/Res/a.xml", -1}, {L"/none", -1}};
    for (const auto& p : paths) {
        found = 0;
        const int result = description.FindSegmentOfPartPath(CWideString(p.path), &found);
        EXPECT_EQ(result == 0 ? found : -1, p.segID) << CWideString(p.path).GetMultiByte();
        if (p.segID < 0) {
            EXPECT_GT(result, 10000);
        }
    }
    // Keys are cached per segment; clones carry none.
    const unsigned char key[] = {1, 2, 3};
    EXPECT_EQ(description.SetSegmentKey(2, key, 3), 0);
    EXPECT_EQ(description.SetSegmentKey(9, key, 3), 1);
    const unsigned char* bytes = nullptr;
    int length = 0;
    CWideString method(L"x");
    // No method was set for the segment, so the call empties the string that held "x".
    EXPECT_EQ(description.GetSegmentKey(2, &bytes, &length, &method), 0);
    EXPECT_EQ(length, 3);
    EXPECT_TRUE(method.IsEmpty());
    std::unique_ptr<CXEKSegmentDescription> copy(description.Clone());
    ASSERT_NE(copy, nullptr);
    // The clone still answers with 0 for a segment it knows, so only the null pointer shows that
    // no key is cached.
    EXPECT_EQ(copy->GetSegmentKey(2, &bytes, &length, &method), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(copy->segmentTable.FindSegment(3)->GetRanges(), (Ranges{{8, 9}, {11, 12}}));

    const int32_t* ids = nullptr;
    int count = 0;
    ASSERT_EQ(description.segmentTable.GetSegmentIDs(&ids, &count), 0);
    // Copies the IDs out at once, before segments are removed from the table.
    EXPECT_EQ(std::vector<int32_t>(ids, ids + count), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(description.segmentTable.RemoveSegment(2), 0);
    EXPECT_EQ(description.segmentTable.RemoveSegment(2), 1);
    XEKSegmentInfo* info = nullptr;
    // GetInfo allocates the record, and the caller must give it back through FreeSegmentInfo.
    ASSERT_EQ(description.segmentTable.FindSegment(1)->GetInfo(&info), 0);
    EXPECT_EQ(info->rangeCount, 1);
    EXPECT_EQ(info->componentCount, 1);
    EXPECT_EQ(*info->components[0], L"Text");
    FreeSegmentInfo(info);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
