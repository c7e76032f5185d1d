/*
 * Feeds text and typed values to the attribute converters and checks both the return code and what
 * was written to the destination. Each conversion goes through the Convert helper, and tables
 * group the cases whose destinations share a type. Zero means the value was accepted; in these
 * cases 1 mostly marks text that cannot be read and 5 a kind of value the converter does not take.
 * Destinations often start at a value no case expects, so that one left untouched can be told from
 * one that was written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/PageContent/LayerType.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/PathOps.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextCodeItem.h"

namespace ORVIA_UNITY_ID {

namespace {

// The text may be null; the enumeration and text cases use that.
CXEKBindValue T(const wchar_t* text) { return CXEKBindValue::Text(text); }

// The destination's type comes from the converter itself, so passing a variable of the wrong type
// fails to compile. Past this point the pointer is untyped and nothing would catch the mistake.
template <class Converter>
int Convert(typename Converter::Destination* destination, const CXEKBindValue& value)
{
    return Converter().Convert(static_cast<void*>(destination), value);
}

// Expects success for whatever text it is given, since the enumeration converters answer unknown
// words with a fallback and not an error. No case expects the start value -7, so a converter that
// wrote nothing would be noticed.
template <class Converter>
int32_t Word(const wchar_t* text, int32_t start = -7)
{
    int32_t out = start;
    EXPECT_EQ(Convert<Converter>(&out, T(text)), 0) << (text != nullptr ? text : L"(null)");
    return out;
}

// The match takes the whole text without trimming: "Fit " with its trailing blank falls back to 0.
// The fallback differs by converter, as "x" gives 1 for CXEKVAlignConverter. Numbers belong to
// their converter too: "Square" is 0 for the radio shape and 1 for the check box shape.
TEST(CXEKConvertersTest, EnumerationsMatchWholeWordsIgnoringCase)
{
    const struct {
        // The instances of Word share one signature, which lets a single table hold them. A
        // default argument is lost through a function pointer, so the loop passes -7 itself.
        int32_t (*convert)(const wchar_t*, int32_t);
        const wchar_t* text;
        int32_t expected;
    } cases[] = {
        {Word<CXEKDestTypeConverter>, L"fith", 3},      {Word<CXEKDestTypeConverter>, L"FITR", 5},
        {Word<CXEKDestTypeConverter>, L"Fit ", 0},      {Word<CXEKDestTypeConverter>, L"", 0},
        {Word<CXEKDestTypeConverter>, nullptr, 0},      {Word<CXEKAnnotTypeConverter>, L"watermark", 13},
        {Word<CXEKAnnotTypeConverter>, L"Circle", 0},   {Word<CXEKEventConverter>, L"fdc", 16},
        {Word<CXEKEventConverter>, L"MX", 2},           {Word<CXEKBorderTypeConverter>, L"none", 0},
        {Word<CXEKBorderTypeConverter>, L"Dotted", 1},  {Word<CXEKVAlignConverter>, L"x", 1},
        {Word<CXEKLayoutConverter>, L"WrapLayout", 3},  {Word<CXEKLayoutConverter>, L"Grid", 2},
        {Word<CXEKProfileConverter>, L"velm_full", 16}, {Word<CXEKProfileConverter>, L"VELM_A-1", 1},
        {Word<CXEKProfileConverter>, L"OFD", 1},        {Word<CXEKProfileConverter>, L"VELM_I", 4},
        {Word<CXEKProfileConverter>, L"VELM", 0},       {Word<CXEKPhysicalModelConverter>, L"vpk", 1},
        {Word<CXEKPhysicalModelConverter>, L"ZIP", 0},  {Word<CXEKScreenSizeConverter>, L"Large", 2},
        {Word<CXEKScreenSizeConverter>, L"medium", 1},  {Word<CXEKNumberStyleConverter>, L"LowercaseLetter", 8},
        {Word<CXEKMapTypeConverter>, L"Repeat", 1},     {Word<CXEKReflectMethodConverter>, L"column", 2},
        {Word<CXEKFillRuleConverter>, L"even-odd", 2},  {Word<CXEKEncodingConverter>, L"GBK", 1},
        {Word<CXEKTriggerConverter>, L"pArAlLeL", 3},   {Word<CXEKRotateTypeConverter>, L"Fixed", 3},
        {Word<CXEKRadioShapeConverter>, L"Square", 0},  {Word<CXEKCheckBoxShapeConverter>, L"Square", 1},
        {Word<CXEKRadioMarkConverter>, L"Circle", 3},   {Word<CXEKHighlightingConverter>, L"Inverted", 1},
        {Word<CXEKContentTypeConverter>, L"XHTML", 0},  {Word<CXEKCertificationTypeConverter>, L"X509", 1},
        {Word<CXEKAlgorithmConverter>, L"sha-256", 3},  {Word<CXEKSectionTypeConverter>, L"TitlePage", 20},
        {Word<CXEKPieceTypeConverter>, L"ruby", 17},    {Word<CXEKReflowFlagConverter>, L"NotReflow", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.text, -7), c.expected) << (c.text != nullptr ? c.text : L"(null)");
    // Unlike an unknown word, a typed integer is refused, and the destination keeps its 9.
    int32_t out = 9;
    EXPECT_EQ(Convert<CXEKDestTypeConverter>(&out, CXEKBindValue::Integer(2)), 5);
    EXPECT_EQ(out, 9);
}

// The major number goes in the high byte and the minor in the low one: "2.10abc" gives 2 * 256 +
// 10 = 522, which is 0x20A. Each part must lie between 0 and 255, and both are needed. Whatever
// follows the minor number is ignored, but a leading blank is an error.
TEST(CXEKConvertersTest, Versions)
{
    const struct {
        const wchar_t* text;
        int result;
        int32_t value;
    } cases[] = {
        {L"1.0", 0, 0x100},      {L"1.1", 0, 0x101}, {L"1.2", 0, 0x102}, {L"1.2.3", 0, 0x102}, {L"2.10abc", 0, 0x20A},
        {L"255.255", 0, 0xFFFF}, {L"0.0", 0, 0},     {L"1.", 1, 0},      {L".2", 1, 0},        {L" 1.2", 1, 0},
        {L"256.0", 1, 0},        {L"1.256", 1, 0},   {L"1", 1, 0},       {L"", 1, 0},          {L"99999999999.1", 1, 0},
        {L"1,2", 1, 0}};
    for (const auto& c : cases) {
        // Starting from 77 shows that a failed conversion still writes: it leaves 0, not the old
        // value.
        int32_t out = 77;
        EXPECT_EQ(Convert<CXEKVersionConverter>(&out, T(c.text)), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

// For text, only the first character after leading blanks counts, so "t" is true while "1" is
// false, and no text is an error. A typed integer follows the usual rule that anything but zero is
// true, so -3 is true. A double is refused.
TEST(CXEKConvertersTest, BooleansReadOnlyALeadingT)
{
    const struct {
        CXEKBindValue value;
        int result;
        bool expected;
    } cases[] = {{T(L"true"), 0, true},
                 {T(L"  True"), 0, true},
                 {T(L"t"), 0, true},
                 {T(L"1"), 0, false},
                 {T(L"false"), 0, false},
                 {T(L""), 0, false},
                 {T(L"   "), 0, false},
                 {CXEKBindValue::Bool(true), 0, true},
                 {CXEKBindValue::Integer(0), 0, false},
                 {CXEKBindValue::Integer(-3), 0, true},
                 {CXEKBindValue::Double(1), 5, false}};
    for (const auto& c : cases) {
        // For the refused double, the expected false is simply this starting value.
        bool out = false;
        EXPECT_EQ(Convert<CXEKBoolConverter>(&out, c.value), c.result);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CXEKConvertersTest, Numbers)
{
    int32_t i = 0;
    // Leading blanks and tabs are skipped and reading stops at the first character that is no
    // digit, so the trailing x does no harm.
    EXPECT_EQ(Convert<CXEKIDConverter>(&i, T(L" \t-42x")), 0);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(Convert<CXEKIDConverter>(&i, CXEKBindValue::Integer(1234)), 0);
    EXPECT_EQ(i, 1234);
    EXPECT_EQ(Convert<CXEKIDConverter>(&i, CXEKBindValue::Double(1)), 5);
    EXPECT_EQ(Convert<CXEKIntConverter>(&i, T(L"17")), 0);
    EXPECT_EQ(i, 17);
    // The hexadecimal prefix is understood: 0x10 is stored as 16.
    EXPECT_EQ(Convert<CXEKCountConverter>(&i, T(L"0x10")), 0);
    EXPECT_EQ(i, 16);
    // A count cannot be negative: -5 is raised to 0 and still reported as success, whether it
    // comes as text or as an integer.
    EXPECT_EQ(Convert<CXEKCountConverter>(&i, T(L"-5")), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(Convert<CXEKCountConverter>(&i, CXEKBindValue::Integer(-5)), 0);
    EXPECT_EQ(i, 0);
    double d = 0;
    EXPECT_EQ(Convert<CXEKDoubleConverter>(&d, T(L"2.5")), 0);
    EXPECT_DOUBLE_EQ(d, 2.5);
    // An integer is widened to a double, but a boolean is refused below.
    EXPECT_EQ(Convert<CXEKDoubleConverter>(&d, CXEKBindValue::Integer(3)), 0);
    EXPECT_DOUBLE_EQ(d, 3);
    EXPECT_EQ(Convert<CXEKDoubleConverter>(&d, CXEKBindValue::Double(0.25)), 0);
    EXPECT_DOUBLE_EQ(d, 0.25);
    EXPECT_EQ(Convert<CXEKDoubleConverter>(&d, CXEKBindValue::Bool(true)), 5);
    float f = 0;
    EXPECT_EQ(Convert<CXEKFloatConverter>(&f, T(L"0.5")), 0);
    EXPECT_FLOAT_EQ(f, 0.5f);
    // These converters do not simply store the number they read. A direction they do not know,
    // such as 45 or 360, becomes 0. Line joins are renumbered, with 1 stored as 2, 2 as 1 and 3 as
    // 0, and line cap 2 is stored as 1.
    const struct {
        int (*run)(int32_t*, const CXEKBindValue&);
        const wchar_t* text;
        int32_t expected;
    } mapped[] = {{Convert<CXEKReadDirectionConverter>, L"45", 0},  {Convert<CXEKReadDirectionConverter>, L"270", 270},
                  {Convert<CXEKCharDirectionConverter>, L"90", 90}, {Convert<CXEKCharDirectionConverter>, L"360", 0},
                  {Convert<CXEKLineJoinConverter>, L"1", 2},        {Convert<CXEKLineJoinConverter>, L"2", 1},
                  {Convert<CXEKLineJoinConverter>, L"3", 0},        {Convert<CXEKLineCapConverter>, L"2", 1},
                  {Convert<CXEKExtendConverter>, L"3", 3}};
    for (const auto& c : mapped) {
        int32_t out = -1;
        EXPECT_EQ(c.run(&out, T(c.text)), 0) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(CXEKConvertersTest, GeometryAndTime)
{
    CDoubleRect box;
    EXPECT_EQ(Convert<CXEKBoxConverter>(&box, T(L"0 0 100 50")), 0);
    EXPECT_EQ(box, CDoubleRect(0, 0, 100, 50));
    // The text gives a corner, a width and a height, while the rectangle holds two corners: 10 +
    // 30 = 40 and 20 + 40 = 60. The box before it starts at the origin, where both readings give
    // the same result.
    EXPECT_EQ(Convert<CXEKBoxConverter>(&box, T(L"10 20 30 40")), 0);
    EXPECT_EQ(box, CDoubleRect(10, 20, 40, 60));
    EXPECT_EQ(Convert<CXEKBoxConverter>(&box, T(L"1 2 3")), 1);
    CDoubleVector point;
    EXPECT_EQ(Convert<CXEKPointConverter>(&point, T(L"3 4")), 0);
    EXPECT_EQ(point, CDoubleVector(3, 4));
    EXPECT_EQ(Convert<CXEKPointConverter>(&point, T(L"7")), 1);
    // One number as text is incomplete and gives 1; a typed integer is the wrong kind of value and
    // gives 5.
    EXPECT_EQ(Convert<CXEKPointConverter>(&point, CXEKBindValue::Integer(7)), 5);
    CFloatMatrix matrix;
    // The brackets around the six numbers are skipped. Checking the first and the last field shows
    // that the numbers land in order; five numbers are too few.
    EXPECT_EQ(Convert<CXEKMatrixConverter>(&matrix, T(L"[2 0 0 2 5 6]")), 0);
    EXPECT_EQ(matrix.a, 2);
    EXPECT_EQ(matrix.f, 6);
    EXPECT_EQ(Convert<CXEKMatrixConverter>(&matrix, T(L"1 0 0 1 0")), 1);
    CXEKPathStart start;
    EXPECT_EQ(Convert<CXEKPathStartConverter>(&start, T(L"1.5 2")), 0);
    EXPECT_EQ(start.point, CDoubleVector(1.5, 2));
    EXPECT_EQ(Convert<CXEKPathStartConverter>(&start, T(L"")), 1);

    // Times are stored in milliseconds, and a bare number counts as seconds, so "1.5" becomes
    // 1500. A repeat count is kept as written, so "3" stays 3. In both, "indefinite" sets the flag
    // and leaves the value at 0, and other words fail.
    const struct {
        const wchar_t* text;
        bool repeat;
        int result;
        double value;
        bool indefinite;
    } times[] = {{L"250ms", false, 0, 250, false},   {L"2s", false, 0, 2000, false}, {L"1.5", false, 0, 1500, false},
                 {L"indefinite", false, 0, 0, true}, {L"soon", false, 1, 0, false},  {L"3", true, 0, 3, false},
                 {L"indefinite", true, 0, 0, true},  {L"never", true, 1, 0, false}};
    for (const auto& c : times) {
        CDuration out;
        const int result =
            c.repeat ? Convert<CXEKRepeatCountConverter>(&out, T(c.text)) : Convert<CXEKTimeConverter>(&out, T(c.text));
        EXPECT_EQ(result, c.result) << c.text;
        // After a failure the content of the duration is not checked, so callers should not count
        // on it.
        if (result == 0) {
            EXPECT_DOUBLE_EQ(out.value, c.value) << c.text;
            EXPECT_EQ(out.indefinite, c.indefinite) << c.text;
        }
    }
}

TEST(CXEKConvertersTest, ColoursTextsAndLists)
{
    CColorValue colour;
    // The colour word holds alpha in its top byte, then red, green and blue; without an alpha in
    // the text the colour comes out opaque.
    EXPECT_EQ(Convert<CXEKColorConverter>(&colour, T(L"R 255 0 0")), 0);
    EXPECT_EQ(colour.GetColorWord(), 0xFFFF0000u);
    EXPECT_EQ(Convert<CXEKColorConverter>(&colour, T(L"Q 1 2 3")), 0); // unknown kind: unchanged
    EXPECT_EQ(colour.GetColorWord(), 0xFFFF0000u);
    // A known kind without its numbers is an error, whereas an unknown kind was accepted above
    // without effect.
    EXPECT_EQ(Convert<CXEKColorConverter>(&colour, T(L"R")), 1);

    // The old content makes it visible that null text clears the string and does not leave it
    // alone.
    CWideString text(L"old");
    EXPECT_EQ(Convert<CXEKTextConverter>(&text, T(nullptr)), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Convert<CXEKTextConverter>(&text, T(L"Title")), 0);
    EXPECT_EQ(text, L"Title");
    EXPECT_EQ(Convert<CXEKTextConverter>(&text, CXEKBindValue::Integer(1)), 5);

    // A second list replaces the first; integers from binary parts append.
    std::vector<int> list;
    EXPECT_EQ(Convert<CXEKIntListConverter>(&list, T(L"[1 2 3]")), 0);
    EXPECT_EQ(Convert<CXEKIntListConverter>(&list, T(L"4 5")), 0);
    EXPECT_EQ(list, (std::vector<int>{4, 5}));
    EXPECT_EQ(Convert<CXEKIntListConverter>(&list, CXEKBindValue::Integer(6)), 0);
    EXPECT_EQ(list, (std::vector<int>{4, 5, 6}));
    // This list converter answers a double with 1, where the scalar converters above use 5.
    EXPECT_EQ(Convert<CXEKIntListConverter>(&list, CXEKBindValue::Double(1)), 1);

    // The pointer starts out null: the converter creates the list itself, and the caller owns it.
    std::unique_ptr<std::vector<int>> blocks;
    EXPECT_EQ(Convert<CXEKBlockListConverter>(&blocks, T(L"7 8")), 0);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(*blocks, (std::vector<int>{7, 8}));

    // The inner list counts as one item, so 1 and [2 3] make two.
    CBracketList bracket;
    EXPECT_EQ(Convert<CXEKBracketListConverter>(&bracket, T(L"[1 [2 3]]")), 0);
    EXPECT_EQ(bracket.GetCount(), 2);
    // The leading number is the offset and the inner list holds the dash lengths.
    BracketNumberArray dash;
    EXPECT_EQ(Convert<CXEKDashConverter>(&dash, T(L"[2 [3 1]]")), 0);
    EXPECT_EQ(dash.offset, 2);
    EXPECT_EQ(dash.values, (std::vector<double>{3, 1}));

    CXEKPartRef ref;
    EXPECT_EQ(Convert<CXEKPartPathConverter>(&ref, T(L"Res/a.png")), 0);
    EXPECT_EQ(ref.GetPath(), L"Res/a.png");
    // The path data is kept as narrow text, just as written, and is not turned into operations at
    // this stage.
    CXEKPathUnit unit;
    EXPECT_EQ(Convert<CXEKAbbreviatedDataConverter>(&unit, T(L"M 0 0 L 1 1")), 0);
    EXPECT_EQ(unit.abbreviatedData, "M 0 0 L 1 1");
    // Text runs and kernings each report a kind, 0 for a run and 1 for a kerning below, by which
    // mixed content can be told apart.
    CXEKStringValue run;
    EXPECT_EQ(Convert<CXEKTextItemConverter>(&run, T(L"abc")), 0);
    EXPECT_EQ(run.text, L"abc");
    EXPECT_EQ(run.GetKind(), 0);
    CXEKTextCodeKerning kerning;
    EXPECT_EQ(Convert<CXEKKerningConverter>(&kerning, T(L"-12")), 0);
    EXPECT_EQ(kerning.value, -12);
    EXPECT_EQ(kerning.GetKind(), 1);

    // A word outside the known layers is no error: it gives kind 3 and its text is kept as the
    // name. For the known words, matched without regard to case, the name must end up empty.
    const struct {
        const wchar_t* text;
        int32_t kind;
        const wchar_t* name;
    } layers[] = {{L"body", 4, L""},       {L"Annotation", 0, L""}, {L"FORM", 1, L""},
                  {L"Foreground", 2, L""}, {L"background", 5, L""}, {L"Watermarks", 3, L"Watermarks"}};
    for (const auto& c : layers) {
        XEKLayerType type;
        // Without a leftover name, a converter that forgot to clear it for a known layer would
        // still pass.
        type.name = L"stale";
        EXPECT_EQ(Convert<CXEKLayerTypeConverter>(&type, T(c.text)), 0);
        EXPECT_EQ(type.kind, c.kind) << c.text;
        EXPECT_EQ(type.name, c.name) << c.text;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
