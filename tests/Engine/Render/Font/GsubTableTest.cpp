/*
 * Builds small GSUB tables in memory and checks which substitutions CGsubTable reads out of them.
 * A test hands over the table with LoadBytes, or with Load from a FreeType face, then calls Init
 * or InitVertical to pick script, language and feature, and only then looks at the lookup results
 * or asks for a glyph's vertical form. The helpers describe the table contents and turn the
 * answers into values that compare directly. The later tests feed the reader cut, mismatched and
 * oversized tables.
 */
#include "Engine/Render/Font/GsubTable.h"

#include <gtest/gtest.h>

#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

using Sub = GsubBuilder::Lookup::Sub;

// Wraps one subtable in a lookup of its own. Type 1 is OpenType's single substitution, one glyph
// for one glyph; the tests that need several subtables in one lookup fill the Lookup by hand
// instead.
GsubBuilder::Lookup SingleLookup(const Sub& sub, int type = 1)
{
    GsubBuilder::Lookup l;
    l.type = type;
    l.subtables.push_back(sub);
    return l;
}

// The two lists are parallel: coverage[i] turns into substitutes[i]. Their lengths are not
// compared here, which lets a test write a subtable whose lists disagree.
Sub Format2(std::vector<uint16_t> coverage, std::vector<uint16_t> substitutes)
{
    Sub s;
    s.format = 2;
    s.coverage = std::move(coverage);
    s.substitutes = std::move(substitutes);
    return s;
}

// Loads the table through FreeType from a tiny font carrying it.
class GsubFace {
public:
    // FreeType reads a memory face straight from the caller's buffer and does not copy it. The
    // font bytes are therefore a member, filled before the face is opened and still alive when the
    // destructor closes it.
    explicit GsubFace(const std::vector<uint8_t>& gsub)
    {
        TrueTypeFontBuilder b = testfonts::PlainFont();
        b.AddBox(0x3001, 1000);
        b.extraTables["GSUB"] = gsub;
        m_font = b.Build();
        FT_Init_FreeType(&m_lib);
        if (FT_New_Memory_Face(m_lib, m_font.data(), static_cast<FT_Long>(m_font.size()), 0, &m_face) != 0) {
            // Null marks a font that did not open; the tests check Face() for it, and the
            // destructor then closes only the library.
            m_face = nullptr;
        }
    }
    ~GsubFace()
    {
        // The face has to go first: FT_Done_FreeType destroys the faces still open in the library,
        // so closing one afterwards would touch freed memory.
        if (m_face != nullptr) {
            FT_Done_Face(m_face);
        }
        FT_Done_FreeType(m_lib);
    }
    FT_Face Face() const { return m_face; }

private:
    std::vector<uint8_t> m_font;
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
};

// A glyph's form and whether any result covers it.
using Answer = std::pair<uint32_t, bool>;
// Pairs the form with the found flag, because the form alone cannot tell a glyph that no result
// covers from one that was looked up: an uncovered glyph 4 comes back as {4, false}.
Answer Form(const CGsubTable& t, uint32_t glyph)
{
    bool found = false;
    const uint32_t form = t.VerticalForm(glyph, &found);
    return {form, found};
}
Answer Found(uint32_t glyph) { return {glyph, true}; }
Answer Missing(uint32_t glyph) { return {glyph, false}; }

// Keeps one inner list per lookup result, in result order, so a comparison also checks how many
// results there are and in which order they were read.
std::vector<std::vector<uint32_t>> Covered(const CGsubTable& t)
{
    std::vector<std::vector<uint32_t>> out;
    for (const auto& r : t.GetLookupResults()) {
        out.push_back(r->coveredGlyphs);
    }
    return out;
}

