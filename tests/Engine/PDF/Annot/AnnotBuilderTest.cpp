// The appearance content builder: the bytes each operation appends, the
// graphics-state resources it adds (the object writer sorts dictionary keys
// and writes reals with at most three decimals), Reset, Flush, and the operations that
// must leave the content alone (inactive appearances, unwritable numbers).
#include "Engine/PDF/Annot/AnnotAppearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/common/FailingAllocations.h"
#include "support/pdf/PdfAnnotPage.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Turns a value into the text the object writer would give it, so a test can compare a whole
// dictionary, nested ones included, with a single string.
std::string Written(const CDPKValue& value) { return PdfValueText(value); }

// Each test gets its own document and one annotation in it. Active() gives an appearance that
// accepts operations, FromFile() one that refuses them, and Content() and Resources() read back
// what the operations left behind.
class AnnotBuilderTest : public testing::Test {
protected:
    AnnotBuilderTest() { OpenBook(book, annotation); }

    // Static and filling its arguments, so that a test can open a second, independent document
    // beside the fixture's. Both callers pass empty pointers. That matters because book is
    // assigned first, and an older annotation would be left pointing into a destroyed document.
    static void OpenBook(std::unique_ptr<PdfMemoryDocument>& book, std::unique_ptr<CDPKAnnotation>& annotation)
    {
        std::map<int, std::string> objects = {{1, "<</Type/Catalog/Pages 2 0 R>>"}};
        AddPdfPages(objects, 3, 1, 4);
        // Stream 20 is what FromFile() loads. Length 14 counts "0 0 10 10 re f" without the line
        // break before endstream. Its Resources hold one ExtGState entry, so a test can tell
        // untouched resources from missing ones.
        objects[20] = "<</Resources<</ExtGState<</A<</CA 0.5>>>>>>/Length 14>>stream\n0 0 10 10 re f\nendstream";
        book = std::make_unique<PdfMemoryDocument>(PdfFileOfObjects(objects));
        EXPECT_TRUE(book->opened);
        annotation = std::make_unique<CDPKGenericAnnot>(book->document.get());
    }

    // An appearance over a new in-memory stream with dictionary entries
    // /Resources<</ProcSet[/PDF]>> (and nothing else).
    std::unique_ptr<CDPKAnnotAppearance> Active() { return ActiveIn(*book, annotation.get()); }
    // Builds the stream from the inside out: procedure set, resources, stream dictionary, data
    // holder, stream. The holder starts with no data (null and length 0), so all content seen
    // later comes from the operations under test.
    static std::unique_ptr<CDPKAnnotAppearance> ActiveIn(PdfMemoryDocument& book, CDPKAnnotation* annotation)
    {
        CDPKObjectOwner* owner = book.document->Parser();
        CDPKValue dict;
        CDPKDict::Create(dict, owner, 0, 0, 0);
        CDPKValue resources;
        CDPKDict::Create(resources, owner, 0, 0, 0);
        CDPKValue procSet;
        // ProcSet is stored as a bare name and not as an array, which is why the expected resource
        // strings read /ProcSet/PDF without brackets.
        procSet.SetName(DPKNames::PDF);
        resources.GetDict()->Set(DPKNames::ProcSet, procSet);
        dict.GetDict()->Set(DPKNames::Resources, resources);
        CDPKStreamData* holder = CDPKStreamData::Create();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(holder->SetDataAndDict(owner, nullptr, 0, dict));
        CDPKValue stream;
        CDPKStream::CreateInMemory(stream, owner, 0, 0, 0, holder);
        return std::make_unique<CDPKAnnotAppearance>(annotation, stream);
    }
    // An appearance over stream object 20 of the file.
    std::unique_ptr<CDPKAnnotAppearance> FromFile()
    {
        CDPKValue stream;
        book->document->Parser()->LoadObject(stream, 20, 0);
        EXPECT_TRUE(stream.IsStream());
        return std::make_unique<CDPKAnnotAppearance>(annotation.get(), stream);
    }
    // Copies the builder's own buffer by pointer and length, so no terminating zero is needed.
    // With length 0 the pointer is not looked at.
    static std::string Content(const CDPKAnnotAppearance& a)
    {
        return a.ContentLength() == 0 ? std::string()
                                      : std::string(reinterpret_cast<const char*>(a.Content()),
                                                    static_cast<size_t>(a.ContentLength()));
    }
    // Fetches the dictionary from the stream anew on each call, so a test that calls it before and
    // after an operation sees the change.
    static std::string Resources(const CDPKAnnotAppearance& a)
    {
        CDPKValue dict;
        DPKStreamDict(dict, a.Stream());
        CDPKValue resources;
        dict.GetDict()->Get(resources, DPKNames::Resources);
        return Written(resources);
    }

