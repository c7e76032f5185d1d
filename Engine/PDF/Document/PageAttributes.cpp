/*
 * Builds the record of one page-tree node from its dictionary on top of its parent's record, then
 * answers geometry and blend-mode questions from it. The constructor copies the parent's
 * inheritable values, or takes the default MediaBox, and Load overwrites those the dictionary
 * sets, once per record. Order inside Load matters: the MediaBox settles first, the CropBox falls
 * back on it, and the bleed, trim and art boxes fall back on the CropBox. VisibleBox works out the
 * shown area on demand, and the two box getters build on it, the MediaBox and the rotation.
 */
#include "Engine/PDF/Document/PageAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

// US Letter, the size of a page that no node gives a MediaBox.
constexpr DPKRect kDefaultMediaBox{0, 792, 612, 0};

// Brings an angle into 0 to 359. The remainder keeps the sign of the angle, so -90 stays -90 and
// the added turn makes it 270; 450 becomes 90. Angles that are no multiple of 90 are kept, and the
// box getters treat them as unturned.
int NormaliseRotation(long long angle)
{
    angle %= 360;
    if (angle < 0)
        angle += 360;
    return static_cast<int>(angle);
}

} // namespace

DPKRect CDPKPageAttributes::VisibleBox() const
{
    if (!m_hasCropBox)
        return m_mediaBox;
    DPKRect visible;
    // y grows upward, so the intersection takes the larger bottom and the smaller top. A CropBox
    // from x 100 to 700 on a 612 wide MediaBox is shown from 100 to 612.
    visible.left = std::max(m_cropBox.left, m_mediaBox.left);
    visible.right = std::min(m_cropBox.right, m_mediaBox.right);
    visible.bottom = std::max(m_cropBox.bottom, m_mediaBox.bottom);
    visible.top = std::min(m_cropBox.top, m_mediaBox.top);
    // Boxes that do not meet give crossed edges, such as left 700 and right 612. The strict
    // comparison also turns down a cut of zero width or height, so an empty CropBox shows the
    // whole MediaBox too.
    return visible.right > visible.left && visible.top > visible.bottom ? visible : m_mediaBox;
}

CDPKPageAttributes::CDPKPageAttributes(const CDPKPageAttributes* parent, const CDPKValue& dictionary)
{
    // Only these five members pass from parent to child. The unit, the blend flag, the bleed, trim
    // and art boxes and the kept values start fresh in each record.
    if (parent != nullptr) {
        m_mediaBox = parent->m_mediaBox;
        m_cropBox = parent->m_cropBox;
        m_hasCropBox = parent->m_hasCropBox;
        m_rotate = parent->m_rotate;
        m_resources = parent->m_resources;
    } else {
        m_mediaBox = kDefaultMediaBox;
    }
    if (dictionary.IsDict())
        Load(dictionary);
    else
        m_loaded = 1;
}

bool CDPKPageAttributes::ReadBox(CDPKDict* dictionary, const char* key, DPKRect& rectangle)
{
    if (dictionary == nullptr)
        return false;
    CDPKValue entry;
    dictionary->GetByName(entry, key);
    const CDPKArray* array = entry.GetArray();
    if (array == nullptr || array->GetCount() != 4)
        return false;
    // All four numbers are gathered before rectangle is touched, so a bad last element cannot
    // leave it half written. Load relies on this to keep an inherited CropBox and the fallback
    // boxes.
    double n[4];
    for (int i = 0; i < 4; ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (!element.IsNumber())
            return false;
        n[i] = element.GetNumber();
    }
    // The corners may come in either order: [612 792 0 0] gives the same box as [0 0 612 792].
    rectangle.left = std::min(n[0], n[2]);
    rectangle.right = std::max(n[0], n[2]);
    rectangle.top = std::max(n[1], n[3]);
    rectangle.bottom = std::min(n[1], n[3]);
    return true;
}

bool CDPKPageAttributes::UsesBlendModes(const CDPKValue& resources) { return DPKResourcesUseBlendModes(resources); }

namespace {

// How deep forms inside forms are looked into, and how many XObjects one
// page's look may visit: a file's nesting, even a cycle, costs no more.
constexpr int kPageBlendFormDepth = 8;
constexpr int kPageBlendFormBudget = 256;

// Walks the XObjects depth first. depth falls by one for each nested level, while budget is shared
// by reference across the whole walk, so wide and deep nesting draw on the same allowance.
bool PageFormsUseBlendModes(const CDPKValue& resources, int depth, int& budget)
{
    const CDPKDict* dict = resources.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue objects;
    dict->Get(objects, DPKNames::XObject);
    const CDPKDict* list = objects.GetDict();
    if (list == nullptr)
        return false;
    // Each entry costs one, form or not. Once a nested call has used up the budget, the loops
    // around it still subtract as they unwind and take it below zero, hence the test for more than
    // zero.
    for (int i = 0; i < list->GetCount() && budget > 0; ++i, --budget) {
        CDPKValue object;
        list->GetAt(object, i);
        CDPKValue formValue;
        DPKStreamDict(formValue, object);
        const CDPKDict* form = formValue.GetDict();
        if (form == nullptr)
            continue;
        CDPKValue subtype;
        form->Get(subtype, DPKNames::Subtype);
        if (!subtype.IsName() || std::strcmp(subtype.GetName(), "Form") != 0)
            continue;
        CDPKValue inner;
        form->Get(inner, DPKNames::Resources);
        // The form's own resources are tested before its nested forms. At depth 1 the walk goes no
        // deeper.
        if (CDPKPageAttributes::UsesBlendModes(inner) ||
            (depth > 1 && PageFormsUseBlendModes(inner, depth - 1, budget)))
            return true;
    }
    return false;
}

} // namespace

