/*
 * Style tables are written as XML, loaded through CXEKStyleTable and compared with the expected
 * log text, style count and field values. The tests cover a full table in two versions, the
 * defaults of values left out, faults within one style, and loads that must fail. The sample
 * kStyles feeds three of the four tests; its styles run 40, 12, 7 so that lookup by ID cannot pass
 * by relying on order. A faulty child or style is dropped on its own, but a table left without a
 * style fails as a whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kPath[] = L"/Doc_0/StyleTable.xml";

// The table loads from the path given to its constructor, while Load writes the XML to kPath, so
// callers have to build the table with kPath.
class StyleTableSchemaTest : public VelmBookTest {
protected:
    // Loads the part as the structure document does: through the table.
    std::wstring Load(int32_t version, const std::string& body, CXEKStyleTable& table, int* result)
    {
        Write(kPath, "<?xml version='1.0' encoding='UTF-8'?><StyleTable>" + body + "</StyleTable>");
        m_context.SetFormat(version, 16);
        table.SetContext(&m_context);
        // Only entries added after this point are returned, which keeps the rows of a table test
        // apart although they share one context.
        const int before = m_context.GetDiagLog().GetCount();
        *result = table.Load();
        return DescribeFrom(before);
    }
};

// Two full styles and one that only names itself, out of ID order.
const char kStyles[] =
    "<PieceStyle ID='40' Name='Body' Type='Quote' Base='12'>"
    "<Text><Color>[R 10 20 30]</Color><Align>Justify</Align><Indent>1.5</Indent><LineGap>1.25</LineGap>"
    "<ParaSpacing>0.5</ParaSpacing></Text>"
    "<Font><Name>Serif</Name><Size>11</Size><Encoding>GB2312</Encoding><Style>Italic</Style><Weight>Bold</Weight>"
    "</Font><Font><Name>Sans</Name><Size>9</Size><Encoding>UNICODE</Encoding></Font>"
    "<Background><BgColor>[R 1 2 3]</BgColor><BgImage>Res/bg.png</BgImage></Background>"
    "<Margin><Left>1</Left><Right>2</Right><Top>3</Top><Bottom>4</Bottom></Margin></PieceStyle>"
    "<PieceStyle ID='12' Name='Base'><Text><Align>Center</Align></Text><Background><BgImage>Res/b.png</BgImage>"
    "</Background><Margin><Top>7</Top></Margin></PieceStyle>"
    "<PieceStyle ID='7'/>";

TEST_F(StyleTableSchemaTest, GeneratedTableBindsInEveryVersionThatHasIt)
{
    // At 0x102 the Type attribute draws a log entry but is still read, so the load succeeds and
    // the same field checks hold for both versions.
    const struct {
        int32_t version;
        const wchar_t* log;
    } cases[] = {{0x101, L""}, {0x102, L"1:1005:Type@"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CXEKStyleTable table(nullptr, kPath);
        int result = -1;
        EXPECT_EQ(Load(c.version, kStyles, table, &result), c.log);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(table.GetStyleCount(), 3);
        const CXEKPieceStyle& body = *table.GetStyleAt(0);
        EXPECT_EQ(body.GetParent(), &table);
        EXPECT_EQ(body.GetContext(), &m_context);
        EXPECT_EQ(body.id, 40);
        ASSERT_NE(body.name, nullptr);
        EXPECT_EQ(*body.name, L"Body");
        // The two twelves are unrelated: here 12 is the value of the word Quote, on the next line
        // it is the ID of the style named Base.
        EXPECT_EQ(body.type, 12);
        EXPECT_EQ(body.base, 12);
        ASSERT_NE(body.text, nullptr);
        // The components of [R 10 20 30] are 0x0A, 0x14 and 0x1E, packed in that order below a top
        // byte of 0xFF.
        EXPECT_EQ(body.text->color.GetColorWord(), 0xFF0A141Eu);
        EXPECT_EQ(body.text->align, 3);
        EXPECT_DOUBLE_EQ(body.text->indent, 1.5);
        EXPECT_DOUBLE_EQ(body.text->lineGap, 1.25);
        EXPECT_DOUBLE_EQ(body.text->paraSpacing, 0.5);
        ASSERT_NE(body.font, nullptr);
        ASSERT_EQ(body.font->size(), 2u);
        const XEKStyleFont& serif = *body.font->front();
        EXPECT_EQ(serif.name, L"Serif");
        EXPECT_DOUBLE_EQ(serif.size, 11.0);
        EXPECT_EQ(serif.encoding, L"GB2312");
        EXPECT_EQ(serif.style, 1);
        EXPECT_EQ(serif.weight, 1);
        EXPECT_EQ((*body.font)[1]->name, L"Sans");
        // The second font gives no Weight, so this is the default, next to the 1 that Bold gives
        // above.
        EXPECT_EQ((*body.font)[1]->weight, 0);
        ASSERT_NE(body.background, nullptr);
        EXPECT_EQ(body.background->bgColor.GetColorWord(), 0xFF010203u);
        EXPECT_EQ(body.background->bgImage.GetPath(), L"Res/bg.png");
        // The image reference belongs to the style once the style is read.
        EXPECT_EQ(body.background->bgImage.GetParent(), &body);
        EXPECT_EQ(body.background->bgImage.GetContext(), &m_context);
        ASSERT_NE(body.margin, nullptr);
        EXPECT_DOUBLE_EQ(body.margin->left, 1.0);
        EXPECT_DOUBLE_EQ(body.margin->bottom, 4.0);

        // Found by ID whatever their order in the part.
        EXPECT_EQ(table.FindStyle(40), &body);
        EXPECT_EQ(table.FindStyle(12), table.GetStyleAt(1));
        EXPECT_EQ(table.FindStyle(7), table.GetStyleAt(2));
        EXPECT_EQ(table.FindStyle(8), nullptr);
        // The argument is an ID, not a position: position 0 exists, yet ID 0 finds nothing. By
        // position, 0 to 2 are valid here and the neighbours on either side give null.
        EXPECT_EQ(table.FindStyle(0), nullptr);
        EXPECT_EQ(table.GetStyleAt(3), nullptr);
        EXPECT_EQ(table.GetStyleAt(-1), nullptr);

        // A style with nothing but an ID has null pointers, not empty records, for its optional
        // parts, so code using them must test each one.
        const CXEKPieceStyle& bare = *table.GetStyleAt(2);
        EXPECT_EQ(bare.name, nullptr);
        EXPECT_EQ(bare.font, nullptr);
        EXPECT_EQ(bare.text, nullptr);
        EXPECT_EQ(bare.background, nullptr);
        EXPECT_EQ(bare.margin, nullptr);
    }
}

// What a record holds for the values its element leaves out.
TEST_F(StyleTableSchemaTest, RecordsStartFromTheirDefaults)
{
    CXEKStyleTable table(nullptr, kPath);
    int result = -1;
    EXPECT_EQ(Load(0x102, kStyles, table, &result), L"1:1005:Type@");
    ASSERT_EQ(result, 0);
    const CXEKPieceStyle& base = *table.FindStyle(12);
    const CXEKPieceStyle& body = *table.FindStyle(40);
    // Style 12 writes just Align, BgImage and Top, so its other fields show their defaults.
    // Integers and colour words go through the same double column, which holds 32-bit values
    // exactly.
    const struct {
        const char* what;
        double value;
        double expected;
    } numbers[] = {
        {"text indent", base.text->indent, 2.0},
        {"text line gap", base.text->lineGap, 1.0},
        {"text paragraph spacing", base.text->paraSpacing, 0.0},
        {"margin left", base.margin->left, 0.0},
        {"margin top", base.margin->top, 7.0},
        {"margin bottom", base.margin->bottom, 0.0},
        {"font style", double((*body.font)[1]->style), 0.0},
        {"text colour", double(base.text->color.GetColorWord()), double(0xFF000000u)},
        {"text colour kind", double(base.text->color.GetKind()), double(CColorValue::kRGB)},
        {"background colour", double(base.background->bgColor.GetColorWord()), double(0xFFFFFFFFu)},
        {"background colour kind", double(base.background->bgColor.GetKind()), double(CColorValue::kRGB)},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.what);
        EXPECT_DOUBLE_EQ(n.value, n.expected);
    }
    // Both fonts in kStyles state a size, so the default of 10 can only be seen on a record that
    // was never loaded.
    const XEKStyleFont font;
    EXPECT_DOUBLE_EQ(font.size, 10.0);
    EXPECT_TRUE(font.name.IsEmpty());
    EXPECT_TRUE(font.encoding.IsEmpty());
    EXPECT_EQ(font.style, 0);
    EXPECT_EQ(font.weight, 0);
    // A record built on its own has no parent for its image reference; that link appears when a
    // style is read.
    const XEKStyleBackground background;
    EXPECT_TRUE(background.bgImage.GetPath().IsEmpty());
    EXPECT_EQ(background.bgImage.GetParent(), nullptr);
}

TEST_F(StyleTableSchemaTest, FaultsAndWordsOfOneStyle)
{
    const struct {
        const char* style;
        // Rows with a Type or with style-level faults use 0x101, where Type adds no entry of its
        // own to the expected log.
        int32_t version;
        const wchar_t* log;
        int styles;
        int32_t weight; // of the first font, -1 without one
    } cases[] = {
        // Any case of an enumeration word is taken.
        {"<PieceStyle ID='1'><Font><Name>a</Name><Size>9</Size><Encoding>e</Encoding><Weight>bold</Weight></Font>"
         "</PieceStyle>",
         0x102, L"", 1, 1},
        // A word outside the enumeration keeps the default.
        {"<PieceStyle ID='1'><Font><Name>a</Name><Size>9</Size><Encoding>e</Encoding><Weight>heavy</Weight></Font>"
         "</PieceStyle>",
         0x102, L"", 1, 0},
        {"<PieceStyle ID='1'><Font><Name>a</Name><Size>9</Size></Font></PieceStyle>", 0x102,
         L"2:1010:Encoding@/StyleTable/PieceStyle/Font", 1, -1},
        {"<PieceStyle ID='2'/><PieceStyle Name='x'/>", 0x101, L"2:1009:ID@/StyleTable/PieceStyle", 1, -1},
        // The table needs at least one style.
        {"<PieceStyle Name='x'/>", 0x101, L"2:1009:ID@/StyleTable/PieceStyle; 2:1010:PieceStyle@; 3:1001:@", 0, -1},
        {"", 0x102, L"2:1010:PieceStyle@; 3:1001:@", 0, -1},
        {"<PieceStyle ID='1' Type='Table'/>", 0x101, L"", 1, -1},
        {"<PieceStyle ID='1'><Text/><Text/></PieceStyle>", 0x101, L"2:1008:Text@/StyleTable/PieceStyle", 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        CXEKStyleTable table(nullptr, kPath);
        int result = -1;
        EXPECT_EQ(Load(c.version, c.style, table, &result), c.log);
        // Losing a style is not fatal while another remains: the row with ID 2 and a nameless ID
        // keeps one style and succeeds, whereas the row whose sole style lacks an ID ends with
        // none and fails.
        EXPECT_EQ(result == 0, c.styles > 0);
        EXPECT_EQ(table.GetStyleCount(), c.styles);
        const CXEKPieceStyle* style = table.GetStyleAt(0);
        // Both tests are needed, since a failed table has no first style and a font without its
        // Encoding is dropped, leaving the list null.
        const bool hasFont = style != nullptr && style->font != nullptr;
        EXPECT_EQ(hasFont ? style->font->front()->weight : -1, c.weight);
    }
}

TEST_F(StyleTableSchemaTest, OldBooksAndMissingParts)
{
    {
        SCOPED_TRACE("a 1.0 book has no style table part");
        CXEKStyleTable table(nullptr, kPath);
        int result = -1;
        EXPECT_EQ(Load(0x100, kStyles, table, &result), L"3:1021:@; 3:1001:@");
        EXPECT_NE(result, 0);
        EXPECT_EQ(table.GetStyleCount(), 0);
    }
    // The context is still at 0x100 here, yet the specific code 1191 shows that the empty name is
    // what gets reported.
    CXEKStyleTable unnamed(nullptr, L"");
    unnamed.SetContext(&m_context);
    EXPECT_EQ(unnamed.Load(), 1191);
    // The part at kPath was written by the block above, so what this table lacks is a context.
    CXEKStyleTable detached(nullptr, kPath);
    EXPECT_NE(detached.Load(), 0);
    // The format goes back to a version that has the part; at 0x100 the load would fail for that
    // reason, whether or not the file exists.
    m_context.SetFormat(0x102, 16);
    CXEKStyleTable absent(nullptr, L"/Doc_0/None.xml");
    absent.SetContext(&m_context);
    EXPECT_NE(absent.Load(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
