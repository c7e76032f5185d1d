/*
 * Checks a text unit from three sides: reading it from Res XML and writing it back, answering
 * questions about points, characters and transforms, and being edited through its companion
 * element. The loading tests put Text elements into a whole Res part, look up the unit with ID 5
 * and compare its runs, glyph tables, kerning gaps and log, often after saving and reading again.
 * The query and editing tests build a unit in memory instead and write the layout caches by hand,
 * so their edges and boxes are plain numbers that need no font. Layout itself is not run here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/velm/VelmResRoundTrip.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// A Res body with the font every text unit names and the given Text
// elements.
std::string TextsBody(const std::string& texts)
{
    // Font 1 is the sole font of the part, so a text with Font='1' finds its resource while
    // Font='9' takes the path for an invalid font.
    return "<Fonts><Font ID='1' FontName='DejaVu Sans'/></Fonts><Texts>" + texts + "</Texts>";
}

// Fixture for units that come from XML. The pointer LoadText returns belongs to the part held in
// m_part, and the next LoadText replaces that part, so finish with one unit before loading
// another, or keep a second part in a variable of its own.
class TextUnitTest : public VelmResRoundTripTest {
protected:
    // The unit with ID 5 of a part holding the texts; the binding's log in
    // *log when given.
    CXEKTextUnit* LoadText(const std::string& texts, int32_t version = 0x102, std::wstring* log = nullptr)
    {
        m_part = LoadPart(VelmResPartXml(TextsBody(texts)), version, 16, log);
        return Find<CXEKTextUnit>(*m_part, 5, kXEKKindText);
    }

    // The attributes and children Save writes, inside a "Text" element.
    static std::string Saved(CXEKTextUnit& unit, int32_t version, int* result = nullptr)
    {
        // Starts at -1 so that a result that was never filled in cannot pass for the 0 of a
        // successful save.
        int written = -1;
        std::string xml = VelmWrittenXml(
            L"Text", [&](CXMLWriter* writer) { return unit.EnsureTextElement()->Save(writer, 16, version); },
            &written);
        // A caller that passes result expects a failure code and checks it itself; without it,
        // anything but 0 fails the test here.
        if (result != nullptr)
            *result = written;
        else
            EXPECT_EQ(written, 0);
        return xml;
    }

    std::unique_ptr<CXEKResourcePart> m_part;
};

std::vector<int32_t> Counts(const CXEKTextCode& run)
{
    // Glyph records per character: 1 is the ordinary case, more than 1 marks the first character
    // of a group, and 0 a character covered by the group before it. A run without a glyph table
    // gives an empty list, not a list of ones.
    std::vector<int32_t> counts;
    for (int32_t i = 0; run.glyphTable != nullptr && i < run.GetLength(); ++i)
        counts.push_back(run.glyphTable[i].count);
    return counts;
}

// The glyph indices of every record of the run, character by character.
std::vector<int32_t> GlyphIndices(const CXEKTextCode& run)
{
    // Goes through Records() and not the glyphs pointer, because a single record can be stored
    // inline. A record that names no glyph shows up as 0, so the length of the list is the sum of
    // the counts.
    std::vector<int32_t> glyphs;
    for (int32_t i = 0; run.glyphTable != nullptr && i < run.GetLength(); ++i)
        for (int32_t k = 0; k < run.glyphTable[i].count; ++k)
            glyphs.push_back(run.glyphTable[i].Records()[k].glyphIndex);
    return glyphs;
}

// A unit built through its companion, runs not laid out.
struct BuiltUnit {
    // Sets a font number but no font resource or context, which is enough for queries and edits
    // but not for saving or measuring. Runs go in by way of AppendTextCode so that the chain and
    // its count stay in step.
    explicit BuiltUnit(std::vector<std::wstring> texts, int32_t readDirection = 0)
    {
        unit.readDirection = readDirection;
        unit.font = 1;
        unit.size = 10;
        edit = unit.EnsureTextElement();
        // The update is still open when the constructor returns. A test that needs it closed calls
        // EndUpdate once itself.
        edit->BeginUpdate();
        for (const std::wstring& text : texts) {
            // A fresh info for each run keeps values of one run from leaking into the next.
            XEKTextCodeInfo info;
            info.text = text.c_str();
            EXPECT_EQ(edit->AppendTextCode(&info), 0);
        }
    }
    // Caches as a layout leaves them.
    void LayOut(int n, std::vector<double> edges, std::vector<double> box)
    {
        // Run n must exist and have no edges yet, since the pointer is simply replaced. Give one
        // edge per character, in the order of the text, and exactly four box values: left, top,
        // right, bottom. The array is allocated with new[] and left to the run.
        CXEKTextCode* run = unit.GetTextCode(n);
        run->charEdges = new double[edges.size()];
        std::copy(edges.begin(), edges.end(), run->charEdges);
        std::copy(box.begin(), box.end(), run->box);
    }

    CXEKTextUnit unit;
    CXEKTextUnitElement* edit = nullptr;
};

// The runs become the chain in document order; each takes the glyph
// transforms read before it, and the unit keeps none pending.
TEST_F(TextUnitTest, RunsChainAndTakeTheTransformsBeforeThem)
{
    std::wstring log;
    CXEKTextUnit* unit = LoadText("<Text ID='5' Font='1' Size='12'>"
                                  "<CGTransform CodePosition='0'><Glyphs>[12 34 ]</Glyphs></CGTransform>"
                                  "<TextCode x='1' y='2'>ab</TextCode><TextCode y='3'>c</TextCode>"
                                  "<CGTransform CodePosition='1'/><TextCode>de</TextCode></Text>",
                                  0x102, &log);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(log, L"");
    EXPECT_EQ(unit->GetTextCodeCount(), 3);
    // Both pending slots must be empty after loading: a leftover transform would mean that it had
    // not been handed to a run.
    EXPECT_EQ(unit->textCode, nullptr);
    EXPECT_EQ(unit->cgTransform, nullptr);
    EXPECT_NE(unit->GetFont(), nullptr);
    // Origins carry over from run to run. The second run names only y, so it keeps x 1 and lands
    // at (1, 3); the third names neither and stays at (1, 3). The transforms column follows the
    // markup: one stands before the first run, none before the second, one before the third.
    const struct {
        const wchar_t* text;
        double x, y;
        size_t transforms;
    } expected[] = {{L"ab", 1, 2, 1}, {L"c", 1, 3, 0}, {L"de", 1, 3, 1}};
    for (int i = 0; i < 3; ++i) {
        const CXEKTextCode* run = unit->GetTextCode(i);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->text, expected[i].text) << i;
        EXPECT_DOUBLE_EQ(run->x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(run->y, expected[i].y) << i;
        // A run without transforms may have no vector at all, so a null pointer counts as zero.
        EXPECT_EQ(run->transforms == nullptr ? 0u : run->transforms->size(), expected[i].transforms) << i;
        EXPECT_EQ(unit->RunIndex(run), i);
    }
    EXPECT_EQ(unit->GetTextCode(3), nullptr);
    EXPECT_EQ(unit->RunIndex(nullptr), -1);
    // The transform lists 12 and 34 but claims no glyph count, so character 0 takes one glyph, 12,
    // and 34 is left over. Character 1 is not touched by the transform and keeps its default
    // record, 0.
    EXPECT_EQ(GlyphIndices(*unit->GetTextCode(0)), (std::vector<int32_t>{12, 0}));
}

// Glyph groups: covered characters, fewer listed glyphs than claimed, and
// adjustments that name a glyph the character does not hold.
TEST_F(TextUnitTest, GlyphTablesFollowTheTransforms)
{
    // In the first case the group starts at character 2 and spans 3, so 'a' and 'b' keep a record
    // each, 'c' leads and 'd' and 'e' are covered: counts 1 1 1 0 0, three records in all. In the
    // second, a span of 9 over three characters is cut to the text. In the last, a negative glyph
    // index is stored as 0.
    const struct {
        const char* transform;
        const char* text;
        std::vector<int32_t> counts;
        std::vector<int32_t> glyphs;
    } cases[] = {
        {"<CGTransform CodePosition='2' CodeCount='3'/>", "abcde", {1, 1, 1, 0, 0}, {0, 0, 0}},
        {"<CGTransform CodePosition='0' CodeCount='9'/>", "abc", {1, 0, 0}, {0}},
        // Two glyphs claimed, one listed: one record, inline; the adjustment
        // of glyph 1 has no record to go to.
        {"<CGTransform CodePosition='0' GlyphCount='2'><Glyphs>[7]</Glyphs>"
         "<AdvancedPosition>[1 50 5 5]</AdvancedPosition></CGTransform>",
         "ab",
         {1, 1},
         {7, 0}},
        {"<CGTransform CodePosition='0' CodeCount='2' GlyphCount='3'><Glyphs>[7 8 9]</Glyphs></CGTransform>",
         "fi",
         {3, 0},
         {7, 8, 9}},
        {"<CGTransform CodePosition='1'><Glyphs>[-4]</Glyphs></CGTransform>", "ab", {1, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        std::wstring log;
        CXEKTextUnit* unit = LoadText(std::string("<Text ID='5' Font='1' Size='12'>") + c.transform +
                                          "<TextCode x='0' y='0'>" + c.text + "</TextCode></Text>",
                                      0x102, &log);
        ASSERT_NE(unit, nullptr) << c.transform;
        EXPECT_EQ(log, L"") << c.transform;
        EXPECT_EQ(Counts(*unit->GetTextCode(0)), c.counts) << c.transform;
        EXPECT_EQ(GlyphIndices(*unit->GetTextCode(0)), c.glyphs) << c.transform;
        // The glyph count of a run is the number of records, not of characters: "fi" drawn as 7 8
        // 9 counts three.
        EXPECT_EQ(unit->GetTextCode(0)->GetGlyphCount(), c.glyphs.size()) << c.transform;
    }

    // Each list starts with the glyph it adjusts within the group, followed by the advance and the
    // two offsets. [2 -30 10 20] reaches the third record; [0 15] stops after the advance, so the
    // offsets of the first record stay 0; and [x 1 2 3] has no readable index and must not be
    // taken for glyph 0, whose advance stays 15.
    CXEKTextUnit* unit = LoadText("<Text ID='5' Font='1' Size='12'><CGTransform CodePosition='0' CodeCount='2' "
                                  "GlyphCount='3'><Glyphs>[7 8 9]</Glyphs><AdvancedPosition>[2 -30 10 20]"
                                  "</AdvancedPosition><AdvancedPosition>[0 15]</AdvancedPosition>"
                                  "<AdvancedPosition>[x 1 2 3]</AdvancedPosition></CGTransform>"
                                  "<TextCode x='0' y='0'>fi</TextCode></Text>");
    ASSERT_NE(unit, nullptr);
    const XEKGlyphRecord* records = unit->GetTextCode(0)->glyphTable[0].Records();
    EXPECT_FLOAT_EQ(records[0].advanceAdjust, 15);
    EXPECT_FLOAT_EQ(records[0].offsetX, 0);
    EXPECT_FLOAT_EQ(records[2].advanceAdjust, -30);
    EXPECT_FLOAT_EQ(records[2].offsetX, 10);
    EXPECT_FLOAT_EQ(records[2].offsetY, 20);
}

// Problems found while finishing a unit are logged with the unit's ID and
// loading goes on.
TEST_F(TextUnitTest, LoadingLogsBadFontsSizesAndTransforms)
{
    // The four transform cases each break one rule: the position must lie within the text, so 2 is
    // already one past the end of "ab" and -1 lies before it, and neither the glyph count nor the
    // code count may be 0. The text stays usable in all of them, with its one run in place.
    const struct {
        const char* text;
        const wchar_t* logged;
        const wchar_t* message;
    } cases[] = {
        {"<Text ID='5' Font='9' Size='12'><TextCode x='0' y='0'>a</TextCode></Text>", L"2:1030:",
         L"Text object 5 has specified invalid Font. Default font is used."},
        {"<Text ID='5' Font='1' Size='-2'><TextCode x='0' y='0'>a</TextCode></Text>", L"1:1032:",
         L"Text object 5 has invalid Size."},
        {"<Text ID='5' Font='1' Size='1'><CGTransform CodePosition='2'/><TextCode x='0' y='0'>ab</TextCode></Text>",
         L"2:1031:", L"Text object 5 contains error in CGTransform."},
        {"<Text ID='5' Font='1' Size='1'><CGTransform CodePosition='-1'/><TextCode x='0' y='0'>ab</TextCode></Text>",
         L"2:1031:", L"Text object 5 contains error in CGTransform."},
        {"<Text ID='5' Font='1' Size='1'><CGTransform CodePosition='0' GlyphCount='0'/>"
         "<TextCode x='0' y='0'>ab</TextCode></Text>",
         L"2:1031:", L"Text object 5 contains error in CGTransform."},
        {"<Text ID='5' Font='1' Size='1'><CGTransform CodePosition='0' CodeCount='0'/>"
         "<TextCode x='0' y='0'>ab</TextCode></Text>",
         L"2:1031:", L"Text object 5 contains error in CGTransform."},
    };
    for (const auto& c : cases) {
        std::wstring log;
        CXEKTextUnit* unit = LoadText(c.text, 0x102, &log);
        ASSERT_NE(unit, nullptr) << c.text;
        // Just the part of the log before the first '@' is compared; the rest is left open on
        // purpose by the cut. With no '@' the whole text would have to match.
        EXPECT_EQ(log.substr(0, log.find(L'@')), c.logged) << c.text;
        // The context, and with it the diagnostic log, serves all passes of this loop, so the
        // message of the current case is the newest entry, not the first.
        CXEKDiagLog& diag = m_context.GetDiagLog();
        const CXEKDiagEntry* entry = diag.EntryAt(diag.GetCount() - 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->message, c.message) << c.text;
        EXPECT_GE(unit->GetSize(), 0.0);
        EXPECT_EQ(unit->GetTextCodeCount(), 1);
    }

    // The table stays as far as it was built: the first group holds, the
    // inconsistent second one adds nothing, and the transforms are kept for
    // writing.
    CXEKTextUnit* unit = LoadText("<Text ID='5' Font='1' Size='1'><CGTransform CodePosition='0' CodeCount='2'/>"
                                  "<CGTransform CodePosition='7'/><TextCode x='0' y='0'>abc</TextCode></Text>");
    ASSERT_NE(unit, nullptr);
    // Position 0 with a span of 2 makes 'a' the leader and 'b' covered; position 7 lies outside
    // "abc", so 'c' keeps its default record: 1 0 1.
    EXPECT_EQ(Counts(*unit->GetTextCode(0)), (std::vector<int32_t>{1, 0, 1}));
    ASSERT_NE(unit->GetTextCode(0)->transforms, nullptr);
    EXPECT_EQ(unit->GetTextCode(0)->transforms->size(), 2u);
}

// Kerning before the first or after the last character is dropped;
// adjacent amounts merge; escapes in the text become characters.
TEST_F(TextUnitTest, KerningBecomesGapsBetweenCharacters)
{
    // Traced: the 10 stands before any character and goes; 100 and 50 meet in front of C and add
    // up to 150 at index 2; the escape 0044 is D at index 3; -20 falls before E at index 4; the
    // closing 7 has no character after it and goes as well.
    CXEKTextUnit* unit = LoadText("<Text ID='5' Font='1' Size='10'><TextCode x='1' y='2'><Kerning>10</Kerning>AB"
                                  "<Kerning>100</Kerning><Kerning>50</Kerning>C\\0044<Kerning>-20</Kerning>E"
                                  "<Kerning>7</Kerning></TextCode></Text>");
    ASSERT_NE(unit, nullptr);
    const CXEKTextCode* run = unit->GetTextCode(0);
    EXPECT_EQ(run->text, L"ABCDE");
    // Once the pieces have been turned into one text and its gaps, the list they were read into is
    // gone, so later code must work from text and positionEntries.
    EXPECT_EQ(run->items, nullptr);
    XEKPositionEntry* entries = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(unit->GetPositionEntries(0, &entries, &count), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(entries[0].charIndex, 2);
    EXPECT_EQ(entries[0].amount, 150);
    EXPECT_EQ(entries[1].charIndex, 4);
    EXPECT_EQ(entries[1].amount, -20);
    // The array was handed out to the caller and goes back through this function, not through
    // delete.
    CXEKTextUnit::FreePositionEntries(entries);

    int32_t index = 0;
    int32_t amount = 0;
    // The second argument is the number of the entry, not of a character: entry 1 sits before
    // character 4. Past the last entry the call returns false and still writes its outputs, -1 and
    // 0.
    EXPECT_TRUE(unit->GetPositionAt(run, 1, &index, &amount));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(unit->GetPositionAt(run, 2, &index, &amount));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(unit->GetPositionEntries(1, &entries, &count), 5);

    // A character above the basic plane escaped as its two surrogates is
    // one character of the text.
    unit = LoadText("<Text ID='5' Font='1' Size='10'><TextCode x='1' y='2'>a\\D83D\\DE00b</TextCode></Text>");
    ASSERT_NE(unit, nullptr);
    // The two halves join as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The comparison relies on a
    // wchar_t wide enough to hold that in one unit, as on Linux.
    EXPECT_EQ(unit->GetTextCode(0)->text, (std::wstring{L'a', wchar_t(0x1F600), L'b'}).c_str());
}

// Written at 1.2 the unit reads back the same and writes the same again;
// the origin is written only where it changes.
TEST_F(TextUnitTest, WritesBackUnchangedAtTheLatestVersion)
{
    const std::string text =
        "<Text ID='5' Font='1' Size='10.5' Stroke='true' Fill='false' HScale='0.8' ReadDirection='90' "
        "CharDirection='270'><CGTransform CodePosition='0' CodeCount='2' GlyphCount='2'><Glyphs>[12 34 ]</Glyphs>"
        "<AdvancedPosition>[1 -2 3 4]</AdvancedPosition></CGTransform>"
        "<TextCode x='1.5' y='2' CharDistance='3' UnderLine='true'>fi&lt;\\005C</TextCode>"
        "<TextCode y='4' CharSpace='0.25' WordSpace='-1' DeleteLine='true'>A<Kerning>100</Kerning>"
        "<Kerning>50</Kerning>B C</TextCode></Text>";
    CXEKTextUnit* unit = LoadText(text);
    ASSERT_NE(unit, nullptr);
    const std::string first = Saved(*unit, 0x102);
    // Looks for fragments rather than the whole input, because the writer uses double quotes and
    // merges the neighbouring gaps: 100 and 50 come out as one Kerning of 150.
    for (const char* part :
         {"Font=\"1\"", "Size=\"10.5\"", "Stroke=\"true\"", "Fill=\"false\"", "HScale=\"0.8\"", "ReadDirection=\"90\"",
          "CharDirection=\"270\"", "<Glyphs>[12 34 ]</Glyphs>", "<AdvancedPosition>[1 -2 3 4]</AdvancedPosition>",
          "CodeCount=\"2\"", "GlyphCount=\"2\"", "<Kerning>150</Kerning>", "CharDistance=\"3\"", "UnderLine=\"true\"",
          "DeleteLine=\"true\"", "CharSpace=\"0.25\"", "WordSpace=\"-1\""})
        EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
    // The second run keeps the first one's x: only its y is written.
    const size_t second = first.find("<TextCode", first.find("</TextCode>"));
    ASSERT_NE(second, std::string::npos);
    // Cuts out the opening tag of the second run alone, so the x of the first run cannot disturb
    // the search. The blank in front of the attribute names keeps a longer name that ends in the
    // same letter from matching.
    const std::string secondTag = first.substr(second, first.find('>', second) - second);
    EXPECT_EQ(secondTag.find(" x="), std::string::npos) << secondTag;
    EXPECT_NE(secondTag.find(" y=\"4\""), std::string::npos) << secondTag;

    // The second part gets its own variable and its own path, so the first unit stays alive in
    // m_part while both are compared.
    auto again = LoadPart(VelmResPartXml(TextsBody(first)), 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
    CXEKTextUnit* reread = Find<CXEKTextUnit>(*again, 5, kXEKKindText);
    ASSERT_NE(reread, nullptr);
    // The second writing is compared with the first writing, not with the input, whose form
    // differs; equality here means that reading and writing have settled.
    EXPECT_EQ(Saved(*reread, 0x102), first);
    ASSERT_EQ(reread->GetTextCodeCount(), 2);
    EXPECT_EQ(reread->GetTextCode(0)->text, L"fi<\\");
    EXPECT_EQ(reread->GetTextCode(1)->text, L"AB C");
    EXPECT_DOUBLE_EQ(reread->GetTextCode(1)->x, 1.5);
    // The escape is one character, so the first run is "fi<\" with four characters: f leads with
    // two glyphs, i is covered, and the other two keep one record each.
    EXPECT_EQ(Counts(*reread->GetTextCode(0)), (std::vector<int32_t>{2, 0, 1, 1}));
}

// Spaces at the edges of the pieces between Kerning elements, at the edges
// of the run and pieces of spaces alone are characters like any other:
// written at 1.2 and read back, the run has the same text and the same
// gaps before the same characters.
TEST_F(TextUnitTest, SpacesAroundKerningSurviveTheLatestVersion)
{
    // Gaps are pairs of character index and amount. In the second case the lone blank between the
    // two Kerning elements is character 1, so the gaps fall before 1 and 2; had the blank been
    // trimmed, both would merge into one gap of 30 before B.
    const struct {
        const char* content;
        const wchar_t* text;
        std::vector<std::pair<int32_t, int32_t>> gaps;
    } cases[] = {
        {"A <Kerning>100</Kerning> B", L"A  B", {{2, 100}}},
        {"A<Kerning>10</Kerning> <Kerning>20</Kerning>B", L"A B", {{1, 10}, {2, 20}}},
        {" A<Kerning>5</Kerning>B ", L" AB ", {{2, 5}}},
        {"  <Kerning>7</Kerning>x<Kerning>-3</Kerning>  ", L"  x  ", {{2, 7}, {3, -3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CXEKTextUnit* unit = LoadText(std::string("<Text ID='5' Font='1' Size='10'><TextCode x='0' y='0'>") +
                                      c.content + "</TextCode></Text>");
        ASSERT_NE(unit, nullptr);
        const std::string written = Saved(*unit, 0x102);
        auto again = LoadPart(VelmResPartXml(TextsBody(written)), 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
        CXEKTextUnit* reread = Find<CXEKTextUnit>(*again, 5, kXEKKindText);
        ASSERT_NE(reread, nullptr) << written;
        // The unit as first read and the one read back go through the same checks, so a loss while
        // reading shows up separately from a loss while writing.
        for (const CXEKTextUnit* u : {static_cast<const CXEKTextUnit*>(unit), static_cast<const CXEKTextUnit*>(reread)}) {
            EXPECT_EQ(u->GetTextCode(0)->text, c.text) << written;
            std::vector<std::pair<int32_t, int32_t>> gaps;
            if (const auto* entries = u->GetTextCode(0)->positionEntries)
                for (const XEKPositionEntry& entry : *entries)
                    gaps.emplace_back(entry.charIndex, entry.amount);
            EXPECT_EQ(gaps, c.gaps) << written;
        }
        EXPECT_EQ(Saved(*reread, 0x102), written);
    }
}

// Older versions lose what they cannot hold: Kerning before 1.2, HScale
// before 1.1; an HScale within 1e-4 of 1 is never written.
TEST_F(TextUnitTest, OlderVersionsLoseKerningAndHScale)
{
    CXEKTextUnit* unit = LoadText("<Text ID='5' Font='1' Size='10'><TextCode x='0' y='0'>A<Kerning>100</Kerning>BC"
                                  "</TextCode></Text>");
    ASSERT_NE(unit, nullptr);
    // The last case differs from 1 by 0.00005, less than the 0.0001 limit, so no HScale appears
    // even at 1.2. It also comes after two saves that had to leave Kerning out and still expects
    // it, which shows that saving for an older version does not strip the unit itself.
    const struct {
        double hScale;
        int32_t version;
        bool kerning;
        bool hScaleWritten;
    } cases[] = {
        {0.8, 0x102, true, true},
        {0.8, 0x101, false, true},
        {0.8, 0x100, false, false},
        {1.00005, 0x102, true, false},
    };
    for (const auto& c : cases) {
        unit->hScale = c.hScale;
        const std::string xml = Saved(*unit, c.version);
        EXPECT_EQ(xml.find("<Kerning>100</Kerning>") != std::string::npos, c.kerning) << xml;
        EXPECT_EQ(xml.find("HScale=") != std::string::npos, c.hScaleWritten) << xml;
        // Dropping the gap must not drop or split text: the pieces A and BC come out joined as
        // ABC.
        if (!c.kerning) {
            EXPECT_NE(xml.find(">ABC</TextCode>"), std::string::npos) << xml;
        }
    }
}

// A unit that cannot be written says why and writes nothing of its runs.
TEST_F(TextUnitTest, UnitsWithoutRunsFontOrSizeAreNotWritten)
{
    CXEKTextUnit* unit = LoadText("<Text ID='5' Font='1' Size='10'><TextCode x='0' y='0'>A</TextCode></Text>");
    ASSERT_NE(unit, nullptr);
    int result = -1;
    // A size of 0 is refused too, with the same code as a negative one, so the size must be above
    // zero for the unit to be written.
    unit->size = 0;
    Saved(*unit, 0x102, &result);
    EXPECT_EQ(result, CXEKTextUnit::kNegativeSize);
    unit->size = 3;
    CXEKFont* font = unit->fontResource;
    unit->fontResource = nullptr;
    Saved(*unit, 0x102, &result);
    EXPECT_EQ(result, CXEKTextUnit::kNoFont);
    // The font goes back before the run is removed; otherwise the next save would have more than
    // one reason to fail and the code would not prove the missing run.
    unit->fontResource = font;
    ASSERT_EQ(unit->EnsureTextElement()->RemoveTextCode(0), 0);
    EXPECT_EQ(unit->GetTextCodeCount(), 0);
    EXPECT_EQ(unit->firstTextCode, nullptr);
    const std::string xml = Saved(*unit, 0x102, &result);
    EXPECT_EQ(result, CXEKTextUnitElement::kNoRuns);
    EXPECT_EQ(xml.find("TextCode"), std::string::npos);
}

// The character index at a point in the four reading directions: edges
// grow along the direction, a point on the box edge is inside.
TEST(TextUnitQueries, CharacterIndexFollowsTheReadingDirection)
{
    // An index is the number of edges the point has passed along the direction. At direction 0, x
    // 15 has passed 10 but not 20, which gives 1; at x 30 all three are passed and the result is
    // 3, the length of the text. For 180 and 270 the edges fall, so y 5 has passed 20 and 10 and
    // gives 2, while x 25 has passed none and gives 0.
    const struct {
        int32_t direction;
        std::vector<double> edges;
        std::vector<double> box;
        double x, y;
        int expected;
    } cases[] = {
        {0, {10, 20, 30}, {0, 0, 30, 10}, 15, 5, 1},
        {0, {10, 20, 30}, {0, 0, 30, 10}, 0, 0, 0},
        {0, {10, 20, 30}, {0, 0, 30, 10}, 30, 10, 3},
        {0, {10, 20, 30}, {0, 0, 30, 10}, 31, 5, -1},
        {180, {20, 10, 0}, {0, 0, 30, 10}, 15, 5, 1},
        {180, {20, 10, 0}, {0, 0, 30, 10}, 25, 5, 0},
        {90, {10, 20, 30}, {0, 0, 10, 30}, 5, 25, 2},
        {270, {20, 10, 0}, {0, 0, 10, 30}, 5, 5, 2},
        {270, {20, 10, 0}, {0, 0, 10, 30}, 5, 15, 1},
    };
    for (const auto& c : cases) {
        BuiltUnit built({L"abc"}, c.direction);
        const CXEKTextCode* run = built.unit.GetTextCode(0);
        // Without edges there is nothing to search, so the answer is -1 until LayOut has filled
        // the caches.
        EXPECT_EQ(built.unit.CharIndexInRun(c.x, c.y, run, false, false), -1) << "not laid out";
        built.LayOut(0, c.edges, c.box);
        EXPECT_EQ(built.unit.CharIndexInRun(c.x, c.y, run, false, false), c.expected)
            << c.direction << " " << c.x << "," << c.y;
        // HitTest asks whether the box is hit, so it also holds for the corner point whose index
        // is 3 and belongs to no character.
        EXPECT_EQ(built.unit.HitTest(c.x, c.y, nullptr, nullptr), c.expected >= 0);
    }
}

// Hit tests map the point back through the matrix, try the runs in order
// and give -1 for a matrix without inverse.
TEST(TextUnitQueries, HitTestCharFindsTheRunAndCharacter)
{
    // The boxes leave a band from y 10 to 20 free between the runs, so a point can belong to one
    // run at most.
    BuiltUnit built({L"abc", L"de"});
    built.LayOut(0, {10, 20, 30}, {0, 0, 30, 10});
    built.LayOut(1, {10, 20}, {0, 20, 20, 30});
    CFloatMatrix twice;
    twice.a = 2;
    twice.d = 2;
    // All four coefficients are 1, so the determinant is 1 * 1 - 1 * 1 = 0 and no point can be
    // mapped back.
    CFloatMatrix flat;
    flat.a = 1;
    flat.b = 1;
    flat.c = 1;
    flat.d = 1;
    const struct {
        double x, y;
        const CFloatMatrix* matrix;
        int run, index;
    } cases[] = {
        {15, 5, nullptr, 0, 1}, {15, 25, nullptr, 1, 1}, {30, 10, &twice, 0, 1},
        {50, 50, nullptr, -1, -1}, {15, 5, &flat, -1, -1},
    };
    for (const auto& c : cases) {
        // Both start at 7, a value no case expects, so a miss has to be written as -1. The return
        // value is 0 for hits and misses alike; callers must look at the indices.
        int run = 7;
        int index = 7;
        EXPECT_EQ(built.unit.HitTestChar(c.x, c.y, c.matrix, &run, &index), 0);
        EXPECT_EQ(run, c.run) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
    }
    // Halving (30, 10) gives (15, 5) in the unit, past the edge at 10 and short of 20: character
    // 1.
    EXPECT_EQ(built.unit.CharIndexAtPoint(30, 10, twice, built.unit.GetTextCode(0), false, false), 1);
    EXPECT_EQ(built.unit.CharIndexAtPoint(15, 5, flat, built.unit.GetTextCode(0), false, false), -1);

    // Bounds are the union of the laid-out runs' boxes.
    double bounds[4] = {9, 9, 9, 9};
    // The boxes 0 0 30 10 and 0 20 20 30 join to 0 0 30 30. The starting nines show that a unit
    // without runs also writes its result, four zeros, and still reports success.
    EXPECT_TRUE(built.unit.ComputeBounds(nullptr, bounds));
    EXPECT_EQ(std::vector<double>(bounds, bounds + 4), (std::vector<double>{0, 0, 30, 30}));
    BuiltUnit empty(std::vector<std::wstring>{});
    EXPECT_TRUE(empty.unit.ComputeBounds(nullptr, bounds));
    EXPECT_EQ(std::vector<double>(bounds, bounds + 4), (std::vector<double>{0, 0, 0, 0}));
}

// Wide kerning gaps read as word spaces: in the text, its length and the
// character index that counts them; snapping ends on a glyph group's last
// character.
TEST(TextUnitQueries, SpacesAndGlyphGroupsInCharacterIndices)
{
    BuiltUnit built({L"AB"});
    CXEKTextCode* run = built.unit.GetTextCode(0);
    // One gap before character 1 with amount 300, flagged as a word space, 6 units wide. Layout
    // normally works out the flag and the width; they are set by hand because none runs here.
    run->positionEntries = new std::vector<XEKPositionEntry>{{1, 300, true, 6.0}};
    built.LayOut(0, {10, 20}, {0, 0, 20, 10});
    CWideString text;
    built.unit.GetTextWithSpaces(run, text);
    EXPECT_EQ(text, L"A B");
    EXPECT_EQ(built.unit.GetTextLength(run), 3);
    EXPECT_EQ(built.unit.CharIndexInRun(15, 5, run, false, true), 2);  // 5 short of the edge, within the gap
    (*run->positionEntries)[0].gap = 5.0;
    // The point is 5 short of B's edge at 20, and that distance must be less than the gap. At a
    // gap of 6 the blank is counted and B becomes 2; at exactly 5 it no longer is, and the index
    // falls back to 1.
    EXPECT_EQ(built.unit.CharIndexInRun(15, 5, run, false, true), 1);
    EXPECT_EQ(built.unit.CharIndexInRun(5, 5, run, false, true), 0);
    (*run->positionEntries)[0].isSpace = false;
    // The flag alone decides whether a blank appears in the text and its length; the entry with
    // its amount is still there.
    built.unit.GetTextWithSpaces(run, text);
    EXPECT_EQ(text, L"AB");
    EXPECT_EQ(built.unit.GetTextLength(run), 2);

    BuiltUnit grouped({L"abc"});
    CXEKTextCode* groupedRun = grouped.unit.GetTextCode(0);
    groupedRun->glyphTable = new XEKCharGlyphs[3];
    // Character 1 is covered by character 0, which is why both share the edge at 10. A point at 5
    // finds the leader, 0, and with snapping on moves to the end of the group, 1.
    groupedRun->glyphTable[1].count = 0;
    grouped.LayOut(0, {10, 10, 20}, {0, 0, 20, 10});
    EXPECT_EQ(grouped.unit.CharIndexInRun(5, 5, groupedRun, false, false), 0);
    EXPECT_EQ(grouped.unit.CharIndexInRun(5, 5, groupedRun, true, false), 1);
}

// Transforms handed out and taken in: a short Glyphs list is padded with
// 0, the adjustments land on their records, and what is set is stored in
// the written list form.
TEST(TextUnitQueries, TransformsOutAndIn)
{
    BuiltUnit built({L"abc", L"d"});
    XEKTransformInfo* infos = nullptr;
    uint32_t count = 9;
    // A run without transforms answers 1, unlike a run number out of range, which answers 5; the
    // count is set back to 0 from the 9 it held.
    EXPECT_EQ(built.unit.GetTransforms(0, &infos, &count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(built.unit.GetTransforms(2, &infos, &count), 5);

    int32_t glyphs[] = {12, 34};
    XEKAdvancedPosition advanced[] = {{1, -2.7f, 3.9f, 0.0f}};
    XEKTransformInfo in[2];
    in[0].codeCount = 2;
    in[0].glyphCount = 2;
    in[0].glyphs = glyphs;
    in[0].advancedCount = 1;
    in[0].advanced = advanced;
    in[1].codePosition = 2;
    in[1].glyphCount = 0;
    ASSERT_EQ(built.edit->SetTransforms(0, in, 2), 0);
    EXPECT_EQ(built.edit->SetTransforms(5, in, 2), 5);
    const CXEKCGTransform& stored = *(*built.unit.GetTextCode(0)->transforms)[0];
    ASSERT_NE(stored.glyphs, nullptr);
    // The lists are stored as text and hold whole numbers: -2.7 becomes -2 and 3.9 becomes 3, cut
    // towards zero. The fractions are gone for good, so GetTransforms returns -2 and 3 further
    // down. The blank before the closing bracket belongs to the written form of Glyphs and is
    // missing from the adjustment list.
    EXPECT_EQ(std::wstring(stored.glyphs->GetSourceText()), L"[12 34 ]");
    ASSERT_NE(stored.advancedPosition, nullptr);
    EXPECT_EQ(std::wstring((*stored.advancedPosition)[0]->GetSourceText()), L"[1 -2 3 0]");
    EXPECT_EQ((*built.unit.GetTextCode(0)->transforms)[1]->glyphs, nullptr);

    ASSERT_EQ(built.unit.GetTransforms(0, &infos, &count), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(infos[0].codeCount, 2);
    EXPECT_EQ(std::vector<int32_t>(infos[0].glyphs, infos[0].glyphs + 2), (std::vector<int32_t>{12, 34}));
    ASSERT_EQ(infos[0].advancedCount, 1);
    EXPECT_EQ(infos[0].advanced[0].glyphIndex, 1);
    EXPECT_FLOAT_EQ(infos[0].advanced[0].advanceAdjust, -2);
    EXPECT_FLOAT_EQ(infos[0].advanced[0].offsetX, 3);
    EXPECT_EQ(infos[1].codePosition, 2);
    EXPECT_EQ(infos[1].glyphs, nullptr);
    // The infos and the arrays they point to were handed out to the caller; the count has to go
    // along to release them.
    CXEKTextUnit::FreeTransforms(infos, count);

    // Three glyphs claimed, one listed: the rest are handed out as 0.
    auto* shortList = new CXEKCGTransform();
    shortList->glyphCount = 3;
    shortList->glyphs = ParseBracketList(L"[5]", new CBracketList());
    // Set on the run directly, past SetTransforms, so that the claimed count of 3 can disagree
    // with a list of one. The run holds raw pointers, so the objects are made with new and left to
    // it.
    built.unit.GetTextCode(1)->transforms = new std::vector<CXEKCGTransform*>{shortList};
    ASSERT_EQ(built.unit.GetTransforms(1, &infos, &count), 0);
    EXPECT_EQ(std::vector<int32_t>(infos[0].glyphs, infos[0].glyphs + 3), (std::vector<int32_t>{5, 0, 0}));
    CXEKTextUnit::FreeTransforms(infos, count);
}

// What a font subset collects: the glyphs named, else the characters;
// covered characters add nothing; a lone high surrogate at a run's end is
// skipped without ending the collection.
TEST(TextUnitQueries, SubsetCollectsCharactersAndGlyphs)
{
    // Stands in for a real subsetter and just remembers what it is given. Being sets, the two
    // collections ignore repeats, such as the x that occurs in two runs. It admits font 1 alone,
    // the number BuiltUnit assigns.
    class Subsetter final : public CXEKFontSubsetter {
    public:
        Subsetter() : CXEKFontSubsetter(nullptr) {}
        bool HasFont(int32_t fontId) const override { return fontId == 1; }
        void AddGlyph(int32_t, uint32_t glyph) override { glyphs.insert(glyph); }
        void AddCharacter(int32_t, uint32_t character) override { chars.insert(character); }
        std::set<uint32_t> glyphs;
        std::set<uint32_t> chars;
    };
    const std::wstring lone{L'x', wchar_t(0xD83D)};
    // Holds one character above the basic plane as two surrogates and another as a single unit, so
    // both spellings must arrive as whole characters.
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0x1F601)};
    BuiltUnit built({L"fix", lone, pair, L"z"});
    CXEKTextCode* run = built.unit.GetTextCode(0);
    run->glyphTable = new XEKCharGlyphs[3];
    // The f is given two records: the first names glyph 77, the second stays at 0 and so adds the
    // character f in place of a glyph. The i is covered and adds nothing, and the x with its
    // default record is collected as a character.
    run->glyphTable[0].glyphs = new XEKGlyphRecord[2];
    run->glyphTable[0].count = 2;
    run->glyphTable[0].glyphs[0].glyphIndex = 77;
    run->glyphTable[1].count = 0;

    Subsetter subsetter;
    built.unit.CollectSubsetChars(&subsetter);
    EXPECT_EQ(subsetter.glyphs, (std::set<uint32_t>{77}));
    // The z comes from the run after the lone surrogate, which shows that the skipped half did not
    // stop the walk.
    EXPECT_EQ(subsetter.chars, (std::set<uint32_t>{L'f', L'x', 0x1F600, 0x1F601, L'z'}));

    Subsetter other;
    // The subsetter does not hold font 2, so the unit must contribute nothing.
    built.unit.font = 2;
    built.unit.CollectSubsetChars(&other);
    EXPECT_TRUE(other.glyphs.empty());
    EXPECT_TRUE(other.chars.empty());
}

// Editing runs and the unit's switches through the companion.
TEST(TextUnitEditing, RunsAndSwitchesChangeThroughTheCompanion)
{
    BuiltUnit built({L"ab", L"cd"});
    XEKTextCodeInfo info;
    info.text = L"new";
    info.x = 4;
    info.hasCharDistance = true;
    info.charDistance = 2;
    // A position beyond the end appends; position 0 puts the run in front. After both calls the
    // order is new, ab, cd, new.
    ASSERT_EQ(built.edit->InsertTextCode(99, &info), 0);
    ASSERT_EQ(built.edit->InsertTextCode(0, &info), 0);
    EXPECT_EQ(built.unit.GetTextCodeCount(), 4);
    EXPECT_EQ(built.unit.GetTextCode(3)->text, L"new");
    EXPECT_EQ(built.unit.GetTextCode(0)->text, L"new");
    EXPECT_EQ(built.unit.GetTextCode(1)->text, L"ab");
    EXPECT_EQ(built.edit->InsertTextCode(0, nullptr), 5);

    XEKTextCodeInfo out;
    ASSERT_EQ(built.unit.GetTextCodeInfo(3, &out), 0);
    EXPECT_EQ(std::wstring(out.text), L"new");
    EXPECT_TRUE(out.hasCharDistance);
    EXPECT_DOUBLE_EQ(out.charDistance, 2);
    EXPECT_DOUBLE_EQ(out.x, 4);
    // No layout has run, so there are no edges to hand out and the pointer must be null.
    EXPECT_EQ(out.charEdges, nullptr);
    EXPECT_EQ(built.unit.GetTextCodeInfo(4, &out), 5);

    // Clearing the flag removes the stored distance altogether: a null charDistance means none,
    // which differs from a distance of 0.
    info.hasCharDistance = false;
    info.text = L"xy";
    EXPECT_EQ(built.edit->SetTextCodeInfo(3, &info), 0);
    EXPECT_EQ(built.unit.GetTextCode(3)->charDistance, nullptr);
    EXPECT_EQ(built.edit->SetTextCodeInfo(4, &info), 5);
    EXPECT_EQ(built.edit->RemoveTextCode(4), 5);
    EXPECT_EQ(built.edit->RemoveTextCode(0), 0);
    EXPECT_EQ(built.unit.GetTextCodeCount(), 3);

    // Character 0 is refused as a replacement, and a character that does not occur changes
    // nothing; both give 0. By now the first run is "ab" again, since the one in front of it was
    // removed above.
    EXPECT_EQ(built.edit->ReplaceChar(L'a', 0), 0);
    built.edit->ClearModified();
    EXPECT_EQ(built.edit->ReplaceChar(L'q', L'r'), 0);
    EXPECT_EQ(built.edit->ReplaceChar(L'a', L'A'), 1);
    EXPECT_EQ(built.unit.GetTextCode(0)->text, L"Ab");

    // Quarter turns are matched exactly and not reduced: -90 is not read as 270 but stored as 0,
    // like 45 and 360. The matrix kept next to the character direction has to be renewed with it,
    // or glyphs would be drawn with the old turn.
    const struct {
        int32_t given, stored;
    } directions[] = {{90, 90}, {180, 180}, {270, 270}, {45, 0}, {-90, 0}, {360, 0}};
    for (const auto& d : directions) {
        built.edit->SetReadDirection(d.given);
        EXPECT_EQ(built.unit.GetReadDirection(), d.stored) << d.given;
        built.edit->SetCharDirection(d.given);
        EXPECT_EQ(built.unit.GetCharDirection(), d.stored) << d.given;
        CFloatMatrix rotation;
        CFloatMatrix::FromRotation(d.stored, rotation);
        EXPECT_TRUE(built.unit.charDirectionMatrix == rotation) << d.given;
    }
    built.edit->SetHScale(0.5);
    built.edit->SetStroke(true);
    built.edit->SetFill(false);
    EXPECT_DOUBLE_EQ(built.unit.GetHScale(), 0.5);
    EXPECT_TRUE(built.unit.GetStroke());
    EXPECT_FALSE(built.unit.GetFill());
    EXPECT_EQ(built.edit->SetFont(nullptr), 5);
    // The unit and its companion answer for each other: either one can be asked for the other's
    // interface and gives the same object.
    EXPECT_EQ(built.unit.QueryInterface(CXEKTextUnit::kInterfaceId), &built.unit);
    EXPECT_EQ(built.unit.QueryInterface(CXEKTextUnitElement::kInterfaceId), built.edit);
    EXPECT_EQ(built.edit->QueryInterface(CXEKTextUnit::kInterfaceId), &built.unit);
    // Closes the update opened in the constructor of BuiltUnit; one EndUpdate is enough to leave
    // batch mode.
    built.edit->EndUpdate();
    EXPECT_FALSE(built.edit->IsBatch());
}

// A unit moved into another document: its size follows the copy's scale,
// 1.0 when there is no copy information.
TEST(TextUnitEditing, SetContextScalesTheSizeByTheCopy)
{
    // Declared before the loop so that it outlives the units that are attached to it.
    CXEKDocContext context(L"/tmp");
    const struct {
        bool withCopy;
        double scale;
        // The size is divided by the scale: 12 / 2 = 6 and 12 / 0.5 = 24. A scale of 0 cannot
        // divide and counts as 1, so the size stays 12.
        double size;
    } cases[] = {{false, 0, 12}, {true, 2, 6}, {true, 0.5, 24}, {true, 0, 12}};
    for (const auto& c : cases) {
        BuiltUnit built({L"a"});
        built.unit.size = 12;
        built.edit->EndUpdate();
        XEKPartCopyInfo copy;
        copy.scale = c.scale;
        built.edit->SetContext(&context, c.withCopy ? &copy : nullptr);
        EXPECT_DOUBLE_EQ(built.unit.GetSize(), c.size) << c.scale;
        // The font information holds a second copy of the size, and both must change together.
        EXPECT_DOUBLE_EQ(built.unit.fontInfo.size, c.size) << c.scale;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
