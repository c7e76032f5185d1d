/*
 * Changes an annotation's fields in memory on behalf of callers that hold only its editing
 * interface. A setter checks or adjusts its value, writes straight into the annotation that the
 * tracker's target pointer names, and then calls MarkChanged. The free functions hold the value
 * rules for text, colours, quadrilaterals, rectangle differences and intensities. Appearance calls
 * are passed on to the annotation itself.
 */
#include "Engine/PDF/Annot/AnnotEditor.h"

#include <cwchar>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"

bool DPKCopyText(std::unique_ptr<wchar_t[]>& field, const wchar_t* text)
{
    if (text == nullptr) {
        field.reset();
        return false;
    }
    // The copy is finished before field lets go of its old text, so text may point into field
    // itself. The extra element takes the terminator along: "abc" copies four characters.
    const size_t length = std::wcslen(text);
    auto copy = std::make_unique<wchar_t[]>(length + 1);
    std::wmemcpy(copy.get(), text, length + 1);
    field = std::move(copy);
    return true;
}

CDPKAnnotation* DPKAnnotationOf(IDPKAnnotation* annotation)
{
    // A void pointer carries no type, so the cast holds only while the answer to
    // kDPKAnnotInterfaceObject is a CDPKAnnotation pointer; the address of one of its other bases
    // would be misread here.
    return annotation != nullptr
               ? static_cast<CDPKAnnotation*>(annotation->QueryInterface(kDPKAnnotInterfaceObject))
               : nullptr;
}

namespace {

// At most four colour components.
constexpr unsigned kMaxColorComponents = 4;

} // namespace

CDPKAnnotationEditor::CDPKAnnotationEditor(CDPKAnnotation* annotation) : CDPKChangeTracker(annotation) {}

// The downcast is unchecked and rests on the constructor, which accepts nothing but a
// CDPKAnnotation.
CDPKAnnotation* CDPKAnnotationEditor::Annotation() const { return static_cast<CDPKAnnotation*>(m_target); }

void* CDPKAnnotationEditor::QueryInterface(int id) { return Annotation()->QueryInterface(id); }

void CDPKAnnotationEditor::SetFlags(int flags)
{
    Annotation()->m_flags = flags;
    MarkChanged();
}

void CDPKAnnotationEditor::SetName(const wchar_t* name)
{
    if (DPKCopyText(Annotation()->m_name, name))
        MarkChanged();
}

void CDPKAnnotationEditor::SetContents(const wchar_t* contents)
{
    if (DPKCopyText(Annotation()->m_contents, contents))
        MarkChanged();
}

void CDPKAnnotationEditor::SetRect(const DPKRect& rect)
{
    Annotation()->m_rect = rect;
    MarkChanged();
}

void CDPKAnnotationEditor::SetBorderWidth(double width)
{
    // NaN is no width either: it goes the way of a negative one.
    Annotation()->m_borderWidth = width >= 0 ? width : 0;
    MarkChanged();
}

void CDPKAnnotationEditor::SetDash(const double* values, unsigned count)
{
    std::vector<double>& dash = Annotation()->m_dash;
    if (count != 0 && values != nullptr)
        dash.assign(values, values + count);
    else
        dash.clear();
    MarkChanged();
}

void DPKStoreColor(std::vector<double>& color, const double* values, unsigned count)
{
    if (count == 0 || values == nullptr)
        color.clear();
    else if (count <= kMaxColorComponents)
        color.assign(values, values + count);
}

bool DPKStoreQuadPoints(const DPKRect& rect, const DPKQuad* quads, unsigned count, std::vector<double>& out)
{
    // Emptied before the first test, so that each early return leaves no quadrilaterals from an
    // earlier call.
    out.clear();
    if (quads == nullptr || count == 0)
        return true;
    // Gathered apart from out: when the third quadrilateral fails, the two already admitted are
    // dropped with this vector. The count is widened before the multiplication, as 536870912 * 8
    // would wrap to 0 in 32 bits.
    std::vector<double> admitted;
    admitted.reserve(size_t(count) * 8);
    for (unsigned i = 0; i < count; ++i) {
        const DPKQuad& q = quads[i];
        for (double x : {q.x1, q.x2, q.x3, q.x4}) {
            // Negated so that NaN, which fails both comparisons, is refused too. With left 10 and
            // right 50, an x of 50 passes and 50.5 ends the call.
            if (!(rect.left <= x && x <= rect.right))
                return false;
        }
        for (double y : {q.y1, q.y2, q.y3, q.y4}) {
            if (!(rect.bottom <= y && y <= rect.top))
                return false;
        }
        admitted.insert(admitted.end(), {q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, q.x4, q.y4});
    }
    out = std::move(admitted);
    return true;
}

