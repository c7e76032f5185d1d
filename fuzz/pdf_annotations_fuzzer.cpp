// A hostile PDF file read for its annotations: the lists of its first 50
// pages built, every field of every annotation read through its interfaces,
// the attached files decoded, the links between annotations walked (they
// must stay inside their list, and a cycle of pop-ups and replies is never
// followed for ever), a grid of points hit-tested, and page 1 drawn into a
// small buffer. Attached files stay within their list's budget.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

// Opens the input as a PDF and tests the promises of the annotation interfaces: counts and
// pointers that agree, values in range, indexes that lead back to their entry. For each page the
// entry point hands the list to ReadList and the page to HitGrid, and releases the page after
// both. ReadList reads the common fields itself, then passes each annotation to ReadKind, which
// ends in ReadFile, and to WalkLinks. DrawFirstPage fetches page 1 anew once the loop is over.
constexpr int kPages = 50;
constexpr int kSide = 64;
constexpr int kGrid = 8;
// More steps than a list can hold without a cycle is a walk that loops.
constexpr int kMaxWalk = 64;

// The cast is unchecked, so T has to be the interface that id stands for. Callers take null to
// mean that the annotation is of another kind.
template <typename T>
T* Reads(IDPKAnnotation& a, int id)
{
    return static_cast<T*>(a.QueryInterface(id));
}

// values by reference: it is read after the getter in the same call has
// set it, whatever order the arguments are evaluated in.
void CheckPoints(const double* const& values, int count, int per)
{
    FUZZ_CHECK(count >= 0);
    // A getter with nothing to give must return 0 and a null pointer together; one without the
    // other fails here.
    FUZZ_CHECK((values == nullptr) == (count == 0) || per == 0);
    double sum = 0;
    // Adding up the numbers reads the whole array the getter promised: 3 quadrilaterals at 8
    // numbers each are 24 reads.
    for (int i = 0; values != nullptr && i < count * per; ++i)
        sum += values[i];
    (void)sum;
}

// A chain of links (pop-up, reply, parent) from a: every step lands in the
// list; the walk stops after kMaxWalk steps.
void WalkLinks(IDPKAnnotList& list, IDPKAnnotation* a)
{
    for (int step = 0; a != nullptr && step < kMaxWalk; ++step) {
        FUZZ_CHECK(list.IndexOf(a) >= 0);
        IDPKAnnotation* next = nullptr;
        if (auto* m = Reads<IDPKMarkupAnnotation>(*a, kDPKAnnotInterfaceMarkup)) {
            if (m->GetPopup() != nullptr)
                FUZZ_CHECK(list.IndexOf(m->GetPopup()) >= 0);
            next = m->GetInReplyTo();
        } else if (auto* p = Reads<IDPKPopupAnnotation>(*a, kDPKAnnotInterfacePopup)) {
            next = p->GetParent();
        }
        a = next;
    }
}

void ReadFile(IDPKAnnotation& a)
{
    // A length of -1 cannot pass the checks below, so a GetData that leaves the structure
    // untouched is noticed.
    __DPK_FILEDATA data{-1, nullptr};
    int declared = 0;
    if (auto* f = Reads<IDPKFileAttachmentAnnotation>(a, kDPKAnnotInterfaceFileAttachment)) {
        f->GetData(&data);
        declared = f->GetSize();
        f->GetFileName();
        f->GetUnicodeFileName();
        f->GetMimeType();
        const unsigned char* sum = f->GetCheckSum();
        FUZZ_CHECK((sum == nullptr) == (f->GetCheckSumLength() == 0));
    } else if (auto* m = Reads<IDPKMovieAnnotation>(a, kDPKAnnotInterfaceMovie)) {
        m->GetData(&data);
        const int* aspect = m->GetAspect();
        for (int i = 0; aspect != nullptr && i < m->GetAspectCount(); ++i)
            declared += aspect[i] & 1;
        m->GetPoster(nullptr);
    } else if (auto* s = Reads<IDPKScreenAnnotation>(a, kDPKAnnotInterfaceScreen)) {
        s->GetData(&data);
    } else {
        return;
    }
    (void)declared;
    FUZZ_CHECK(data.length >= 0 && data.length <= CDPKAttachmentStore::kMaxBytes);
    FUZZ_CHECK((data.data == nullptr) == (data.length == 0));
    // The comparison holds for any byte; it is there for the access to the last one, at length -
    // 1.
    if (data.length > 0)
        FUZZ_CHECK(data.data[data.length - 1] == data.data[data.length - 1]);
}