    // The order of these two members matters: members are destroyed in reverse, so the annotation,
    // which was made with a raw pointer to the document, goes before the document does.
    std::unique_ptr<PdfMemoryDocument> book;
    std::unique_ptr<CDPKAnnotation> annotation;
};

using Calls = std::function<void(CDPKAnnotAppearance&)>;

// One row per operation or group of operations, each run on a new appearance so that its bytes
// start from empty content. None of the rows may touch the resources, the refused SetOpacity
// included.
TEST_F(AnnotBuilderTest, OperationsWriteTheirBytes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double dash32[] = {3, 2};
    // One value more than the longest dash array that is accepted: the row with ten values is
    // written in full, the one with eleven writes nothing at all, not even a shortened array.
    const double dash11[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double dash10[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const double rgb[] = {1, 0.5, 0};
    const double grey[] = {0.2};
    const double cmyk[] = {0, 0.1, 0.25, 1};
    // The last value has four decimals and comes out as 7, since reals keep at most three.
    const double matrix[] = {1, 0, 0, 1, -12.5, 7.0004};
    // The members are left, top, right, bottom, while the re operator takes a corner, a width and
    // a height. So 10, 50, 110, 20 becomes "10 20 100 30 re": width 110 - 10 and height 50 - 20.
    const DPKRect rect{10, 50, 110, 20};
    const DPKPoint one[] = {{1, 2}};
    const DPKPoint three[] = {{1, 2}, {3, 4}, {5.5, 6}};
    const struct {
        const char* name;
        Calls calls;
        // The exact bytes expected. An empty string means that the calls must write nothing, and
        // the loop below then also expects ContentChanged() to stay false.
        const char* bytes;
    } cases[] = {
        {"width 1", [](auto& a) { a.SetLineWidth(1.0); }, "1 w\n"},
        {"width 0.25", [](auto& a) { a.SetLineWidth(0.25); }, "0.25 w\n"},
        {"width 0.0004", [](auto& a) { a.SetLineWidth(0.0004); }, "0 w\n"},
        {"width -0.0004", [](auto& a) { a.SetLineWidth(-0.0004); }, "-0 w\n"},
        {"width rounds half up", [](auto& a) { a.SetLineWidth(2.0005); }, "2.001 w\n"},
        {"width 1.230", [](auto& a) { a.SetLineWidth(1.23); }, "1.23 w\n"},
        {"width -3.5", [](auto& a) { a.SetLineWidth(-3.5); }, "-3.5 w\n"},
        {"cap 1 2 3 -1", [](auto& a) { a.SetLineCap(1), a.SetLineCap(2), a.SetLineCap(3), a.SetLineCap(-1); },
         "1 J\n2 J\n0 J\n0 J\n"},
        {"join 2 0 7", [](auto& a) { a.SetLineJoin(2), a.SetLineJoin(0), a.SetLineJoin(7); }, "2 j\n0 j\n0 j\n"},
        {"miter", [](auto& a) { a.SetMiterLimit(10); }, "10 M \n"},
        {"dash 3 2", [&](auto& a) { a.SetDash(0, dash32, 2); }, "[ 3 2] 0 d\n"},
        {"dash none", [](auto& a) { a.SetDash(1.5, nullptr, 0); }, "[] 1.5 d\n"},
        {"dash 10 values", [&](auto& a) { a.SetDash(0, dash10, 10); }, "[ 1 2 3 4 5 6 7 8 9 10] 0 d\n"},
        {"dash 11 values", [&](auto& a) { a.SetDash(0, dash11, 11); }, ""},
        {"flatness", [](auto& a) { a.SetFlatness(-5); }, "-5 i\n"},
        {"state stack", [](auto& a) { a.SaveState(), a.RestoreState(), a.RestoreState(); }, "q\nQ\nQ\n"},
        {"matrix", [&](auto& a) { a.ConcatMatrix(matrix); }, "1 0 0 1 -12.5 7 cm\n"},
        {"move line", [](auto& a) { a.MoveTo(0.1, 0.2), a.LineTo(100, 200.125); }, "0.1 0.2 m\n100 200.125 l\n"},
        {"polyline 1", [&](auto& a) { a.AddPolyline(one, 1); }, "1 2 m\n"},
        {"polyline 3", [&](auto& a) { a.AddPolyline(three, 3); }, "1 2 m\n3 4 l\n5.5 6 l\n"},
        {"polyline none", [&](auto& a) { a.AddPolyline(nullptr, 0), a.AddPolyline(three, 0); }, ""},
        {"curve", [](auto& a) { a.CurveTo(1, 2, 3, 4, 5, 6); }, "1 2 3 4 5 6 c\n"},
        {"rect", [&](auto& a) { a.AddRect(&rect); }, "10 20 100 30 re\n"},
        {"painting",
         [](auto& a) {
             // The flag picks the fill rule: true gives the nonzero winding operators f, B and W,
             // false the even-odd ones f*, B* and W*.
             a.ClosePath(), a.Stroke(), a.Fill(true), a.Fill(false), a.FillStroke(true), a.FillStroke(false);
             a.EndPath(), a.Clip(true), a.Clip(false);
         },
         "h\nS\nf\nf*\nB\nB*\nn\nW\nW*\n"},
        {"colours",
         [&](auto& a) {
             // The number of components picks the operator: one gives g or G, three rg or RG, four
             // k or K, the capitals being for strokes.
             a.SetFillColor(rgb, 3), a.SetStrokeColor(grey, 1), a.SetFillColor(grey, 1), a.SetStrokeColor(rgb, 3);
             // The last two calls pass counts of 2 and 5, which match no operator, so eight calls
             // leave six lines. With 5 the count is larger than rgb itself, so it has to be
             // refused before the values are read.
             a.SetStrokeColor(cmyk, 4), a.SetFillColor(cmyk, 4), a.SetFillColor(rgb, 2), a.SetStrokeColor(rgb, 5);
         },
         "1 0.5 0 rg\n0.2 G\n0.2 g\n1 0.5 0 RG\n0 0.1 0.25 1 K\n0 0.1 0.25 1 k\n"},
        // Numbers the format cannot hold spoil the whole operation.
        {"unwritable numbers",
         [&](auto& a) {
             // The bad value comes after a good one, here and in most of the calls below. An
             // operation that wrote its numbers as it went would leave a fragment such as "[ 3" in
             // the content.
             const double badDash[] = {3, nan};
             const double badColour[] = {1, inf, 0};
             const double badMatrix[] = {1, 0, 0, 1, 0, 1e300};
             a.SetLineWidth(nan), a.SetLineWidth(inf), a.SetLineWidth(-inf), a.SetLineWidth(1e300);
             // 2e16 is refused while 1.8e16 in the next row is written, so the limit lies between
             // the two. The second SetDash has good dashes and a bad phase.
             a.SetLineWidth(2e16), a.SetMiterLimit(nan), a.SetDash(0, badDash, 2), a.SetDash(inf, dash32, 2);
             a.MoveTo(1, nan), a.LineTo(-1e300, 0), a.CurveTo(1, 2, 3, 4, 5, inf), a.ConcatMatrix(badMatrix);
             a.SetFillColor(badColour, 3), a.SetStrokeColor(badColour, 3), a.SetOpacity(nan);
             // Each corner is finite, but top - bottom gives a height of 1e300, which cannot be
             // written.
             const DPKRect badRect{0, 1e300, 1, 0};
             a.AddRect(&badRect);
         },
         ""},
        {"largest number", [](auto& a) { a.SetLineWidth(1.8e16); }, "18000000000000000 w\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Active();
        // Without this check the rows that expect no bytes would also pass on an inactive
        // appearance, which ignores every operation here.
        ASSERT_TRUE(a->IsActive());
        c.calls(*a);
        EXPECT_EQ(Content(*a), c.bytes);
        EXPECT_EQ(a->ContentChanged(), c.bytes[0] != '\0');
        EXPECT_EQ(Resources(*a), "<</ProcSet/PDF>>");
    }
}

// Each accepted call takes the next OrviaGS number and adds a dictionary with the whole state in
// force, not just the value changed: Multiply followed by opacity 0.5 gives a second entry with
// both BM and CA. Opacity is clamped to 0..1. RestoreState brings back the saved opacity and blend
// mode but not the number, so the call after Q in the "restored state" row gets OrviaGS_1, without
// BM.
TEST_F(AnnotBuilderTest, GraphicsStateResources)
{
    const struct {
        const char* name;
        Calls calls;
        const char* bytes;
        const char* resources;
    } cases[] = {
        {"clamped opacity", [](auto& a) { a.SetOpacity(1.7), a.SetOpacity(-2); }, "/OrviaGS_0 gs\n/OrviaGS_1 gs\n",
         "<</ExtGState<</OrviaGS_0<</AIS false/CA 1/Type/ExtGState/ca 1>>"
         "/OrviaGS_1<</AIS false/CA 0/Type/ExtGState/ca 0>>>>/ProcSet/PDF>>"},
        {"blend inherited", [](auto& a) { a.SetBlendMode(1), a.SetOpacity(0.5); }, "/OrviaGS_0 gs\n/OrviaGS_1 gs\n",
         "<</ExtGState<</OrviaGS_0<</AIS false/BM/Multiply/Type/ExtGState>>"
         "/OrviaGS_1<</AIS false/BM/Multiply/CA 0.5/Type/ExtGState/ca 0.5>>>>/ProcSet/PDF>>"},
        {"other modes are Normal", [](auto& a) { a.SetBlendMode(7); }, "/OrviaGS_0 gs\n",
         "<</ExtGState<</OrviaGS_0<</AIS false/BM/Normal/Type/ExtGState>>>>/ProcSet/PDF>>"},
        {"restored state", [](auto& a) { a.SaveState(), a.SetBlendMode(1), a.RestoreState(), a.SetOpacity(0.5); },
         "q\n/OrviaGS_0 gs\nQ\n/OrviaGS_1 gs\n",
         "<</ExtGState<</OrviaGS_0<</AIS false/BM/Multiply/Type/ExtGState>>"
         "/OrviaGS_1<</AIS false/CA 0.5/Type/ExtGState/ca 0.5>>>>/ProcSet/PDF>>"},
        {"opacity over blend and opacity",
         [](auto& a) { a.SetOpacity(0.25), a.SaveState(), a.SetBlendMode(1), a.SetOpacity(0.75), a.RestoreState(); },
         "/OrviaGS_0 gs\nq\n/OrviaGS_1 gs\n/OrviaGS_2 gs\nQ\n",
         "<</ExtGState<</OrviaGS_0<</AIS false/CA 0.25/Type/ExtGState/ca 0.25>>"
         "/OrviaGS_1<</AIS false/BM/Multiply/CA 0.25/Type/ExtGState/ca 0.25>>"
         "/OrviaGS_2<</AIS false/BM/Multiply/CA 0.75/Type/ExtGState/ca 0.75>>>>/ProcSet/PDF>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new appearance for each row also starts the numbering at OrviaGS_0 again.
        auto a = Active();
        c.calls(*a);
        EXPECT_EQ(Content(*a), c.bytes);
        EXPECT_EQ(Resources(*a), c.resources);
    }
}

// The resource names' pool copies lie wherever the allocator put them; a
// document that met the names before (here in reverse order) must still get
// the same bytes as a fresh one.
TEST_F(AnnotBuilderTest, GraphicsStateResourcesDoNotDependOnNamesMetBefore)
{
    // Twelve calls use the numbers 0 to 11, enough for two-digit names, whose byte order differs
    // from their numeric order. The blend mode is set at 0, 3, 6 and 9, the opacity at the others;
    // dividing by 16.0 keeps the fractions that an integer division would turn into 0.
    const auto build = [](CDPKAnnotAppearance& a) {
        for (int i = 0; i < 12; ++i)
            i % 3 == 0 ? a.SetBlendMode(1) : a.SetOpacity(i / 16.0);
    };
    auto first = Active();
    build(*first);
    const std::string written = Resources(*first);

    std::unique_ptr<PdfMemoryDocument> otherBook;
    std::unique_ptr<CDPKAnnotation> otherAnnotation;
    OpenBook(otherBook, otherAnnotation);
    CDPKNamePool* pool = otherBook->document->Parser()->GetNamePool();
    // This has to run before the second build, so that the pool already holds the names, met from
    // 11 down to 0, when the builder asks for them.
    for (int i = 11; i >= 0; --i)
        pool->Intern(("OrviaGS_" + std::to_string(i)).c_str());
    auto second = ActiveIn(*otherBook, otherAnnotation.get());
    build(*second);
    EXPECT_EQ(Content(*second), Content(*first));
    EXPECT_EQ(Resources(*second), written);

    // Each search starts where the last key was found, so the loop fails if the keys are out of
    // order. In byte order 10 and 11 stand between 1 and 2. The "<<" at the end keeps OrviaGS_1
    // from matching the start of OrviaGS_10.
    size_t at = 0;
    for (const char* key : {"OrviaGS_0<<", "OrviaGS_1<<", "OrviaGS_10<<", "OrviaGS_11<<", "OrviaGS_2<<", "OrviaGS_9<<"}) {
        SCOPED_TRACE(key);
        const size_t found = written.find(key, at);
        ASSERT_NE(found, std::string::npos);
        at = found;
    }
}

// The operations a highlight over two quads needs, in sequence: one saved state, one blend mode
// and one colour serve both quads, so there is a single ExtGState entry, and it stays in the
// resources after RestoreState.
TEST_F(AnnotBuilderTest, HighlightPattern)
{
    auto a = Active();
    const double yellow[] = {1, 1, 0};
    a->SaveState();
    a->SetBlendMode(1);
    a->SetFillColor(yellow, 3);
    for (int quad = 0; quad < 2; ++quad) {
        // The quads start at 100 and 120 and are 12 high, so they end at 112 and 132 and do not
        // touch.
        const double y = 100 + 20 * quad;
        a->MoveTo(10, y);
        a->LineTo(200, y);
        a->LineTo(200, y + 12);
        a->LineTo(10, y + 12);
        a->ClosePath();
        a->Fill(true);
    }
    a->RestoreState();
    EXPECT_EQ(Content(*a), "q\n/OrviaGS_0 gs\n1 1 0 rg\n"
                           "10 100 m\n200 100 l\n200 112 l\n10 112 l\nh\nf\n"
                           "10 120 m\n200 120 l\n200 132 l\n10 132 l\nh\nf\nQ\n");
    EXPECT_EQ(Resources(*a), "<</ExtGState<</OrviaGS_0<</AIS false/BM/Multiply/Type/ExtGState>>>>/ProcSet/PDF>>");
}

// The 2000 lines come to 20890 bytes: 6890 digits for the numbers 0 to 1999 and 7 bytes for each "
// 0.5 m" with its line break. Comparing all of them shows that growing the buffer keeps what was
// written earlier.
TEST_F(AnnotBuilderTest, ContentGrowsPastItsFirstBuffer)
{
    auto a = Active();
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        a->MoveTo(i, 0.5);
        expected += std::to_string(i) + " 0.5 m\n";
    }
    EXPECT_EQ(Content(*a), expected);
}

TEST_F(AnnotBuilderTest, AppearanceFromTheFileIsLeftAlone)
{
    auto a = FromFile();
    EXPECT_FALSE(a->IsActive());
    // Taken before the operations and compared with the state after them. The last check pins its
    // text, so that two equally empty results could not pass.
    const std::string before = Resources(*a);
    const double rgb[] = {1, 0, 0};
    const DPKRect rect{0, 1, 1, 0};
    a->SetLineWidth(2);
    a->SetDash(0, rgb, 3);
    a->SetOpacity(0.5);
    a->SetBlendMode(1);
    a->SaveState();
    a->RestoreState();
    a->AddRect(&rect);
    a->SetFillColor(rgb, 3);
    a->Fill(true);
    a->Reset();
    a->Flush();
    // The stream in the file has 14 bytes of content, yet the length is 0: it counts what the
    // builder has written, not what the stream holds.
    EXPECT_EQ(a->ContentLength(), 0);
    EXPECT_FALSE(a->ContentChanged());
    EXPECT_EQ(Resources(*a), before);
    EXPECT_EQ(before, "<</ExtGState<</A<</CA 0.5>>>>>>");
}

// Reset drops the content, the changed flag and the added resources. The blend mode and the
// numbering live on: the opacity set afterwards becomes OrviaGS_1 and still carries Multiply,
// although the entry that first set it is gone.
TEST_F(AnnotBuilderTest, ResetKeepsCounterAndCurrentState)
{
    auto a = Active();
    a->SetBlendMode(1);
    a->Stroke();
    a->Reset();
    EXPECT_EQ(a->ContentLength(), 0);
    EXPECT_FALSE(a->ContentChanged());
    EXPECT_EQ(Resources(*a), "<</ProcSet/PDF>>");
    a->SetOpacity(0.5);
    EXPECT_EQ(Content(*a), "/OrviaGS_1 gs\n");
    EXPECT_EQ(Resources(*a), "<</ExtGState<</OrviaGS_1<</AIS false/BM/Multiply/CA 0.5/Type/ExtGState/ca 0.5>>>>"
                             "/ProcSet/PDF>>");
}

// The second Flush must store everything written so far and not only what is new since the first:
// two lines of 6 bytes make a Length of 12. The data is read from the stream's holder, not from
// the builder, whose content and changed flag survive a Flush.
TEST_F(AnnotBuilderTest, FlushStoresContentAndLength)
{
    auto a = Active();
    a->MoveTo(1, 2);
    a->Flush();
    a->LineTo(3, 4);
    a->Flush();
    const auto* stream = static_cast<const CDPKStream*>(a->Stream().GetObject());
    const CDPKStreamData* holder = stream->GetDataHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder->GetData()), static_cast<size_t>(holder->GetLength())),
              "1 2 m\n3 4 l\n");
    CDPKValue length;
    stream->GetDict()->Get(length, DPKNames::Length);
    EXPECT_EQ(length.GetInteger(), 12);
    EXPECT_EQ(Content(*a), "1 2 m\n3 4 l\n");
    EXPECT_TRUE(a->ContentChanged());
}