// The pairs go in as 5 to 9 and 3 to 7 and come out in ascending glyph order, each substitute
// still beside its glyph. Both pairs are 4 apart, yet nDelta is 0: the forms come from the list of
// substitutes, not from a delta.
TEST(GsubTable, ReadsVertFeatureThroughFreeType)
{
    GsubFace face(GsubBuilder::Vert({{5, 9}, {3, 7}}));
    ASSERT_NE(face.Face(), nullptr);
    CGsubTable t;
    t.Load(face.Face());
    EXPECT_EQ(t.Init("kana", "JAN ", "vert"), 0);
    ASSERT_EQ(t.GetLookupResults().size(), 1u);
    const GsubLookupResult& r = *t.GetLookupResults()[0];
    EXPECT_EQ(r.nLookupType, 1);
    EXPECT_EQ(r.nDelta, 0);
    EXPECT_EQ(r.coveredGlyphs, (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(r.substitutes, (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(Form(t, 5), Found(9u));
    EXPECT_EQ(Form(t, 4), Missing(4u));
}

// Having no substitutions is not an error: Init still returns 0, and a glyph comes back as itself,
// marked as not found.
TEST(GsubTable, FaceWithoutGsubGivesNothing)
{
    GsubFace face({});
    ASSERT_NE(face.Face(), nullptr);
    CGsubTable t;
    t.Load(face.Face());
    EXPECT_EQ(t.Init("kana", "JAN ", "vert"), 0);
    EXPECT_TRUE(t.GetLookupResults().empty());
    EXPECT_EQ(Form(t, 1), Missing(1));
}

// In the first half the table does list 'vert', so only the version stands in the way. The second
// half sets version 1.0 and asks for a feature the table does not list.
TEST(GsubTable, OtherVersionOrFeatureYieldsNothing)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0}});
    b.lookups.push_back(SingleLookup(Format2({1}, {2})));
    b.version = 0x00010001;
    CGsubTable other;
    const auto bytes = b.Build();
    other.LoadBytes(bytes.data(), bytes.size());
    other.Init("kana", "JAN ", "vert");
    EXPECT_TRUE(other.GetLookupResults().empty());

    b.version = 0x00010000;
    const auto good = b.Build();
    CGsubTable absent;
    absent.LoadBytes(good.data(), good.size());
    absent.Init("kana", "JAN ", "vrt2");
    EXPECT_TRUE(absent.GetLookupResults().empty());
}

// Feature records 0 and 2 both name lookup 0, which must be selected and read a single time.
// Lookup 1 belongs to 'liga' alone, so its glyph 8 must not turn up.
TEST(GsubTable, FeatureListedTwiceReadsItsLookupsOnce)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0}});
    b.features.push_back({"liga", {1}});
    b.features.push_back({"vert", {0}});
    b.lookups.push_back(SingleLookup(Format2({1}, {2})));
    b.lookups.push_back(SingleLookup(Format2({8}, {9})));
    const auto bytes = b.Build();
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    EXPECT_EQ(t.GetSelectedLookups(), (std::vector<uint16_t>{0}));
    EXPECT_EQ(Covered(t), (std::vector<std::vector<uint32_t>>{{1}}));
}

// Lookup i covers glyph 10 * i, so the covered glyph tells which lookup was read. Indices 3 and 4
// give 30 and 40; reading the first two lookups instead would give 0 and 10.
TEST(GsubTable, ReadsTheLookupsAtTheNamedIndices)
{
    GsubBuilder b;
    b.features.push_back({"vert", {3, 4}});
    for (uint16_t i = 0; i < 5; ++i) {
        b.lookups.push_back(
            SingleLookup(Format2({static_cast<uint16_t>(10 * i)}, {static_cast<uint16_t>(10 * i + 1)})));
    }
    const auto bytes = b.Build();
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    EXPECT_EQ(Covered(t), (std::vector<std::vector<uint32_t>>{{30}, {40}}));
}

TEST(GsubTable, CoverageRangesAndFormatOneDelta)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0, 1, 2}});
    Sub ranges;
    ranges.format = 2;
    // Substitutes are counted on across the ranges: 10 to 12 take the first three, 110 to 112, and
    // glyph 20 takes the fourth, 120.
    ranges.ranges = {{10, 12}, {20, 20}};
    ranges.substitutes = {110, 111, 112, 120};
    b.lookups.push_back(SingleLookup(ranges));
    Sub delta;
    delta.format = 1;
    // 4 + 3 gives 7, while 65535 + 3 is 65538, which as a 16-bit glyph number is 2.
    delta.coverage = {4, 65535};
    delta.delta = 3;
    b.lookups.push_back(SingleLookup(delta));
    b.lookups.push_back(SingleLookup(Format2({7}, {8}), 3)); // alternate substitution: skipped
    const auto bytes = b.Build();
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    ASSERT_EQ(t.GetLookupResults().size(), 2u);
    EXPECT_EQ(t.GetLookupResults()[0]->coveredGlyphs, (std::vector<uint32_t>{10, 11, 12, 20}));
    const GsubLookupResult& f1 = *t.GetLookupResults()[1];
    EXPECT_EQ(f1.nDelta, 3);
    EXPECT_EQ(f1.coveredGlyphs, (std::vector<uint32_t>{4, 65535}));
    // Format-1 subtables substitute too: the delta wraps around at 65536.
    EXPECT_EQ(f1.substitutes, (std::vector<uint32_t>{7, 2}));
    EXPECT_EQ(Form(t, 4), Found(7u));
    EXPECT_EQ(Form(t, 11), Found(111u));
    // The lookup of type 3 holds the pair 7 to 8, so a reader that ignored the type would answer 8
    // here.
    EXPECT_EQ(Form(t, 7), Missing(7));
}

