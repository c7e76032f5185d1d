#include "Engine/PDF/Annot/Annotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/LinkAnnot.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Annot/MediaAnnots.h"
#include "Engine/PDF/Annot/NoteAnnots.h"
#include "Engine/PDF/Annot/ShapeAnnots.h"
#include "Engine/PDF/Annot/WatermarkAnnot.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/NewObject.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

constexpr int kFlagHidden = 2;
constexpr int kFlagNoView = 32;

template <typename T>
std::unique_ptr<CDPKAnnotation> Make(CDPKDoc* owner, int kind)
{
    return std::make_unique<T>(owner, kind);
}

// The factory's table: a Subtype name, its kind and its class.
struct SubtypeClass {
    const char* name;
    int kind;
    std::unique_ptr<CDPKAnnotation> (*make)(CDPKDoc* owner, int kind);
};
const SubtypeClass kSubtypes[] = {
    {"Text", kDPKAnnotText, Make<CDPKTextAnnot>},
    {"Popup", kDPKAnnotPopup, Make<CDPKPopupAnnot>},
    {"Link", kDPKAnnotLink, Make<CDPKLinkAnnot>},
    {"FreeText", kDPKAnnotFreeText, Make<CDPKFreeTextAnnot>},
    {"Highlight", kDPKAnnotHighlight, Make<CDPKMarkupAnnot>},
    {"Underline", kDPKAnnotUnderline, Make<CDPKMarkupAnnot>},
    {"Squiggly", kDPKAnnotSquiggly, Make<CDPKMarkupAnnot>},
    {"StrikeOut", kDPKAnnotStrikeOut, Make<CDPKMarkupAnnot>},
    {"Caret", kDPKAnnotCaret, Make<CDPKCaretAnnot>},
    {"Stamp", kDPKAnnotStamp, Make<CDPKStampAnnot>},
    {"Ink", kDPKAnnotInk, Make<CDPKInkAnnot>},
    {"Line", kDPKAnnotLine, Make<CDPKLineAnnot>},
    {"FileAttachment", kDPKAnnotFileAttachment, Make<CDPKFileAttachmentAnnot>},
    {"Sound", kDPKAnnotSound, Make<CDPKSoundAnnot>},
    {"Movie", kDPKAnnotMovie, Make<CDPKMovieAnnot>},
    {"Screen", kDPKAnnotScreen, Make<CDPKScreenAnnot>},
    {"Watermark", kDPKAnnotWatermark, Make<CDPKWatermarkAnnot>},
    {"Polygon", kDPKAnnotPolygon, Make<CDPKPolygonAnnot>},
    {"PolyLine", kDPKAnnotPolyLine, Make<CDPKPolygonAnnot>},
    {"Square", kDPKAnnotSquare, Make<CDPKSquareCircleAnnot>},
    {"Circle", kDPKAnnotCircle, Make<CDPKSquareCircleAnnot>},
};

