/*
 * Runs CTrueTypeSubsetter from font file to subset file and checks what comes out. A font is built
 * in memory or read from the system, and Subset writes it to a scratch file, feeds the subsetter
 * through a callback and collects return codes, glyph list and output bytes in a SubsetRun. The
 * results are then judged in three ways: by reading table fields at their byte offsets, by
 * CheckSubsetFont through Faults, and by comparing outlines with the source through FreeType. The
 * expected numbers rest on one output layout: glyphs 0 to 2 are place-holders, the requested
 * glyphs follow from 3 in list order, and components of composites come after them.
 */
#include "Engine/Render/Subset/TrueTypeSubsetter.h"

#include "support/common/ScratchFolder.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "tools/gen/books/ByteBuilder.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

// What FreeType reports for one glyph, in a form that can be compared between two fonts. FreeType
// resolves composites while loading, so a composite whose components were renumbered still gives
// the same shape if the renumbering is right.
struct GlyphShape {
    bool loaded = false;
    std::vector<long> points; // x, y pairs in font units
    std::vector<char> onCurve;
    // Index of the last point of each contour, as FreeType stores it, not a point count.
    std::vector<short> contours;
    long advance = 0;

    bool operator==(const GlyphShape& o) const
    {
        // Two shapes that both failed to load compare equal, since their other fields keep the
        // defaults. Check loaded on one side before trusting a match, as ExpectSameGlyphs does.
        return loaded == o.loaded && points == o.points && onCurve == o.onCurve && contours == o.contours &&
               advance == o.advance;
    }
};

