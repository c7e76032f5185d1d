// Annotations edited by hostile input: the input is a program of builder
// operations, editor and kind-editor setters (numbers taken raw from the
// input, so NaN, the infinities and 1e300 come along), new annotations of
// any kind, removals of one or all, and the kit store's adding and
// deleting, on the annotations of a fixed page, with saves in between, into
// a file object in memory. Afterwards the file reopens, page 1 holds as many
// annotations as the list did and each reads back, the page draws (every
// appearance stream runs through the interpreter), and one more save adds
// no byte. Under ASan no removed annotation may be read through a link.
// An input that is itself a PDF is edited in place of the fixed page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/Annotation/PDFAnnotation.h"
#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotEditor.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "fuzz/PdfObjectsFile.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

// Each pass of the loop in RunProgram counts, even one that finds the list empty and does nothing,
// so this bounds the time of a long input.
constexpr int kMaxSteps = 400;
// Width and height in pixels of the square bitmap that Draw renders into.
constexpr int kSide = 48;
// Twelve doubles are at most one quad of eight numbers, three rectangles of four or six points.
constexpr unsigned kMaxValues = 12;
constexpr unsigned kMaxText = 16;

// The page every input edits: one annotation of each editable family, with
// appearances from the file and links between them.
const std::string& FixtureBook()
{
    // Built on the first call and kept for the run. Each input edits a copy made in the entry
    // function, so no run sees another's changes.
    static const std::string book = [] {
        // Writes /Length from the data itself, so a content stream can be changed without
        // counting: the page's "0 0 1 rg 0 0 10 10 re f" gets 23.
        const auto stream = [](const std::string& entries, const std::string& data) {
            return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
        };
        // A string's place in this list is its object number, counted from 1: "11 0 R" in the
        // highlight is the eleventh string, its form. Inserting a string shifts the later numbers
        // and every reference to them. The links are highlight 5 to popup 6 and back, and text
        // note 8 replying to 5, so removing 5 leaves two annotations that pointed at it. The
        // circle and the screen annotation sit directly in /Annots and have no object number.
        return PdfObjectsFile({
            "<</Type/Catalog/Pages 2 0 R>>",
            "<</Type/Pages/Count 1/Kids[3 0 R]>>",
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Contents 4 0 R/Resources<<>>"
            "/Annots[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R"
            "<</Type/Annot/Subtype/Circle/Rect[300 100 400 200]/C[1 0 0]>>"
            "<</Type/Annot/Subtype/Screen/Rect[0 0 9 9]>>]>>",
            stream("", "0 0 1 rg 0 0 10 10 re f"),
            "<</Type/Annot/Subtype/Highlight/Rect[100 700 300 720]/QuadPoints[100 720 300 720 100 700 300 700]"
            "/C[1 1 0]/AP<</N 11 0 R>>/Popup 6 0 R/T(Ann)>>",
            "<</Type/Annot/Subtype/Popup/Rect[300 600 400 700]/Parent 5 0 R>>",
            "<</Type/Annot/Subtype/Square/Rect[100 500 200 600]/C[0 0 1]/BS<</W 3>>/AP<</N 12 0 R>>>>",
            "<</Type/Annot/Subtype/Text/Rect[400 400 420 420]/Contents(old)/IRT 5 0 R>>",
            "<</Type/Annot/Subtype/Ink/Rect[100 300 200 400]/InkList[[100 300 200 400]]>>",
            "<</Type/Annot/Subtype/Link/Rect[100 100 200 120]/Border[0 0 0]>>",
            stream("/Type/XObject/Subtype/Form/BBox[100 700 300 720]", "1 1 0 rg 100 700 200 20 re f"),
            stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</ExtGState<</G<</CA 0.5>>>>>>",
                   "/G gs 0 0 1 RG 2 w 1 1 98 98 re S"),
        });
    }();
    return book;
}

