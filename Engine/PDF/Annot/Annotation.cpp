/*
 * Keeps the data shared by all annotation kinds in step with their PDF dictionaries. A loaded
 * annotation enters through InitRead, which fills the fields; a new one through InitNew, which
 * makes a bare dictionary. Commit then acts on the change state: it writes the fields back or
 * frees the object, and queues a record with the owner, after which MarkSaved resets the state.
 * Two appearances may exist at once: one read from the file or drawn by a caller, which can be
 * saved, and a made look built from the annotation itself, which takes precedence on display.
 */
#include "Engine/PDF/Annot/Annotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/AnnotDefaultLook.h"
#include "Engine/PDF/Annot/AnnotEditor.h"
#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/NewObject.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/StreamData.h"
#include "Engine/PDF/Parser/Parser.h"

namespace {

// Bit values within the F entry: Hidden is the second bit (1 << 1), NoView the sixth (1 << 5).
constexpr int kFlagHidden = 2;
constexpr int kFlagNoView = 32;
// A width this close to 1 is the default border and is not written.
constexpr double kDefaultTolerance = 0.0001;

// The Subtype names of the kinds; the factory (AnnotFactory.cpp) gives each
// kind its class.
struct SubtypeEntry {
    const char* name;
    int kind;
};
// Searched in both directions, by name when reading and by kind when writing. Each name and each
// kind should therefore appear once; with duplicates the first entry would win.
const SubtypeEntry kSubtypes[] = {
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

const SubtypeEntry* FindSubtype(const char* name)
{
    for (const SubtypeEntry& entry : kSubtypes) {
        // A null name matches no entry, so the search ends at null for it.
        if (name != nullptr && std::strcmp(name, entry.name) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

CDPKAnnotation::CDPKAnnotation(IDPKAnnotOwner* owner, int kind) : m_owner(owner), m_kind(kind) {}

CDPKAnnotation::~CDPKAnnotation()
{
    // The appearance goes before the dictionary because it was built with a pointer to this
    // annotation and a stream that may come from that dictionary.
    m_appearance.reset();
    m_dictionary.Drop();
    m_annots.Drop();
}

int CDPKAnnotation::KindOfSubtype(const char* name)
{
    const SubtypeEntry* entry = FindSubtype(name);
    return entry != nullptr ? entry->kind : kDPKAnnotOther;
}

const char* CDPKAnnotation::SubtypeName(int kind)
{
    // A kind outside the table, such as kDPKAnnotOther, gives null; WriteBack then leaves the
    // Subtype in the dictionary as it is.
    for (const SubtypeEntry& entry : kSubtypes) {
        if (entry.kind == kind)
            return entry.name;
    }
    return nullptr;
}

void CDPKAnnotation::InitRead(const CDPKValue& dictionary, const CDPKValue& annots)
{
    m_annots = annots;
    Read(dictionary);
}

// Rests on the numeric order of the kind constants: creatable kinds must lie between Text and
// Circle, and everything from FileAttachment through Screen is refused. A kind inserted into
// either range changes the answer without any edit here.
bool CDPKAnnotation::IsCreatable(int kind)
{
    // Files, sounds and movies need data the reader cannot make.
    return kind >= kDPKAnnotText && kind <= kDPKAnnotCircle && (kind < kDPKAnnotFileAttachment || kind > kDPKAnnotScreen);
}

bool CDPKAnnotation::InitNew(int number, const CDPKValue& annots)
{
    CDPKObjectOwner* objects = ObjectOwner();
    // The members are assigned only at the end, so a failure here or below leaves the annotation
    // as it was.
    if (objects == nullptr)
        return false;
    CDPKValue dictionary;
    // Generation -1 marks the number as provisional: EnsureNumber accepts generations from 0 up,
    // so Commit or LinkValue will replace it with a number of the document.
    CDPKDict::Create(dictionary, objects, 1, number, -1);
    CDPKDict* dict = dictionary.GetDict();
    if (dict == nullptr)
        return false;
    // Only Type is written now. Subtype and the other keys follow from the fields when Commit
    // calls WriteBack.
    CDPKValue type;
    type.SetName(DPKNames::Annot);
    dict->Set(DPKNames::Type, type);
    m_annots = annots;
    m_dictionary = dictionary;
    m_changeState = kDPKChangeNew;
    return true;
}

// The result travels as void*, so the compiler can no longer adjust it between base classes. Each
// branch must cast to exactly the type the caller will cast back to; returning this for the
// annotation interface could give a wrong address.
void* CDPKAnnotation::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceObject)
        return this;
    if (id == kDPKAnnotInterfaceAnnotation)
        return static_cast<IDPKAnnotation*>(this);
    if (id == kDPKAnnotInterfaceEditor) {
        // GetEditor returns the tracker base. The cast down relies on NewEditor having made a
        // CDPKAnnotationEditor; the cast up then picks the interface part.
        auto* editor = static_cast<CDPKAnnotationEditor*>(GetEditor());
        return editor != nullptr ? static_cast<IDPKAnnotationEditor*>(editor) : nullptr;
    }
    return nullptr;
}

CDPKChangeTracker* CDPKAnnotation::GetEditor()
{
    // Made on the first request and kept, so later calls share one editor and its state.
    if (m_editor == nullptr)
        m_editor = NewEditor();
    return m_editor;
}

CDPKAnnotationEditor* CDPKAnnotation::NewEditor() { return new CDPKAnnotationEditor(this); }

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
        // A Rect of [200 50 100 80] becomes left 100, right 200, bottom 50, top 80.
        m_rect.left = std::min(x0, x1);
        m_rect.right = std::max(x0, x1);
        m_rect.bottom = std::min(y0, y1);
        m_rect.top = std::max(y0, y1);
    }

    dict->Get(value, DPKNames::BS);
    // A BS dictionary takes precedence: when there is one, Border is not looked at, and the width
    // in BS is not taken here.
    if (!value.IsDict()) {
        dict->Get(value, DPKNames::Border);
        if (const CDPKArray* border = value.GetArray(); border != nullptr) {
            // Border holds two corner radii, the width and an optional dash array: [0 0 2 [3 1]]
            // gives width 2 and dashes 3 and 1. The radii are not kept.
            m_borderWidth = border->GetNumberAt(2);
            CDPKValue dashValue;
            border->GetAt(dashValue, 3);
            if (const CDPKArray* dashes = dashValue.GetArray(); dashes != nullptr)
                m_dash = DPKReadNumberArray(*dashes);
        }
    }

    ReadAppearance();

    dict->Get(value, DPKNames::C);
    // Without a C array the colour keeps its earlier value; an array that DPKReadColorArray
    // rejects empties it.
    if (const CDPKArray* color = value.GetArray(); color != nullptr)
        m_color = DPKReadColorArray(*color);

    // The three texts are assigned directly, so a missing entry clears the field, whereas the
    // flags below change only when F is an integer.
    m_contents = DPKReadTextEntry(*dict, DPKNames::Contents);
    m_name = DPKReadTextEntry(*dict, DPKNames::NM);
    m_modDate = DPKReadTextEntry(*dict, DPKNames::M);
    dict->Get(value, DPKNames::F);
    if (value.IsInteger())
        m_flags = value.GetInteger();
}

bool CDPKAnnotation::IsShown() const
{
    // One bit is enough to hide it: flags of 36 (32 + 4) do, flags of 4 do not. m_visible is a
    // separate switch that is not part of F.
    return m_visible && (m_flags & (kFlagHidden | kFlagNoView)) == 0;
}

void CDPKAnnotation::ReadAppearance()
{
    // An appearance already present is kept, so a second read does not replace one that a caller
    // has drawn.
    if (m_appearance != nullptr)
        return;
    // m_dictionary must hold a dictionary by now; ReadCommon has tested that before it calls.
    const CDPKDict* dict = m_dictionary.GetDict();
    CDPKValue ap;
    dict->Get(ap, DPKNames::AP);
    const CDPKDict* appearances = ap.GetDict();
    if (appearances == nullptr)
        return;
    CDPKValue normal;
    appearances->Get(normal, DPKNames::N);
    // A dictionary of states (a checkbox's On and Off, a radio button's
    // export values) holds one stream per state: AS names the one shown.
    // Without AS a dictionary of a single state shows that state.
    if (const CDPKDict* states = normal.GetDict(); states != nullptr) {
        CDPKValue state;
        dict->Get(state, DPKNames::AS);
        if (state.IsName())
            states->Get(normal, state.GetName());
        else if (states->GetCount() == 1)
            states->GetAt(normal, 0);
        else
            normal.SetNull();
    }
    // Whatever the lookup gave, only a stream counts. A state that is named but has no stream
    // leaves the annotation without a stored appearance.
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
    // The pointer is borrowed from the field and holds until the dashes change. With no dashes it
    // is null and the count 0.
    if (dashes != nullptr)
        *dashes = m_dash.empty() ? nullptr : m_dash.data();
    return static_cast<int>(m_dash.size());
}

int CDPKAnnotation::GetColor(const double** components)
{
    // Borrowed like the dashes. A count of 0 means no colour; otherwise it tells the colour space,
    // as in DPKReadColorArray.
    if (components != nullptr)
        *components = m_color.empty() ? nullptr : m_color.data();
    return static_cast<int>(m_color.size());
}

bool CDPKAnnotation::HitTest(CDPKAnnotation* annotation, double x, double y, DPKRect* rectangle, int kind)
{
    if (annotation == nullptr || annotation->GetKind() != kind)
        return false;
    const DPKRect& r = annotation->m_rect;
    // Points on the edge count as hits. The test needs the ordered rectangle that ReadCommon
    // keeps, and rectangle is filled only on a hit.
    if (!(r.left <= x && x <= r.right && r.bottom <= y && y <= r.top))
        return false;
    annotation->GetRect(rectangle);
    return true;
}

CDPKObjectOwner* CDPKAnnotation::ObjectOwner() const
{
    CDPKParser* parser = m_owner != nullptr ? m_owner->Parser() : nullptr;
    // A parser without a name pool counts as no owner, because the writers intern names. Callers
    // take null to mean that nothing can be written.
    return parser != nullptr && parser->GetNamePool() != nullptr ? parser : nullptr;
}

// True only when a number was given out just now. False covers both an object that already has one
// and a missing owner or object, so it is no sign of failure.
bool CDPKAnnotation::EnsureNumber(const CDPKValue& value)
{
    const CDPKObject* object = value.GetObject();
    if (m_owner == nullptr || object == nullptr)
        return false;
    // Number 12 with generation 0 stays; number 7 with generation -1, as InitNew makes it, is
    // provisional and gets a new one.
    if (object->IsIndirect() && object->GetObjNum() > 0 && object->GetGenNum() >= 0)
        return false;
    m_owner->AllocObjectNumber(value);
    return true;
}

bool CDPKAnnotation::LinkValue(CDPKAnnotation* target, CDPKValue& out)
{
    out.SetNull();
    // A null target is turned into the empty value, so one test below covers both no target and a
    // target without a dictionary.
    const CDPKValue& dictionary = target != nullptr ? target->Dictionary() : CDPKValue::None();
    CDPKObject* object = dictionary.GetObject();
    if (object == nullptr || !dictionary.IsDict())
        return false;
    // A link is a reference: a target without a number of the file gets one
    // now. One that lived inside the Annots array is written as an object of
    // its own from here on, so it is queued at its new number (the array is
    // written again by the list and refers to it).
    const bool direct = !object->IsIndirect();
    // direct has to be taken before EnsureNumber, since numbering changes the object. A target
    // that was indirect but lacked a final number is numbered here and not queued; its own Commit
    // does that.
    if (EnsureNumber(dictionary) && direct && m_owner != nullptr) {
        auto record = std::make_unique<CDPKNewObject>();
        record->value = dictionary;
        record->changeKind = CDPKNewObject::kNew;
        m_owner->QueueObject(std::move(record));
    }
    // A reference, not the dictionary itself: two annotations that point at
    // each other (or one at itself) would otherwise hold each other alive.
    CDPKRef::Create(out, object->GetObjNum(), object->GetGenNum());
    return !out.IsNull();
}

void CDPKAnnotation::Commit()
{
    // An unchanged annotation queues nothing, so Commit may be called on every one in a list.
    if (m_owner == nullptr || m_changeState == kDPKChangeNone)
        return;
    auto record = std::make_unique<CDPKNewObject>();
    record->value = m_dictionary;
    if (m_changeState == kDPKChangeNew) {
        // Numbered before its keys are written: a pop-up written back
        // before or after refers to this number, never to a provisional one.
        EnsureNumber(m_dictionary);
        WriteBack();
        record->changeKind = CDPKNewObject::kNew;
    } else if (m_changeState == kDPKChangeDeleted) {
        // A deleted annotation is not written back: its record only serves to free the object.
        record->changeKind = CDPKNewObject::kFreed;
    } else {
        WriteBack();
        record->changeKind = CDPKNewObject::kChanged;
    }
    // The change state stays as it is until MarkSaved, so another Commit before that queues the
    // object again.
    m_owner->QueueObject(std::move(record));
}

void CDPKAnnotation::MarkSaved()
{
    // A deleted annotation keeps its state, otherwise it would pass for an unchanged, living one
    // after the save.
    if (m_changeState == kDPKChangeChanged || m_changeState == kDPKChangeNew)
        m_changeState = kDPKChangeNone;
    if (m_appearance != nullptr)
        m_appearance->MarkSaved();
}

void CDPKAnnotation::WriteBack()
{
    CDPKDict* dict = m_dictionary.GetDict();
    // Without a parser and its name pool nothing is written at all, so the dictionary is not left
    // half updated.
    if (dict == nullptr || ObjectOwner() == nullptr)
        return;
    if (const char* subtype = SubtypeName(m_kind); subtype != nullptr) {
        CDPKValue value;
        value.SetName(ObjectOwner()->GetNamePool()->Intern(subtype));
        dict->Set(DPKNames::Subtype, value);
    }
    WriteKind();
    WriteShared();
    // A made look follows the annotation's changed keys.
    if (m_madeAppearance != nullptr)
        MakeDefaultLook();
}

// Tells WriteCommon where width and dashes go: into a BS dictionary for these kinds, into the
// Border array for the rest.
bool CDPKAnnotation::UsesBorderStyle() const
{
    switch (m_kind) {
    case kDPKAnnotFreeText:
    case kDPKAnnotInk:
    case kDPKAnnotLine:
    case kDPKAnnotPolygon:
    case kDPKAnnotPolyLine:
    case kDPKAnnotSquare:
    case kDPKAnnotCircle:
        return true;
    default:
        return false;
    }
}

void CDPKAnnotation::WriteCommon()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    CDPKValue value;
    // 0 is the default of F. Here and below, a field at its default or empty removes its key
    // instead of storing it.
    if (m_flags != 0) {
        value.SetInteger(m_flags);
        dict->Set(DPKNames::F, value);
    } else {
        dict->Remove(DPKNames::F);
    }
    // Shared by both texts, with value as scratch space. A null field removes the key, while a
    // string that could not be made leaves the old entry standing.
    const auto text = [&](const char* key, const wchar_t* field) {
        if (field == nullptr) {
            dict->Remove(key);
            return;
        }
        DPKWideToTextString(value, owner, field);
        if (value.GetString() != nullptr)
            dict->Set(key, value);
    };
    text(DPKNames::NM, m_name.get());
    text(DPKNames::Contents, m_contents.get());

