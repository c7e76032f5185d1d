// Annotation fields written back into their dictionaries, the commit at a
// save, and whole edit-save-reopen rounds checked by qpdf, MuPDF's renderer
// and our own reading: one save writes the edits once, a second save adds
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotEditor.h"
#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfAnnotPage.h"
#include "support/pdf/QpdfFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// QueryInterface hands back an untyped pointer, so the cast is right only while the id and the
// class named in it belong together. GetAt gives null past the end of the list and nothing here
// checks for it, so the index must be below GetCount().
CDPKAnnotation* Object(IDPKAnnotList& list, unsigned index)
{
    return static_cast<CDPKAnnotation*>(list.GetAt(index)->QueryInterface(kDPKAnnotInterfaceObject));
}

// Null comes back when a kind offers no such editor, so the tests that loop over a whole page
// check the result before they use it.
IDPKAnnotationEditor* Editor(IDPKAnnotList& list, unsigned index)
{
    return static_cast<IDPKAnnotationEditor*>(list.GetAt(index)->QueryInterface(kDPKAnnotInterfaceEditor));
}

// Null for an annotation that is not markup, such as the Widget case below. That is why Edit takes
// this editor as a pointer and the common one as a reference.
IDPKMarkupAnnotationEditor* MarkupEditor(IDPKAnnotList& list, unsigned index)
{
    return static_cast<IDPKMarkupAnnotationEditor*>(list.GetAt(index)->QueryInterface(kDPKAnnotInterfaceMarkupEditor));
}

// The entry under key as written: "-" when absent, "ref N G" for a numbered
// object held in place.
std::string Entry(const CDPKAnnotation& annotation, const char* key)
{
    return PdfAnnotEntry(annotation.Dictionary(), key);
}

// Two upper-case digits for each byte. The loop variable is unsigned because a plain char of FE
// can be negative and would index before the table; as 254 it gives 254 >> 4 = 15, "F", and 254 &
// 15 = 14, "E".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The bytes of the string under key.
std::string StringBytes(const CDPKAnnotation& annotation, const char* key)
{
    CDPKValue value;
    annotation.Dictionary().GetDict()->GetByName(value, key);
    // A missing key or a value that is no string gives "-", which keeps it apart from a string
    // that is present but empty. The length is passed explicitly because UTF-16 text holds zero
    // bytes: the 00 in front of each Latin letter would end a C string early.
    const CDPKString* s = value.GetString();
    return s == nullptr ? "-" : std::string(reinterpret_cast<const char*>(s->GetBytes()), s->GetLength());
}

using Edit = std::function<void(IDPKAnnotationEditor&, IDPKMarkupAnnotationEditor*)>;

// GoogleTest builds a new fixture for each test, so no pages carry over from one test to the next.
// The tests widen step by step: first WriteBack and the value writers on one dictionary, then
// Commit and the document's queue of new and changed objects, and last SaveAnnotations on files on
// disk, read back by other tools.
class AnnotWriteBackTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