// Any 64-bit pattern can come out: a high word of 0x7FF00000 over a low word of 0 is positive
// infinity, and 0x3FF00000 over 0 is 1.0. The bits go through memcpy because reading an integer
// through a double pointer is undefined behaviour.
double Number(FuzzInput& in)
{
    const uint64_t bits = uint64_t(in.U32()) | (uint64_t(in.U32()) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Returns 0 to kMaxValues numbers. For an empty result data() may be null, so the setters can meet
// a null pointer together with a count of zero.
std::vector<double> Numbers(FuzzInput& in)
{
    // The remainder is by 13, so 12 itself can occur: byte 12 or 25 gives twelve values, byte 13
    // gives none.
    std::vector<double> values(in.Byte() % (kMaxValues + 1));
    for (double& v : values)
        v = Number(in);
    return values;
}

// Up to kMaxText characters (any 32-bit values but 0), or null.
std::wstring Text(FuzzInput& in, bool& null)
{
    const uint8_t length = in.Byte();
    // Length byte 0xFF means null and reads nothing more. Other lengths are taken modulo 17, so 17
    // gives an empty string, which is not null, and 254 gives sixteen characters. Callers must
    // test the flag, because the returned string is empty in both cases.
    null = length == 0xFF;
    std::wstring text;
    for (unsigned i = 0; !null && i < length % (kMaxText + 1); ++i) {
        const uint32_t c = in.U32();
        // Callers pass the text on as c_str(), where a zero inside would cut it short, so zero
        // becomes 'x'.
        text += wchar_t(c != 0 ? c : 'x');
    }
    return text;
}

// Performs one operation on the appearance. Nothing here pairs SaveState with RestoreState or
// BeginText with EndText, so unbalanced and misplaced calls reach the builder. A longer stream
// grows over several steps, as Edit calls this again on the same annotation.
void Build(FuzzInput& in, IDPKAnnotAppearance& a)
{
    const uint8_t op = in.Byte() % 31;
    std::vector<double> v;
    switch (op) {
    case 0: a.SetLineWidth(Number(in)); break;
    // Words from 0x80000000 up turn negative in the cast, so both negative and huge values are
    // passed.
    case 1: a.SetLineCap(int(in.U32())); break;
    case 2: a.SetLineJoin(int(in.U32())); break;
    case 3: a.SetMiterLimit(Number(in)); break;
    case 4: {
        const double phase = Number(in);
        v = Numbers(in);
        a.SetDash(phase, v.data(), unsigned(v.size()));
        break;
    }
    case 5: a.SetFlatness(int(in.U32())); break;
    case 6: a.SetOpacity(Number(in)); break;
    case 7: a.SetBlendMode(in.Byte()); break;
    case 8: a.SaveState(); break;
    case 9: a.RestoreState(); break;
    case 10: {
        double m[6];
        for (double& x : m)
            x = Number(in);
        a.ConcatMatrix(m);
        break;
    }
    case 11: a.MoveTo(Number(in), Number(in)); break;
    case 12: a.LineTo(Number(in), Number(in)); break;
    case 13: {
        v = Numbers(in);
        // Two numbers make a point and an odd last one is dropped: five values give two points.
        std::vector<DPKPoint> points(v.size() / 2);
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = {v[2 * i], v[2 * i + 1]};
        a.AddPolyline(points.data(), unsigned(points.size()));
        break;
    }
    case 14: {
        double c[6];
        for (double& x : c)
            x = Number(in);
        a.CurveTo(c[0], c[1], c[2], c[3], c[4], c[5]);
        break;
    }
    case 15: a.ClosePath(); break;
    case 16: {
        // Initialisers in braces are evaluated from left to right, so the fields take the numbers
        // in input order. Nothing sorts them: left may exceed right, and a side may be NaN.
        DPKRect r{Number(in), Number(in), Number(in), Number(in)};
        a.AddRect(&r);
        break;
    }
    case 17: a.Stroke(); break;
    case 18: a.Fill(in.Byte() & 1); break;
    case 19: a.FillStroke(in.Byte() & 1); break;
    case 20: a.EndPath(); break;
    case 21: a.Clip(in.Byte() & 1); break;
    case 22:
        v = Numbers(in);
        // The count is whatever Numbers gave, 0 to 12, and not just the sizes a colour space has.
        a.SetStrokeColor(v.data(), int(v.size()));
        break;
    case 23:
        v = Numbers(in);
        a.SetFillColor(v.data(), int(v.size()));
        break;
    case 24: a.BeginText(); break;
    case 25: a.EndText(); break;
    case 26: a.SetFont(in.Byte() & 1, int(in.U32())); break;
    case 27: a.MoveText(Number(in), Number(in)); break;
    case 28: {
        bool null = false;
        const std::wstring text = Text(in, null);
        a.ShowText(null ? nullptr : text.c_str());
        break;
    }
    case 29: {
        bool null = false;
        const std::wstring text = Text(in, null);
        // Read in a statement of its own, so x takes its bytes before the last argument does; the
        // order in which call arguments are evaluated is not fixed.
        const double x = Number(in);
        a.ShowTextAt(null ? nullptr : text.c_str(), x, Number(in));
        break;
    }
    // Reached only by operation 30, since 0 to 29 have cases above.
    default: a.Reset(); break;
    }
}

// Edit operations from this byte on go to the kind editors.
constexpr uint8_t kKindEditOps = 0xE0;

// Declared ahead because Edit hands over to it, while its definition needs Points and Rect, which
// come later.
void EditKind(FuzzInput& in, IDPKAnnotList& list, IDPKAnnotation& a);

// One edit of one annotation. When the annotation has no editor, no byte is taken, and the bytes
// meant for the edit are read as the next step.
void Edit(FuzzInput& in, IDPKAnnotList& list, IDPKAnnotation& annotation)
{
    auto* e = static_cast<IDPKAnnotationEditor*>(annotation.QueryInterface(kDPKAnnotInterfaceEditor));
    if (e == nullptr)
        return;
    // May be null, as not every annotation is a markup annotation; only the operations from 13 on
    // use it, after a test.
    auto* m = static_cast<IDPKMarkupAnnotationEditor*>(annotation.QueryInterface(kDPKAnnotInterfaceMarkupEditor));
    const uint8_t raw = in.Byte();
    // The value of this byte serves only to get here; EditKind reads another byte to choose its
    // setter.
    if (raw >= kKindEditOps) {
        EditKind(in, list, annotation);
        return;
    }
    const uint8_t op = raw % 20;
    bool null = false;
    std::vector<double> v;
    switch (op) {
    case 0: e->SetFlags(int(in.U32())); break;
    case 1: {
        const std::wstring text = Text(in, null);
        e->SetName(null ? nullptr : text.c_str());
        break;
    }
    case 2: {
        const std::wstring text = Text(in, null);
        e->SetContents(null ? nullptr : text.c_str());
        break;
    }
    case 3: e->SetRect(DPKRect{Number(in), Number(in), Number(in), Number(in)}); break;
    case 4: e->SetBorderWidth(Number(in)); break;
    case 5:
        v = Numbers(in);
        e->SetDash(v.data(), unsigned(v.size()));
        break;
    case 6:
        v = Numbers(in);
        e->SetColor(unsigned(v.size()), v.data());
        break;
    case 7: {
        const std::wstring text = Text(in, null);
        e->SetModDate(null ? nullptr : text.c_str());
        break;
    }
    case 8: e->RemoveAppearance(); break;
    case 9:
    case 10:
    case 11:
    case 12:
        // Operation 9 calls BeginAppearance and 10 to 12 call GetAppearance, so repeated steps can
        // go on adding to one appearance. Either may answer null, and then Build's bytes stay
        // unread.
        if (IDPKAnnotAppearance* a = op == 9 ? e->BeginAppearance() : e->GetAppearance())
            Build(in, *a);
        break;
    default: {
        if (m == nullptr)
            break;
        // The index runs from 0 to the count, so with eight annotations 8 is one past the last,
        // and the answer goes on to the setter unchecked. It can also be the annotation being
        // edited, which makes a link to itself. The byte is taken for each operation from 13 to
        // 19, even where no link is set.
        IDPKAnnotation* other = list.GetAt(in.Byte() % unsigned(list.GetCount() + 1));
        if (op == 13)
            m->SetPopup(other);
        else if (op == 14)
            m->SetReplyTo(in.Byte() & 1, other);
        else if (op == 15)
            m->SetOpacity(Number(in));
        else {
            const std::wstring text = Text(in, null);
            const wchar_t* t = null ? nullptr : text.c_str();
            if (op == 16)
                m->SetTitle(t);
            else if (op == 17)
                m->SetCreationDate(t);
            else
                m->SetIntent(t);
        }
        break;
    }
    }
}

std::vector<DPKPoint> Points(FuzzInput& in)
{
    const std::vector<double> v = Numbers(in);
    std::vector<DPKPoint> points(v.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {v[2 * i], v[2 * i + 1]};
    return points;
}

DPKRect Rect(FuzzInput& in) { return DPKRect{Number(in), Number(in), Number(in), Number(in)}; }

// The setters of the kind editors, whichever the annotation has.
void EditKind(FuzzInput& in, IDPKAnnotList& list, IDPKAnnotation& a)
{
    // One byte both chooses the setter, by remainder or low bit, and carries the flag of setters
    // that take one. For a text note 3 is SetOpen(false), 9 is SetOpen(true) and 8 is SetState
    // with true.
    const uint8_t op = in.Byte();
    bool null = false;
    std::vector<double> v;
    // The chain stops at the first interface the annotation answers to. The static_cast checks
    // nothing at run time, so the interface constant and the type named beside it must belong
    // together. An annotation with none of these editors only uses up the operation byte.
    if (auto* e = static_cast<IDPKTextAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfaceTextEditor))) {
        op % 3 == 0 ? e->SetOpen(op & 8) : op % 3 == 1 ? e->SetIcon(int(in.U32())) : e->SetState(int(in.U32()), op & 8);
    } else if (auto* e = static_cast<IDPKPopupAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfacePopupEditor))) {
        // Operation 1 closes the popup, 3 opens it, and an even one sets a parent, which may be
        // the popup itself or the place one past the end of the list.
        if (op & 1)
            e->SetOpen(op & 2);
        else
            e->SetParent(list.GetAt(in.Byte() % unsigned(list.GetCount() + 1)));
    } else if (auto* e = static_cast<IDPKLinkAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfaceLinkEditor))) {
        // Eight numbers make one quad, so 8 to 12 values give a count of one and fewer give zero,
        // with the pointer then standing on too few numbers to read. The numbers are taken for
        // SetHighlightMode too, though it does not use them.
        v = Numbers(in);
        if (op & 1)
            e->SetHighlightMode(int(in.U32()));
        else
            e->SetQuadPoints(unsigned(v.size() / 8), reinterpret_cast<const DPKQuad*>(v.data()));
    } else if (auto* e = static_cast<IDPKTextMarkupAnnotationEditor*>(
                   a.QueryInterface(kDPKAnnotInterfaceTextMarkupEditor))) {
        v = Numbers(in);
        e->SetQuadPoints(unsigned(v.size() / 8), reinterpret_cast<const DPKQuad*>(v.data()));
    } else if (auto* e = static_cast<IDPKInkAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfaceInkEditor))) {
        const std::vector<DPKPoint> p = Points(in);
        // Raw values from 0 to 255, not reduced to the number of strokes, so indexes past the end
        // are passed. They are read before the switch, which makes all four operations take the
        // same run of bytes.
        const unsigned i = in.Byte(), j = in.Byte();
        switch (op % 4) {
        case 0: e->AddStroke(p.data(), unsigned(p.size())); break;
        case 1: e->InsertStroke(i, p.data(), unsigned(p.size())); break;
        case 2: e->RemoveStroke(i); break;
        default: e->MoveStroke(i, j); break;
        }
    } else if (auto* e = static_cast<IDPKFreeTextAnnotationEditor*>(
                   a.QueryInterface(kDPKAnnotInterfaceFreeTextEditor))) {
        const std::wstring text = Text(in, null);
        const std::vector<DPKPoint> p = Points(in);
        switch (op % 6) {
        case 0: e->SetDefaultAppearance(null ? nullptr : text.c_str()); break;
        case 1: e->SetQuadding(int(in.U32())); break;
        // The null flag replaces only the pointer; the count stays, so null can come with a count
        // of up to six.
        case 2: e->SetCalloutLine(null ? nullptr : p.data(), unsigned(p.size())); break;
        case 3: e->SetRectDifferences(Rect(in)); break;
        case 4: e->SetBorderEffect(int(in.U32()), Number(in)); break;
        default: e->SetLineEnding(int(in.U32()), op & 8); break;
        }
    } else if (auto* e = static_cast<IDPKCaretAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfaceCaretEditor))) {
        if (op & 1)
            e->SetSymbol(int(in.U32()));
        else
            e->SetRectDifferences(Rect(in));
    } else if (auto* e = static_cast<IDPKStampAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfaceStampEditor))) {
        e->SetIcon(int(in.U32()));
    } else if (auto* e = static_cast<IDPKWatermarkAnnotationEditor*>(
                   a.QueryInterface(kDPKAnnotInterfaceWatermarkEditor))) {
        double m[6];
        for (double& x : m)
            x = Number(in);
        // With remainder 0 the flag bit decides between the matrix and null: operation 0 passes m,
        // 9 passes null. The six numbers are read in either case, and before an offset as well.
        op % 3 == 0 ? e->SetMatrix(op & 8 ? nullptr : m)
                    : op % 3 == 1 ? e->SetHorizontalOffset(Number(in)) : e->SetVerticalOffset(Number(in));
    } else if (auto* e = static_cast<IDPKLineAnnotationEditor*>(a.QueryInterface(kDPKAnnotInterfaceLineEditor))) {
        v = Numbers(in);
        // SetLine gets no count, so fewer than four values are replaced by null instead of letting
        // it read beyond the vector.
        op % 3 == 0 ? e->SetLine(v.size() >= 4 ? v.data() : nullptr)
                    : op % 3 == 1 ? e->SetInteriorColor(v.data(), unsigned(v.size()))
                                  : e->SetLineEnding(int(in.U32()), op & 8);
    } else if (auto* e = static_cast<IDPKPolygonAnnotationEditor*>(
                   a.QueryInterface(kDPKAnnotInterfacePolygonEditor))) {
        const std::vector<DPKPoint> p = Points(in);
        v = Numbers(in);
        switch (op % 4) {
        case 0: e->SetVertices(p.data(), unsigned(p.size())); break;
        case 1: e->SetInteriorColor(v.data(), unsigned(v.size())); break;
        case 2: e->SetBorderEffect(int(in.U32()), Number(in)); break;
        default: e->SetLineEnding(int(in.U32()), op & 8); break;
        }
    } else if (auto* e = static_cast<IDPKSquareCircleAnnotationEditor*>(
                   a.QueryInterface(kDPKAnnotInterfaceSquareCircleEditor))) {
        v = Numbers(in);
        // When one arm of a conditional is void the other must be too, so the cast drops what
        // SetRectDifferences returns.
        op % 3 == 0 ? e->SetInteriorColor(v.data(), unsigned(v.size()))
                    : op % 3 == 1 ? e->SetBorderEffect(int(in.U32()), Number(in)) : (void)e->SetRectDifferences(Rect(in));
    }
}