// The first lookup covers glyph 5 but maps it to itself. The search has to go on to the second
// one, which gives 6, rather than take the first cover as the answer.
TEST(GsubTable, IdentityResultDoesNotStopTheSearch)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0, 1}});
    b.lookups.push_back(SingleLookup(Format2({5}, {5})));
    b.lookups.push_back(SingleLookup(Format2({5}, {6})));
    const auto bytes = b.Build();
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    EXPECT_EQ(Form(t, 5), Found(6u));
}

// Three 'vert' features turning glyph 1 into 10, 11 and 12, and a 'liga'
// one turning it into 13, filed under the given scripts.
std::vector<uint8_t> ScriptedVert(const std::vector<TtfLayoutScript>& scripts)
{
    GsubBuilder b;
    b.features = {{"vert", {0}}, {"vert", {1}}, {"vert", {2}}, {"liga", {3}}};
    // Feature i names lookup i, which turns glyph 1 into 10 + i, so the form a test gets back
    // tells which feature was selected.
    for (uint16_t form : {10, 11, 12, 13}) {
        b.lookups.push_back(SingleLookup(Format2({1}, {form})));
    }
    return WithLayoutScripts(b.Build(), scripts);
}

// The language's own system comes before the script's default one, and the 'DFLT' script steps in
// only when the asked script is missing. When nothing on that path fits, the glyph stays as it is,
// even though the table has 'vert' features elsewhere.
TEST(GsubTable, ScriptAndLanguageSelectTheFeature)
{
    struct Case {
        const char* name;
        std::vector<TtfLayoutScript> scripts;
        const char* script;
        const char* language;
        Answer expected;
    };
    // Each script row gives its tag, whether it has a default language system, that system's
    // feature indices, and then the other languages with theirs. With {3, 2}, index 3 is the
    // 'liga' feature and is passed over, so index 2 answers with 12. Index 9 lies past the four
    // features and selects nothing.
    const Case cases[] = {
        {"own language system", {{"hani", true, {0}, {{"CHN ", {1}}}}}, "hani", "CHN ", Found(11)},
        {"default language system", {{"hani", true, {0}, {{"CHN ", {1}}}}}, "hani", "JAN ", Found(10)},
        {"short tags are padded", {{"kana", true, {0}, {{"JAN ", {1}}}}}, "kana", "JAN", Found(11)},
        {"script missing: DFLT", {{"DFLT", true, {2}, {}}, {"kana", true, {1}, {}}}, "hani", "CHN ", Found(12)},
        {"script missing, no DFLT", {{"latn", true, {0}, {}}}, "hani", "CHN ", Missing(1)},
        {"no default, other language", {{"hani", false, {}, {{"JAN ", {1}}}}}, "hani", "CHN ", Missing(1)},
        {"only the named feature", {{"hani", true, {3, 2}, {}}}, "hani", "CHN ", Found(12)},
        {"feature index outside the list", {{"hani", true, {9}, {}}}, "hani", "CHN ", Missing(1)},
        {"no scripts: the feature anywhere", {}, "hani", "CHN ", Found(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = ScriptedVert(c.scripts);
        CGsubTable t;
        t.LoadBytes(bytes.data(), bytes.size());
        EXPECT_EQ(t.Init(c.script, c.language, "vert"), 0);
        EXPECT_EQ(Form(t, 1), c.expected);
    }
}

// Two selections on one loaded table: the first finds lookups 0 and 1 under 'kana', the second
// finds lookup 2 under 'hani'. If the first were still there, glyph 1 would go on giving 10
// instead of 12.
TEST(GsubTable, SecondInitStartsFromEmpty)
{
    const auto bytes = ScriptedVert({{"hani", true, {2}, {}}, {"kana", true, {0, 1}, {}}});
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    EXPECT_EQ(t.GetSelectedLookups(), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(Form(t, 1), Found(10));
    t.InitVertical();
    EXPECT_EQ(t.GetSelectedLookups(), (std::vector<uint16_t>{2}));
    EXPECT_EQ(Covered(t), (std::vector<std::vector<uint32_t>>{{1}}));
    EXPECT_EQ(Form(t, 1), Found(12));
    // Loading other bytes drops what the last selection found.
    t.LoadBytes(nullptr, 0);
    EXPECT_TRUE(t.GetLookupResults().empty());
    EXPECT_EQ(Form(t, 1), Missing(1));
}

// Every prefix of a valid table: reading stays inside the bytes and keeps
// only what lies wholly inside them.
TEST(GsubTable, TruncatedTablesStayInBounds)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0, 1}});
    b.lookups.push_back(SingleLookup(Format2({1, 2, 3}, {4, 5, 6})));
    Sub ranges;
    ranges.ranges = {{10, 12}};
    ranges.substitutes = {20, 21, 22};
    b.lookups.push_back(SingleLookup(ranges));
    const auto bytes = b.Build();
    // Holds the pair count of the prefix one byte shorter. A longer prefix may only add pairs, and
    // a result whose two lists differ in length counts as none.
    size_t lastCount = 0;
    for (size_t len = 1; len <= bytes.size(); ++len) {
        CGsubTable t;
        t.LoadBytes(bytes.data(), len);
        t.Init("kana", "JAN ", "vert");
        size_t pairs = 0;
        for (const auto& r : t.GetLookupResults()) {
            pairs += r->coveredGlyphs.size() == r->substitutes.size() ? r->substitutes.size() : 0;
        }
        EXPECT_GE(pairs, lastCount) << len;
        lastCount = pairs;
    }
    // The whole table gives three pairs from each lookup, which also shows that the loop did not
    // pass by finding nothing throughout.
    EXPECT_EQ(lastCount, 6u);
}