TEST_F(AnnotWriteBackTest, CommonAndMarkupKeys)
{
    const double dash32[] = {3, 2};
    const double dash2[] = {2};
    // Two components match no colour space an annotation's C can name (0 is none, 1 grey, 3 RGB, 4
    // CMYK), so this array serves as the count that must leave an existing C untouched.
    const double two[] = {0.5, 0.5};
    // Each row edits through the editors, writes back and compares one key. Values equal to the
    // default remove their key, and nearly equal counts as equal: width 1.00005 drops BS and
    // opacity 0.99995 drops CA. A Square keeps width and dash in BS and leaves Border alone, while
    // a Text uses Border. DPKRect runs left, top, right, bottom, so {10, 50, 110, 20} is written
    // as [ 10 20 110 50 ].
    const struct {
        const char* name;
        const char* dictionary;
        Edit edit;
        const char* key;
        const char* expected;
    } cases[] = {
        {"flags 0 remove F", "<</Subtype/Text/Rect[0 0 9 9]/F 4>>", [](auto& e, auto) { e.SetFlags(0); }, "F", "-"},
        {"flags 4", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto& e, auto) { e.SetFlags(4); }, "F", "4"},
        {"rect", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto& e, auto) { e.SetRect(DPKRect{10, 50, 110, 20}); }, "Rect",
         "[ 10 20 110 50 ]"},
        {"null contents remove it", "<</Subtype/Text/Rect[0 0 9 9]/Contents(x)>>",
         [](auto& e, auto) { e.SetContents(nullptr), e.SetFlags(1); }, "Contents", "-"},
        {"square default width", "<</Subtype/Square/Rect[0 0 9 9]/BS<</W 3>>>>",
         [](auto& e, auto) { e.SetBorderWidth(1.00005); }, "BS", "-"},
        {"square width 2 keeps BS entries", "<</Subtype/Square/Rect[0 0 9 9]/BS<</W 3/Type/Border>>>>",
         [](auto& e, auto) { e.SetBorderWidth(2); }, "BS", "<</Type/Border/W 2>>"},
        {"square dash", "<</Subtype/Square/Rect[0 0 9 9]>>",
         [&](auto& e, auto) { e.SetBorderWidth(1), e.SetDash(dash32, 2); }, "BS", "<</D [ 3 2 ]/S/D>>"},
        {"square leaves Border", "<</Subtype/Square/Rect[0 0 9 9]/Border[0 0 5]>>",
         [](auto& e, auto) { e.SetBorderWidth(2); }, "Border", "[ 0 0 5 ]"},
        {"text width 3", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto& e, auto) { e.SetBorderWidth(3); }, "Border",
         "[ 0 0 3 ]"},
        {"text dash", "<</Subtype/Text/Rect[0 0 9 9]>>", [&](auto& e, auto) { e.SetDash(dash2, 1); }, "Border",
         "[ 0 0 1 [ 2 ] ]"},
        {"text default border", "<</Subtype/Text/Rect[0 0 9 9]/Border[0 0 4]>>",
         [](auto& e, auto) { e.SetBorderWidth(1); }, "Border", "-"},
        {"colour", "<</Subtype/Text/Rect[0 0 9 9]>>",
         [](auto& e, auto) {
             // This array ends with the lambda, before WriteBack runs, so the expected C can only
             // come out if the setter keeps the numbers and not the pointer.
             const double rgb[] = {1, 0.25, 0};
             e.SetColor(3, rgb);
         },
         "C", "[ 1 0.25 0 ]"},
        {"two components leave C", "<</Subtype/Text/Rect[0 0 9 9]/C[0 1 0]>>", [&](auto& e, auto) { e.SetColor(2, two); },
         "C", "[ 0 1 0 ]"},
        {"no colour removes C", "<</Subtype/Text/Rect[0 0 9 9]/C[0 1 0]>>",
         [&](auto& e, auto) { e.SetColor(0, nullptr); }, "C", "-"},
        {"mod date", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto& e, auto) { e.SetModDate(L"D:20240102030405Z"); }, "M",
         "(D:20240102030405Z)"},
        {"opacity near 1", "<</Subtype/Text/Rect[0 0 9 9]/CA 0.5>>", [](auto&, auto m) { m->SetOpacity(0.99995); },
         "CA", "-"},
        {"opacity 0.5", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto&, auto m) { m->SetOpacity(0.5); }, "CA", "0.5"},
        {"creation date", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto&, auto m) { m->SetCreationDate(L"D:2023"); },
         "CreationDate", "(D:2023)"},
        {"intent", "<</Subtype/Text/Rect[0 0 9 9]>>", [](auto&, auto m) { m->SetIntent(L"FreeTextCallout"); }, "IT",
         "/FreeTextCallout"},
        {"subtype", "<</Subtype/Square/Rect[0 0 9 9]>>", [](auto& e, auto) { e.SetFlags(0); }, "Subtype", "/Square"},
        {"generic keeps its subtype", "<</Subtype/Widget/Rect[0 0 9 9]>>", [](auto& e, auto) { e.SetFlags(2); },
         "Subtype", "/Widget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A page of its own for each row, since an edit changes the dictionary and a second row on
        // the same one would start from the first one's result.
        auto list = pages.List(c.dictionary);
        ASSERT_EQ(list->GetCount(), 1);
        c.edit(*Editor(*list, 0), MarkupEditor(*list, 0));
        // WriteBack alone, not Commit: the fields go into the dictionary in memory, and the
        // document's queue of objects to save plays no part in this test.
        Object(*list, 0)->WriteBack();
        EXPECT_EQ(Entry(*Object(*list, 0), c.key), c.expected);
    }
}

