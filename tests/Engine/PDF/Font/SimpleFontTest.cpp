/*
 * Checks how simple PDF fonts turn a font dictionary into lookup names, glyph names, widths,
 * Unicode values and decoded codes. The tests build dictionaries in memory, load them through the
 * fixture, and compare getters and MapCode results with tables of expected values. Fonts live
 * until TearDown, so several can be loaded in one test, and they share the fixture's document and
 * program map. For embedded fonts, a generator writes a small encrypted Type 1 program whose
 * encoding the test chooses, so that names from the program can be told from those of the standard
 * tables.
 */
#include "Engine/PDF/Font/SimpleFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/PDF/Font/FontTables.h"
#include "tests/Engine/PDF/Font/FontTestDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// A Type 1 program with its own encoding (code to name), the way TeX fonts
// carry one: the private part eexec-encrypted and written in hex, each glyph
// an empty charstring of width 500.
std::string Type1Program(const std::vector<std::pair<int, std::string>>& encoding)
{
    // The Type 1 cipher: the high byte of the running key masks a byte, and the cipher byte, not
    // the plain one, feeds the next key. With key 55665 (0xD971) a first plain byte of 0 comes out
    // as 0xD9. The casts to 16 bits matter, because the key has to wrap as the reader's does.
    auto encrypt = [](const std::string& plain, uint16_t key) {
        std::string out;
        uint16_t r = key;
        for (unsigned char p : plain) {
            const unsigned char c = static_cast<unsigned char>(p ^ (r >> 8));
            r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
            out.push_back(static_cast<char>(c));
        }
        return out;
    };
    // Four lead bytes, then 0 500 hsbw endchar.
    const std::string glyph = encrypt(std::string(4, '\0') + "\x8B\xF8\x88\x0D\x0E", 4330);
    // The clear-text part. Its loop fills the 256 encoding slots with .notdef, so a code the
    // caller does not list has no name of its own in the program.
    std::string text = "%!PS-AdobeFont-1.0: TestTeX 1.0\n"
                       "11 dict begin\n/FontName /TestTeX def\n/PaintType 0 def\n/FontType 1 def\n"
                       "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                       "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    // Overrides single slots after the fill: the pair 92, quotedblleft becomes "dup 92
    // /quotedblleft put". Placed before the loop, these lines would be overwritten by .notdef.
    for (const auto& [code, name] : encoding)
        text += "dup " + std::to_string(code) + " /" + name + " put\n";
    // Nothing readable may follow eexec until the encrypted part ends, since the reader decrypts
    // from here on.
    text += "readonly def\n/FontBBox {0 0 500 700} readonly def\ncurrentdict end\ncurrentfile eexec\n";
    // The four zero bytes are the lead that a reader drops after decrypting. RD and ND have to be
    // defined here, before the charstrings below use them.
    std::string secret = std::string(4, '\0') +
                         "dup /Private 8 dict dup begin\n"
                         "/RD {string currentfile exch readstring pop} executeonly def\n"
                         "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n"
                         "/BlueValues [] def\n/MinFeature {16 16} def\n/password 5839 def\n";
    // One entry more than the encoding, for .notdef. "2 index" reaches past the Private dictionary
    // and its key to the font dictionary, which is where CharStrings is stored by the closing
    // puts.
    secret += "2 index /CharStrings " + std::to_string(encoding.size() + 1) + " dict dup begin\n";
    // The length counts encrypted bytes: 4 lead bytes and 5 of charstring make 9. RD reads exactly
    // that many raw bytes after one space, so a wrong count would derail the rest of the program.
    secret += "/.notdef " + std::to_string(glyph.size()) + " RD " + glyph + " ND\n";
    // Gives a charstring to each name in the encoding, so no listed code points to a missing
    // glyph. A name listed twice would be written twice.
    for (const auto& entry : encoding)
        secret += "/" + entry.second + " " + std::to_string(glyph.size()) + " RD " + glyph + " ND\n";
    // Closes CharStrings and Private in the reverse order of their opening and stores both in the
    // font, then closefile ends the encrypted section.
    secret += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
              "mark currentfile closefile\n";
    static const char kHex[] = "0123456789abcdef";
    size_t column = 0;
    // The glyphs were already encrypted with their own key and are encrypted again here with the
    // rest. The loop variable is unsigned because a negative char would index outside kHex.
    for (unsigned char c : encrypt(secret, 55665)) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
        // Breaks the line after 32 bytes, which is 64 hex digits.
        if (++column % 32 == 0)
            text += '\n';
    }
    text += '\n';
    // The trailer of a Type 1 file: 8 lines of 64 zeros, 512 in total, before cleartomark.
    for (int line = 0; line < 8; ++line)
        text += std::string(64, '0') + "\n";
    return text + "cleartomark\n";
}