// FreeType's unscaled, unhinted view of a font file.
class FontShapes {
public:
    // Does not report failure itself: m_face stays null if the library or the face cannot be
    // opened, and the accessors then return zero or an unloaded shape. Callers test IsOpen.
    explicit FontShapes(const std::string& path, int faceIndex = 0)
    {
        if (FT_Init_FreeType(&m_library) == 0 && FT_New_Face(m_library, path.c_str(), faceIndex, &m_face) != 0)
            m_face = nullptr;
    }
    ~FontShapes()
    {
        // The face has to go before the library, because FT_Done_FreeType also destroys the faces
        // that belong to it.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    // The object owns two raw FreeType handles, so a copy would release them twice.
    FontShapes(const FontShapes&) = delete;
    FontShapes& operator=(const FontShapes&) = delete;

    bool IsOpen() const { return m_face != nullptr; }
    long GlyphCount() const { return m_face ? m_face->num_glyphs : 0; }
    // Looks in the Unicode map that FT_New_Face selects by default when the font has one. 0 means
    // the character is not mapped.
    uint32_t GlyphOf(uint32_t c) const { return m_face ? FT_Get_Char_Index(m_face, c) : 0; }
    GlyphShape Shape(uint32_t glyph) const
    {
        GlyphShape s;
        // With FT_LOAD_NO_SCALE the points and the advance stay in font units, so no pixel size
        // has to be set and no rounding can hide or cause a difference.
        if (!m_face || FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return s;
        s.loaded = true;
        const FT_Outline& o = m_face->glyph->outline;
        for (int i = 0; i < o.n_points; ++i) {
            s.points.push_back(o.points[i].x);
            s.points.push_back(o.points[i].y);
            // Bit 0 of a FreeType tag marks a point on the curve. The other bits are masked off so
            // that they cannot make equal outlines differ.
            s.onCurve.push_back(static_cast<char>(o.tags[i] & 1));
        }
        for (int i = 0; i < o.n_contours; ++i)
            s.contours.push_back(o.contours[i]);
        s.advance = m_face->glyph->metrics.horiAdvance;
        return s;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Glyphs of the small test font.
enum : uint16_t { kNotdef = 0, kA = 1, kB = 2, kC = 3, kD = 4, kE = 5 };

// Glyph numbers come from the order of the AddGlyph calls, with glyph 0 already taken, so the
// calls must stay in step with the enum above. A and B are plain boxes, C is made of A and B, D
// nests C and uses B again, and E holds A with a two-by-two scale. Several tests rely on these
// exact sizes and offsets.
TrueTypeFontBuilder SmallFont()
{
    TrueTypeFontBuilder b;
    b.AddGlyph(TtfGlyph::Box(100, 0, 400, 700, 520)); // A
    b.AddGlyph(TtfGlyph::Box(0, 0, 200, 200, 300));   // B
    b.AddGlyph(TtfGlyph::Composite(
        {{kA, 10, 20, false, TtfComponent::Scale::kNone}, {kB, 300, -5, true, TtfComponent::Scale::kUniform}},
        640)); // C
    b.AddGlyph(TtfGlyph::Composite(
        {{kC, 0, 0, false, TtfComponent::Scale::kNone}, {kB, -7, 800, false, TtfComponent::Scale::kXY}}, 700)); // D
    TtfGlyph e = TtfGlyph::Composite({{kA, 1, 2, true, TtfComponent::Scale::kTwoByTwo}}, 530);
    // Instructions follow the last component record of a composite, so E shows whether they come
    // through when its component is renumbered.
    e.instructions = {0xB0, 0x05};
    b.AddGlyph(e); // E
    // Maps 'A' to glyph 1 and so on up to 'E' to glyph 5.
    for (uint16_t g = kA; g <= kE; ++g)
        b.Map('A' + g - kA, g);
    // Consecutive codes with scattered glyphs go through the glyph index array.
    b.Map(0x4E00, kB);
    b.Map(0x4E01, kA);
    b.Map(0x4E02, kE);
    return b;
}

// Outcome of one run. For load and write, 0 is success and 1 is failure, while -1 means the step
// was not reached. glyphList holds source glyph numbers as they stand before writing, without the
// components added for composites.
struct SubsetRun {
    int load = -1;
    int write = -1;
    std::vector<uint8_t> bytes;
    std::vector<int> glyphList;
};

// Writes the font to a file, subsets it and reads the result back.
SubsetRun Subset(const std::vector<uint8_t>& font, const std::function<void(CTrueTypeSubsetter&)>& add, int index = 0,
                 int vertical = 0)
{
    ScratchFile in(".ttf"), out(".ttf");
    SubsetRun run;
    if (!in.Write(font))
        return run;
    // Clears the output path first, so that bytes read back later come from WriteSubset and not
    // from the scratch file itself.
    std::remove(out.Path().c_str());
    CTrueTypeSubsetter s(vertical);
    // The index picks the member of a collection and has to be set before LoadFont, which opens
    // that member.
    s.SetOption(index);
    run.load = s.LoadFont(in.WidePath().c_str());
    s.SetOutputPath(out.WidePath().c_str());
    // Runs even if LoadFont failed, as does WriteSubset below, so a test can also check how both
    // behave with no font loaded.
    add(s);
    run.glyphList = s.GetGlyphList();
    run.write = s.WriteSubset();
    run.bytes = ReadFileBytes(out.Path());
    return run;
}

// Makes a callback that names glyphs directly, with 0 as the code of each. The list is captured by
// value because the callback runs after this function has returned.
std::function<void(CTrueTypeSubsetter&)> Glyphs(std::vector<int> glyphs)
{
    return [glyphs](CTrueTypeSubsetter& s) {
        std::vector<int> codes(glyphs.size(), 0);
        s.AddGlyphs(codes.data(), glyphs.data(), static_cast<int>(glyphs.size()));
    };
}

// Makes a callback that asks for characters, which the subsetter must first turn into glyphs
// through the font's character map.
std::function<void(CTrueTypeSubsetter&)> Characters(std::vector<int> chars)
{
    return [chars](CTrueTypeSubsetter& s) { s.AddCharacters(chars.data(), static_cast<int>(chars.size())); };
}

// Joins the faults into one string, so that comparing it with "" prints the whole list when a test
// fails.
std::string Faults(const std::vector<uint8_t>& font)
{
    std::string all;
    for (const std::string& f : CheckSubsetFont(font))
        all += f + "; ";
    return all;
}

// The glyph count, read from maxp.
uint16_t NumGlyphs(const std::vector<uint8_t>& font)
{
    auto tables = ReadSfntDirectory(font);
    return tables.count("maxp") ? BigU16(font, tables["maxp"].offset + 4) : 0;
}

// Component glyph indices of a composite glyph of the font.
std::vector<uint16_t> ComponentsOf(const std::vector<uint8_t>& font, uint32_t glyph)
{
    auto t = ReadSfntDirectory(font);
    // indexToLocFormat, at offset 50 of head: 0 means 16-bit loca entries that hold half the
    // offset, otherwise the entries are 32-bit byte offsets.
    bool shortLoca = BigU16(font, t["head"].offset + 50) == 0;
    auto loca = [&](uint32_t g) {
        return shortLoca ? 2u * BigU16(font, t["loca"].offset + 2 * g) : BigU32(font, t["loca"].offset + 4 * g);
    };
    std::vector<uint16_t> out;
    uint32_t start = loca(glyph), end = loca(glyph + 1);
    // A glyph header is ten bytes and starts with the contour count, which is negative for a
    // composite. Empty and simple glyphs therefore give an empty list.
    if (end - start < 10 || static_cast<int16_t>(BigU16(font, t["glyf"].offset + start)) >= 0)
        return out;
    size_t p = t["glyf"].offset + start + 10;
    uint16_t flags;
    do {
        flags = BigU16(font, p);
        out.push_back(BigU16(font, p + 2));
        // A record is flags and glyph index, four bytes, then the arguments and an optional scale.
        // Bit 1 makes the arguments two words instead of two bytes; 8, 0x40 and 0x80 add one, two
        // or four scale values of two bytes. Byte arguments without a scale take 4 + 2 = 6 bytes,
        // word arguments with a two-by-two scale 4 + 4 + 8 = 16.
        p += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
    } while (flags & 0x20);
    return out;
}

// Compares each subset glyph 3 + k with source glyph sources[k], and the
// three place-holders with empty glyphs.
void ExpectSameGlyphs(const std::vector<uint8_t>& source, int sourceIndex, const std::vector<uint8_t>& subset,
                      const std::vector<int>& sources)
{
    // The ASSERT macros below return from this helper alone. The calling test is marked as failed
    // but goes on with its next statement.
    ScratchFile a(".ttf"), b(".ttf");
    ASSERT_TRUE(a.Write(source));
    ASSERT_TRUE(b.Write(subset));
    FontShapes src(a.Path(), sourceIndex), sub(b.Path());
    ASSERT_TRUE(src.IsOpen());
    ASSERT_TRUE(sub.IsOpen());
    // The place-holders must load, have no points and carry an advance of 256 units, whatever the
    // source font is.
    for (uint32_t g = 0; g < 3; ++g) {
        GlyphShape s = sub.Shape(g);
        EXPECT_TRUE(s.loaded);
        EXPECT_TRUE(s.points.empty());
        EXPECT_EQ(s.advance, 256);
    }
    for (size_t k = 0; k < sources.size(); ++k) {
        SCOPED_TRACE("position " + std::to_string(k) + ", source glyph " + std::to_string(sources[k]));
        GlyphShape expected = src.Shape(static_cast<uint32_t>(sources[k]));
        // Needed before the comparison, because two glyphs that both fail to load would count as
        // equal.
        ASSERT_TRUE(expected.loaded);
        // sources[0] is expected at output glyph 3, sources[1] at 4, and so on. A glyph listed
        // twice is expected at both places.
        EXPECT_TRUE(sub.Shape(static_cast<uint32_t>(3 + k)) == expected);
    }
}

TEST(TrueTypeSubsetterTest, GlyphZeroAloneGivesFourGlyphs)
{
    // Runs both loca formats, since with this little glyph data the subset is expected to keep the
    // format of the source.
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        TrueTypeFontBuilder b = SmallFont();
        b.locaFormat = format;
        std::vector<uint8_t> font = b.Build();
        SubsetRun run = Subset(font, Glyphs({0}));
        ASSERT_EQ(run.load, 0);
        ASSERT_EQ(run.write, 0);
        EXPECT_EQ(Faults(run.bytes), "");
        auto t = ReadSfntDirectory(run.bytes);
        EXPECT_EQ(NumGlyphs(run.bytes), 4);
        // numberOfHMetrics, the last field of hhea, counts the place-holders too: 3 + 1 = 4.
        EXPECT_EQ(BigU16(run.bytes, t["hhea"].offset + 34), 4);
        EXPECT_EQ(BigU16(run.bytes, t["head"].offset + 50), format);
        // Five entries; short entries are padded to a multiple of four bytes.
        EXPECT_EQ(t["loca"].length, format == 0 ? 12u : 20u);
        EXPECT_EQ(t.count("cmap"), 0u);
        ExpectSameGlyphs(font, 0, run.bytes, {0});
    }
}

TEST(TrueTypeSubsetterTest, FileLayoutFollowsTheFixedTableOrder)
{
    std::vector<uint8_t> font = SmallFont().Build();
    SubsetRun run = Subset(font, Glyphs({kA, kB}));
    ASSERT_EQ(run.write, 0);
    auto t = ReadSfntDirectory(run.bytes);
    const char* order[] = {"OS/2", "glyf", "head", "hhea", "hmtx", "loca",
                           "maxp", "name", "post", "cvt ", "fpgm", "prep"};
    // 220 is 12 + 16 * 13: the header and room for thirteen directory records, one more than the
    // twelve tables listed here. The first table starts there even though one record's space is
    // not used.
    uint32_t expected = 220;
    for (const char* tag : order) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(t.count(tag), 1u);
        EXPECT_EQ(t[tag].offset, expected);
        // Rounds the end of the table up to a multiple of four, where the next one must start: a
        // table at 220 with 10 bytes ends at 230, so the next starts at 232.
        expected = (t[tag].offset + t[tag].length + 3) / 4 * 4;
    }
    EXPECT_EQ(BigU16(run.bytes, 4), 12); // numTables
    EXPECT_EQ(t["head"].length, 54u);
    EXPECT_EQ(t["hhea"].length, 36u);
    EXPECT_EQ(t["maxp"].length, 32u);
    EXPECT_EQ(t["post"].length, 32u);
    EXPECT_EQ(BigU32(run.bytes, t["post"].offset), 0x00030000u);
    // The bounding box is that of the glyphs written.
    EXPECT_EQ(static_cast<int16_t>(BigU16(run.bytes, t["head"].offset + 36)), 0);
    // A spans x 100 to 400 and y 0 to 700, B spans 0 to 200 both ways. Together they give xMin 0,
    // xMax 400 and yMax 700.
    EXPECT_EQ(BigU16(run.bytes, t["head"].offset + 40), 400);
    EXPECT_EQ(BigU16(run.bytes, t["head"].offset + 42), 700);
    // The checksum adjustment is carried over unchanged.
    auto src = ReadSfntDirectory(font);
    EXPECT_EQ(BigU32(run.bytes, t["head"].offset + 8), BigU32(font, src["head"].offset + 8));
}

// Components are appended behind the listed glyphs and shared among themselves, but not with the
// list. For {D}, D is glyph 3, its parts C and B become 4 and 5, and C's parts are then A as 6 and
// the B already at 5, which makes 3 + 4 = 7 glyphs. For {A, C}, the listed A is 3 and C is 4, yet
// C refers to a second A at 5.
TEST(TrueTypeSubsetterTest, CompositeComponentsFollowTheListAndAreRenumbered)
{
    std::vector<uint8_t> font = SmallFont().Build();
    struct Case {
        const char* name;
        std::vector<int> list;
        uint16_t glyphs;
        std::vector<std::pair<uint32_t, std::vector<uint16_t>>> components; // output glyph -> its components
        std::vector<int> sourceOfOutput;                                    // sources of 3, 4, ...
    } cases[] = {
        {"one composite", {kC}, 6, {{3, {4, 5}}}, {kC, kA, kB}},
        {"composite inside a composite", {kD}, 7, {{3, {4, 5}}, {4, {6, 5}}}, {kD, kC, kB, kA}},
        {"listed glyph used as a component is written twice", {kA, kC}, 7, {{4, {5, 6}}}, {kA, kC, kA, kB}},
        {"two-by-two scale and instructions", {kE, kB}, 6, {{3, {5}}}, {kE, kB, kA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubsetRun run = Subset(font, Glyphs(c.list));
        ASSERT_EQ(run.write, 0);
        EXPECT_EQ(Faults(run.bytes), "");
        EXPECT_EQ(NumGlyphs(run.bytes), c.glyphs);
        for (const auto& [glyph, parts] : c.components)
            EXPECT_EQ(ComponentsOf(run.bytes, glyph), parts) << "glyph " << glyph;
        ExpectSameGlyphs(font, 0, run.bytes, c.sourceOfOutput);
    }
}

TEST(TrueTypeSubsetterTest, MetricsOfGlyphsPastTheLongMetrics)
{
    TrueTypeFontBuilder b = SmallFont();
    // Glyphs 0 and 1 keep an advance in the source hmtx, the later ones just a side bearing. B was
    // built with advance 300 but must now read as 520, the advance of glyph 1.
    b.numberOfHMetrics = 2; // glyphs 2 on take the advance of glyph 1
    std::vector<uint8_t> font = b.Build();
    SubsetRun run = Subset(font, Glyphs({kB, kA, 4000}));
    ASSERT_EQ(run.write, 0);
    EXPECT_EQ(Faults(run.bytes), "");
    auto t = ReadSfntDirectory(run.bytes);
    // Entries in the subset are four bytes, advance then side bearing. The three place-holders
    // fill bytes 0 to 11, so the first requested glyph is at 12, the second at 16 and the third at
    // 20.
    size_t hmtx = t["hmtx"].offset;
    EXPECT_EQ(BigU16(run.bytes, hmtx), 256);
    EXPECT_EQ(BigU16(run.bytes, hmtx + 2), 2);
    EXPECT_EQ(BigU16(run.bytes, hmtx + 12), 520); // B: the last long metric's advance
    EXPECT_EQ(BigU16(run.bytes, hmtx + 14), 0);   // B: its own side bearing
    EXPECT_EQ(BigU16(run.bytes, hmtx + 16), 520); // A
    EXPECT_EQ(BigU16(run.bytes, hmtx + 18), 100);
    EXPECT_EQ(BigU32(run.bytes, hmtx + 20), 0u); // outside the font: metric 0 and an empty glyph
    EXPECT_EQ(NumGlyphs(run.bytes), 6);
}

TEST(TrueTypeSubsetterTest, MissingHintingTablesLeaveNoRecords)
{
    TrueTypeFontBuilder b = SmallFont();
    b.hinting = false;
    SubsetRun run = Subset(b.Build(), Glyphs({kA}));
    ASSERT_EQ(run.write, 0);
    EXPECT_EQ(Faults(run.bytes), "");
    auto t = ReadSfntDirectory(run.bytes);
    // The twelve tables of a full subset less cvt, fpgm and prep. The count in the header has to
    // agree with the records really present.
    EXPECT_EQ(t.size(), 9u);
    EXPECT_EQ(BigU16(run.bytes, 4), 9);
    for (const char* tag : {"cvt ", "fpgm", "prep", "cmap"})
        EXPECT_EQ(t.count(tag), 0u) << tag;
}

TEST(TrueTypeSubsetterTest, PostKeepsItalicAngleAndNameKeepsWindowsRecords)
{
    TrueTypeFontBuilder b = SmallFont();
    // The angle is a 16.16 fixed-point number, so -12 degrees is -12 * 65536.
    b.italicAngle = static_cast<int32_t>(-12 * 65536);
    b.postscriptName = "Italic-PS";
    SubsetRun run = Subset(b.Build(), Glyphs({kA}));
    ASSERT_EQ(run.write, 0);
    auto t = ReadSfntDirectory(run.bytes);
    EXPECT_EQ(static_cast<int32_t>(BigU32(run.bytes, t["post"].offset + 4)), -12 * 65536);
    // underlinePosition is a signed 16-bit field. BigU16 returns it unsigned, so -75 is compared
    // as 65461.
    EXPECT_EQ(BigU16(run.bytes, t["post"].offset + 8), static_cast<uint16_t>(-75));

    size_t name = t["name"].offset;
    uint16_t count = BigU16(run.bytes, name + 2);
    ASSERT_EQ(count, 3);
    // The string storage starts right after the six-byte header and three records of twelve bytes,
    // at 42.
    EXPECT_EQ(BigU16(run.bytes, name + 4), 6 + 12 * 3);
    size_t storage = name + 6 + 12 * count;
    for (uint16_t i = 0; i < count; ++i) {
        size_t r = name + 6 + 12 * i;
        // Platform 3 is Windows; records of other platforms are expected to be gone.
        EXPECT_EQ(BigU16(run.bytes, r), 3);
        // Name ID 6 is the PostScript name, the one string whose text is checked here.
        if (BigU16(run.bytes, r + 6) != 6)
            continue;
        uint16_t length = BigU16(run.bytes, r + 8);
        // The record keeps the length of the source name in UTF-16, 2 * 9 = 18 bytes, but the text
        // is replaced: the four bytes "N-N-" and then zeros.
        EXPECT_EQ(length, 2 * std::string("Italic-PS").size());
        std::vector<uint8_t> text(run.bytes.begin() + static_cast<long>(storage + BigU16(run.bytes, r + 10)),
                                  run.bytes.begin() + static_cast<long>(storage + BigU16(run.bytes, r + 10) + length));
        std::vector<uint8_t> expected(length, 0);
        expected[0] = 'N';
        expected[1] = '-';
        expected[2] = 'N';
        expected[3] = '-';
        EXPECT_EQ(text, expected);
    }
}

TEST(TrueTypeSubsetterTest, CharactersAreFoundThroughTheWindowsMaps)
{
    struct Case {
        const char* name;
        TrueTypeFontBuilder::CmapKind kind;
    } cases[] = {{"format 4", TrueTypeFontBuilder::CmapKind::kFormat4},
                 {"format 2", TrueTypeFontBuilder::CmapKind::kFormat2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrueTypeFontBuilder b = SmallFont();
        b.cmapKind = c.kind;
        std::vector<uint8_t> font = b.Build();
        // 0x4E02 and 'E' both lead to glyph E, which must appear twice, and 'Z' is not mapped and
        // gives 0. The list stays as long as the request, so output position 3 + k still belongs
        // to character k.
        SubsetRun run = Subset(font, Characters({'C', 'A', 0x4E00, 0x4E01, 0x4E02, 'E', 'Z'}));
        ASSERT_EQ(run.load, 0);
        EXPECT_EQ(run.glyphList, (std::vector<int>{kC, kA, kB, kA, kE, kE, 0}));
        ASSERT_EQ(run.write, 0);
        EXPECT_EQ(Faults(run.bytes), "");
        ExpectSameGlyphs(font, 0, run.bytes, run.glyphList);
    }
}

// A Chinese (3, 3) map is keyed by GBK codes, whatever the process locale:
// the tests run under a UTF-8 one, whose bytes for U+4E2D name nothing there.
TEST(TrueTypeSubsetterTest, ChineseMapIsSearchedByGbkCodes)
{
    for (auto kind : {TrueTypeFontBuilder::CmapKind::kFormat4, TrueTypeFontBuilder::CmapKind::kFormat2}) {
        SCOPED_TRACE(kind == TrueTypeFontBuilder::CmapKind::kFormat4 ? "format 4" : "format 2");
        TrueTypeFontBuilder b = SmallFont();
        b.cmapKind = kind;
        b.cmapEncoding = 3;
        // The map holds GBK codes while the test asks for Unicode characters, so these are found
        // just if U+4E2D is converted to D6D0 before the search. 'B' has the same code in both.
        b.Map(0xD6D0, kD); // U+4E2D
        b.Map(0xCEC4, kE); // U+6587
        SubsetRun run = Subset(b.Build(), Characters({0x4E2D, 'B', 0x6587, 0x00E9}));
        ASSERT_EQ(run.load, 0);
        // U+00E9 is A8A6 in GBK, which the map does not hold.
        EXPECT_EQ(run.glyphList, (std::vector<int>{kD, kB, kE, 0}));
    }
}

// Without a Windows map, characters that the font does hold must still be resolved to their
// glyphs.
TEST(TrueTypeSubsetterTest, MacintoshOnlyMapFallsBackToTheFontLibrary)
{
    TrueTypeFontBuilder b = SmallFont();
    b.cmapKind = TrueTypeFontBuilder::CmapKind::kMacOnly;
    SubsetRun run = Subset(b.Build(), Characters({'B', 'Q', 'D'}));
    ASSERT_EQ(run.load, 0);
    // 'Q' is found nowhere: glyph 0, still holding its output position.
    EXPECT_EQ(run.glyphList, (std::vector<int>{kB, 0, kD}));
    EXPECT_EQ(run.write, 0);
}

// Differs from a map that lacks the character: there a 0 is added for it, here the list stays
// empty.
TEST(TrueTypeSubsetterTest, FontWithoutCharacterMapTakesNoCharacters)
{
    TrueTypeFontBuilder b = SmallFont();
    b.cmapKind = TrueTypeFontBuilder::CmapKind::kNone;
    SubsetRun run = Subset(b.Build(), Characters({'A', 'B'}));
    ASSERT_EQ(run.load, 0);
    EXPECT_TRUE(run.glyphList.empty());
}

TEST(TrueTypeSubsetterTest, CharactersAndDirectlyNamedGlyphsAreBothKept)
{
    std::vector<uint8_t> font = SmallFont().Build();
    SubsetRun run = Subset(font, [](CTrueTypeSubsetter& s) {
        int chars[] = {'A', 'B'};
        s.AddCharacters(chars, 2);
        int codes[] = {0x4E2D, 0};
        int glyphs[] = {kE, kD};
        s.AddGlyphs(codes, glyphs, 2);
        // The code list holds what came in through AddGlyphs; the characters added before it do
        // not show up there.
        EXPECT_EQ(s.GetCodeList(), (std::vector<int>{0x4E2D, 0}));
    });
    EXPECT_EQ(run.glyphList, (std::vector<int>{kA, kB, kE, kD}));
    ASSERT_EQ(run.write, 0);
    ExpectSameGlyphs(font, 0, run.bytes, {kA, kB, kE, kD});
}

TEST(TrueTypeSubsetterTest, NullArraysAreIgnored)
{
    SubsetRun run = Subset(SmallFont().Build(), [](CTrueTypeSubsetter& s) {
        int values[] = {1, 2};
        s.AddGlyphs(nullptr, values, 2);
        s.AddGlyphs(values, nullptr, 2);
        s.AddCharacters(nullptr, 2);
        s.AddCharacters(values, 0);
    });
    EXPECT_TRUE(run.glyphList.empty());
    EXPECT_EQ(run.write, 0);
    // An empty request still gives a font, made of the three place-holders.
    EXPECT_EQ(NumGlyphs(run.bytes), 3);
}

// A 'vert' feature that turns A into B, under one language system of one
// script; the script's default language system has no features.
std::vector<uint8_t> VerticalGsub(const char* script, const char* lang, int substFormat)
{
    GsubBuilder gsub;
    gsub.features.push_back({"vert", {0}});
    GsubBuilder::Lookup::Sub sub;
    sub.format = substFormat;
    sub.coverage = {kA};
    // Format 1 adds the delta to the covered glyph, 1 + 1 = 2, while format 2 reads the substitute
    // from a list. Both are filled in, so the two formats describe the same change from A to B.
    sub.delta = kB - kA;
    sub.substitutes = {kB};
    // Lookup type 1 is single substitution. It is lookup 0, the index the feature refers to, and
    // the feature is in turn index 0 for the language system.
    gsub.lookups.push_back({1, {sub}});
    return WithLayoutScripts(gsub.Build(), {{script, true, {}, {{lang, {0}}}}});
}

// expected is the glyph for 'A'. 'C' is not covered by the lookup and must come out as C in each
// case. In the JAN case the script matches but not the language, so its default language system
// applies, which has no features, and A stays as it is.
TEST(TrueTypeSubsetterTest, VerticalFlagTakesTheVerticalForm)
{
    struct Case {
        const char* name;
        const char *script, *lang;
        int format, vertical, expected;
    } cases[] = {
        {"format 2", "hani", "CHN ", 2, 1, kB},
        {"format 1 delta", "hani", "CHN ", 1, 1, kB},
        {"flag clear", "hani", "CHN ", 2, 0, kA},
        {"other script", "latn", "CHN ", 2, 1, kA},
        {"default script", "DFLT", "CHN ", 2, 1, kB},
        {"other language, default has no feature", "hani", "JAN ", 2, 1, kA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrueTypeFontBuilder b = SmallFont();
        b.extraTables["GSUB"] = VerticalGsub(c.script, c.lang, c.format);
        SubsetRun run = Subset(b.Build(), Characters({'A', 'C'}), 0, c.vertical);
        EXPECT_EQ(run.glyphList, (std::vector<int>{c.expected, kC}));
    }
}

TEST(TrueTypeSubsetterTest, CollectionMemberIsChosenByIndex)
{
    TrueTypeFontBuilder first = SmallFont();
    TrueTypeFontBuilder second;
    // Its metrics differ from those of A in the first member, advance 777 against 520, so a subset
    // taken from the wrong member would show.
    second.AddGlyph(TtfGlyph::Box(1, 2, 33, 44, 777));
    second.Map('A', 1);
    std::vector<uint8_t> ttc = TrueTypeFontBuilder::Collection({first.Build(), second.Build()});

    SubsetRun one = Subset(ttc, Characters({'A'}), 1);
    ASSERT_EQ(one.load, 0);
    ASSERT_EQ(one.write, 0);
    EXPECT_EQ(Faults(one.bytes), "");
    ExpectSameGlyphs(ttc, 1, one.bytes, {1});
    ScratchFile f(".ttf");
    ASSERT_TRUE(f.Write(one.bytes));
    EXPECT_EQ(FontShapes(f.Path()).Shape(3).advance, 777);

    // Two members allow the indices 0 and 1. An index past the end or below zero must fail to load
    // and not fall back to another member.
    EXPECT_EQ(Subset(ttc, Characters({'A'}), 2).load, 1);
    EXPECT_EQ(Subset(ttc, Characters({'A'}), -1).load, 1);
}

TEST(TrueTypeSubsetterTest, CffFontLoadsButIsNotWritten)
{
    TrueTypeFontBuilder b = SmallFont();
    b.cffOutlines = true;
    ScratchFile in(".otf"), out(".ttf");
    ASSERT_TRUE(in.Write(b.Build()));
    std::remove(out.Path().c_str());
    CTrueTypeSubsetter s;
    ASSERT_EQ(s.LoadFont(in.WidePath().c_str()), 0);
    EXPECT_EQ(s.GetOutlineKind(), CTrueTypeSubsetter::kOutlineCff);
    EXPECT_FALSE(s.HasGlyfTable());
    EXPECT_FALSE(s.HasLocaTable());
    s.SetOutputPath(out.WidePath().c_str());
    int glyphs[] = {1}, codes[] = {65};
    s.AddGlyphs(codes, glyphs, 1);
    // The font has neither glyf nor loca to copy from, so writing fails, and the output path must
    // hold no bytes afterwards.
    EXPECT_EQ(s.WriteSubset(), 1);
    EXPECT_TRUE(ReadFileBytes(out.Path()).empty());
}

// One object goes through all these steps, which also shows that it can still load a good font
// after several failed loads.
TEST(TrueTypeSubsetterTest, LoadAndWriteFailures)
{
    CTrueTypeSubsetter s;
    EXPECT_EQ(s.LoadFont(nullptr), 1);
    EXPECT_EQ(s.LoadFont(L""), 1);
    EXPECT_EQ(s.LoadFont(L"/nonexistent/font.ttf"), 1);
    ScratchFile empty(".ttf");
    EXPECT_EQ(s.LoadFont(empty.WidePath().c_str()), 1);
    EXPECT_EQ(s.WriteSubset(), 1); // nothing loaded

    ScratchFile in(".ttf");
    ASSERT_TRUE(in.Write(SmallFont().Build()));
    ASSERT_EQ(s.LoadFont(in.WidePath().c_str()), 0);
    s.SetOutputPath(L"/nonexistent/folder/out.ttf");
    EXPECT_EQ(s.WriteSubset(), 1);
    s.SetOutputPath(nullptr); // keeps the previous path
    EXPECT_EQ(s.WriteSubset(), 1);
}

// Short loca entries store half the offset in 16 bits, so they reach 65535 * 2 = 131070 bytes, or
// 0x1FFFE. Twenty copies of a glyph of about 10 KB pass that limit, and the subset has to switch
// to long entries although the source uses short ones.
TEST(TrueTypeSubsetterTest, ShortLocaThatWouldOverflowIsWrittenLong)
{
    TrueTypeFontBuilder b;
    b.locaFormat = 0;
    TtfGlyph big;
    big.advance = 900;
    for (int c = 0; c < 60; ++c) {
        std::vector<std::pair<int16_t, int16_t>> contour;
        for (int p = 0; p < 40; ++p)
            contour.emplace_back(static_cast<int16_t>(c * 10 + p), static_cast<int16_t>(p * 7));
        big.contours.push_back(contour);
    }
    uint16_t g = b.AddGlyph(big); // about 10 KB of glyph data
    std::vector<uint8_t> font = b.Build();
    // Repeats are written out again and not merged, which is what makes the glyph data grow here.
    std::vector<int> list(20, g);
    SubsetRun run = Subset(font, Glyphs(list));
    ASSERT_EQ(run.write, 0);
    EXPECT_EQ(Faults(run.bytes), "");
    auto t = ReadSfntDirectory(run.bytes);
    EXPECT_GT(t["glyf"].length, 0x1FFFEu);
    EXPECT_EQ(BigU16(run.bytes, t["head"].offset + 50), 1);
    // Three place-holders, twenty glyphs and the closing entry make 24 entries of four bytes.
    EXPECT_EQ(t["loca"].length, 4u * (3 + 20 + 1));
    ExpectSameGlyphs(font, 0, run.bytes, list);

    // Two copies stay far below the limit, so the short format of the source is kept.
    SubsetRun small = Subset(font, Glyphs({g, g}));
    ASSERT_EQ(small.write, 0);
    EXPECT_EQ(BigU16(small.bytes, ReadSfntDirectory(small.bytes)["head"].offset + 50), 0);
}

TEST(TrueTypeSubsetterTest, DeepAndCircularCompositesEndWithAValidFont)
{
    TrueTypeFontBuilder b = SmallFont();
    uint16_t inner = kA;
    // Each level wraps the glyph before it in a new composite, which gives a chain of 40 nested
    // glyphs.
    for (int level = 0; level < 40; ++level)
        inner = b.AddGlyph(TtfGlyph::Composite({{inner, 1, 1, false, TtfComponent::Scale::kNone}}, 500));
    uint16_t deep = inner;
    // Two composites naming each other, and one naming itself.
    uint16_t p = b.AddGlyph(TtfGlyph::Composite({{kA, 0, 0, false, TtfComponent::Scale::kNone}}, 500));
    // AddGlyph hands out an index just when the glyph is added, so a loop cannot be built
    // directly. p and self first get a harmless component that is patched in the finished bytes.
    uint16_t q = b.AddGlyph(TtfGlyph::Composite({{p, 0, 0, false, TtfComponent::Scale::kNone}}, 500));
    uint16_t self = b.AddGlyph(TtfGlyph::Composite({{kB, 0, 0, false, TtfComponent::Scale::kNone}}, 500));
    std::vector<uint8_t> font = b.Build();
    // Re-point p's component at q and self's at itself.
    auto t = ReadSfntDirectory(font);
    // Reads loca as 32-bit entries, which depends on the builder's default format; SmallFont does
    // not set another.
    auto glyphStart = [&](uint16_t g) { return t["glyf"].offset + BigU32(font, t["loca"].offset + 4 * g); };
    // Ten bytes of glyph header and two of flags come before the component's glyph index, which is
    // stored high byte first.
    font[glyphStart(p) + 12] = static_cast<uint8_t>(q >> 8);
    font[glyphStart(p) + 13] = static_cast<uint8_t>(q);
    font[glyphStart(self) + 12] = static_cast<uint8_t>(self >> 8);
    font[glyphStart(self) + 13] = static_cast<uint8_t>(self);

    for (int top : {static_cast<int>(deep), static_cast<int>(p), static_cast<int>(self)}) {
        SCOPED_TRACE(top);
        SubsetRun run = Subset(font, Glyphs({top, kC}));
        ASSERT_EQ(run.write, 0);
        EXPECT_EQ(Faults(run.bytes), "");
        // Upper bound for the output: three place-holders, the two listed glyphs, one glyph for
        // each level down to the depth limit, and four for other parts such as C's A and B.
        // Without a limit the circular glyphs would have no end.
        EXPECT_LE(NumGlyphs(run.bytes), 3 + 2 + CSubsetGlyf::kMaxComponentDepth + 4);
        ScratchFile f(".ttf");
        ASSERT_TRUE(f.Write(run.bytes));
        FontShapes shapes(f.Path());
        ASSERT_TRUE(shapes.IsOpen());
        for (uint32_t g = 0; g < static_cast<uint32_t>(shapes.GlyphCount()); ++g)
            shapes.Shape(g); // every glyph loads or fails without harm
    }
}

// Damage to the source font: every read stays inside the font, and whatever
// is written is a well-formed font.
TEST(TrueTypeSubsetterTest, DamagedSourcesAreReadWithinBounds)
{
    using Damage = std::function<void(std::vector<uint8_t>&, std::map<std::string, SfntTable>&)>;
    // Overwrites one field of a table's directory record. Records are 16 bytes after a 12-byte
    // header, and field counts in words: 0 is the tag, 1 the checksum, 2 the offset and 3 the
    // length.
    auto setRecord = [](std::vector<uint8_t>& f, const std::string& tag, int field, uint32_t v) {
        uint16_t n = BigU16(f, 4);
        for (uint16_t i = 0; i < n; ++i) {
            size_t r = 12 + 16 * i;
            if (std::string(f.begin() + static_cast<long>(r), f.begin() + static_cast<long>(r) + 4) == tag)
                for (int k = 0; k < 4; ++k)
                    f[r + 4 * static_cast<size_t>(field) + static_cast<size_t>(k)] =
                        static_cast<uint8_t>(v >> (24 - 8 * k));
        }
    };
    auto put32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            f[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
    };
    // The expected results fall into three groups. Damage inside single glyphs or lesser tables
    // still gives a valid font, unusable glyf or loca data lets the font load but not be written,
    // and a directory that cannot be read already fails the load.
    struct Case {
        const char* name;
        Damage damage;
        int load;  // expected LoadFont result
        int write; // expected WriteSubset result, -1: either
    } cases[] = {
        {"loca entry beyond glyf", [&](auto& f, auto& t) { put32(f, t["loca"].offset + 4 * (kA + 1), 0x7FFFFFF0); }, 0,
         0},
        {"loca running backwards", [&](auto& f, auto& t) { put32(f, t["loca"].offset + 4 * (kC + 1), 4); }, 0, 0},
        {"composite flags promise more components",
         [&](auto& f, auto& t) {
             size_t c = t["glyf"].offset + BigU32(f, t["loca"].offset + 4 * kC);
             // The header takes 10 bytes and the first component 6, since it has byte arguments
             // and no scale, so the second component starts at 16 and the low byte of its flags is
             // at 17. Changing C in SmallFont would move it.
             f[c + 16 + 1] |= 0x20; // second component's flags
         },
         0, 0},
        {"component beyond the glyph count",
         [&](auto& f, auto& t) {
             size_t c = t["glyf"].offset + BigU32(f, t["loca"].offset + 4 * kC);
             f[c + 12] = 0x30; // glyph 0x3001
         },
         0, 0},
        {"glyph shorter than its header",
         [&](auto& f, auto& t) { put32(f, t["loca"].offset + 4 * (kA + 1), BigU32(f, t["loca"].offset + 4 * kA) + 6); },
         0, 0},
        {"hmtx shorter than its metrics", [&](auto& f, auto&) { setRecord(f, "hmtx", 3, 6); }, 0, 0},
        {"head magic number damaged", [&](auto& f, auto& t) { put32(f, t["head"].offset + 12, 0x12345678); }, 0, 0},
        {"maxp claims more glyphs than loca holds", [&](auto& f, auto& t) { f[t["maxp"].offset + 4] = 0x7F; }, 0, 0},
        {"cmap subtable outside the table", [&](auto& f, auto& t) { put32(f, t["cmap"].offset + 8, 0xFFFFFF00); }, 0,
         0},
        {"name strings outside the table", [&](auto& f, auto& t) { f[t["name"].offset + 4] = 0xFF; }, 0, 0},
        {"glyf record outside the file", [&](auto& f, auto&) { setRecord(f, "glyf", 2, 0xFFFFFF00); }, 0, 1},
        {"loca longer than the file", [&](auto& f, auto&) { setRecord(f, "loca", 3, 0x10000000); }, 0, 1},
        {"directory longer than the file", [&](auto& f, auto&) { f[4] = 0x7F; }, 1, 1},
        {"truncated to its directory", [&](auto& f, auto&) { f.resize(12 + 16 * BigU16(f, 4) + 8); }, 0, 1},
        {"collection count without offsets", [&](auto& f, auto&) { f = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 9}; },
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that damage does not add up. The table offsets are read
        // before the damage is done and thus point at the right places.
        std::vector<uint8_t> font = SmallFont().Build();
        auto tables = ReadSfntDirectory(font);
        c.damage(font, tables);
        SubsetRun run = Subset(font, [](CTrueTypeSubsetter& s) {
            int chars[] = {'A', 'C', 'D', 0x4E01};
            s.AddCharacters(chars, 4);
            // 70000 does not fit the 16-bit glyph numbers of a TrueType font, so it is out of
            // range in any source.
            int codes[] = {0, 0}, glyphs[] = {kE, 70000};
            s.AddGlyphs(codes, glyphs, 2);
        });
        EXPECT_EQ(run.load, c.load);
        if (c.write >= 0) {
            EXPECT_EQ(run.write, c.write);
        }
        if (run.write == 0) {
            EXPECT_EQ(Faults(run.bytes), "");
            ScratchFile f(".ttf");
            ASSERT_TRUE(f.Write(run.bytes));
            FontShapes shapes(f.Path());
            EXPECT_TRUE(shapes.IsOpen());
        }
    }
}

// Subsets of installed fonts, compared glyph by glyph with the source.
struct SystemFontCase {
    const char* name;
    const char* path;
    int index;
    // May hold characters the font lacks; the test leaves those out before subsetting.
    std::u32string text;
};

class SystemFontSubsetTest : public ::testing::TestWithParam<SystemFontCase> {};

// Takes every seventh code from U+4E00 on, so the sample spreads over a wider range: 400
// characters end at U+58E9. Six punctuation marks are added, so the result is longer than count.
std::u32string CjkSample(size_t count)
{
    std::u32string s;
    for (char32_t c = 0x4E00; s.size() < count; c += 7)
        s.push_back(c);
    s += U"，。、「」ー";
    return s;
}

TEST_P(SystemFontSubsetTest, KeptCharactersDrawAsInTheSource)
{
    const SystemFontCase& c = GetParam();
    std::vector<uint8_t> font = ReadFileBytes(c.path);
    // Fonts that are not installed skip the test and do not fail it.
    if (font.empty())
        GTEST_SKIP() << c.path << " is not installed";
    FontShapes source(c.path, c.index);
    ASSERT_TRUE(source.IsOpen());

    std::vector<int> chars;
    std::vector<int> expected;
    for (char32_t ch : c.text) {
        // FreeType decides which glyph a character should get, independently of the subsetter's
        // own search of the character map.
        if (source.GlyphOf(ch) == 0)
            continue;
        chars.push_back(static_cast<int>(ch));
        expected.push_back(static_cast<int>(source.GlyphOf(ch)));
    }
    // Guards against a test that passes because nearly the whole sample was dropped as unmapped.
    ASSERT_GT(chars.size(), 20u);
    SubsetRun run = Subset(font, Characters(chars), c.index);
    ASSERT_EQ(run.load, 0);
    EXPECT_EQ(run.glyphList, expected);
    ASSERT_EQ(run.write, 0);
    EXPECT_EQ(Faults(run.bytes), "");
    EXPECT_LT(run.bytes.size(), font.size());
    ExpectSameGlyphs(font, c.index, run.bytes, expected);
    RecordProperty("glyphs_written", NumGlyphs(run.bytes));
}

// GoogleTest finds this by argument type and uses it in messages; without it a parameter would be
// printed as raw bytes.
void PrintTo(const SystemFontCase& c, std::ostream* os) { *os << c.name; }

// The last argument turns name into part of the test name, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fonts, SystemFontSubsetTest,
    ::testing::Values(
        SystemFontCase{
            "DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0,
            U"The quick brown fox jumps over the lazy dog. Ça déjà vu? ÅÉÎÕÜ ǅ ẞ ŉ Ωμέγα ἄλφα Привет ё й ﬁ ‰ € ∑"},
        SystemFontCase{"DejaVuSerifBold", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 0,
                       U"Ærøskøbing — Ŵŷ Ǻǻ ΐΰ ї ў Ѐ"},
        SystemFontCase{"WqyZenHei", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0, CjkSample(400)},
        SystemFontCase{"UMing", "/usr/share/fonts/truetype/arphic/uming.ttc", 0, CjkSample(400)},
        SystemFontCase{"UMingSecondMember", "/usr/share/fonts/truetype/arphic/uming.ttc", 1, CjkSample(100)}),
    [](const auto& info) { return std::string(info.param.name); });

// The glyphs are chosen by number alone. The codes passed along have no tie to them and must not
// change which outlines are written.
TEST(TrueTypeSubsetterTest, GlyphsNamedByIndexInARealFont)
{
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::vector<uint8_t> font = ReadFileBytes(path);
    if (font.empty())
        GTEST_SKIP() << path << " is not installed";
    SubsetRun run = Subset(font, [](CTrueTypeSubsetter& s) {
        int codes[] = {0x4E2D, 0x6587};
        int glyphs[] = {120, 305};
        s.AddGlyphs(codes, glyphs, 2);
    });
    ASSERT_EQ(run.write, 0);
    EXPECT_EQ(Faults(run.bytes), "");
    ExpectSameGlyphs(font, 0, run.bytes, {120, 305});
}

} // namespace

namespace {

// Opening /dev/full works, but writing to it fails for lack of space. With buffered output the
// error may appear as late as the flush or close, so the result of WriteSubset has to cover those
// steps as well.
TEST(TrueTypeSubsetterTest, ShortWriteIsReportedAsFailure)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ScratchFile in(".ttf");
    ASSERT_TRUE(in.Write(SmallFont().Build()));
    CTrueTypeSubsetter s;
    ASSERT_EQ(s.LoadFont(in.WidePath().c_str()), 0);
    s.SetOutputPath(L"/dev/full");
    int glyphs[] = {kA}, codes[] = {'A'};
    s.AddGlyphs(codes, glyphs, 1);
    EXPECT_EQ(s.WriteSubset(), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