// Callers give absolute positions, while Td moves relative to the last one, so the builder keeps
// the position and writes the difference: (10, 20) and then (15, 18) gives "5 -2 Td". BeginText
// sets it back to the origin. A refused move leaves it alone, which is why (1, 1) after the
// infinite one is still written as "1 1 Td".
TEST_F(AnnotBuilderTest, TextOperationsWriteTheirBytes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Calls calls;
        const char* bytes;
    } cases[] = {
        {"text object",
         [](auto& a) { a.BeginText(), a.SetFont(false, 12), a.ShowTextAt(L"Hi", 10, 20), a.EndText(); },
         "BT \n/Helv 12 Tf\n10 20 Td\n(Hi) Tj\nET \n"},
        {"relative moves", [](auto& a) { a.BeginText(), a.MoveText(10, 20), a.MoveText(15, 18); },
         "BT \n10 20 Td\n5 -2 Td\n"},
        {"position starts again with each text object",
         [](auto& a) { a.BeginText(), a.MoveText(10, 20), a.EndText(), a.BeginText(), a.MoveText(10, 20); },
         "BT \n10 20 Td\nET \nBT \n10 20 Td\n"},
        {"escapes", [](auto& a) { a.BeginText(), a.ShowText(L"a(b)c\\"); }, "BT \n(a\\(b\\)c\\\\) Tj\n"},
        {"empty text", [](auto& a) { a.ShowText(L""); }, "() Tj\n"},
        {"null text still moves", [](auto& a) { a.BeginText(), a.ShowTextAt(nullptr, 1, 2), a.ShowText(nullptr); },
         "BT \n1 2 Td\n"},
        {"song twice", [](auto& a) { a.SetFont(true, 9), a.SetFont(true, 9); }, "/Song 9 Tf\n/Song 9 Tf\n"},
        // Helv shows WinAnsi codes: e-acute is E9, the euro sign 80; a
        // character WinAnsi lacks is "?".
        {"winansi", [](auto& a) { a.SetFont(false, 10), a.ShowText(L"\u00E9\u20AC\u4E2D"); },
         "/Helv 10 Tf\n(\xE9\x80?) Tj\n"},
        // Song shows GBK: U+4E2D is D6 D0; beyond GBK "?".
        {"gbk", [](auto& a) { a.SetFont(true, 10), a.ShowText(L"A\u4E2D\U0001F600"); }, "/Song 10 Tf\n(A\xD6\xD0?) Tj\n"},
        {"unwritable move", [&](auto& a) { a.BeginText(), a.MoveText(inf, 0), a.MoveText(1, 1); }, "BT \n1 1 Td\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Active();
        c.calls(*a);
        EXPECT_EQ(Content(*a), c.bytes);
    }
}

