// The readers of the values annotation kinds share, each over a table of
// values parsed from PDF syntax, and the embedded files of file
// dictionaries: decoded when first asked for, within the list's budget.
#include "Engine/PDF/Annot/AnnotValues.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfArray.h"
#include "support/pdf/PdfAnnotPage.h"
#include "support/pdf/PdfFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Feeds small pieces of PDF syntax to the readers that turn annotation entries into numbers,
// strokes, texts and embedded files. Most tests run a table of inputs, and many preset the output
// with a marker value, which shows whether a reader overwrote it or left it alone. Array and Dict
// parse a text and store the value in the fixture, so that the reference they return stays usable
// during the test. The last two tests go through whole annotation lists and the attachment store
// to check names, decoded data, sharing and the byte budget.
class AnnotValuesTest : public testing::Test {
protected:
    const CDPKArray& Array(const std::string& text)
    {
        m_values.push_back(pages.Value(text));
        // EXPECT and not ASSERT, since a gtest ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(m_values.back().IsArray()) << text;
        return *m_values.back().GetArray();
    }
    const CDPKDict& Dict(const std::string& text)
    {
        m_values.push_back(pages.Value(text));
        EXPECT_TRUE(m_values.back().IsDict()) << text;
        return *m_values.back().GetDict();
    }

    PdfAnnotPages pages;

private:
    // Declared after pages and therefore destroyed before it, so the parsed values go before the
    // pages they were made with.
    std::vector<CDPKValue> m_values;
};