TEST_F(AnnotWriteBackTest, ValueWriters)
{
    // One quadrilateral is eight numbers, four x y pairs. The last one is 0.5 so that the case
    // also shows a fraction surviving among whole numbers.
    const double quad[8] = {0, 10, 20, 10, 0, 0, 20, 0.5};
    const double rgb[3] = {1, 0, 0.5};
    using Write = std::function<void(CDPKObjectOwner*, CDPKDict&)>;
    // These call the shared writers directly, without an editor or WriteBack. For line endings 0
    // means none: 0 and 0 remove LE, 1 and 9 give Square and Slash, and 5 with 12 leaves a
    // one-name array because 12 has no name. For quadrilaterals a count of 0 writes an empty
    // array, but a null pointer keeps the old one. The last flag of the colour writer picks IC
    // when true and C when false.
    const struct {
        const char* name;
        Write write;
        const char* key;
        const char* expected;
    } cases[] = {
        {"no line endings remove LE", [](auto* o, auto& d) { DPKWriteLineEndings(o, d, 0, 0); }, "LE", "-"},
        {"line endings", [](auto* o, auto& d) { DPKWriteLineEndings(o, d, 1, 9); }, "LE", "[/Square/Slash ]"},
        {"a style out of range adds nothing", [](auto* o, auto& d) { DPKWriteLineEndings(o, d, 5, 12); }, "LE",
         "[/ClosedArrow ]"},
        {"cloudy", [](auto* o, auto& d) { DPKWriteBorderEffect(o, d, true, 1.5); }, "BE", "<</I 1.5/S/C>>"},
        {"not cloudy removes BE", [](auto* o, auto& d) { DPKWriteBorderEffect(o, d, false, 1); }, "BE", "-"},
        {"quadrilaterals", [&](auto* o, auto& d) { DPKWriteQuadPoints(o, d, quad, 1); }, "QuadPoints",
         "[ 0 10 20 10 0 0 20 0.5 ]"},
        {"no quadrilaterals", [&](auto* o, auto& d) { DPKWriteQuadPoints(o, d, quad, 0); }, "QuadPoints", "[ ]"},
        {"null quadrilaterals leave it", [](auto* o, auto& d) { DPKWriteQuadPoints(o, d, nullptr, 1); }, "QuadPoints",
         "[ 1 2 3 4 5 6 7 8 ]"},
        {"interior colour", [&](auto* o, auto& d) { DPKWriteColorArray(o, d, rgb, 3, true); }, "IC", "[ 1 0 0.5 ]"},
        {"two components leave C", [&](auto* o, auto& d) { DPKWriteColorArray(o, d, rgb, 2, false); }, "C",
         "[ 0 0 1 ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dictionary starts with LE, BE, C and QuadPoints already filled, so a row that
        // removes a key and a row that leaves it alone give results different from a writer that
        // did nothing or too much. IC is absent, so its row shows a key being added.
        auto list = pages.List("<</Subtype/Line/Rect[0 0 9 9]/LE[/Circle/Circle]/BE<</S/C>>/C[0 0 1]"
                               "/QuadPoints[1 2 3 4 5 6 7 8]>>");
        CDPKAnnotation* annotation = Object(*list, 0);
        c.write(annotation->Owner()->Parser(), *annotation->Dictionary().GetDict());
        EXPECT_EQ(Entry(*annotation, c.key), c.expected);
    }
}

TEST_F(AnnotWriteBackTest, TextStrings)
{
    // Text is written as UTF-16, high byte first, after the mark FEFF. An empty string is written
    // as an empty string without the mark, unlike null contents, which remove the key. For U+1F600
    // the offset is F600: its upper bits 3D give D83D and its lower ten bits 200 give DE00.
    const struct {
        const wchar_t* text;
        const char* hex;
    } cases[] = {
        {L"abc", "FEFF006100620063"},
        {L"", ""},
        {L"\u4E2D", "FEFF4E2D"},
        // Beyond U+FFFF: a surrogate pair, not the low 16 bits.
        {L"a\U0001F600", "FEFF0061D83DDE00"},
    };
    for (const auto& c : cases) {
        auto list = pages.List("<</Subtype/Text/Rect[0 0 9 9]>>");
        Editor(*list, 0)->SetContents(c.text);
        Editor(*list, 0)->SetName(c.text);
        MarkupEditor(*list, 0)->SetTitle(c.text);
        Object(*list, 0)->WriteBack();
        // The three keys are set by three different setters but must end up with the same bytes.
        // StringBytes answers "-" for a missing key, which is 2D in hex and so also fails the row
        // that expects an empty string.
        for (const char* key : {"Contents", "NM", "T"})
            EXPECT_EQ(Hex(StringBytes(*Object(*list, 0), key)), c.hex) << key;
    }
}

TEST_F(AnnotWriteBackTest, LinksAreReferences)
{
    // Objects 20 and 21 have numbers of their own, while the Popup is written directly inside the
    // Annots array. The difference matters because a reference needs an object number to point at.
    auto list = pages.List("20 0 R 21 0 R <</Subtype/Popup/Rect[0 0 9 9]>>",
                           {{20, "<</Subtype/Text/Rect[0 0 9 9]>>"}, {21, "<</Subtype/Text/Rect[0 0 9 9]>>"}});
    ASSERT_EQ(list->GetCount(), 3);
    CDPKAnnotation* text = Object(*list, 0);
    // The first argument picks the value of RT: 0 writes /R here and 1 writes /Group below. RT
    // goes along with IRT, the annotation replied to, and passing null as the target further down
    // removes both, whatever the first argument is.
    MarkupEditor(*list, 0)->SetReplyTo(0, list->GetAt(1));
    MarkupEditor(*list, 0)->SetPopup(list->GetAt(1));
    text->WriteBack();
    EXPECT_EQ(Entry(*text, "RT"), "/R");
    EXPECT_EQ(Entry(*text, "IRT"), "21 0 R");
    EXPECT_EQ(Entry(*text, "Popup"), "21 0 R");
    MarkupEditor(*list, 0)->SetReplyTo(1, list->GetAt(1));
    text->WriteBack();
    EXPECT_EQ(Entry(*text, "RT"), "/Group");
    // A pop-up inside the Annots array becomes an object of its own, numbered
    // and queued, so the link is a reference.
    CDPKDoc* document = static_cast<CDPKDoc*>(text->Owner());
    // Taken before WriteBack, because writing the link uses up this number for the pop-up and the
    // expected reference is built from it.
    const int next = document->NextObjectNumber();
    MarkupEditor(*list, 0)->SetPopup(list->GetAt(2));
    text->WriteBack();
    EXPECT_EQ(Entry(*text, "Popup"), std::to_string(next) + " 0 R");
    ASSERT_FALSE(document->Queue().empty());
    EXPECT_EQ(document->Queue().back()->changeKind, CDPKNewObject::kNew);
    // Clearing must delete the keys that the earlier write-backs put in the dictionary. Leaving
    // them out of a later write would not be enough, as the same dictionary is written again and
    // again.
    MarkupEditor(*list, 0)->SetReplyTo(1, nullptr);
    MarkupEditor(*list, 0)->SetPopup(nullptr);
    text->WriteBack();
    EXPECT_EQ(Entry(*text, "RT"), "-");
    EXPECT_EQ(Entry(*text, "IRT"), "-");
    EXPECT_EQ(Entry(*text, "Popup"), "-");
}

TEST_F(AnnotWriteBackTest, CommitByChangeState)
{
    auto list = pages.List("20 0 R", {{20, "<</Subtype/Highlight/Rect[0 0 9 9]>>"}});
    CDPKAnnotation* annotation = Object(*list, 0);
    CDPKDoc* document = static_cast<CDPKDoc*>(annotation->Owner());
    // Unchanged: nothing, even with new appearance content.
    Editor(*list, 0)->BeginAppearance()->Fill(true);
    // The change state decides, not the drawing: starting an appearance on an unchanged annotation
    // does not mark it as changed, so Commit queues nothing. The content drawn above is kept and
    // goes out with the next commit, after SetFlags.
    annotation->Commit();
    EXPECT_TRUE(document->Queue().empty());

    // Changed: the dictionary again, and the appearance as a new object
    // numbered before it is queued.
    Editor(*list, 0)->SetFlags(4);
    const int next = document->NextObjectNumber();
    annotation->Commit();
    // The order in the queue is part of the check: the appearance stream comes first, since its
    // number has to be known before the annotation's dictionary can refer to it, and the
    // dictionary follows as object 20, changed and not new.
    ASSERT_EQ(document->Queue().size(), 2u);
    const CDPKNewObject& stream = *document->Queue()[0];
    EXPECT_EQ(stream.changeKind, CDPKNewObject::kNew);
    EXPECT_EQ(stream.value.GetObject()->GetObjNum(), next);
    EXPECT_EQ(stream.value.GetObject()->GetGenNum(), 0);
    EXPECT_EQ(document->Queue()[1]->changeKind, CDPKNewObject::kChanged);
    EXPECT_EQ(document->Queue()[1]->value.GetObject()->GetObjNum(), 20);
    CDPKValue ap;
    annotation->Dictionary().GetDict()->GetByName(ap, "AP");
    CDPKValue normal;
    ap.GetDict()->GetRawByName(normal, "N");
    // The N entry must carry the very number the queued stream got; any other would leave the
    // annotation pointing at a different object or at none.
    EXPECT_EQ(normal.GetObject()->GetObjNum(), next);
    // Committed again (a failed save), the stream keeps its number.
    annotation->Commit();
    // The queue has not been emptied, so the second commit adds behind the first two entries and
    // index 2 is the stream again. The counter stands at next + 1 after both commits, so only one
    // number was spent.
    EXPECT_EQ(document->Queue()[2]->value.GetObject()->GetObjNum(), next);
    EXPECT_EQ(document->NextObjectNumber(), next + 1);
}

TEST_F(AnnotWriteBackTest, NewAnnotationsAreNumberedBeforeTheirKeys)
{
    auto list = pages.List("20 0 R", {{20, "<</Subtype/Text/Rect[0 0 9 9]>>"}});
    CDPKAnnotation* annotation = Object(*list, 0);
    CDPKDoc* document = static_cast<CDPKDoc*>(annotation->Owner());
    // A provisional number, as a new annotation carries until its commit.
    annotation->Dictionary().GetObject()->SetIdentity(1, 7, -1);
    // Set by hand, this sends an annotation that came from the file down the path of a new one. It
    // has to happen before Commit, which reads the state to choose between kNew and kChanged.
    annotation->SetChangeState(kDPKChangeNew);
    const int next = document->NextObjectNumber();
    annotation->Commit();
    // One entry only, because no appearance was begun. Its number and generation must be the ones
    // given at the commit, not the provisional ones set above.
    ASSERT_EQ(document->Queue().size(), 1u);
    EXPECT_EQ(document->Queue()[0]->changeKind, CDPKNewObject::kNew);
    EXPECT_EQ(annotation->Dictionary().GetObject()->GetObjNum(), next);
    EXPECT_EQ(annotation->Dictionary().GetObject()->GetGenNum(), 0);
}

// A page of every common kind, with appearances from the file, in a book
// on disk.
// The highlight's appearance drawn again in green over x 100-300 between
// bottom and top, as the reading kit draws a highlight.
void RedrawHighlight(IDPKAnnotationEditor* highlight, double top, double bottom)
{
    const double green[] = {0, 1, 0};
    // The old appearance, from the file or from MuPDF, is dropped first, so what is drawn
    // afterwards stands alone. The corners then run round the rectangle from the top left, in page
    // coordinates, and the saved and restored state keeps the blend mode and colour inside this
    // drawing.
    highlight->RemoveAppearance();
    IDPKAnnotAppearance* a = highlight->BeginAppearance();
    a->SaveState();
    a->SetBlendMode(1);
    a->SetFillColor(green, 3);
    a->MoveTo(100, top);
    a->LineTo(300, top);
    a->LineTo(300, bottom);
    a->LineTo(100, bottom);
    a->ClosePath();
    a->Fill(true);
    a->RestoreState();
}

// The map goes from object number to object body. The highlight (20) and the square (22) bring
// appearance streams, 30 and 31; the others have none. Each Length must match its stream when the
// text is edited: 33 counts the newline before endstream, while 27 stops at the S. qpdf --check in
// the tests reads these files after the save.
std::map<int, std::string> EditBook()
{
    std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R>>"},
        {20, "<</Type/Annot/Subtype/Highlight/Rect[100 700 300 720]/QuadPoints[100 720 300 720 100 700 300 700]"
             "/C[1 1 0]/AP<</N 30 0 R>>/Popup 21 0 R/T(Ann)>>"},
        {21, "<</Type/Annot/Subtype/Popup/Rect[300 600 400 700]/Parent 20 0 R>>"},
        {22, "<</Type/Annot/Subtype/Square/Rect[100 500 200 600]/C[0 0 1]/AP<</N 31 0 R>>>>"},
        {23, "<</Type/Annot/Subtype/Text/Rect[400 400 420 420]/Contents(old)>>"},
        {24, "<</Type/Annot/Subtype/Ink/Rect[100 300 200 400]/InkList[[100 300 200 400]]/C[0 0 0]>>"},
        {25, "<</Type/Annot/Subtype/Link/Rect[100 100 200 120]/Border[0 0 0]>>"},
        {30, "<</Type/XObject/Subtype/Form/BBox[100 700 300 720]/Length 33>>stream\n"
             "1 1 0 rg 100 700 200 20 re f\n   \nendstream"},
        {31, "<</Type/XObject/Subtype/Form/BBox[0 0 100 100]/Length 27>>stream\n0 0 1 RG 2 w 1 1 98 98 re S\nendstream"},
    };
    // The circle is the seventh annotation and the only one written directly in the Annots array,
    // so saving an edit to it cannot simply replace a numbered annotation object.
    AddPdfPages(objects, 3, 1, 4,
                {{0, "/Annots[20 0 R 21 0 R 22 0 R 23 0 R 24 0 R 25 0 R"
                     "<</Type/Annot/Subtype/Circle/Rect[300 100 400 200]/C[1 0 0]>>]"}});
    return objects;
}