// Helv is a simple Type1 font, Song a Type0 font with one CIDFontType2 descendant.
TEST_F(AnnotBuilderTest, FontResources)
{
    auto a = Active();
    a->SetFont(false, 12);
    EXPECT_EQ(Resources(*a),
              "<</Font<</Helv<</BaseFont/Helvetica/Encoding/WinAnsiEncoding/Subtype/Type1/Type/Font>>>>/ProcSet/PDF>>");
    auto b = Active();
    b->SetFont(true, 9);
    // Choosing the same font again writes another Tf but must reuse the resource, hence the count
    // of 1 below.
    b->SetFont(true, 9);
    CDPKValue dict;
    DPKStreamDict(dict, b->Stream());
    CDPKValue resources;
    dict.GetDict()->Get(resources, DPKNames::Resources);
    CDPKValue fonts;
    resources.GetDict()->Get(fonts, DPKNames::Font);
    ASSERT_TRUE(fonts.IsDict());
    EXPECT_EQ(fonts.GetDict()->GetCount(), 1);
    CDPKValue song;
    fonts.GetDict()->GetByName(song, "Song");
    // The expected text is put together from the inside out: the descriptor goes into the
    // descendant font, and that into the Type0 font. Keys are in sorted order at each level.
    const std::string descriptor = "<</Ascent 859/CapHeight 500/Descent -145/Flags 32/FontBBox [ -8 -145 1000 859 ]"
                                   "/FontName/SimSun/ItalicAngle 0/StemV 80/Type/FontDescriptor>>";
    const std::string cidFont = "<</BaseFont/SimSun/CIDSystemInfo<</Ordering (GB1)/Registry (Adobe)/Supplement 2>>"
                                "/DW 1000/FontDescriptor" + descriptor + "/Subtype/CIDFontType2/Type/Font>>";
    EXPECT_EQ(Written(song), "<</BaseFont/SimSun/DescendantFonts [" + cidFont +
                                 "]/Encoding/GBK-EUC-H/Subtype/Type0/Type/Font>>");
    b->Reset();
    EXPECT_EQ(Resources(*b), "<</ProcSet/PDF>>");
}