class SimpleFontTest : public FontTestBase {
protected:
    // Loads a font and narrows it to the simple class. The fixture keeps the reference, so callers
    // must not release the pointer. A failed load or another font class records a failure and
    // yields null, so callers assert before using it.
    CDPKSimpleFont* Simple(const CDPKValue& dict)
    {
        CDPKFont* font = Load(dict);
        auto* simple = dynamic_cast<CDPKSimpleFont*>(font);
        EXPECT_NE(simple, nullptr);
        return simple;
    }
};

TEST_F(SimpleFontTest, AliasesAndStandardMetrics)
{
    struct Case {
        const char* baseFont;
        const char* subtype;
        // The name after aliases are resolved and a style written after a comma is turned into
        // words: "Verdana,BoldItalic" becomes "Verdana Bold Italic".
        std::string lookupName; // after construction
        bool standard;
        double ascent;
        const char* widthGlyph; // code 65's width comes from this font's table
        double width65;         // thousandths
        // 1 for bold and 3 for bold italic, taken here from a suffix after a comma. A style after
        // a hyphen, as in Verdana-BoldMT, stays part of the name and leaves 0.
        int style;
    };
    // The subset prefix changes the outcome: plain Arial becomes the standard Helvetica, while
    // ABCDEF+Arial loses the prefix, keeps its name and is not standard. Both still give A the
    // Helvetica width of 667.
    const Case cases[] = {
        {"Arial,Bold", "TrueType", "Helvetica Bold", true, 0.729, "A", 722, 1},
        {"Arial", "Type1", "Helvetica", true, 0.729, "A", 667, 0},
        {"Helvetica-Oblique", "Type1", "Helvetica-Oblique", true, 0.729, "A", 667, 0},
        {"CourierNewPSMT", "Type1", "Courier", true, 0.624, "A", 600, 0},
        // Times aliases go to the font cache under the standard name, as the
        // other standard fonts do, and keep the Times metrics.
        {"Times-Roman", "Type1", "Times-Roman", true, 0.682, "A", 722, 0},
        {"TimesNewRomanPS-BoldMT", "Type1", "Times-Bold", true, 0.670, "A", 722, 0},
        {"ABCDEF+Arial", "TrueType", "Arial", false, 0.95, "A", 667, 0},
        {"Verdana,Bold", "TrueType", "Verdana Bold", false, 0.95, "A", 667, 1},
        {"Verdana-BoldMT", "TrueType", "Verdana-BoldMT", false, 0.95, "A", 667, 0},
        {"Verdana,BoldItalic", "TrueType", "Verdana Bold Italic", false, 0.95, "A", 667, 3},
    };
    for (const Case& c : cases) {
        // Without Widths or a descriptor, the ascent and the width must come from built-in
        // metrics.
        CDPKSimpleFont* font = Simple(doc.Dict({{"Type", Name("Font")},
                                                {"Subtype", Name(c.subtype)},
                                                {"BaseFont", Name(c.baseFont)}}));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetLookupName(), c.lookupName) << c.baseFont;
        EXPECT_EQ(font->IsStandard(), c.standard) << c.baseFont;
        EXPECT_DOUBLE_EQ(font->GetAscent(), c.ascent) << c.baseFont;
        // The table holds thousandths, the font returns text units: 722 is expected as 0.722.
        EXPECT_DOUBLE_EQ(font->GetWidth(65), c.width65 / 1000) << c.baseFont;
        EXPECT_EQ(font->GetStyle(), c.style) << c.baseFont;
        EXPECT_TRUE(font->IsLoaded());
    }
}