// Ints and not bytes, so that -1 lies outside the range 0 to 255 of a real component.
struct Rgb {
    int r, g, b;
};

// A pixel of `mutool draw` at 72 dpi (PPM), in page coordinates; r -1 when
// mutool cannot draw.
class Drawn {
public:
    explicit Drawn(const std::string& pdf, const std::string& ppm)
    {
        // A failed run leaves m_offset at 0, which At reports as -1, so a test can skip where the
        // tool is missing. A page of another size ends the same way, since its header does not
        // match the one expected below.
        if (RunTool("mutool", {"draw", "-q", "-r", "72", "-c", "rgb", "-o", ppm, pdf, "1"}) != 0)
            return;
        m_bytes = ScratchFolder::ReadFile(ppm);
        // "P6\n600 800\n255\n"
        if (m_bytes.rfind("P6\n600 800\n255\n", 0) == 0)
            m_offset = 15;
    }
    Rgb At(int x, int y) const
    {
        if (m_offset == 0)
            return {-1, -1, -1};
        // PPM rows run from the top while page y runs from the bottom, so y is turned round. For
        // (200, 710) the row is 89 and the byte is 15 + (89 * 600 + 200) * 3 = 160815. There is no
        // bounds check: x must lie in 0 to 599 and y in 0 to 799.
        const size_t at = m_offset + (static_cast<size_t>(800 - 1 - y) * 600 + static_cast<size_t>(x)) * 3;
        const auto c = [&](size_t i) { return static_cast<unsigned char>(m_bytes[at + i]); };
        return {c(0), c(1), c(2)};
    }

private:
    std::string m_bytes;
    // Where the pixels begin after the header: 3 + 8 + 4 = 15 bytes for its three lines. 0 means
    // there is no picture to read.
    size_t m_offset = 0;
};