    // Lower left corner first, then upper right. A Rect that was read with its corners swapped is
    // written back in this order.
    const double rect[4] = {m_rect.left, m_rect.bottom, m_rect.right, m_rect.top};
    DPKMakeRealArray(value, owner, rect, 4);
    if (value.IsArray())
        dict->Set(DPKNames::Rect, value);

    // 1.00005 differs by 0.00005 and counts as the default; 1.001 does not and is written.
    const bool defaultWidth = std::fabs(m_borderWidth - 1.0) <= kDefaultTolerance;
    const bool dashed = !m_dash.empty();
    if (UsesBorderStyle()) {
        if (defaultWidth && !dashed) {
            dict->Remove(DPKNames::BS);
        } else {
            CDPKValue bs;
            // The existing BS is edited rather than replaced, so keys other than W, D and S
            // survive.
            dict->Get(bs, DPKNames::BS);
            if (!bs.IsDict())
                CDPKDict::Create(bs, owner, 0, 0, 0);
            if (CDPKDict* style = bs.GetDict(); style != nullptr) {
                if (defaultWidth) {
                    style->Remove(DPKNames::W);
                } else {
                    DPKMakeReal(value, m_borderWidth);
                    style->Set(DPKNames::W, value);
                }
                if (dashed) {
                    DPKMakeRealArray(value, owner, m_dash.data(), m_dash.size());
                    style->Set(DPKNames::D, value);
                    // D serves twice: as the key of the dash array and as the style name for
                    // dashed under S. Both are needed, since DPKReadBorderStyle reads the array
                    // only when S is D.
                    value.SetName(DPKNames::D);
                    style->Set(DPKNames::S, value);
                } else {
                    // With S gone the style is the PDF default, solid.
                    style->Remove(DPKNames::D);
                    style->Remove(DPKNames::S);
                }
                dict->Set(DPKNames::BS, bs);
            }
        }
    } else if (defaultWidth && !dashed) {
        dict->Remove(DPKNames::Border);
    } else {
        // The fields hold no corner radii, so they are written as 0. Width 2 with dashes 3 and 1
        // gives [0 0 2 [3 1]].
        const double numbers[3] = {0, 0, m_borderWidth};
        CDPKValue border;
        DPKMakeRealArray(border, owner, numbers, 3);
        if (CDPKArray* array = border.GetArray(); array != nullptr) {
            if (dashed) {
                DPKMakeRealArray(value, owner, m_dash.data(), m_dash.size());
                // Added as a nested array in fourth place, where ReadCommon looks for it.
                array->Append(value);
            }
            dict->Set(DPKNames::Border, border);
        }
    }