TEST_F(SimpleFontTest, StandardWidthsWithoutWidths)
{
    // Neither Widths nor Encoding is given, so the code has to find its glyph, and the glyph its
    // width, through the built-in tables.
    CDPKSimpleFont* times = Simple(doc.Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Times-Roman")}}));
    ASSERT_NE(times, nullptr);
    EXPECT_DOUBLE_EQ(times->GetWidth(','), 0.25);
    EXPECT_DOUBLE_EQ(times->GetWidth(32), 0.25);
    EXPECT_EQ(times->GetEncodingName(), "Build-In");

    // Not standard: the flags pick the face.
    struct Case {
        int flags;
        double widthOfA;
    };
    // Bit 1 gives Courier's 0.6, bit 2 Times' 0.722, and neither gives Helvetica's 0.667. The bold
    // (0x40000) and italic (0x40) rows keep those values because A is equally wide in Times-Bold
    // and in Helvetica-Oblique.
    for (const Case& c : {Case{1, 0.6}, Case{2, 0.722}, Case{0, 0.667}, Case{2 | 0x40000, 0.722}, Case{0x40, 0.667}}) {
        CDPKSimpleFont* font = Simple(doc.Dict({{"Subtype", Name("Type1")},
                                                {"BaseFont", Name("Unknown")},
                                                {"FontDescriptor", doc.Dict({{"Flags", PdfInteger(c.flags)}})}}));
        ASSERT_NE(font, nullptr);
        EXPECT_DOUBLE_EQ(font->GetWidth('A'), c.widthOfA) << c.flags;
    }
}

TEST_F(SimpleFontTest, EncodingsAndDifferences)
{
    struct Case {
        const char* subtype;
        const char* baseFont;
        CDPKValue encoding;
        int code;
        const char* glyph;
        const char* encodingName;
        // Tells the base table apart even when Differences turn the encoding name into "Custom"; 0
        // when the dictionary names no known base.
        int32_t tag;
        // True also for Symbol and ZapfDingbats, which bring their own encoding: the ZapfDingbats
        // row has no Encoding entry at all.
        bool hasEncoding;
    };
    // In Differences a number sets the code and the names after it take successive codes: 65, B, C
    // names 65 and 66 and leaves 97 as a. Codes outside 0 to 255 are counted but not stored, so
    // after -1 the name z is dropped and w lands on 0. A name unknown as a simple encoding,
    // Identity-H, acts as if there were none, and Symbol keeps its own table despite
    // WinAnsiEncoding.
    const Case cases[] = {
        {"Type1", "Foo", doc.Dict({{"Differences", doc.Array({PdfInteger(65), Name("B"), Name("C")})}}), 65, "B",
         "Custom", 0, true},
        {"Type1", "Foo", doc.Dict({{"Differences", doc.Array({PdfInteger(65), Name("B"), Name("C")})}}), 66, "C",
         "Custom", 0, true},
        {"Type1", "Foo", doc.Dict({{"Differences", doc.Array({PdfInteger(65), Name("B"), Name("C")})}}), 97, "a",
         "Custom", 0, true},
        {"Type1", "Foo",
         doc.Dict({{"BaseEncoding", Name("WinAnsiEncoding")},
                   {"Differences", doc.Array({PdfInteger(300), Name("x"), Name("y"), PdfInteger(-1), Name("z"),
                                              Name("w")})}}),
         0x80, "Euro", "Custom", kDPKEncodingTagWinAnsi, true},
        {"Type1", "Foo",
         doc.Dict({{"BaseEncoding", Name("WinAnsiEncoding")},
                   {"Differences", doc.Array({PdfInteger(-1), Name("z"), Name("w")})}}),
         0, "w", "Custom", kDPKEncodingTagWinAnsi, true},
        {"TrueType", "Foo", CDPKValue(), 0x80, "Adieresis", "Build-In", 0, false},
        {"Type1", "Foo", CDPKValue(), 0x80, nullptr, "Build-In", 0, false},
        {"Type1", "Foo", Name("MacRomanEncoding"), 0xCA, "space", "MacRoman", kDPKEncodingTagMacRoman, true},
        {"Type1", "Foo", Name("MacExpertEncoding"), 0x61, "Asmall", "MacExpert", kDPKEncodingTagMacExpert, true},
        {"Type1", "Foo", Name("StandardEncoding"), 0x27, "quoteright", "Standard", kDPKEncodingTagStandard, true},
        {"Type1", "Foo", Name("WinAnsiEncoding"), 0x7F, "bullet", "Ansi", kDPKEncodingTagWinAnsi, true},
        {"Type1", "Foo", Name("Identity-H"), 0x41, "A", "Build-In", 0, false},
        {"Type1", "Symbol", Name("WinAnsiEncoding"), 0x61, "alpha", "Build-In", kDPKEncodingTagSymbol, true},
        {"Type1", "ZapfDingbats", CDPKValue(), 0x21, "a1", "Build-In", kDPKEncodingTagDingbats, true},
    };
    for (const Case& c : cases) {
        CDPKValue dict = doc.Dict({{"Subtype", Name(c.subtype)}, {"BaseFont", Name(c.baseFont)}});
        // Leaves the key out entirely for rows without an encoding, so they test a missing entry.
        if (!c.encoding.IsNone())
            dict.GetDict()->Set(DPKNames::Encoding, c.encoding);
        CDPKSimpleFont* font = Simple(dict);
        ASSERT_NE(font, nullptr);
        const char* glyph = font->GetGlyphName(c.code);
        // EXPECT_STREQ accepts null on both sides, which the row expecting no glyph name relies
        // on.
        EXPECT_STREQ(glyph, c.glyph) << c.baseFont << " " << c.code;
        EXPECT_EQ(font->GetEncodingName(), c.encodingName) << c.baseFont << " " << c.code;
        EXPECT_EQ(font->GetEncodingTag(), c.tag) << c.baseFont << " " << c.code;
        EXPECT_EQ(font->HasEncoding(), c.hasEncoding) << c.baseFont << " " << c.code;
    }
}

TEST_F(SimpleFontTest, UnicodeFromNamesAndToUnicode)
{
    struct Case {
        const char* baseFont;
        std::vector<CDPKValue> differences;
        CDPKValue toUnicode;
        int code;
        std::vector<uint32_t> unicode;
    };
    const CDPKValue none;
    // Numbers in glyph names are read one way for the whole array. G41 beside G42 is decimal 41,
    // but beside G3A, which has a hex digit, the same G41 is 0x41. Names such as f_f and .notdef
    // do not switch the array to hex: g65 next to them is still 65.
    const Case cases[] = {
        {"Foo", {PdfInteger(65), Name("G41"), Name("G42")}, none, 65, {41}},
        {"Foo", {PdfInteger(65), Name("G41"), Name("G42")}, none, 66, {42}},
        {"Foo", {PdfInteger(65), Name("G41"), Name("G3A")}, none, 65, {0x41}},
        {"Foo", {PdfInteger(65), Name("G41"), Name("G3A")}, none, 66, {0x3A}},
        {"Foo", {PdfInteger(65), Name("g65"), Name("ab58"), Name("12"), Name("f_f"), Name(".notdef")}, none, 65, {65}},
        {"Foo", {PdfInteger(65), Name("g65"), Name("ab58"), Name("12")}, none, 66, {58}},
        {"Foo", {PdfInteger(65), Name("g65"), Name("ab58"), Name("12")}, none, 67, {12}},
        {"Foo", {PdfInteger(65), Name("g999")}, none, 65, {65}}, // out of range: unmapped, "Custom" gives the code
        {"Foo", {PdfInteger(65), Name("fi"), Name("dalethatafpatah")}, none, 65, {0xFB01}},
        {"Foo", {PdfInteger(65), Name("fi"), Name("dalethatafpatah")}, none, 66, {0x05D3, 0x05B2}},
        // ToUnicode wins over the name.
        {"Foo", {PdfInteger(65), Name("fi")},
         Stream({}, "/CIDInit begincmap 1 beginbfchar <41> <00660069> endbfchar endcmap"), 65, {0x66, 0x69}},
        {"ZapfDingbats", {}, none, 0x21, {0x2701}},
        {"Symbol", {}, none, 0x61, {0x03B1}},
    };
    for (const Case& c : cases) {
        CDPKValue dict = doc.Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name(c.baseFont)}});
        // An empty list adds no Encoding, so Symbol and ZapfDingbats are tested with their
        // built-in one and not with an empty "Custom".
        if (!c.differences.empty()) {
            CDPKValue array = doc.Array({});
            for (const CDPKValue& v : c.differences)
                array.GetArray()->Append(v);
            dict.GetDict()->Set(DPKNames::Encoding, doc.Dict({{"Differences", array}}));
        }
        if (!c.toUnicode.IsNone())
            dict.GetDict()->Set(DPKNames::ToUnicode, c.toUnicode);
        CDPKFont* font = Load(dict);
        ASSERT_NE(font, nullptr);
        // Compares the whole sequence, so a wrong number of characters fails too, as for the
        // ligature that ToUnicode maps to 0x66, 0x69.
        EXPECT_EQ(MapBytes(*font, {uint8_t(c.code)}).unicode, c.unicode) << c.baseFont << " " << c.code;
        EXPECT_EQ(font->HasToUnicode(), !c.toUnicode.IsNone());
    }
}