TEST_F(AnnotWriteBackTest, EditSaveAndReopen)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("edit.pdf", PdfFileOfObjects(EditBook()));
    const double green[] = {0, 1, 0};
    const double dash[] = {4, 2};
    {
        // The inner block closes the document before qpdf, MuPDF and the second reading open the
        // file, so they see what was saved and not what is still in memory.
        CDPKDoc document;
        ASSERT_EQ(document.Open(folder.WideJoin("edit.pdf").c_str(), nullptr, 0), 1);
        auto* page = static_cast<CDPKPage*>(document.GetPage(1)->GetInterface(kDPKPageInterfaceObject));
        IDPKAnnotList* list = page->GetAnnotList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 7);
        for (unsigned i = 0; i < 7; ++i) {
            IDPKAnnotationEditor* editor = Editor(*list, i);
            ASSERT_NE(editor, nullptr);
            editor->SetColor(3, green);
            editor->SetContents(L"edited \u4E2D");
            editor->SetBorderWidth(2);
            editor->SetDash(dash, 2);
        }
        RedrawHighlight(Editor(*list, 0), 720, 700);
        ASSERT_EQ(document.SaveAnnotations(1), 1);
        // Read while the document is still open. Its size marks where the later update begins,
        // which the search for " 0 obj" relies on.
        const std::string once = ScratchFolder::ReadFile(path);
        // Nothing changed since: a second save adds no byte.
        ASSERT_EQ(document.SaveAnnotations(1), 1);
        EXPECT_EQ(ScratchFolder::ReadFile(path).size(), once.size());
        // One more edit is written once more, alone.
        Editor(*list, 3)->SetFlags(4);
        ASSERT_EQ(document.SaveAnnotations(1), 1);
        const std::string twice = ScratchFolder::ReadFile(path);
        EXPECT_GT(twice.size(), once.size());
        // The first " 0 obj" behind the old end must also be the last in the file, so exactly one
        // was added. With none added, find gives npos while rfind finds an older one, and the
        // check fails as well. Annotation 3 suits this: it is object 23, with its own number and
        // no appearance.
        EXPECT_EQ(twice.find(" 0 obj", once.size()), twice.rfind(" 0 obj")) << "one object in the last update";
    }

    std::string report;
    // The shell joins the error output to the report, so a failure shows qpdf's messages. qpdf
    // also exits with a non-zero status for mere warnings, so 0 asks for more than a readable
    // file.
    EXPECT_EQ(RunTool("sh", {"-c", "qpdf --check '" + path + "' 2>&1"}, &report), 0) << report;
    std::string shown;
    EXPECT_EQ(RunQpdf({"--show-object=20", path}, &shown), 0);
    EXPECT_NE(shown.find("/C [ 0 1 0 ]"), std::string::npos) << shown;
    // The same width and dash land in different keys: Border for the highlight here, BS for the
    // square below. The Popup link was not edited and must come through the rewrite as the
    // reference it was.
    EXPECT_NE(shown.find("/Border [ 0 0 2 [ 4 2 ] ]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/Popup 21 0 R"), std::string::npos) << shown;
    EXPECT_EQ(RunQpdf({"--show-object=22", path}, &shown), 0);
    EXPECT_NE(shown.find("/BS << /D [ 4 2 ] /S /D /W 2 >>"), std::string::npos) << shown;

    // Our own reading of the saved file.
    PdfMemoryDocument reopened(ScratchFolder::ReadFile(path));
    ASSERT_TRUE(reopened.opened);
    auto* page = static_cast<CDPKPage*>(reopened.document->GetPage(1)->GetInterface(kDPKPageInterfaceObject));
    IDPKAnnotList* list = page->GetAnnotList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 7);
    // The same checks for all seven, although they differ in kind and the last one sat directly in
    // the array. GetDash(nullptr) asks for the count alone.
    for (unsigned i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        IDPKAnnotation* annotation = list->GetAt(i);
        const double* color = nullptr;
        ASSERT_EQ(annotation->GetColor(&color), 3);
        EXPECT_EQ(color[1], 1);
        ASSERT_NE(annotation->GetContents(), nullptr);
        EXPECT_EQ(std::wstring(annotation->GetContents()), L"edited \u4E2D");
        EXPECT_EQ(annotation->GetBorderWidth(), 2);
        EXPECT_EQ(annotation->GetDash(nullptr), 2);
    }
    EXPECT_EQ(list->GetAt(3)->GetFlags(), 4);
    ASSERT_NE(Object(*list, 0)->Appearance(), nullptr);

    // MuPDF draws the new highlight green over white.
    Drawn drawn(path, folder.Join("page.ppm"));
    // The middle of the highlight, which covers x 100-300 and y 700-720. The old appearance was
    // yellow, red and green both full, so the low bound on red is what tells the new drawing from
    // the old one.
    const Rgb pixel = drawn.At(200, 710);
    if (pixel.r < 0)
        GTEST_SKIP() << "mutool draw is not available";
    EXPECT_LT(pixel.r, 40);
    EXPECT_GT(pixel.g, 200);
    EXPECT_LT(pixel.b, 40);
}