    if (m_color.empty())
        dict->Remove(DPKNames::C);
    else
        DPKWriteColorArray(owner, *dict, m_color.data(), static_cast<int>(m_color.size()), false);

    // When the date cannot be converted, the M already in the dictionary stays.
    if (m_modDate == nullptr)
        dict->Remove(DPKNames::M);
    else if (DPKWideToDateString(value, owner, m_modDate.get()))
        dict->Set(DPKNames::M, value);

    // Only an appearance whose content changed is written. The made look is not considered here
    // and so never reaches the file by this path.
    if (m_appearance != nullptr && m_appearance->ContentChanged() && m_appearance->Stream().IsStream()) {
        CDPKValue ap;
        dict->Get(ap, DPKNames::AP);
        if (!ap.IsDict()) {
            CDPKDict::Create(ap, owner, 0, 0, 0);
            dict->Set(DPKNames::AP, ap);
        }
        // Flushed before the stream is queued, so that the record carries what was drawn.
        m_appearance->Flush();
        const CDPKValue& stream = m_appearance->Stream();
        // N now holds this one stream, which replaces a dictionary of states if there was one.
        // Other entries of AP are kept.
        if (CDPKDict* appearances = ap.GetDict(); appearances != nullptr)
            appearances->Set(DPKNames::N, stream);
        // A stream saved before keeps its number and is written again there.
        const bool fresh = EnsureNumber(stream);
        auto record = std::make_unique<CDPKNewObject>();
        record->value = stream;
        record->changeKind = fresh ? CDPKNewObject::kNew : CDPKNewObject::kChanged;
        m_owner->QueueObject(std::move(record));
    }
}