// A mismatched subtable is dropped whole, not cut to its shorter list: glyph 1 stays uncovered
// although its substitute 11 is there. The sound subtable after it in the same lookup is still
// read.
TEST(GsubTable, SubtableWhoseListsDifferInLengthIsLeftOut)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0}});
    GsubBuilder::Lookup l;
    l.subtables.push_back(Format2({1, 2, 3}, {11, 12})); // one substitute short
    l.subtables.push_back(Format2({4}, {14, 15}));       // one too many
    l.subtables.push_back(Format2({5}, {16}));
    b.lookups.push_back(l);
    const auto bytes = b.Build();
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    EXPECT_EQ(Covered(t), (std::vector<std::vector<uint32_t>>{{5}}));
    EXPECT_EQ(Form(t, 1), Missing(1u));
    EXPECT_EQ(Form(t, 4), Missing(4));
    EXPECT_EQ(Form(t, 5), Found(16u));
}

TEST(GsubTable, HugeCoverageIsCut)
{
    GsubBuilder b;
    b.features.push_back({"vert", {0}});
    Sub ranges;
    // Format 1 carries no substitute list, so these subtables are not left out for lists of
    // different length.
    ranges.format = 1;
    for (int i = 0; i < 40; ++i) {
        ranges.ranges.push_back({0, 65535});
    }
    GsubBuilder::Lookup l;
    for (int i = 0; i < 4; ++i) {
        l.subtables.push_back(ranges);
    }
    b.lookups.push_back(l);
    const auto bytes = b.Build();
    CGsubTable t;
    t.LoadBytes(bytes.data(), bytes.size());
    t.Init("kana", "JAN ", "vert");
    size_t total = 0;
    for (const auto& r : t.GetLookupResults()) {
        total += r->coveredGlyphs.size();
    }
    // The ranges ask for 4 * 40 * 65536 = 10485760 glyphs. The sum over all results meets the
    // limit exactly, so it bounds the table as a whole and not each subtable.
    EXPECT_EQ(total, CGsubTable::kMaxCollectedGlyphs);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