TEST_F(AnnotBuilderTest, TextOnAnAppearanceFromTheFileWritesNothing)
{
    auto a = FromFile();
    a->BeginText();
    a->SetFont(true, 12);
    a->ShowTextAt(L"x", 1, 2);
    a->EndText();
    EXPECT_EQ(a->ContentLength(), 0);
    // No Font entry has been added: SetFont on an inactive appearance must leave the file's
    // dictionary alone as well as the content.
    EXPECT_EQ(Resources(*a), "<</ExtGState<</A<</CA 0.5>>>>>>");
}

TEST_F(AnnotBuilderTest, TextPositionIsFreedWithTheObject)
{
    // A text object left open, on an active and on an inactive appearance,
    // leaves nothing allocated once the appearances go: what making and
    // dropping them leaves is the same with and without the open text (the
    // leak checker of `make asan` sees the same).
    const auto left = [this](bool text) {
        // Counting starts before the appearances are made and is read after the inner block has
        // destroyed them, so only what outlives them is left in the result.
        CCountedAllocations count;
        {
            auto a = Active();
            auto b = FromFile();
            if (text) {
                a->BeginText();
                b->BeginText();
            }
        }
        return count.Outstanding();
    };
    // The result is dropped on purpose. Without this run, the first measured call would include
    // the allocations that stay in the caches and differ from the second.
    left(false); // the first appearances fill the document's caches
    // The baseline need not be zero. Only a difference between the two runs would point to the
    // open text objects.
    const long without = left(false);
    EXPECT_EQ(left(true), without);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