// The kit store's adding and deleting, with geometry from the input.
void StoreStep(FuzzInput& in, CMKPDFAnnotation& store, IDPKAnnotList& list)
{
    // An odd byte deletes, an even one adds, with the kind in the bits above: 0 is a highlight, 6
    // a pencil line (3 after the shift), 8 a note.
    const uint8_t op = in.Byte();
    if (op & 1) {
        // The object is a note whatever kind of annotation stands at the index, so the store must
        // find its target by page and index. The index runs up to the count, one past the last
        // when counted from zero.
        auto object = std::make_shared<CMKAnnNoteObject>();
        object->setNPageNumber(1);
        object->setNIndex(in.Byte() % unsigned(list.GetCount() + 1));
        store.deleteAnnot(object);
        return;
    }
    const std::vector<double> v = Numbers(in);
    std::shared_ptr<CMKAnnotationObject> object;
    switch ((op >> 1) % 5) {
    case 0:
    case 1:
    case 2: {
        std::shared_ptr<CMKAnnTextBlockObject> mark;
        if ((op >> 1) % 5 == 0)
            mark = std::make_shared<CMKAnnHighlightObject>();
        else if ((op >> 1) % 5 == 1)
            mark = std::make_shared<CMKAnnUnderlineObject>();
        else
            mark = std::make_shared<CMKAnnCrosslineObject>();
        std::vector<pf::CRect> rects;
        // Only whole groups of four become rectangles: ten values give two, fewer than four give a
        // mark without any. The sum on the left keeps the test right for short lists, where size()
        // - 3 would wrap round to a huge number.
        for (size_t i = 0; i + 3 < v.size(); i += 4)
            rects.push_back(pf::MakeRect(v[i], v[i + 1], v[i + 2], v[i + 3]));
        mark->setRectsArray(std::move(rects));
        object = mark;
        break;
    }
    case 3: {
        auto pencil = std::make_shared<CMKAnnPencilObject>();
        std::vector<pf::CPoint> points;
        for (size_t i = 0; i + 1 < v.size(); i += 2)
            points.push_back(pf::MakePoint(v[i], v[i + 1]));
        pencil->setArrayPoints(std::move(points));
        object = pencil;
        break;
    }
    default: {
        auto note = std::make_shared<CMKAnnNoteObject>();
        // A coordinate the input did not supply is 0.
        note->setPtPosition(pf::MakePoint(v.empty() ? 0 : v[0], v.size() < 2 ? 0 : v[1]));
        object = note;
        break;
    }
    }
    // Every branch of the switch has set object by now, so it is not null here.
    object->setNPageNumber(1);
    store.addAnnot(object);
}