TEST_F(SimpleFontTest, MapCodeFallbacksAndGlyphNames)
{
    CDPKFont* builtIn = Load(doc.Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Foo")}}));
    // Two bytes go in and one is used: a call decodes a single code, and the caller advances by
    // the returned count.
    MappedCode m = MapBytes(*builtIn, {0x05, 0x41});
    EXPECT_EQ(m.used, 1);
    EXPECT_EQ(m.code, 5u);
    EXPECT_EQ(m.unicode, std::vector<uint32_t>{32}); // "Build-In": unmapped is a space
    EXPECT_EQ(m.glyphName, "");                      // Type1 without an encoding names no glyph
    // MapBytes presets the index to 0xFFFFFFFF and w1y to -1, so the zeros here and below show
    // that MapCode wrote them.
    EXPECT_EQ(m.glyphIndex, 0u);
    EXPECT_EQ(m.w1y, 0);
    // An empty string uses 0 bytes, and the output pointers may be null.
    EXPECT_EQ(builtIn->MapCode(nullptr, 0, nullptr, nullptr, 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
              0);

    // An empty Differences array is enough to make the encoding "Custom", which changes the
    // fallback for the unnamed code 5 from a space to 5.
    CDPKFont* custom = Load(doc.Dict({{"Subtype", Name("Type1")},
                                      {"BaseFont", Name("Foo")},
                                      {"Encoding", doc.Dict({{"Differences", doc.Array({})}})}}));
    m = MapBytes(*custom, {0x05});
    EXPECT_EQ(m.unicode, std::vector<uint32_t>{5}); // "Custom": the code itself
    m = MapBytes(*custom, {'A'});
    EXPECT_EQ(m.glyphName, "A");
    EXPECT_EQ(m.unicode, std::vector<uint32_t>{'A'});

    // Unlike Type1 above, Type1C names its glyphs even without an Encoding entry.
    CDPKFont* type1c = Load(doc.Dict({{"Subtype", Name("Type1C")}, {"BaseFont", Name("Foo")}}));
    EXPECT_EQ(MapBytes(*type1c, {'B'}).glyphName, "B");
}

TEST_F(SimpleFontTest, EmbeddedType1TakesTheProgramEncodingAsBase)
{
    // Codes as a TeX text font has them: 0x5C is the program's quotedblleft
    // (the standard table's backslash), 0x61 alpha (the table's a), 0x00 and
    // 0x0B a Greek capital and a ligature the table leaves unnamed; 0x70 a
    // math shape whose name is no character.
    doc.Put(
        40, 0,
        Stream({},
               Type1Program(
                   {{0, "Gamma"}, {11, "ff"}, {65, "A"}, {92, "quotedblleft"}, {97, "alpha"}, {112, "radicalbig"}})));
    // Has the header of a Type 1 program but no encoding to read, so its row must fall back to the
    // standard names.
    doc.Put(41, 0, Stream({}, std::string("%!PS-AdobeFont-1.0: cut short")));
    struct Case {
        const char* label;
        int program; // object number of FontFile, 0 for none
        CDPKValue encoding;
        int code;
        const char* glyph;
        std::vector<uint32_t> unicode;
    };
    const CDPKValue none;
    // Replaces codes 92 and 112 and leaves 97 alone, to show that Differences lie over the
    // program's encoding and do not discard it.
    const CDPKValue differences =
        doc.Dict({{"Differences", doc.Array({PdfInteger(92), Name("backslash"), PdfInteger(112), Name("g41")})}});
    // A base name that is not known must not displace the program's encoding.
    const CDPKValue badBase = doc.Dict({{"BaseEncoding", Name("NoSuchEncoding")}});
    // Precedence from the top: Differences, then a known named encoding, then the program's
    // encoding, then the standard table. Code 97 shows it: alpha from the program, but a once
    // WinAnsiEncoding is named.
    const Case cases[] = {
        {"built-in", 40, none, 92, "quotedblleft", {0x201C}},
        {"built-in", 40, none, 97, "alpha", {0x03B1}},
        {"built-in", 40, none, 0, "Gamma", {0x0393}},
        {"built-in", 40, none, 11, "ff", {0xFB00}},
        {"built-in", 40, none, 65, "A", {'A'}},
        {"built-in", 40, none, 0x20, "space", {' '}},      // not in the program: the standard name stays
        {"built-in", 40, none, 0x70, "radicalbig", {'p'}}, // no character: the standard name's
        {"differences", 40, differences, 92, "backslash", {0x5C}},
        {"differences", 40, differences, 97, "alpha", {0x03B1}},
        {"differences", 40, differences, 0x70, "g41", {41}},
        {"unknown base", 40, badBase, 92, "quotedblleft", {0x201C}},
        {"named", 40, Name("WinAnsiEncoding"), 97, "a", {'a'}},
        {"no program", 0, none, 92, "backslash", {0x5C}},
        {"no program", 0, none, 97, "a", {'a'}},
        {"broken program", 41, none, 92, "backslash", {0x5C}},
    };
    for (const Case& c : cases) {
        CDPKValue descriptor = doc.Dict({{"Flags", PdfInteger(4)}});
        if (c.program != 0)
            descriptor.GetDict()->Set(DPKNames::FontFile, PdfRef(c.program, 0));
        CDPKValue dict = doc.Dict(
            {{"Subtype", Name("Type1")}, {"BaseFont", Name("ABCDEF+TestTeX")}, {"FontDescriptor", descriptor}});
        if (!c.encoding.IsNone())
            dict.GetDict()->Set(DPKNames::Encoding, c.encoding);
        CDPKSimpleFont* font = Simple(dict);
        ASSERT_NE(font, nullptr);
        // A font counts as embedded once its descriptor refers to a program, even the cut-short
        // one that yields no names.
        EXPECT_EQ(font->IsEmbedded(), c.program != 0) << c.label;
        EXPECT_STREQ(font->GetGlyphName(c.code), c.glyph) << c.label << " " << c.code;
        EXPECT_EQ(MapBytes(*font, {uint8_t(c.code)}).unicode, c.unicode) << c.label << " " << c.code;
    }
    // Every font read a program once, into the map the font cache takes it from.
    EXPECT_EQ(programs.Count(), 2u);

    // A TrueType program is not read for names: its codes keep their rules.
    CDPKSimpleFont* trueType = Simple(doc.Dict({{"Subtype", Name("TrueType")},
                                                {"BaseFont", Name("TestTeX")},
                                                {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(40, 0)}})}}));
    ASSERT_NE(trueType, nullptr);
    // Object 40 names these codes quotedblleft and alpha, so backslash and a show that its
    // encoding was not used.
    EXPECT_STREQ(trueType->GetGlyphName(92), "backslash"); // MacRoman's
    EXPECT_STREQ(trueType->GetGlyphName(97), "a");
}