// Only an array of exactly two entries is read: one or three give 0 and 0. A first entry that is
// unknown or no name gives 0, while the unknown second name after OpenArrow reads 4, the same as
// its start.
TEST_F(AnnotValuesTest, LineEndings)
{
    const struct {
        const char* text;
        int start, end;
    } cases[] = {
        {"[/OpenArrow/Foo]", 4, 4}, {"[/Foo/Circle]", 0, 2},       {"[/Square]", 0, 0},
        {"[/Slash/RClosedArrow]", 9, 8}, {"[1/Butt]", 0, 6}, {"[/Diamond/Square/Circle]", 0, 0},
    };
    for (const auto& c : cases) {
        // Neither output may keep its -1, so the reader has to set both even when it rejects the
        // array.
        int start = -1;
        int end = -1;
        DPKReadLineEndings(Array(c.text), start, end);
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

// The same text goes through three readers with different rules. Colors are clamped to 0 to 1 and
// need a fitting count: one and three pass here, two and seven do not. Number arrays become empty
// on a negative entry. Vertices may be negative but come in whole pairs, so seven numbers give
// six. An entry that is no number empties the result of all three.
TEST_F(AnnotValuesTest, NumberArrays)
{
    const struct {
        const char* text;
        std::vector<double> color, numbers, vertices;
    } cases[] = {
        {"[1 0.5 2]", {1, 0.5, 1}, {1, 0.5, 2}, {1, 0.5}},
        {"[1 0]", {}, {1, 0}, {1, 0}},
        {"[0 (x) 1]", {}, {}, {}},
        {"[3 -1]", {}, {}, {3, -1}},
        {"[-0.5]", {0}, {}, {}},
        {"[]", {}, {}, {}},
        {"[0 0 10 0 10 10 5]", {}, {0, 0, 10, 0, 10, 10, 5}, {0, 0, 10, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DPKReadColorArray(Array(c.text)), c.color) << c.text;
        EXPECT_EQ(DPKReadNumberArray(Array(c.text)), c.numbers) << c.text;
        EXPECT_EQ(DPKReadVertices(Array(c.text)), c.vertices) << c.text;
    }
}

// The count is judged before the contents. Lines take four entries and callouts four or six;
// another count returns false and leaves the output alone. With a fitting count but an entry that
// is no number, the call still returns true and the output is emptied.
TEST_F(AnnotValuesTest, LinePointsAndCalloutsTakeOnlyTheirCounts)
{
    const struct {
        const char* text;
        bool line;
        std::vector<double> linePoints;
        bool callout;
        std::vector<double> calloutPoints;
    } cases[] = {
        {"[0 0 100 100]", true, {0, 0, 100, 100}, true, {0, 0, 100, 100}},
        {"[0 0 100 100 5]", false, {7}, false, {7}},
        {"[1 2 3 4 5 6]", false, {7}, true, {1, 2, 3, 4, 5, 6}},
        {"[1 2 (x) 4]", true, {}, true, {}},
    };
    for (const auto& c : cases) {
        // The 7 survives only where the reader refuses the count.
        std::vector<double> line = {7};
        EXPECT_EQ(DPKReadLinePoints(Array(c.text), line), c.line) << c.text;
        EXPECT_EQ(line, c.linePoints) << c.text;
        std::vector<double> callout = {7};
        EXPECT_EQ(DPKReadCalloutLine(Array(c.text), callout), c.callout) << c.text;
        EXPECT_EQ(callout, c.calloutPoints) << c.text;
    }
}

// Points on the edge of the rectangle count as inside. One point outside it (x 101 against a right
// edge of 100) drops the whole array, including the good first quad, and so does a count that is
// no multiple of eight, such as 12.
TEST_F(AnnotValuesTest, QuadPointsLieInTheRectangle)
{
    DPKRect rect;
    rect.left = 0;
    rect.bottom = 0;
    rect.right = 100;
    rect.top = 20;
    const struct {
        const char* text;
        size_t numbers;
    } cases[] = {
        {"[0 20 100 20 0 0 100 0]", 8},
        {"[0 20 100 20 0 0 100 0 0 20 100 20 0 0 101 0]", 0},
        {"[0 20 100 20 0 0 100 0 0 20 100 20]", 0},
        {"[0 20 100 20 0 0 100 (x)]", 0},
        {"[]", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DPKReadQuadPoints(Array(c.text), rect).size(), c.numbers) << c.text;
}

// In these texts /S/D is the dashed style and the /D after it the dash array.
TEST_F(AnnotValuesTest, BorderStyleAndEffect)
{
    const struct {
        const char* text;
        double width;
        std::vector<double> dashes;
    } styles[] = {
        {"<</S/D/D[3 -1]>>", 1, {}},
        {"<</W 2>>", 2, {}},
        {"<</W 3/S/D/D[2 1]>>", 3, {2, 1}},
        {"<</W(x)/S/D/D 5>>", 1, {9}},
        {"<</W 3/S/S>>", 3, {}},
    };
    for (const auto& c : styles) {
        // Width 1 and dash 9 stand for values set earlier. A W that is no number keeps the width,
        // and a dashed style whose D is no array keeps the 9. Styles that are not dashed, or
        // dashes with a negative entry, leave no dashes.
        double width = 1;
        std::vector<double> dashes = {9};
        DPKReadBorderStyle(Dict(c.text), width, dashes);
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(dashes, c.dashes) << c.text;
    }
    const struct {
        const char* text;
        bool cloudy;
        double intensity;
    } effects[] = {
        {"<</S/C/I 5>>", true, 2}, {"<</S/S>>", false, 0.5}, {"<</I -1>>", false, 0}, {"<</S/C/I 1.5>>", true, 1.5},
    };
    for (const auto& c : effects) {
        // Starts as the opposite of the expected answer, so a reader that never sets it fails the
        // row.
        bool cloudy = !c.cloudy;
        double intensity = 0.5;
        DPKReadBorderEffect(Dict(c.text), cloudy, intensity);
        EXPECT_EQ(cloudy, c.cloudy) << c.text;
        EXPECT_EQ(intensity, c.intensity) << c.text;
    }
}

TEST_F(AnnotValuesTest, FixedPrintAndInkLists)
{
    std::vector<double> matrix;
    double h = 0;
    double v = 0;
    DPKReadFixedPrint(Dict("<</Matrix[1 0 0 1 10 20 99]/H 0.5>>"), matrix, h, v);
    // Six numbers make the matrix and the seventh, 99, is ignored.
    EXPECT_EQ(matrix, (std::vector<double>{1, 0, 0, 1, 10, 20}));
    EXPECT_EQ(h, 0.5);
    EXPECT_EQ(v, 0);
    // Emptied by hand, so that any number found below must come from the Matrix that is one short.
    matrix.clear();
    DPKReadFixedPrint(Dict("<</Matrix[1 0 0 1 10]/V 3>>"), matrix, h, v);
    EXPECT_TRUE(matrix.empty());
    EXPECT_EQ(v, 3);
    DPKReadFixedPrint(Dict("<</Matrix[1 0 (x) 1 10 20]>>"), matrix, h, v);
    EXPECT_TRUE(matrix.empty());

    // Damage inside a stroke drops that stroke only, and an odd last number is cut off: [1 1 2 2
    // 3] gives two points. An entry that is not an array at all drops the whole list, good strokes
    // included.
    const struct {
        const char* text;
        std::vector<std::vector<double>> strokes;
    } inks[] = {
        {"[[0 0 10 10] (x) [5 5 6 6]]", {}},
        {"[[0 0 10 10] [5 (x)] [1 1 2 2 3]]", {{0, 0, 10, 10}, {1, 1, 2, 2}}},
        {"[[10 10 20 20] [30 (a) 40 40]]", {{10, 10, 20, 20}}},
        {"[[10 10 20 20] 5]", {}},
    };
    for (const auto& c : inks) {
        std::vector<std::vector<double>> strokes = {{1}};
        DPKReadInkList(Array(c.text), strokes);
        EXPECT_EQ(strokes, c.strokes) << c.text;
    }
}

TEST_F(AnnotValuesTest, TextsOfNoBytesAreNull)
{
    EXPECT_EQ(DPKTextToWide(nullptr, 3), nullptr);
    EXPECT_EQ(DPKTextToWide(reinterpret_cast<const uint8_t*>("x"), 0), nullptr);
    // FE FF is the byte order mark of big-endian UTF-16; the four bytes after it are two
    // characters.
    const uint8_t utf16[] = {0xFE, 0xFF, 0x4E, 0x2D, 0x00, 0x41};
    // The literal is split because a hex escape takes as many hex digits as follow, and the A
    // would become part of it.
    EXPECT_EQ(std::wstring(DPKTextToWide(utf16, 6).get()), L"\x4E2D"
                                                           L"A");
    // T is an empty string and NM a number; both read as null, the same as a text that is absent.
    const CDPKDict& dict = Dict("<</T()/Contents(note)/NM 5>>");
    EXPECT_EQ(DPKReadTextEntry(dict, DPKNames::T), nullptr);
    EXPECT_EQ(DPKReadTextEntry(dict, DPKNames::NM), nullptr);
    EXPECT_EQ(std::wstring(DPKReadTextEntry(dict, DPKNames::Contents).get()), L"note");
}

// A file dictionary's names, Params and data: Size is only a hint, the
// data are every decoded byte (255 included), and a dictionary without EF is no
// embedded file.
TEST_F(AnnotValuesTest, FileDictionaries)
{
    // Holds no zero byte, since a std::string made from a literal would end there.
    const std::string bytes = "\x01\xFF\x02\x03\x04";
    auto list = pages.List(
        "<</Subtype/FileAttachment/Rect[0 0 9 9]/FS<</F(a.txt)/UF<FEFF0062002E0074>/EF<</F 20 0 R>>>>>> "
        "<</Subtype/FileAttachment/Rect[0 0 9 9]/FS<</F/a.txt>>>> "
        "<</Subtype/FileAttachment/Rect[0 0 9 9]/FS<</F(c)/EF<</F 21 0 R>>>>>>",
        {{20, "<</Subtype/text#2Fplain/Params<</Size 3/CreationDate(D:2020)/ModDate(D:2021)/CheckSum<010002>>>"
              "/Length 5>>stream\n" +
                  bytes + "\nendstream"},
         {21, "<</Params 7/Filter/FlateDecode/Length " + std::to_string(PdfFileBuilder::Deflate("zz").size()) +
                  ">>stream\n" + PdfFileBuilder::Deflate("zz") + "\nendstream"}});
    ASSERT_EQ(list->GetCount(), 3);
    auto* first = static_cast<IDPKFileAttachmentAnnotation*>(list->GetAt(0)->QueryInterface(20));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first->GetFileName()), L"a.txt");
    EXPECT_EQ(std::wstring(first->GetUnicodeFileName()), L"b.t");
    EXPECT_TRUE(first->IsEmbedded());
    // In a PDF name #2F is an escaped slash.
    EXPECT_EQ(std::wstring(first->GetMimeType()), L"text/plain");
    EXPECT_EQ(first->GetSize(), 3);
    EXPECT_EQ(std::wstring(first->GetCreationDate()), L"D:2020");
    EXPECT_EQ(std::wstring(first->GetModDate()), L"D:2021");
    ASSERT_EQ(first->GetCheckSumLength(), 3);
    // The checksum has a zero in the middle, so its length must come from GetCheckSumLength and
    // not from a terminator.
    EXPECT_EQ(first->GetCheckSum()[2], 2);
    __DPK_FILEDATA data{-1, nullptr};
    first->GetData(&data);
    ASSERT_EQ(data.length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), 5), bytes);

    auto* second = static_cast<IDPKFileAttachmentAnnotation*>(list->GetAt(1)->QueryInterface(20));
    // F is a name here and not a string, so it gives no file name.
    EXPECT_EQ(second->GetFileName(), nullptr);
    EXPECT_FALSE(second->IsEmbedded());
    second->GetData(&data);
    // data still holds the first file's result, so the 0 and the null below show that GetData
    // clears it.
    EXPECT_EQ(data.length, 0);
    EXPECT_EQ(data.data, nullptr);

    auto* third = static_cast<IDPKFileAttachmentAnnotation*>(list->GetAt(2)->QueryInterface(20));
    EXPECT_TRUE(third->IsEmbedded());
    // Params is a number in this file, so size and checksum fall back to 0 and null while the data
    // still decode.
    EXPECT_EQ(third->GetSize(), 0);
    EXPECT_EQ(third->GetCheckSum(), nullptr);
    third->GetData(&data);
    ASSERT_EQ(data.length, 2);
    EXPECT_EQ(data.data[0], 'z');
}

