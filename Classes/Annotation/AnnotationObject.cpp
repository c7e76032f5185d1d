/*
 * Gives the marks their default colours and keeps widths above zero. Constructors store the
 * default through storeColor, and the setColor overrides of highlights and line marks put the same
 * default back when handed no colour.
 */
#include "Classes/Annotation/AnnotationObject.h"

namespace {

// NaN fails the comparison too and becomes 1.0.
float ValidWidth(float width) { return width > 0 ? width : 1.0f; }

pf::CColor OpaqueRed() { return pf::MakeColor(1.0, 0.0, 0.0, 1.0); }

pf::CColor HighlightYellow() { return pf::MakeColor(1.0, 239.0 / 255.0, 113.0 / 255.0, 1.0); }

} // namespace

// Pencils have no setColor override, so passing no colour later leaves them without one.
CMKAnnPencilObject::CMKAnnPencilObject() : CMKAnnotationObject(kMKAnnTypePencil) { storeColor(OpaqueRed()); }

void CMKAnnPencilObject::setWidth(float v) { m_width = ValidWidth(v); }

CMKAnnHighlightObject::CMKAnnHighlightObject() : CMKAnnTextBlockObject(kMKAnnTypeHighlight)
{
    storeColor(HighlightYellow());
}

void CMKAnnHighlightObject::setColor(std::optional<pf::CColor> v) { storeColor(v ? *v : HighlightYellow()); }

CMKAnnLineMarkObject::CMKAnnLineMarkObject(int32_t type) : CMKAnnTextBlockObject(type) { storeColor(OpaqueRed()); }

void CMKAnnLineMarkObject::setWidth(float v) { m_width = ValidWidth(v); }

void CMKAnnLineMarkObject::setColor(std::optional<pf::CColor> v) { storeColor(v ? *v : OpaqueRed()); }

uint32_t CMKAnnotationObjects::getAnnotationCount() const
{
    return m_annObjects ? static_cast<uint32_t>(m_annObjects->size()) : 0;
}