TEST_F(SimpleFontTest, WidthsAndFixedPitch)
{
    struct Case {
        int firstChar;
        std::vector<double> widths;
        int code;
        double width;
        // Expected state of flag bit 1. The descriptor gives no Flags, so the bit follows from the
        // widths: three equal ones set it, 500 and 600 do not.
        bool fixed;
    };
    // The index into Widths is the code minus FirstChar. With -2, code 0 takes the third entry,
    // 300, so entries before code 0 are skipped without shifting the rest; with 254, the entry for
    // 256 is dropped.
    const Case cases[] = {
        {32, {500, 500, 500}, 33, 0.5, true},
        {32, {500, 600}, 33, 0.6, false},
        {32, {500, 600}, 34, 0.1, false},    // past the array: MissingWidth
        {254, {500, 600, 700}, 255, 0.6, false},
        {-2, {100, 200, 300, 400}, 0, 0.3, false},
        {-2000000000, {100}, 0, 0.1, true}, // no code in range: nothing written, no long walk
    };
    for (const Case& c : cases) {
        CDPKSimpleFont* font = Simple(doc.Dict({{"Subtype", Name("TrueType")},
                                                {"BaseFont", Name("Foo")},
                                                {"FirstChar", PdfInteger(c.firstChar)},
                                                {"Widths", PdfNumbers(std::vector<double>(c.widths), &doc)},
                                                {"FontDescriptor", doc.Dict({{"MissingWidth", PdfInteger(100)}})}}));
        ASSERT_NE(font, nullptr);
        EXPECT_DOUBLE_EQ(font->GetWidth(c.code), c.width) << c.firstChar;
        EXPECT_EQ((font->GetFlags() & 1) != 0, c.fixed) << c.firstChar;
        // The advance from decoding must agree with GetWidth, including when MissingWidth supplies
        // it.
        EXPECT_DOUBLE_EQ(MapBytes(*font, {uint8_t(c.code)}).advance, c.width);
    }
}