CDPKAnnotAppearance* CDPKAnnotation::BeginAppearance()
{
    // An existing appearance, read or drawn, is handed out again, so callers add to the same one.
    if (m_appearance != nullptr)
        return m_appearance.get();
    CDPKValue stream;
    // On failure the made look is still in place, because it is dropped only after the stream
    // exists.
    if (!NewAppearanceStream(stream))
        return nullptr;
    // The caller draws the appearance now: no look is made in its place.
    m_madeAppearance.reset();
    m_appearance = std::make_unique<CDPKAnnotAppearance>(this, stream);
    return m_appearance.get();
}

void CDPKAnnotation::MakeDefaultLook()
{
    // Dropped first, so that each early return below leaves no outdated look and ShownAppearance
    // falls back to the stored appearance.
    m_madeAppearance.reset();
    if (!DPKMayHaveDefaultLook(*this) || (m_appearance != nullptr && !DPKDefaultLookReplacesAppearance(*this)))
        return;
    // A look that lies outside an empty rectangle is placed on its own box.
    DPKRect box = m_rect;
    // box goes in as the annotation's rectangle and may come back changed. Only when the call
    // returns true is it used for the stream and the placement.
    const bool ownBox = DPKDefaultLookBox(*this, box);
    CDPKValue stream;
    if (!NewAppearanceStream(stream, ownBox ? &box : nullptr))
        return;
    // Built in a local and handed over at the very end, so a look that could not be finished is
    // never shown.
    auto made = std::make_unique<CDPKAnnotAppearance>(this, stream);
    if (ownBox)
        made->PlaceOn(box);
    if (!DPKBuildDefaultLook(*this, *made))
        return;
    // Drawn from the stream's holder, read back like any stream; it is
    // never queued for a save.
    made->Flush();
    m_madeAppearance = std::move(made);
}