// Renders page 1 without looking at the result or the pixels; what counts is that the appearance
// streams are run.
void Draw(CDPKDoc& document)
{
    // The buffer below only points at these pixels, so the vector has to live until RenderPage
    // returns.
    std::vector<uint32_t> pixels(kSide * kSide, 0xFFFFFFFFu);
    __EK_BITMAPBUFFER_DEV buffer{kSide,     kSide, kBitmapFormatOpaque,
                                 kSide * 4, 72,    reinterpret_cast<unsigned char*>(pixels.data())};
    DPKRenderRequest request;
    request.page = 1;
    request.target = &buffer;
    // The size of the fixture's MediaBox, used for an input PDF as well, whatever its page
    // measures. At 48 / 800 = 0.06 pixels a unit, the fixture page covers 36 by 48 pixels.
    request.right = 600;
    request.top = 800;
    request.xScale = request.yScale = double(kSide) / 800;
    document.RenderPage(&request, nullptr);
}

// Null when there is no page 1 or the page gives no list; callers treat both alike.
IDPKAnnotList* ListOf(CDPKDoc& document)
{
    auto* page = static_cast<CDPKPage*>(document.GetPage(1));
    return page != nullptr ? page->GetAnnotList() : nullptr;
}

// A PDF input is itself the book to edit. Its program is what follows the
// last "%%EOF" (where a mutation leaves the file readable), or a fixed one
// that makes, edits, stores and removes when fewer than eight bytes are left.
const std::vector<uint8_t>& FixedProgram()
{
    // Read by RunProgram, it starts so: 0xFE with 4, 9 and 15 calls CreateAnnot with 3, 8 and 14,
    // 0xFF saves, 0xFB 3 0 has the store delete index 0, 0xFD 1 removes index 0, and 0xFF saves
    // again. Changing how many bytes an operation takes shifts the meaning of everything after it.
    static const std::vector<uint8_t> program = {0xFE, 4,    0xFE, 9,    0xFE, 15, 0xFF, 0xFB, 3,   0,    0xFD,
                                                 1,    0xFF, 0x00, 0x04, 0x01, 0xFC, 0xFC, 0xFE, 1,   0xFF};
    return program;
}

