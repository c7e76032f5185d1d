// The seeds of the annotation target: a page with an annotation of every
// subtype and appearance streams, pop-ups and replies that lead back to
// themselves, direct dictionaries, swapped rectangles and hidden flags, and
// attached files (one that claims a huge Size, one that inflates far).
#include "fuzz/seeds/SeedFolder.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/PdfObjectsFile.h"

#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace {

std::string Stream(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

} // namespace

void PdfAnnotationSeeds(SeedFolder& seeds)
{
    std::map<int, std::string> objects = {{1, "<</Type/Catalog/Pages 2 0 R>>"}};
    objects[20] = Stream("/BBox[0 0 20 10]/Resources<</ExtGState<</G<</BM/Multiply/CA 0.5>>>>>>",
                         "/G gs 1 0 0 rg 0 0 20 10 re f");
    objects[21] = Stream("/BBox[100 100 120 110]/Matrix[0 1 -1 0 0 0]", "0 0 1 rg 100 100 20 10 re f");
    objects[22] = "<</Subtype/Text/Rect[10 10 30 30]/T(Ann)/Popup 23 0 R/IRT 24 0 R/AP<</N 20 0 R>>/State(Marked)>>";
    objects[23] = "<</Subtype/Popup/Rect[40 10 90 40]/Parent 22 0 R/Open true>>";
    objects[24] = "<</Subtype/Highlight/Rect[0 0 100 20]/QuadPoints[0 20 100 20 0 0 100 0]/IRT 22 0 R/Popup 24 0 R>>";
    const std::string packed = PdfFileBuilder::Deflate(std::string(1 << 16, 'x'));
    objects[25] = "<</Subtype/application#2Fpdf/Params<</Size 2147483647/CheckSum<00FF>>>/Filter/FlateDecode/Length " +
                  std::to_string(packed.size()) + ">>stream\n" + packed + "\nendstream";
    objects[26] = Stream("/R 8000/C 1/B 8/E/muLaw", "");
    std::string annots = "22 0 R 23 0 R 24 0 R ";
    annots += "<</Subtype/FreeText/Rect[60 60 10 10]/DA(/Helv 9 Tf)/CL[1 2 3 4 5 6]/LE[/Circle/Foo]/BS<</W 2/S/D/D[3 1]>>"
              "/BE<</S/C/I 9>>/RD[1 1 1 1]/AP<</N 21 0 R>>/F 2>> ";
    annots += "<</Subtype/Ink/Rect[0 0 50 50]/InkList[[1 2 3 4] [5 (x)] [6 7 8 9 10]]/F 32/AP<</N 20 0 R>>>> ";
    annots += "<</Subtype/Line/Rect[0 0 50 50]/L[0 0 50 50]/IC[1 0 0]/LE[/OpenArrow/ClosedArrow]>> ";
    annots += "<</Subtype/Polygon/Rect[0 0 50 50]/Vertices[0 0 50 0 25 50]/BE<</S/C/I 1>>>> ";
    annots += "<</Subtype/PolyLine/Rect[0 0 50 50]/Vertices[0 0 50 0 25]>> ";
    annots += "<</Subtype/Square/Rect[0 0 50 50]/IC[0.5]/RD[1 2 3 4]>> <</Subtype/Circle/Rect[0 0 50 50]>> ";
    annots += "<</Subtype/Caret/Rect[0 0 5 5]/Sy/P>> <</Subtype/Stamp/Rect[0 0 50 20]/Name/TopSecret>> ";
    annots += "<</Subtype/Underline/Rect[0 0 10 10]/QuadPoints[0 0 11 0 0 10 10 10]>> <</Subtype/Squiggly>> ";
    annots += "<</Subtype/StrikeOut/Rect[0 0 10 10]/Popup<</Subtype/Popup>>>> ";
    annots += "<</Subtype/FileAttachment/Rect[0 0 9 9]/Name/Graph/FS<</F(a.pdf)/UF(a.pdf)/EF<</F 25 0 R>>>>>> ";
    annots += "<</Subtype/Sound/Rect[0 0 9 9]/Sound 26 0 R>> ";
    annots += "<</Subtype/Movie/Rect[0 0 9 9]/T(m)/Movie<</F<</F(m.mov)/EF<</F 25 0 R>>>>/Aspect[4 3]/Poster true>>>> ";
    annots += "<</Subtype/Screen/Rect[0 0 9 9]/A<</R<</C<</D<</F(s)/EF<</F 25 0 R>>>>>>>>>>>> ";
    annots += "<</Subtype/Watermark/Rect[0 0 9 9]/FixedPrint<</Matrix[1 0 0 1 5 5]/H 0.5>>>> ";
    annots += "<</Subtype/Link/Rect[300 400 100 200]/Dest[3 0 R/Fit]/QuadPoints[100 200 300 200 100 400 300 400]>> ";
    annots += "<</Subtype/Widget/Rect[0 0 9 9]>> 7 null";
    AddPdfPages(objects, 3, 2, 4, {{0, "/Annots[" + annots + "]"}, {1, "/Annots 27 0 R"}});
    objects[27] = "[22 0 R <</Subtype/Popup/Parent 22 0 R>>]";
    seeds.Add("every-kind", Text(PdfFileOfObjects(objects)));
}