const CDPKAnnotAppearance* CDPKAnnotation::ShownAppearance() const
{
    // The made look wins when both exist; the result is null when there is neither. The pointer
    // must not be kept across calls that rebuild or drop an appearance.
    return m_madeAppearance != nullptr ? m_madeAppearance.get() : m_appearance.get();
}

bool CDPKAnnotation::NewAppearanceStream(CDPKValue& out, const DPKRect* box)
{
    const DPKRect& r = box != nullptr ? *box : m_rect;
    out.SetNull();
    CDPKObjectOwner* owner = ObjectOwner();
    if (owner == nullptr)
        return false;
    CDPKValue dictValue;
    CDPKDict::Create(dictValue, owner, 0, 0, 0);
    CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue value;
    value.SetName(DPKNames::XObject);
    dict->Set(DPKNames::Type, value);
    value.SetName(DPKNames::Form);
    dict->Set(DPKNames::Subtype, value);
    value.SetInteger(1);
    dict->Set(DPKNames::FormType, value);
    // The filter is named while the stream is still empty, so data put in later has to be
    // Flate-compressed to match.
    value.SetName(DPKNames::FlateDecode);
    dict->Set(DPKNames::Filter, value);
    // The box stays in page coordinates and the matrix below moves it to the origin. For a
    // rectangle from 100, 50 to 200, 80 that is BBox [100 50 200 80] and Matrix [1 0 0 1 -100
    // -50], which puts the form at 0, 0 to 100, 30. Drawing code can thus use page coordinates.
    const double bbox[4] = {r.left, r.bottom, r.right, r.top};
    DPKMakeRealArray(value, owner, bbox, 4);
    dict->Set(DPKNames::BBox, value);
    CDPKValue matrix;
    CDPKArray::Create(matrix, owner, 0, 0, 0);
    if (CDPKArray* m = matrix.GetArray(); m != nullptr) {
        for (int number : {1, 0, 0, 1}) {
            value.SetInteger(number);
            m->Append(value);
        }
        for (double offset : {-r.left, -r.bottom}) {
            DPKMakeReal(value, offset);
            m->Append(value);
        }
    }
    dict->Set(DPKNames::Matrix, matrix);
    CDPKValue resources;
    CDPKDict::Create(resources, owner, 0, 0, 0);
    CDPKValue procSet;
    CDPKArray::Create(procSet, owner, 0, 0, 0);
    if (resources.GetDict() != nullptr && procSet.GetArray() != nullptr) {
        value.SetName(DPKNames::PDF);
        procSet.GetArray()->Append(value);
        resources.GetDict()->Set(DPKNames::ProcSet, procSet);
    }
    dict->Set(DPKNames::Resources, resources);

    CDPKStreamData* holder = CDPKStreamData::Create();
    if (holder == nullptr)
        return false;
    if (!holder->SetDataAndDict(owner, nullptr, 0, dictValue)) {
        // Until CreateInMemory takes it, the holder belongs to this method and must be freed here.
        delete holder;
        return false;
    }
    // Object 0 until the save gives the stream a number of the document.
    CDPKStream::CreateInMemory(out, owner, 1, 0, 0, holder);
    return out.IsStream();
}