// The signature must be the very first bytes; anything else is a program for the fixture page. The
// size test comes first so that memcmp stays inside the input.
bool IsPdf(const uint8_t* data, size_t size) { return size >= 5 && std::memcmp(data, "%PDF-", 5) == 0; }

std::vector<uint8_t> ProgramOf(const uint8_t* data, size_t size)
{
    static const char kEnd[] = "%%EOF";
    const uint8_t* end = data + size;
    // The last marker is wanted, as a PDF with appended updates has one for each. kEnd + 5 leaves
    // out the string's closing zero.
    const uint8_t* found = std::find_end(data, end, kEnd, kEnd + 5);
    if (found == end)
        return FixedProgram();
    const uint8_t* program = found + 5;
    // Line ends after the marker belong to the PDF, so a program cannot begin with either of these
    // two bytes.
    while (program < end && (*program == '\r' || *program == '\n'))
        ++program;
    // "%%EOF", a newline and seven bytes still run the fixed program; with eight, those bytes are
    // the program.
    if (end - program >= 8)
        return std::vector<uint8_t>(program, end);
    return FixedProgram();
}

// Runs the program on the book in file; false when the book cannot be
// edited (an input PDF without a page, or one that refuses to open). With
// strict set (the fixture book) every save must succeed; an input PDF may
// refuse a save (encrypted, damaged) and must then stay unharmed.
bool RunProgram(FuzzInput& in, MemoryFileOp& file, bool strict, int& count)
{
    CDPKDoc document;
    if (document.OpenFromFileOp(&file, 0, 0) != 1) {
        FUZZ_CHECK(!strict);
        return false;
    }
    IDPKAnnotList* list = ListOf(document);
    if (list == nullptr) {
        FUZZ_CHECK(!strict);
        return false;
    }
    // List and editor are fetched once and used to the end, so a save must leave both objects in
    // place.
    auto* editor = static_cast<IDPKAnnotListEditor*>(list->QueryInterface(kDPKAnnotInterfaceListEditor));
    FUZZ_CHECK(editor != nullptr);
    // Works on the same document as the editor, so its additions and deletions mix with the
    // editor's in one list.
    CMKPDFAnnotation store(&document);
    bool saved = true;
    // The input left is tested only between steps, so a step near the end may ask for more bytes
    // than there are and depends on how FuzzInput answers.
    for (int step = 0; step < kMaxSteps && in.Left() > 0; ++step) {
        const uint8_t what = in.Byte();
        switch (what) {
        case 0xFF:
            // The save stands left of && so that it runs even after an earlier one failed; the
            // other way round, one refusal would skip the later saves. Once false, saved stays
            // false.
            saved = document.SaveAnnotations(1) == 1 && saved;
            FUZZ_CHECK(saved || !strict);
            continue;
        case 0xFE:
            // Gives -1 to 22, so one value lies below zero: byte 0 or 24 gives -1.
            editor->CreateAnnot(int(in.Byte() % 24) - 1);
            continue;
        case 0xFD:
            // Gives -1 up to the count, one step outside the list at either end: with eight
            // annotations, -1 to 8.
            editor->RemoveAnnot(int(in.Byte() % unsigned(list->GetCount() + 2)) - 1);
            continue;
        case 0xFC:
            // Needs a second 0xFC, so that a stray byte seldom empties the list; the second byte
            // is used up either way.
            if (in.Byte() == 0xFC)
                editor->RemoveAllAnnots();
            continue;
        case 0xFB:
            StoreStep(in, store, *list);
            continue;
        default:
            break;
        }
        // The remainder below would divide by zero on an empty list.
        if (list->GetCount() == 0)
            continue;
        // The annotation is looked up afresh at each step, since the step before may have removed
        // it. The command byte is also the index: 10 with eight annotations picks the third.
        Edit(in, *list, *list->GetAt(what % unsigned(list->GetCount())));
    }
    // Taken before the last save, so the comparison after reopening shows whether that save lost
    // or doubled an annotation.
    count = list->GetCount();
    saved = document.SaveAnnotations(1) == 1 && saved;
    FUZZ_CHECK(saved || !strict);
    if (saved) {
        // Only the length is compared, which catches a save that appends unchanged annotations
        // again. After a refused save the check is left out.
        const size_t size = file.Bytes().size();
        FUZZ_CHECK(document.SaveAnnotations(1) == 1);
        FUZZ_CHECK(file.Bytes().size() == size);
    }
    return saved;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    const bool own = IsPdf(data, size);
    // Kept in a local because the reader below is given only a pointer to its bytes.
    const std::vector<uint8_t> program = own ? ProgramOf(data, size) : std::vector<uint8_t>();
    FuzzInput in = own ? FuzzInput(program.data(), program.size()) : FuzzInput(data, size);
    const std::string& book = FixtureBook();
    // For an input PDF the whole input is the file, program bytes after "%%EOF" included. The copy
    // is what the saves write to.
    MemoryFileOp file(own ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(book.begin(), book.end()));
    int count = 0;
    // Also false when an input PDF refused a save. The first document is closed once this returns.
    if (!RunProgram(in, file, !own, count))
        return 0;

    FuzzGatePassed();
    // The second document gets its own file object over a copy of the bytes, so it can know only
    // what was really written.
    const std::vector<uint8_t> bytes = file.Bytes();
    MemoryFileOp again(bytes);
    CDPKDoc reopened;
    const bool opened = reopened.OpenFromFileOp(&again, 0, 0) == 1;
    FUZZ_CHECK(opened || own);
    if (!opened)
        return 0;
    IDPKAnnotList* list = ListOf(reopened);
    // A damaged input can be read apart after the update: what was made is
    // counted again only on the fixture book.
    FUZZ_CHECK(list != nullptr || own);
    if (list == nullptr)
        return 0;
    FUZZ_CHECK(own || list->GetCount() == count);
    for (int i = 0; i < list->GetCount(); ++i) {
        IDPKAnnotation* a = list->GetAt(unsigned(i));
        const double* values = nullptr;
        // None, grey, RGB or CMYK are the sizes a PDF annotation colour can have, although
        // SetColor was called with anything from 0 to 12 numbers.
        const int colors = a->GetColor(&values);
        FUZZ_CHECK(colors == 0 || colors == 1 || colors == 3 || colors == 4);
        // The answers are dropped: reading them back is the test, as a bad string or a stale
        // pointer shows up in the call.
        a->GetContents();
        a->GetName();
        a->GetModDate();
        DPKRect r;
        a->GetRect(&r);
    }
    Draw(reopened);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