bool CDPKPageAttributes::FormsUseBlendModes(const CDPKValue& resources)
{
    int budget = kPageBlendFormBudget;
    return PageFormsUseBlendModes(resources, kPageBlendFormDepth, budget);
}

void CDPKPageAttributes::Load(const CDPKValue& dictionary)
{
    if (m_loaded != 0)
        return;
    CDPKDict* dict = dictionary.GetDict();
    // Until the CropBox is read below, the flag still holds what the constructor copied from the
    // parent.
    const bool parentHadCropBox = m_hasCropBox != 0;

    // An empty MediaBox ([0 0 0 0]) draws no page: the inherited box, else
    // US Letter, stands in for it as for a missing one.
    DPKRect media;
    if (ReadBox(dict, "MediaBox", media) && media.right > media.left && media.top > media.bottom)
        m_mediaBox = media;
    // When the read fails, an inherited CropBox stays as it is, even if this node has its own
    // MediaBox; VisibleBox cuts the two to each other later.
    if (ReadBox(dict, "CropBox", m_cropBox)) {
        m_hasCropBox = 1;
    } else if (!parentHadCropBox) {
        m_cropBox = m_mediaBox;
        m_hasCropBox = 0;
    }
    // These three are set after the CropBox is final, since a missing or malformed entry leaves
    // the fallback in place.
    m_bleedBox = m_cropBox;
    m_trimBox = m_cropBox;
    m_artBox = m_cropBox;
    ReadBox(dict, "BleedBox", m_bleedBox);
    ReadBox(dict, "TrimBox", m_trimBox);
    ReadBox(dict, "ArtBox", m_artBox);

    if (dict != nullptr) {
        CDPKValue rotate;
        // A missing Rotate, or one that is no finite number, leaves the inherited angle.
        dict->Get(rotate, DPKNames::Rotate);
        if (rotate.IsInteger()) {
            m_rotate = NormaliseRotation(rotate.GetInteger());
        } else if (rotate.IsReal() && std::isfinite(rotate.GetReal())) {
            // Truncated toward zero; an angle beyond any int is taken modulo
            // a turn first.
            m_rotate = NormaliseRotation(static_cast<long long>(std::fmod(std::trunc(rotate.GetReal()), 360.0)));
        }

        dict->Get(m_lastModified, DPKNames::LastModified);
        dict->Get(m_boxColorInfo, DPKNames::BoxColorInfo);
        dict->Get(m_group, DPKNames::Group);
        dict->Get(m_metadata, DPKNames::Metadata);
        dict->Get(m_pieceInfo, DPKNames::PieceInfo);
        dict->Get(m_separationInfo, DPKNames::SeparationInfo);

        CDPKValue resources;
        dict->Get(resources, DPKNames::Resources);
        if (resources.IsDict()) {
            // The node's dictionary replaces the inherited one whole; the two are not merged.
            m_resources = resources;
            // A blend mode inside a form meets the page as one on the page
            // itself does.
            m_usesBlendModes = UsesBlendModes(resources) || FormsUseBlendModes(resources) ? 1 : 0;
        }

        // The unit conversions and the render scale divide by it: only a
        // finite positive unit replaces 1.
        CDPKValue unit;
        dict->Get(unit, DPKNames::UserUnit);
        if (unit.IsNumber() && std::isfinite(unit.GetNumber()) && unit.GetNumber() > 0)
            m_userUnit = unit.GetNumber();
    }
    m_loaded = 1;
}

CDPKValue CDPKPageAttributes::GetResources() const
{
    return m_resources.IsDict() ? m_resources : CDPKValue::Null();
}

void CDPKPageAttributes::GetBox(int kind, DPKRect& rectangle) const
{
    const DPKRect& m = m_mediaBox;
    // VisibleBox returns by value, and the reference keeps that temporary alive to the end of the
    // method.
    const DPKRect& v = VisibleBox();
    const bool turned = m_rotate == 90 || m_rotate == 270;
    switch (kind) {
    // The MediaBox measured from the lower left corner of the visible box. Unturned, a 612 x 792
    // MediaBox with a visible corner at (100, 50) gives left -100, bottom -50, right 512 and top
    // 742.
    case kDPKBoxMediaRelative: {
        const double top = m.top - v.bottom;
        const double right = m.right - v.left;
        rectangle.left = m.left - v.left;
        rectangle.top = turned ? right : top;
        rectangle.right = turned ? top : right;
        rectangle.bottom = m.bottom - v.bottom;
        break;
    }
    // A quarter turn swaps width and height: a visible box 400 wide and 650 high becomes (0, 400,
    // 650, 0) at Rotate 90, in the order left, top, right, bottom.
    case kDPKBoxVisibleSize: {
        const double w = v.right - v.left;
        const double h = v.top - v.bottom;
        rectangle = DPKRect{0, turned ? w : h, turned ? h : w, 0};
        break;
    }
    case kDPKBoxVisible:
        rectangle = v;
        break;
    default:
        break;
    }
}

void CDPKPageAttributes::GetOrientedBox(int kind, DPKRect& rectangle) const
{
    if (kind == 0) {
        rectangle = m_mediaBox;
    } else if (kind == 1) {
        const DPKRect& v = VisibleBox();
        if (m_rotate == 90 || m_rotate == 270)
            rectangle = DPKRect{v.bottom, v.right, v.top, v.left};
        else
            rectangle = v;
    }
}
