#include "Engine/PDF/Annot/Annotation.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/LinkAnnot.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/NewObject.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

struct SubtypeKind {
    const char* name;
    int kind;
};
constexpr SubtypeKind kSubtypes[] = {
    {"Text", kDPKAnnotText},
    {"Popup", kDPKAnnotPopup},
    {"Link", kDPKAnnotLink},
    {"FreeText", kDPKAnnotFreeText},
    {"Highlight", kDPKAnnotHighlight},
    {"Underline", kDPKAnnotUnderline},
    {"Squiggly", kDPKAnnotSquiggly},
    {"StrikeOut", kDPKAnnotStrikeOut},
    {"Caret", kDPKAnnotCaret},
    {"Stamp", kDPKAnnotStamp},
    {"Ink", kDPKAnnotInk},
    {"Line", kDPKAnnotLine},
    {"FileAttachment", kDPKAnnotFileAttachment},
    {"Sound", kDPKAnnotSound},
    {"Movie", kDPKAnnotMovie},
    {"Screen", kDPKAnnotScreen},
    {"Watermark", kDPKAnnotWatermark},
    {"Polygon", kDPKAnnotPolygon},
    {"PolyLine", kDPKAnnotPolyLine},
    {"Square", kDPKAnnotSquare},
    {"Circle", kDPKAnnotCircle},
};

// A string of at least one byte decoded as a PDF text string; null for an
// empty string or another kind, so that an empty text reads as none.
std::unique_ptr<wchar_t[]> ReadText(const CDPKDict& dict, const char* key)
{
    CDPKValue value;
    dict.Get(value, key);
    const CDPKString* s = value.GetString();
    if (s == nullptr || s->GetLength() < 1)
        return nullptr;
    return DPKDecodeTextCopy(s->GetBytes(), s->GetLength());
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
    for (const SubtypeKind& entry : kSubtypes) {
        if (name != nullptr && std::strcmp(name, entry.name) == 0)
            return entry.kind;
    }
    return kDPKAnnotOther;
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
    const int kind = KindOfSubtype(subtype.GetName());
    std::unique_ptr<CDPKAnnotation> annotation;
    if (kind == kDPKAnnotLink)
        annotation = std::make_unique<CDPKLinkAnnot>(owner);
    else
        annotation = std::make_unique<CDPKGenericAnnot>(owner, kind);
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
        m_rect.left = rect->GetNumberAt(0);
        m_rect.bottom = rect->GetNumberAt(1);
        m_rect.right = rect->GetNumberAt(2);
        m_rect.top = rect->GetNumberAt(3);
    }

    dict->Get(value, DPKNames::BS);
    if (!value.IsDict()) {
        dict->Get(value, DPKNames::Border);
        if (const CDPKArray* border = value.GetArray(); border != nullptr) {
            m_borderWidth = border->GetNumberAt(2);
            CDPKValue dashValue;
            border->GetAt(dashValue, 3);
            if (const CDPKArray* dashes = dashValue.GetArray(); dashes != nullptr) {
                std::vector<double> pattern;
                for (int i = 0; i < dashes->GetCount(); ++i) {
                    CDPKValue element;
                    dashes->GetAt(element, i);
                    if (!element.IsNumber() || !(element.GetNumber() >= 0)) {
                        pattern.clear();
                        break;
                    }
                    pattern.push_back(element.GetNumber());
                }
                m_dash = std::move(pattern);
            }
        }
    }

    ReadAppearance();

    dict->Get(value, DPKNames::C);
    if (const CDPKArray* color = value.GetArray(); color != nullptr) {
        const int n = color->GetCount();
        std::vector<double> components;
        if (n == 1 || n == 3 || n == 4) {
            for (int i = 0; i < n; ++i) {
                CDPKValue element;
                color->GetAt(element, i);
                if (!element.IsNumber()) {
                    components.clear();
                    break;
                }
                const double c = element.GetNumber();
                components.push_back(c > 1 ? 1 : c < 0 ? 0 : std::isnan(c) ? 0 : c);
            }
        }
        m_color = std::move(components);
    }

    m_contents = ReadText(*dict, DPKNames::Contents);
    m_name = ReadText(*dict, DPKNames::NM);
    m_modDate = ReadText(*dict, DPKNames::M);
    dict->Get(value, DPKNames::F);
    if (value.IsInteger())
        m_flags = value.GetInteger();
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