// A file MuPDF annotated itself, with its own dictionaries and appearance
// streams: edited here, saved, and read back by qpdf, MuPDF and us.
TEST_F(AnnotWriteBackTest, EditsOfAFileMuPdfAnnotated)
{
    ScratchFolder folder;
    // MuPDF's script coordinates run down the page: the highlight covers
    // y 680-700 in PDF space.
    const std::string script = folder.WriteFile("make.js", R"(
var doc = new PDFDocument();
var page = doc.addPage([0, 0, 600, 800], 0, {}, "");
doc.insertPage(-1, page);
page = doc.loadPage(0);
var add = function (type, rect, extra) {
    var a = page.createAnnotation(type);
    try { a.setRect(rect); } catch (e) {}
    a.setContents(type + " by MuPDF");
    if (extra) extra(a);
    a.update();
};
add("Highlight", [100, 100, 300, 120], function (a) { a.setQuadPoints([[100, 100, 300, 100, 100, 120, 300, 120]]); });
add("Text", [50, 50, 70, 70]);
add("FreeText", [100, 200, 250, 240]);
add("Square", [50, 300, 150, 360], function (a) { a.setColor([1, 0, 0]); });
add("Ink", [50, 420, 200, 500], function (a) { a.setInkList([[[60, 430], [100, 490], [190, 440]]]); });
doc.save(scriptArgs[0]);
)");
    // The script writes the file, so a non-zero exit, from a missing mutool or from the script
    // itself, skips the test. In the script the try lets a kind go on when setRect throws, since
    // the highlight and the ink get their places from quad points and strokes.
    const std::string path = folder.Join("mupdf.pdf");
    if (RunTool("mutool", {"run", script, path}) != 0)
        GTEST_SKIP() << "mutool run is not available";
    const double green[] = {0, 1, 0};
    {
        CDPKDoc document;
        ASSERT_EQ(document.Open(folder.WideJoin("mupdf.pdf").c_str(), nullptr, 0), 1);
        auto* page = static_cast<CDPKPage*>(document.GetPage(1)->GetInterface(kDPKPageInterfaceObject));
        IDPKAnnotList* list = page->GetAnnotList();
        ASSERT_NE(list, nullptr);
        // MuPDF gives the note a Popup of its own, which stays as it is.
        ASSERT_EQ(list->GetCount(), 6);
        // Five annotations were added by the script and the sixth is the note's pop-up. It is
        // passed over by kind and not by index, so its place in the array does not matter.
        for (unsigned i = 0; i < 6; ++i) {
            if (list->GetAt(i)->GetKind() == kDPKAnnotPopup)
                continue;
            IDPKAnnotationEditor* editor = Editor(*list, i);
            ASSERT_NE(editor, nullptr) << i;
            editor->SetColor(3, green);
            editor->SetContents(L"edited here");
            editor->SetBorderWidth(2);
        }
        RedrawHighlight(Editor(*list, 0), 700, 680);
        ASSERT_EQ(document.SaveAnnotations(1), 1);
        const std::string once = ScratchFolder::ReadFile(path);
        ASSERT_EQ(document.SaveAnnotations(1), 1);
        // The whole content is compared here, not just the size, so a rewrite of equal length
        // would show up too.
        EXPECT_EQ(ScratchFolder::ReadFile(path), once) << "a second save leaves the file as it was";
    }

    std::string report;
    EXPECT_EQ(RunTool("sh", {"-c", "qpdf --check '" + path + "' 2>&1"}, &report), 0) << report;

    PdfMemoryDocument reopened(ScratchFolder::ReadFile(path));
    ASSERT_TRUE(reopened.opened);
    auto* page = static_cast<CDPKPage*>(reopened.document->GetPage(1)->GetInterface(kDPKPageInterfaceObject));
    IDPKAnnotList* list = page->GetAnnotList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 6);
    // Counts what the loop really checked. Without it, a reading that took the annotations for
    // pop-ups would skip them all and still pass.
    int edited = 0;
    for (unsigned i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        IDPKAnnotation* annotation = list->GetAt(i);
        if (annotation->GetKind() == kDPKAnnotPopup)
            continue;
        ++edited;
        const double* color = nullptr;
        ASSERT_EQ(annotation->GetColor(&color), 3);
        // Red is checked as well as green because the script made the square red; its old colour
        // must be gone.
        EXPECT_EQ(color[0], 0);
        EXPECT_EQ(color[1], 1);
        ASSERT_NE(annotation->GetContents(), nullptr);
        EXPECT_EQ(std::wstring(annotation->GetContents()), L"edited here");
        EXPECT_EQ(annotation->GetBorderWidth(), 2);
    }
    EXPECT_EQ(edited, 5);

    Drawn drawn(path, folder.Join("page.ppm"));
    // The script's highlight runs from 100 to 120 below the top of an 800-point page, which is 680
    // to 700 from the bottom, so 690 is its middle.
    const Rgb pixel = drawn.At(200, 690);
    if (pixel.r < 0)
        GTEST_SKIP() << "mutool draw is not available";
    EXPECT_LT(pixel.r, 40);
    EXPECT_GT(pixel.g, 200);
    EXPECT_LT(pixel.b, 40);
}