namespace {

// The program of the edit target: per step the annotation (0xFF saves),
// the editor operation and its operands, numbers as raw doubles.
class EditProgram {
public:
    EditProgram& Save()
    {
        m_out.Byte(0xFF);
        return *this;
    }
    EditProgram& Op(uint8_t annotation, uint8_t op)
    {
        m_out.Byte(annotation).Byte(op);
        return *this;
    }
    EditProgram& Byte(uint8_t b)
    {
        m_out.Byte(b);
        return *this;
    }
    EditProgram& U32(uint32_t v)
    {
        m_out.U32(v);
        return *this;
    }
    EditProgram& Number(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        m_out.U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
        return *this;
    }
    EditProgram& Numbers(std::initializer_list<double> values)
    {
        m_out.Byte(uint8_t(values.size()));
        for (double v : values)
            Number(v);
        return *this;
    }
    EditProgram& Text(const std::u32string& text)
    {
        m_out.Byte(uint8_t(text.size()));
        for (char32_t c : text)
            m_out.U32(uint32_t(c));
        return *this;
    }
    // A builder operation on annotation's appearance (op 10: the one it has).
    EditProgram& Draw(uint8_t annotation, uint8_t builderOp, bool begin = false)
    {
        return Op(annotation, begin ? 9 : 10).Byte(builderOp);
    }
    Bytes Done() const { return m_out.Bytes(); }

private:
    FuzzInputWriter m_out;
};

} // namespace