bool DPKRectDifferencesFit(const DPKRect& rect, const DPKRect& d)
{
    // Written so that NaN fails every test.
    if (!(d.left >= 0 && d.top >= 0 && d.right >= 0 && d.bottom >= 0))
        return false;
    // The sums may use up the whole side: in a width of 100, 60 + 40 fits and leaves nothing
    // between, while 60 + 41 does not fit.
    return d.left + d.right <= rect.right - rect.left && d.top + d.bottom <= rect.top - rect.bottom;
}

double DPKClampIntensity(double intensity)
{
    constexpr double kMaxIntensity = 2;
    // 5 gives 2, 1.5 stays and -1 gives 0. NaN fails both comparisons and so ends at the last 0.
    return intensity > kMaxIntensity ? kMaxIntensity : intensity >= 0 ? intensity : 0;
}

void CDPKAnnotationEditor::SetColor(unsigned count, const double* values)
{
    DPKStoreColor(Annotation()->m_color, values, count);
    MarkChanged();
}

void CDPKAnnotationEditor::SetModDate(const wchar_t* date)
{
    if (DPKCopyText(Annotation()->m_modDate, date))
        MarkChanged();
}

CDPKAnnotAppearance* CDPKAnnotationEditor::GetAppearance() { return Annotation()->Appearance(); }

CDPKAnnotAppearance* CDPKAnnotationEditor::BeginAppearance() { return Annotation()->BeginAppearance(); }

void CDPKAnnotationEditor::RemoveAppearance() { Annotation()->RemoveAppearance(); }

CDPKMarkupBaseEditor::CDPKMarkupBaseEditor(CDPKMarkupBase* annotation) : CDPKAnnotationEditor(annotation) {}

// Relies on the constructor taking a CDPKMarkupBase, as the base class would accept any
// annotation.
CDPKMarkupBase* CDPKMarkupBaseEditor::Markup() const { return static_cast<CDPKMarkupBase*>(m_target); }

void* CDPKMarkupBaseEditor::QueryInterface(int id) { return CDPKAnnotationEditor::QueryInterface(id); }

void CDPKMarkupBaseEditor::SetPopup(IDPKAnnotation* popup)
{
    // A null popup clears the link. The link does not keep its target alive; CDPKAnnotList clears
    // it when the target is removed from the same list.
    Markup()->m_popup = DPKAnnotationOf(popup);
    MarkChanged();
}

void CDPKMarkupBaseEditor::SetTitle(const wchar_t* title)
{
    if (DPKCopyText(Markup()->m_title, title))
        MarkChanged();
}

void CDPKMarkupBaseEditor::SetOpacity(double opacity)
{
    // Refused rather than clamped, unlike a border width: 0 and 1 are accepted, while 1.2 or NaN
    // leaves the old opacity and marks nothing.
    if (!(opacity >= 0 && opacity <= 1))
        return;
    Markup()->m_opacity = opacity;
    MarkChanged();
}

void CDPKMarkupBaseEditor::SetCreationDate(const wchar_t* date)
{
    if (DPKCopyText(Markup()->m_creationDate, date))
        MarkChanged();
}

void CDPKMarkupBaseEditor::SetReplyTo(int replyType, IDPKAnnotation* target)
{
    // A value other than kDPKReplyTypeReply is stored as kDPKReplyTypeGroup, so this setter cannot
    // leave an unknown reply type behind.
    Markup()->m_replyType = replyType == kDPKReplyTypeReply ? kDPKReplyTypeReply : kDPKReplyTypeGroup;
    Markup()->m_inReplyTo = DPKAnnotationOf(target);
    MarkChanged();
}

void CDPKMarkupBaseEditor::SetIntent(const wchar_t* intent)
{
    if (DPKCopyText(Markup()->m_intent, intent))
        MarkChanged();
}
