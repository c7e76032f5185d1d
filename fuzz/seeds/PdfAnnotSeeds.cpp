// The seeds of the annotation target: a page with an annotation of every
// subtype and appearance streams, pop-ups and replies that lead back to
// themselves, direct dictionaries, swapped rectangles and hidden flags, and
// attached files (one that claims a huge Size, one that inflates far).
#include "fuzz/seeds/SeedFolder.h"

#include <map>
#include <string>

#include "support/PdfFileBuilder.h"
#include "support/PdfMemoryDocument.h"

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