void CDPKAnnotation::RemoveAppearance()
{
    if (m_appearance == nullptr)
        return;
    const CDPKValue& stream = m_appearance->Stream();
    const auto* object = stream.IsStream() ? static_cast<const CDPKStream*>(stream.GetObject()) : nullptr;
    // Only a stream that came from the file has anything to undo in the document. One made in
    // memory is simply discarded at the end, and the dictionary is left alone.
    if (object != nullptr && !object->IsInMemory()) {
        // Freeing needs an object number, so a stream without one gets no record, but its AP entry
        // is still removed.
        if (m_owner != nullptr && object->IsIndirect() && object->GetObjNum() > 0) {
            auto record = std::make_unique<CDPKNewObject>();
            record->value = stream;
            record->changeKind = CDPKNewObject::kFreed;
            m_owner->QueueObject(std::move(record));
        }
        // The whole AP goes, including appearances other than the normal one.
        if (CDPKDict* dict = m_dictionary.GetDict(); dict != nullptr)
            dict->Remove(DPKNames::AP);
        // Only an unchanged annotation is marked, so that one already new or deleted keeps that
        // state and Commit still handles it as such.
        if (m_changeState == kDPKChangeNone)
            m_changeState = kDPKChangeChanged;
    }
    // Comes last because stream and object above are reached through the appearance. A made look
    // is not touched here and goes on being shown.
    m_appearance.reset();
}