void ReadKind(IDPKAnnotation& a)
{
    // The getters below share values, which keeps what the last one set. A getter that returns 0
    // must therefore also clear it, or CheckPoints sees a stale pointer beside a count of 0.
    const double* values = nullptr;
    if (auto* m = Reads<IDPKTextMarkupAnnotation>(a, kDPKAnnotInterfaceTextMarkup))
        CheckPoints(values, m->GetQuadPoints(&values), 8);
    if (auto* l = Reads<IDPKLinkAnnotation>(a, kDPKAnnotInterfaceLink))
        CheckPoints(values, l->GetQuadPoints(&values), 8);
    if (auto* ink = Reads<IDPKInkAnnotation>(a, kDPKAnnotInterfaceInk)) {
        // The loop runs one index past the last stroke: with 2 strokes it asks for 0, 1 and 2, and
        // the last answer must still be a matching count and pointer.
        for (int i = 0; i <= ink->GetStrokeCount(); ++i)
            CheckPoints(values, ink->GetStroke(static_cast<unsigned>(i), &values), 2);
    }
    if (auto* p = Reads<IDPKPolygonAnnotation>(a, kDPKAnnotInterfacePolygon)) {
        CheckPoints(values, p->GetVertices(&values), 2);
        CheckPoints(values, p->GetInteriorColor(&values), 1);
        FUZZ_CHECK(p->GetLineEnding(true) >= 0 && p->GetLineEnding(false) < kDPKLineEndingCount);
        const double intensity = p->GetBorderEffectIntensity();
        FUZZ_CHECK(intensity >= 0 && intensity <= 2);
    }
    if (auto* f = Reads<IDPKFreeTextAnnotation>(a, kDPKAnnotInterfaceFreeText)) {
        const int points = f->GetCalloutLine(&values);
        FUZZ_CHECK(points == 0 || points == 2 || points == 3);
        f->GetDefaultAppearance();
        DPKRect rd;
        f->GetRectDifferences(&rd);
    }
    if (auto* l = Reads<IDPKLineAnnotation>(a, kDPKAnnotInterfaceLine)) {
        // GetLine returns a pointer without a count, so it is checked as one group of four
        // numbers, or as none when null.
        values = l->GetLine();
        CheckPoints(values, values != nullptr ? 1 : 0, 4);
    }
    if (auto* t = Reads<IDPKTextAnnotation>(a, kDPKAnnotInterfaceText))
        FUZZ_CHECK(t->GetIcon() >= 0 && t->GetIcon() <= 6 && t->GetState() >= 0 && t->GetState() <= 7);
    if (auto* w = Reads<IDPKWatermarkAnnotation>(a, kDPKAnnotInterfaceWatermark)) {
        values = w->GetMatrix();
        CheckPoints(values, values != nullptr ? 1 : 0, 6);
    }
    if (auto* s = Reads<IDPKSoundAnnotation>(a, kDPKAnnotInterfaceSound))
        FUZZ_CHECK(s->GetEncoding() >= 0 && s->GetEncoding() <= 3);
    ReadFile(a);
}