TEST_F(AnnotWriteBackTest, AppearanceTextReadsBackInMupdf)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("text.pdf", PdfFileOfObjects(EditBook()));
    {
        CDPKDoc document;
        ASSERT_EQ(document.Open(folder.WideJoin("text.pdf").c_str(), nullptr, 0), 1);
        auto* page = static_cast<CDPKPage*>(document.GetPage(1)->GetInterface(kDPKPageInterfaceObject));
        IDPKAnnotList* list = page->GetAnnotList();
        ASSERT_NE(list, nullptr);
        // Index 3 is the text annotation, which has no appearance in the file, so the text found
        // later can only come from this drawing. The new Rect spans y 400-460, and both lines, at
        // 440 and 410, lie inside it.
        IDPKAnnotationEditor* editor = Editor(*list, 3);
        editor->SetRect(DPKRect{100, 460, 400, 400});
        IDPKAnnotAppearance* a = editor->BeginAppearance();
        a->BeginText();
        a->SetFont(false, 14);
        a->ShowTextAt(L"Caf\u00E9 \u20AC5", 110, 440);
        // The font is switched within one text block: false for the Latin line and true for the
        // Chinese one. Both must end up in the saved appearance for MuPDF to give the characters
        // back.
        a->SetFont(true, 14);
        a->ShowTextAt(L"\u4E2D\u6587", 110, 410);
        a->EndText();
        ASSERT_EQ(document.SaveAnnotations(1), 1);
    }
    std::string report;
    EXPECT_EQ(RunTool("sh", {"-c", "qpdf --check '" + path + "' 2>&1"}, &report), 0) << report;
    std::string text;
    if (RunTool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", path, "1"}, &text) != 0)
        GTEST_SKIP() << "mutool draw is not available";
    // The expected text is UTF-8. The literal is split before the 5 because a hex escape takes all
    // the hex digits that follow, and \xAC5 would be read as one number too large for a char.
    EXPECT_NE(text.find("Caf\xC3\xA9 \xE2\x82\xAC" "5"), std::string::npos) << text;
    EXPECT_NE(text.find("\xE4\xB8\xAD\xE6\x96\x87"), std::string::npos) << text;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