const SubtypeClass* FindSubtype(const char* name)
{
    for (const SubtypeClass& entry : kSubtypes) {
        if (name != nullptr && std::strcmp(name, entry.name) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

CDPKAnnotation::CDPKAnnotation(CDPKDoc* owner, int kind) : m_owner(owner), m_kind(kind) {}

CDPKAnnotation::~CDPKAnnotation()
{
    m_appearance.reset();
    m_dictionary.Drop();
    m_annots.Drop();
}

int CDPKAnnotation::KindOfSubtype(const char* name)
{
    const SubtypeClass* entry = FindSubtype(name);
    return entry != nullptr ? entry->kind : kDPKAnnotOther;
}

const char* CDPKAnnotation::SubtypeName(int kind)
{
    for (const SubtypeClass& entry : kSubtypes) {
        if (entry.kind == kind)
            return entry.name;
    }
    return nullptr;
}

std::unique_ptr<CDPKAnnotation> CDPKAnnotation::Create(CDPKDoc* owner, const CDPKValue& dictionary,
                                                       const CDPKValue& annots)
{
    const CDPKDict* dict = dictionary.GetDict();
    if (owner == nullptr || dict == nullptr || annots.IsNone())
        return nullptr;
    CDPKValue subtype;
    dict->Get(subtype, DPKNames::Subtype);
    if (!subtype.IsName())
        return nullptr;
    const SubtypeClass* entry = FindSubtype(subtype.GetName());
    std::unique_ptr<CDPKAnnotation> annotation;
    if (entry != nullptr)
        annotation = entry->make(owner, entry->kind);
    else
        annotation = std::make_unique<CDPKGenericAnnot>(owner);
    annotation->m_annots = annots;
    annotation->Read(dictionary);
    return annotation;
}

void* CDPKAnnotation::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceObject)
        return this;
    if (id == kDPKAnnotInterfaceAnnotation)
        return static_cast<IDPKAnnotation*>(this);
    // Editors come with the editing of annotations; none is made here.
    return nullptr;
}

void CDPKAnnotation::Read(const CDPKValue& dictionary)
{
    m_dictionary = dictionary;
    ReadCommon();
}

void CDPKAnnotation::ReadCommon()
{
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::Rect);
    if (const CDPKArray* rect = value.GetArray(); rect != nullptr) {
        // Either pair of opposite corners describes the rectangle; held
        // ordered, so that hit tests, quadrilaterals and the appearance fit
        // need no second form.
        const double x0 = rect->GetNumberAt(0);
        const double y0 = rect->GetNumberAt(1);
        const double x1 = rect->GetNumberAt(2);
        const double y1 = rect->GetNumberAt(3);
        m_rect.left = std::min(x0, x1);
        m_rect.right = std::max(x0, x1);
        m_rect.bottom = std::min(y0, y1);
        m_rect.top = std::max(y0, y1);
    }

    dict->Get(value, DPKNames::BS);
    if (!value.IsDict()) {
        dict->Get(value, DPKNames::Border);
        if (const CDPKArray* border = value.GetArray(); border != nullptr) {
            m_borderWidth = border->GetNumberAt(2);
            CDPKValue dashValue;
            border->GetAt(dashValue, 3);
            if (const CDPKArray* dashes = dashValue.GetArray(); dashes != nullptr)
                m_dash = DPKReadNumberArray(*dashes);
        }
    }

    ReadAppearance();

    dict->Get(value, DPKNames::C);
    if (const CDPKArray* color = value.GetArray(); color != nullptr)
        m_color = DPKReadColorArray(*color);

    m_contents = DPKReadTextEntry(*dict, DPKNames::Contents);
    m_name = DPKReadTextEntry(*dict, DPKNames::NM);
    m_modDate = DPKReadTextEntry(*dict, DPKNames::M);
    dict->Get(value, DPKNames::F);
    if (value.IsInteger())
        m_flags = value.GetInteger();
}

bool CDPKAnnotation::IsShown() const
{
    return m_visible && (m_flags & (kFlagHidden | kFlagNoView)) == 0;
}

void CDPKAnnotation::ReadAppearance()
{
    if (m_appearance != nullptr)
        return;
    const CDPKDict* dict = m_dictionary.GetDict();
    CDPKValue ap;
    dict->Get(ap, DPKNames::AP);
    const CDPKDict* appearances = ap.GetDict();
    if (appearances == nullptr)
        return;
    CDPKValue normal;
    appearances->Get(normal, DPKNames::N);
    if (normal.IsStream())
        m_appearance = std::make_unique<CDPKAnnotAppearance>(this, normal);
}

DPKRect CDPKAnnotation::GetRect(DPKRect* rectangle)
{
    if (rectangle != nullptr)
        *rectangle = m_rect;
    return m_rect;
}

int CDPKAnnotation::GetDash(const double** dashes)
{
    if (dashes != nullptr)
        *dashes = m_dash.empty() ? nullptr : m_dash.data();
    return static_cast<int>(m_dash.size());
}

int CDPKAnnotation::GetColor(const double** components)
{
    if (components != nullptr)
        *components = m_color.empty() ? nullptr : m_color.data();
    return static_cast<int>(m_color.size());
}

bool CDPKAnnotation::HitTest(CDPKAnnotation* annotation, double x, double y, DPKRect* rectangle, int kind)
{
    if (annotation == nullptr || annotation->GetKind() != kind)
        return false;
    const DPKRect& r = annotation->m_rect;
    if (!(r.left <= x && x <= r.right && r.bottom <= y && y <= r.top))
        return false;
    annotation->GetRect(rectangle);
    return true;
}

void CDPKAnnotation::Commit()
{
    if (m_owner == nullptr || m_changeState == kDPKChangeNone)
        return;
    auto record = std::make_unique<CDPKNewObject>();
    record->value = m_dictionary;
    if (m_changeState == kDPKChangeNew) {
        WriteBack();
        m_owner->AllocObjectNumber(m_dictionary);
        record->changeKind = CDPKNewObject::kNew;
    } else if (m_changeState == kDPKChangeDeleted) {
        record->changeKind = CDPKNewObject::kFreed;
    } else {
        WriteBack();
        record->changeKind = CDPKNewObject::kChanged;
    }
    m_owner->QueueObject(std::move(record));
}