void ReadList(IDPKAnnotList& list)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        IDPKAnnotation* a = list.GetAt(static_cast<unsigned>(i));
        // The index must lead back to itself, which also rules out one object standing at two
        // places in the list.
        FUZZ_CHECK(a != nullptr && list.IndexOf(a) == i);
        DPKRect r;
        a->GetRect(&r);
        // Written as negations, so an empty rectangle passes, and so does a NaN coordinate.
        FUZZ_CHECK(!(r.left > r.right) && !(r.bottom > r.top));
        const double* values = nullptr;
        const int colors = a->GetColor(&values);
        FUZZ_CHECK(colors == 0 || colors == 1 || colors == 3 || colors == 4);
        for (int c = 0; c < colors; ++c)
            FUZZ_CHECK(values[c] >= 0 && values[c] <= 1);
        CheckPoints(values, a->GetDash(&values), 1);
        a->GetContents();
        a->GetName();
        a->GetModDate();
        if (auto* m = Reads<IDPKMarkupAnnotation>(*a, kDPKAnnotInterfaceMarkup)) {
            m->GetTitle();
            m->GetCreationDate();
            m->GetIntent();
            m->GetOpacity();
        }
        ReadKind(*a);
        WalkLinks(list, a);
    }
    // One past the end, which in an empty list is index 0, must give null.
    FUZZ_CHECK(list.GetAt(static_cast<unsigned>(list.GetCount())) == nullptr);
}

void HitGrid(CDPKPage& page)
{
    DPKRect box;
    page.GetBox(kDPKBoxVisibleSize, &box);
    for (int i = 0; i <= kGrid; ++i) {
        for (int j = 0; j <= kGrid; ++j) {
            // Both ends are included, which makes 9 by 9 points: in a box from 0 to 612, i = 4
            // gives x = 306.
            const double x = box.left + (box.right - box.left) * i / kGrid;
            const double y = box.bottom + (box.top - box.bottom) * j / kGrid;
            DPKRect hit;
            CDPKAction* action = nullptr;
            if (CDPKAnnotation* link = page.HitTestLink(x, y, &hit, &action))
                FUZZ_CHECK(link->GetKind() == kDPKAnnotLink && hit.left <= x && x <= hit.right);
        }
    }
}

void DrawFirstPage(CDPKDoc& document)
{
    IDPKPage* page = document.GetPage(1);
    if (page == nullptr)
        return;
    DPKRect box;
    page->GetBox(kDPKBoxVisibleSize, &box);
    // The smaller ratio makes both sides fit: 612 by 792 gives min(0.105, 0.081) = 0.081, and with
    // a user scale of 1 the result is about 5.82.
    const double scale =
        std::min(kSide / (box.right - box.left), kSide / (box.top - box.bottom)) * page->GetUserScale() * 72;
    // A box without width and height divides to infinity and a reversed one turns negative;
    // drawing is then left out, but the page is still released.
    if (std::isfinite(scale) && scale > 0) {
        // The buffer structure holds only a pointer into pixels, so the vector must outlive
        // RenderPage. Each row is 64 * 4 = 256 bytes.
        std::vector<uint32_t> pixels(kSide * kSide, 0xFFFFFFFFu);
        __EK_BITMAPBUFFER_DEV buffer{kSide,     kSide, kBitmapFormatOpaque,
                                     kSide * 4, 72,    reinterpret_cast<unsigned char*>(pixels.data())};
        DPKRenderRequest request;
        request.page = 1;
        request.target = &buffer;
        request.left = box.left;
        request.bottom = box.bottom;
        request.right = box.right;
        request.top = box.top;
        request.xScale = request.yScale = scale;
        document.RenderPage(&request, nullptr);
    }
    document.ReleasePage(page, 0);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    // Declared before the document and so destroyed after it, because the document is opened on
    // its address.
    MemoryFileOp file(std::vector<uint8_t>(data, data + size));
    CDPKDoc document;
    if (document.OpenFromFileOp(&file, 0, 0) != 1)
        return 0;
    FuzzGatePassed();
    document.SetCacheLimit(2);
    const int pages = std::min(document.GetPageCount(), kPages);
    for (int n = 1; n <= pages; ++n) {
        auto* page = static_cast<CDPKPage*>(document.GetPage(n));
        if (page == nullptr)
            continue;
        if (IDPKAnnotList* list = page->GetAnnotList())
            ReadList(*list);
        HitGrid(*page);
        // Not earlier: the list and its annotations were obtained from this page.
        document.ReleasePage(page, 0);
    }
    DrawFirstPage(document);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