void PdfAnnotEditSeeds(SeedFolder& seeds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Every setter on every annotation, the highlight drawn again as the
    // reading kit draws it, saves in between.
    EditProgram every;
    for (uint8_t a = 0; a < 8; ++a) {
        every.Op(a, 0).U32(4).Op(a, 1).Text(U"n" + std::u32string(1, char32_t('0' + a)));
        every.Op(a, 2).Text(U"edited \u4E2D").Op(a, 3).Number(100).Number(720).Number(300).Number(700);
        every.Op(a, 4).Number(2).Op(a, 5).Numbers({3, 2}).Op(a, 6).Numbers({0, 1, 0});
        every.Op(a, 7).Text(U"D:20240102").Op(a, 16).Text(U"Ann").Op(a, 15).Number(0.5);
        every.Op(a, 17).Text(U"D:2023").Op(a, 18).Text(U"Callout").Op(a, 13).Byte(1).Op(a, 14).Byte(3).Byte(1);
    }
    every.Op(0, 8).Draw(0, 8, true).Draw(0, 7).Byte(1).Draw(0, 23).Numbers({0, 1, 0});
    every.Draw(0, 11).Number(100).Number(720).Draw(0, 12).Number(300).Number(720);
    every.Draw(0, 12).Number(300).Number(700).Draw(0, 15).Draw(0, 18).Byte(1).Draw(0, 9);
    every.Save().Op(3, 0).U32(0).Save();
    seeds.Add("every-setter", every.Done());

    // Numbers that have no PDF form, in setters and builder operations.
    EditProgram odd;
    for (double v : {nan, inf, -inf, 1e300, -1e300}) {
        odd.Op(2, 3).Number(v).Number(v).Number(v).Number(v).Op(2, 4).Number(v).Op(2, 5).Numbers({v, 1});
        odd.Op(2, 6).Numbers({v, v, v}).Op(0, 15).Number(v);
        odd.Draw(2, 0, true).Number(v).Draw(2, 3).Number(v).Draw(2, 4).Number(v).Numbers({1, v});
        odd.Draw(2, 6).Number(v).Draw(2, 10).Numbers({}).Draw(2, 11).Number(v).Number(1);
        odd.Draw(2, 16).Number(0).Number(v).Number(1).Number(0).Draw(2, 22).Numbers({v});
        odd.Draw(2, 27).Number(v).Number(v).Draw(2, 26).Byte(0).U32(0x7FFFFFFF);
    }
    odd.Op(2, 0).U32(1).Save();
    seeds.Add("odd-numbers", odd.Done());

    // Text in both fonts: GBK, WinAnsi, characters neither has, beyond
    // U+FFFF, and text strings with surrogates.
    EditProgram text;
    text.Draw(3, 24, true).Draw(3, 26).Byte(1).U32(12).Draw(3, 29).Text(U"\u4E2D\u6587(x)\\").Number(10).Number(20);
    text.Draw(3, 26).Byte(0).U32(9).Draw(3, 28).Text(U"\u00E9\u20AC\U0001F600").Draw(3, 25);
    text.Draw(3, 28).Byte(0xFF).Draw(3, 30).Draw(3, 27).Number(1).Number(2);
    text.Op(3, 2).Text(U"\U0001F600\U0010FFFF").Op(3, 16).Text(std::u32string(1, char32_t(0xD800))).Save();
    seeds.Add("text", text.Done());

    // Links to pop-ups and replies, direct dictionaries among them, and
    // appearances removed from the file.
    EditProgram links;
    links.Op(3, 13).Byte(6).Op(3, 14).Byte(0).Byte(7).Op(6, 0).U32(2).Op(0, 8).Op(2, 8).Save();
    links.Op(0, 13).Byte(8).Op(6, 6).Numbers({1}).Save().Save();
    seeds.Add("links", links.Done());

    // New annotations of every kind (and kinds that cannot be made), kind
    // setters on them, removals of linked ones, the kit store adding and
    // deleting, and everything removed at the end.
    EditProgram made;
    for (uint8_t kind = 0; kind <= 22; ++kind)
        made.Byte(0xFE).Byte(uint8_t(kind + 1));
    for (uint8_t a = 8; a < 25; ++a) {
        made.Op(a, 3).Number(100).Number(720).Number(300).Number(700);
        made.Op(a, 0xE0).Byte(0).Numbers({100, 720, 300, 720, 100, 700, 300, 700}).Byte(1).Byte(2);
        made.Op(a, 0xE1).Byte(3).Numbers({1, 2, 3, 4}).Byte(0).Byte(1);
    }
    made.Save().Byte(0xFD).Byte(1).Byte(0xFD).Byte(4).Save();
    made.Byte(0xFB).Byte(0).Numbers({100, 720, 200, -20}).Byte(0xFB).Byte(8).Numbers({50, 50});
    made.Byte(0xFB).Byte(6).Numbers({10, 10, 20, 30, 40, 20}).Byte(0xFB).Byte(1).Byte(2).Save();
    made.Byte(0xFC).Byte(0xFC).Byte(0xFE).Byte(12).Save();
    seeds.Add("create-remove", made.Done());

    // Books of their own: a page with a highlight and its pop-up, the
    // program after its end; the same book with its cross-reference offset
    // wrong (read by reconstruction), edited by the fixed program.
    const std::string book = PdfObjectsFile({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Annots[4 0 R 5 0 R]>>",
        "<</Type/Annot/Subtype/Highlight/Rect[100 700 300 720]/QuadPoints[100 720 300 720 100 700 300 700]"
        "/C[1 1 0]/Popup 5 0 R>>",
        "<</Type/Annot/Subtype/Popup/Rect[300 600 400 700]/Parent 4 0 R>>",
    });
    const Bytes program = made.Done();
    Bytes own(book.begin(), book.end());
    own.insert(own.end(), program.begin(), program.end());
    seeds.Add("own-book", own);
    std::string damaged = book;
    const size_t offset = damaged.rfind("startxref\n") + 10;
    damaged.replace(offset, damaged.find('\n', offset) - offset, "99999");
    seeds.Add("own-book-damaged", Bytes(damaged.begin(), damaged.end()));
}