// A Size that claims 2 GB costs nothing up front; files decode once however
// many annotations name them, and a list's files decode at most the budget
// together: the one that would pass it gets no data.
TEST_F(AnnotValuesTest, EmbeddedFilesStayWithinTheBudget)
{
    // A megabyte of one letter packs very small, which keeps the test file short.
    const std::string big(1 << 20, 'b');
    const std::string packed = PdfFileBuilder::Deflate(big);
    std::string annots;
    for (int i = 0; i < 3; ++i)
        annots += "<</Subtype/FileAttachment/Rect[0 0 9 9]/FS<</EF<</F 20 0 R>>>>>> ";
    annots += "<</Subtype/FileAttachment/Rect[0 0 9 9]/FS<</EF<</F 21 0 R>>>>>>";
    auto list = pages.List(annots, {{20, "<</Params<</Size 2147483647>>/Filter/FlateDecode/Length " +
                                             std::to_string(packed.size()) + ">>stream\n" + packed + "\nendstream"},
                                    {21, "<</Length 3>>stream\nabc\nendstream"}});
    ASSERT_EQ(list->GetCount(), 4);
    std::vector<__DPK_FILEDATA> data(4);
    for (unsigned i = 0; i < 4; ++i)
        static_cast<IDPKFileAttachmentAnnotation*>(list->GetAt(i)->QueryInterface(20))->GetData(&data[i]);
    EXPECT_EQ(data[0].length, 1 << 20);
    // Equal pointers show that the three annotations share one decoded copy of object 20.
    EXPECT_EQ(data[0].data, data[1].data);
    EXPECT_EQ(data[0].data, data[2].data);
    EXPECT_EQ(data[3].length, 3);

    // A budget of 5 bytes: 3 fit, the next 3 do not and still count, an
    // exact fit of what is left passes.
    CDPKAttachmentStore store(5);
    PdfMemoryDocument& book = pages.Book("", {{20, "<</Length 3>>stream\nabc\nendstream"},
                                             {21, "<</Length 4>>stream\nabcd\nendstream"},
                                             {22, "<</Length 2>>stream\nab\nendstream"}});
    CDPKValue three;
    CDPKValue four;
    CDPKValue two;
    book.document->Parser()->LoadObject(three, 20, 0);
    book.document->Parser()->LoadObject(four, 21, 0);
    book.document->Parser()->LoadObject(two, 22, 0);
    // The second argument is only the size hint: a claim of 1 << 30 does not count against the
    // budget of 5.
    ASSERT_NE(store.Decode(three, 1 << 30), nullptr);
    EXPECT_EQ(store.Decode(three, 0)->size(), 3u);
    // 5 less 3 leaves 2; asking for the same file a second time is not charged again.
    EXPECT_EQ(store.Left(), 2);
    EXPECT_EQ(store.Decode(four, 0), nullptr);
    // The file of four bytes does not fit in 2 and uses up what was left, so the next one, which
    // would have fitted exactly, gets nothing either.
    EXPECT_EQ(store.Left(), 0);
    EXPECT_EQ(store.Decode(two, 0), nullptr);
    CDPKAttachmentStore exact(2);
    EXPECT_EQ(exact.Decode(two, 0)->size(), 2u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