TEST_F(SimpleFontTest, SymbolicTrueTypeOfAGbFontReadsTwoByteCodes)
{
    // The registry knows a CJK name as a GB font.
    CDPKFont* font = nullptr;
    // Must come before Load, since it gives the document the font cache and registry through which
    // the name is recognised.
    UseFontCache();
    font = Load(doc.Dict({{"Subtype", Name("TrueType")},
                          {"BaseFont", Name("\xCB\xCE\xCC\xE5")}, // SimSun's name in GBK
                          {"FontDescriptor", doc.Dict({{"Flags", PdfInteger(4)}})}}));
    ASSERT_NE(font, nullptr);
    // 134 is the Windows charset number for GB2312.
    EXPECT_EQ(font->GetCharset(), 134);
    MappedCode m = MapBytes(*font, {0xB0, 0xA1, 0x41});
    EXPECT_EQ(m.used, 2);
    // The first byte is the low half of the code: 0xB0 + (0xA1 << 8) = 0xA1B0. The trailing 0x41
    // is left for the next call.
    EXPECT_EQ(m.code, 0xA1B0u);
    EXPECT_EQ(m.unicode, std::vector<uint32_t>{0x554A});
    // A lead byte at the end of the string is read alone.
    m = MapBytes(*font, {0xB0});
    // Taking two bytes here would read past the end of the string.
    EXPECT_EQ(m.used, 1);
    EXPECT_EQ(MapBytes(*font, {0x41}).used, 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
