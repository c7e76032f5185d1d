// The animator factory: from an item's kind, the kind of unit its page
// object shows and the attribute it names, the holder of the value, how the
// value is read, written and parsed, and the animator family that moves it.
// Animation writes through plain stores and model setters that mark nothing
// modified: an animated value lives in its holder only between Apply and
// Restore, and a book never saves it.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "Engine/Base/GeometryText.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Interactive/AttributeAnimator.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// An indefinite time carries 0 as its number, so callers must test the flag before they compare or
// add the value.
CDuration Indefinite() { return CDuration{0, true}; }

// Indefinite absorbs: 500 plus indefinite stays indefinite, while 500 plus 1000 gives 1500.
// InitTiming uses this for the repeat limit and for the shift by base.
CDuration Sum(const CDuration& a, const CDuration& b)
{
    return a.indefinite || b.indefinite ? Indefinite() : CDuration{a.value + b.value, false};
}

// An indefinite operand loses to a definite one, so InitTiming can start from an indefinite end
// and narrow it with each limit it finds. Two indefinite times give an indefinite result.
CDuration Earlier(const CDuration& a, const CDuration& b)
{
    if (a.indefinite)
        return b;
    if (b.indefinite)
        return a;
    return a.value <= b.value ? a : b;
}

// --- value parsers --------------------------------------------------------

bool ParseFloat(const wchar_t* text, float* out)
{
    *out = static_cast<float>(WideToDouble(text));
    // The conversion reports no failure here, so the number parsers accept every text; only the
    // point, colour and name parsers can reject one.
    return true;
}

bool ParseDouble(const wchar_t* text, double* out)
{
    *out = WideToDouble(text);
    return true;
}

// A null result from the reader means the text was not a point, and becomes false here.
bool ParsePoint(const wchar_t* text, CDoubleVector* out) { return ParseDoublePoint(text, *out) != nullptr; }

bool ParseBool(const wchar_t* text, bool* out)
{
    *out = ParseBoolText(text);
    return true;
}

bool ParseInt(const wchar_t* text, int32_t* out)
{
    *out = WideToInt(text);
    return true;
}

bool ParseColor(const wchar_t* text, CColorValue* out) { return ParseColorValue(text, out) != nullptr; }

// Matches the text against a list, ignoring case, and gives the position of the match as the
// value. The order of each list is therefore part of the stored coding and must not be rearranged.
// On false, out is left untouched.
bool ParseName(const wchar_t* text, const wchar_t* const* names, int count, int32_t* out)
{
    // Null or empty text stops here, before the comparison is reached.
    if (text == nullptr || *text == 0)
        return false;
    for (int n = 0; n < count; ++n)
        if (WideCompareNoCase(text, names[n]) == 0) {
            *out = n;
            return true;
        }
    return false;
}

// The rule is stored counting from 1: "NonZero" is index 0 and gives 1, "even-odd" is index 1 and
// gives 2. The local index keeps out untouched when the name is unknown.
bool ParseRule(const wchar_t* text, int32_t* out)
{
    static constexpr const wchar_t* kNames[] = {L"NonZero", L"Even-Odd"};
    int32_t index = 0;
    if (!ParseName(text, kNames, 2, &index))
        return false;
    *out = index + 1;
    return true;
}

// The list position is the value itself, 0 to 2, which is the same range the shading setters keep
// with InRange.
bool ParseMapType(const wchar_t* text, int32_t* out)
{
    static constexpr const wchar_t* kNames[] = {L"Direct", L"Repeat", L"Reflect"};
    return ParseName(text, kNames, 3, out);
}

bool ParseReflect(const wchar_t* text, int32_t* out) { return ParseReflectMethod(text, out); }

// A value kept when it lies in 0..last, else 0: how the units store their
// coded settings.
int32_t InRange(int32_t value, int32_t last) { return value >= 0 && value <= last ? value : 0; }

// --- making one animator --------------------------------------------------

enum : unsigned { kBySimple = 1u << CXEKAnimation::kSimple, kBySet = 1u << CXEKAnimation::kSet,
                  // Each mask is 1 shifted by the kind's number, the same shift Make applies to
                  // the item's kind, so a row can accept several kinds by joining masks with |.
                  // Motion items have no mask because they take another route in
                  // XEKCreateAnimatorForItem.
                  kByColor = 1u << CXEKAnimation::kColor };

// Creates an animator of the given family and hands it to the caller, who owns it. A failed
// allocation and a refused Init both end as null, and in the second case the animator is deleted
// first, so nothing half set up leaves this function.
template <class Animator, class Binding>
CXEKAnimator* Initialised(const Binding& binding, CXEKAnimation* item, const CDuration& base)
{
    auto* animator = new (std::nothrow) Animator();
    if (animator != nullptr && !animator->Init(binding, item, base)) {
        delete animator;
        animator = nullptr;
    }
    return animator;
}

// The animator of the family the item's kind and the value type call for,
// when the row accepts the item's kind; a null holder (no DrawParam) fails.
template <class T, class Holder>
CXEKAnimator* Make(unsigned kinds, CXEKAnimation* item, const CDuration& base, Holder* holder, T (*get)(const Holder*),
                   void (*set)(Holder*, const T&), bool (*parse)(const wchar_t*, T*))
{
    const int kind = item->GetKind();
    // The holder is tested before a binding is made, so the get and set functions are not given a
    // null holder.
    if (holder == nullptr || (kinds & (1u << kind)) == 0)
        return nullptr;
    const XEKAnimBinding<T, Holder> binding{holder, get, set, parse};
    // A set item only needs a value it can parse and store, so this family serves each value type,
    // including bool and coded integers.
    if (kind == CXEKAnimation::kSet)
        return Initialised<CXEKSetAnimator<T, Holder>>(binding, item, base);
    // The compile-time branches keep the colour family to colours and the simple family to float,
    // double and points. A plain if would instantiate the arithmetic of those families for types
    // such as bool as well.
    if constexpr (std::is_same_v<T, CColorValue>) {
        if (kind == CXEKAnimation::kColor)
            return Initialised<CXEKColorAnimator<Holder>>(binding, item, base);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, CDoubleVector>) {
        if (kind == CXEKAnimation::kSimple)
            return Initialised<CXEKSimpleAnimator<T, Holder>>(binding, item, base);
    }
    // Reached when a row's mask allows a kind that its value type has no family for, such as
    // kBySimple on a bool.
    return nullptr;
}

// Attribute names are matched without regard to case, so "fillcolor" finds the FillColor row.
bool Is(const wchar_t* name, const wchar_t* attribute) { return WideCompareNoCase(name, attribute) == 0; }

// "Ellipse[i].<field>" and "Point[i].<field>": the index when the name has
// the prefix and field and the index is 0..last, else -1.
int IndexedName(const wchar_t* name, const wchar_t* prefix, int last, const wchar_t* field)
{
    // Builds each candidate name in full and compares it. With prefix Ellipse, last 1 and field
    // Radius, "ellipse[1].radius" gives 1 and "Ellipse[2].Radius" gives -1. The index is written
    // as one digit, so last must not exceed 9.
    for (int index = 0; index <= last; ++index) {
        CWideString expected(prefix);
        expected.AppendChar(L'[');
        expected.AppendChar(static_cast<wchar_t>(L'0' + index));
        expected += L"].";
        expected += field;
        if (Is(name, expected.GetString()))
            return index;
    }
    return -1;
}

// --- the rows, by unit kind --------------------------------------------------

CXEKAnimator* ForText(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKTextUnit* text)
{
    // The + turns each lambda into a plain function pointer, without which Make could not deduce
    // its value and holder types. The getter, setter and parser must agree on exactly the same
    // value type, or the row does not compile.
    if (Is(name, L"Size"))
        return Make(kBySimple | kBySet, item, base, text, +[](const CXEKTextUnit* u) { return u->size; },
                    +[](CXEKTextUnit* u, const double& v) { u->SetSizeValue(v); }, ParseDouble);
    if (Is(name, L"HScale"))
        return Make(kBySimple | kBySet, item, base, text, +[](const CXEKTextUnit* u) { return u->hScale; },
                    +[](CXEKTextUnit* u, const double& v) { u->hScale = v; }, ParseDouble);
    if (Is(name, L"Stroke"))
        return Make(kBySet, item, base, text, +[](const CXEKTextUnit* u) { return u->stroke; },
                    +[](CXEKTextUnit* u, const bool& v) { u->stroke = v; }, ParseBool);
    if (Is(name, L"Fill"))
        return Make(kBySet, item, base, text, +[](const CXEKTextUnit* u) { return u->fill; },
                    +[](CXEKTextUnit* u, const bool& v) { u->fill = v; }, ParseBool);
    // Both directions are read as plain integers with no range test in this row; the number goes
    // to the unit's setter as parsed.
    if (Is(name, L"ReadDirection"))
        return Make(kBySet, item, base, text, +[](const CXEKTextUnit* u) { return u->readDirection; },
                    +[](CXEKTextUnit* u, const int32_t& v) { u->SetReadDirectionValue(v); }, ParseInt);
    if (Is(name, L"CharDirection"))
        return Make(kBySet, item, base, text, +[](const CXEKTextUnit* u) { return u->charDirection; },
                    +[](CXEKTextUnit* u, const int32_t& v) { u->SetCharDirectionValue(v); }, ParseInt);
    return nullptr;
}

CXEKAnimator* ForPath(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKPathUnit* path)
{
    if (Is(name, L"Stroke"))
        return Make(kBySet, item, base, path, +[](const CXEKPathUnit* u) { return u->stroke; },
                    +[](CXEKPathUnit* u, const bool& v) { u->stroke = v; }, ParseBool);
    if (Is(name, L"Fill"))
        return Make(kBySet, item, base, path, +[](const CXEKPathUnit* u) { return u->fill; },
                    +[](CXEKPathUnit* u, const bool& v) { u->fill = v; }, ParseBool);
    // ParseRule yields only 1 or 2, so the parsed value is stored without InRange.
    if (Is(name, L"Rule"))
        return Make(kBySet, item, base, path, +[](const CXEKPathUnit* u) { return u->rule; },
                    +[](CXEKPathUnit* u, const int32_t& v) { u->rule = v; }, ParseRule);
    return nullptr;
}

// The line width and colours text and path units draw with.
CXEKAnimator* ForDrawParam(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKDrawParam* param,
                           bool* matched)
{
    *matched = true;
    // matched says that the name belongs to the draw parameter, even when the result is null. A
    // simple item naming FillColor gets null with matched true, so the caller stops there and does
    // not try the unit's own rows.
    if (Is(name, L"Width"))
        return Make(kBySimple | kBySet, item, base, param,
                    +[](const CXEKDrawParam* p) { return p->GetLineWidth(); },
                    +[](CXEKDrawParam* p, const double& v) { p->SetLineWidth(v); }, ParseDouble);
    if (Is(name, L"FillColor"))
        return Make(kBySet | kByColor, item, base, param,
                    +[](const CXEKDrawParam* p) { return p->GetFillColorOrDefault(); },
                    +[](CXEKDrawParam* p, const CColorValue& v) { p->SetShownFillColor(v); }, ParseColor);
    if (Is(name, L"StrokeColor"))
        return Make(kBySet | kByColor, item, base, param,
                    +[](const CXEKDrawParam* p) { return p->GetStrokeColorOrDefault(); },
                    +[](CXEKDrawParam* p, const CColorValue& v) { p->SetShownStrokeColor(v); }, ParseColor);
    *matched = false;
    return nullptr;
}

CXEKAnimator* ForImage(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKImageUnit* image)
{
    // Sizes take simple and set items but not colour items, since a colour item has no meaning for
    // a double.
    if (Is(name, L"UnitWidth"))
        return Make(kBySimple | kBySet, item, base, image, +[](const CXEKImageUnit* u) { return u->unitWidth; },
                    +[](CXEKImageUnit* u, const double& v) { u->unitWidth = v; }, ParseDouble);
    if (Is(name, L"UnitHeight"))
        return Make(kBySimple | kBySet, item, base, image, +[](const CXEKImageUnit* u) { return u->unitHeight; },
                    +[](CXEKImageUnit* u, const double& v) { u->unitHeight = v; }, ParseDouble);
    return nullptr;
}

CXEKAnimator* ForComposite(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKCompositeUnit* unit)
{
    // For a composite unit Width is the unit's own width, whereas for text and path units the same
    // name reaches the line width of the draw parameter.
    if (Is(name, L"Width"))
        return Make(kBySimple | kBySet, item, base, unit, +[](const CXEKCompositeUnit* u) { return u->width; },
                    +[](CXEKCompositeUnit* u, const double& v) { u->width = v; }, ParseDouble);
    if (Is(name, L"Height"))
        return Make(kBySimple | kBySet, item, base, unit, +[](const CXEKCompositeUnit* u) { return u->height; },
                    +[](CXEKCompositeUnit* u, const double& v) { u->height = v; }, ParseDouble);
    return nullptr;
}

CXEKAnimator* ForAxial(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKAxialShading* s)
{
    if (Is(name, L"StartPoint"))
        return Make(kBySimple | kBySet, item, base, s, +[](const CXEKAxialShading* u) { return u->startPoint; },
                    +[](CXEKAxialShading* u, const CDoubleVector& v) { u->startPoint = v; }, ParsePoint);
    if (Is(name, L"EndPoint"))
        return Make(kBySimple | kBySet, item, base, s, +[](const CXEKAxialShading* u) { return u->endPoint; },
                    +[](CXEKAxialShading* u, const CDoubleVector& v) { u->endPoint = v; }, ParsePoint);
    if (Is(name, L"MapUnit"))
        return Make(kBySimple | kBySet, item, base, s, +[](const CXEKAxialShading* u) { return u->mapUnit; },
                    +[](CXEKAxialShading* u, const double& v) { u->mapUnit = v; }, ParseDouble);
    // MapType is a name turned into 0 to 2, so it can be set but not interpolated.
    if (Is(name, L"MapType"))
        return Make(kBySet, item, base, s, +[](const CXEKAxialShading* u) { return u->mapType; },
                    +[](CXEKAxialShading* u, const int32_t& v) { u->mapType = InRange(v, 2); }, ParseMapType);
    // Extend is given as a number here, not a name, so any integer can arrive. InRange keeps 0 to
    // 3 and turns others into 0: a text of 5 stores 0.
    if (Is(name, L"Extend"))
        return Make(kBySet, item, base, s, +[](const CXEKAxialShading* u) { return u->extend; },
                    +[](CXEKAxialShading* u, const int32_t& v) { u->extend = InRange(v, 3); }, ParseInt);
    if (Is(name, L"StartColor"))
        return Make(kBySet | kByColor, item, base, s, +[](const CXEKAxialShading* u) { return u->startValue; },
                    +[](CXEKAxialShading* u, const CColorValue& v) { u->startValue = v; }, ParseColor);
    if (Is(name, L"EndColor"))
        return Make(kBySet | kByColor, item, base, s, +[](const CXEKAxialShading* u) { return u->endValue; },
                    +[](CXEKAxialShading* u, const CColorValue& v) { u->endValue = v; }, ParseColor);
    return nullptr;
}

// An ellipse or vertex of a shading's list, looked up at each call; the
// factory has checked that the entry exists.
template <int Index>
XEKShadingEllipse& EllipseAt(const CXEKRadialShading* s)
{
    // The getters and setters are plain function pointers and cannot capture an index, so the
    // index is a template argument. There is no bounds test here, as ForRadial makes it once when
    // the animator is created; the list must keep that entry for as long as the animator is used.
    return *(*s->ellipse)[Index];
}

template <int Index>
XEKShadingPoint& PointAt(const CXEKTriangleShading* s)
{
    // As with EllipseAt, the list is neither tested for null nor for length at this point and
    // relies on the count test in ForTriangle.
    return *(*s->point)[Index];
}

// Makes the row for one field of the ellipse numbered Index. The field arrives already stripped of
// its prefix, as one of the names in ForRadial's list.
template <int Index>
CXEKAnimator* ForEllipse(const wchar_t* field, CXEKAnimation* item, const CDuration& base, CXEKRadialShading* s)
{
    using R = CXEKRadialShading;
    if (Is(field, L"Center"))
        return Make(kBySimple | kBySet, item, base, s, +[](const R* u) { return EllipseAt<Index>(u).center; },
                    +[](R* u, const CDoubleVector& v) { EllipseAt<Index>(u).center = v; }, ParsePoint);
    if (Is(field, L"Radius"))
        return Make(kBySimple | kBySet, item, base, s, +[](const R* u) { return EllipseAt<Index>(u).radius; },
                    +[](R* u, const double& v) { EllipseAt<Index>(u).radius = v; }, ParseDouble);
    // An ellipse's Extend is a bool of its own, unlike the 0 to 3 number an axial shading keeps
    // under the same name.
    if (Is(field, L"Extend"))
        return Make(kBySet, item, base, s, +[](const R* u) { return EllipseAt<Index>(u).extend; },
                    +[](R* u, const bool& v) { EllipseAt<Index>(u).extend = v; }, ParseBool);
    if (Is(field, L"Color"))
        return Make(kBySet | kByColor, item, base, s, +[](const R* u) { return EllipseAt<Index>(u).value; },
                    +[](R* u, const CColorValue& v) { EllipseAt<Index>(u).value = v; }, ParseColor);
    return nullptr;
}

CXEKAnimator* ForRadial(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKRadialShading* s)
{
    if (Is(name, L"MapUnit"))
        return Make(kBySimple | kBySet, item, base, s, +[](const CXEKRadialShading* u) { return u->mapUnit; },
                    +[](CXEKRadialShading* u, const double& v) { u->mapUnit = v; }, ParseDouble);
    if (Is(name, L"Eccentricity"))
        return Make(kBySimple | kBySet, item, base, s, +[](const CXEKRadialShading* u) { return u->eccentricity; },
                    +[](CXEKRadialShading* u, const double& v) { u->eccentricity = v; }, ParseDouble);
    if (Is(name, L"Angle"))
        return Make(kBySimple | kBySet, item, base, s, +[](const CXEKRadialShading* u) { return u->angle; },
                    +[](CXEKRadialShading* u, const double& v) { u->angle = v; }, ParseDouble);
    if (Is(name, L"MapType"))
        return Make(kBySet, item, base, s, +[](const CXEKRadialShading* u) { return u->mapType; },
                    +[](CXEKRadialShading* u, const int32_t& v) { u->mapType = InRange(v, 2); }, ParseMapType);
    // Each field is tried with both indexes. "Ellipse[1].Radius" misses on Center, matches on
    // Radius with index 1, and then needs a list of at least two ellipses.
    static constexpr const wchar_t* kFields[] = {L"Center", L"Radius", L"Extend", L"Color"};
    for (const wchar_t* field : kFields) {
        const int index = IndexedName(name, L"Ellipse", 1, field);
        if (index < 0)
            continue;
        // A name past the shading's ellipses would read and write past them.
        const int count = s->ellipse != nullptr ? static_cast<int>(s->ellipse->size()) : 0;
        // A missing list counts as 0 entries, so every index is refused; with a single ellipse,
        // index 0 passes and index 1 does not.
        if (index >= count)
            return nullptr;
        // Turns the index known at run time into the template argument. IndexedName was limited to
        // 1, so anything other than 0 is 1.
        return index == 0 ? ForEllipse<0>(field, item, base, s) : ForEllipse<1>(field, item, base, s);
    }
    return nullptr;
}

// Makes the row for one field of the vertex numbered Index; the position can be interpolated or
// set, the colour set or animated by a colour item.
template <int Index>
CXEKAnimator* ForVertex(const wchar_t* field, CXEKAnimation* item, const CDuration& base, CXEKTriangleShading* s)
{
    using T = CXEKTriangleShading;
    if (Is(field, L"Pos"))
        return Make(kBySimple | kBySet, item, base, s, +[](const T* u) { return PointAt<Index>(u).pos; },
                    +[](T* u, const CDoubleVector& v) { PointAt<Index>(u).pos = v; }, ParsePoint);
    if (Is(field, L"Color"))
        return Make(kBySet | kByColor, item, base, s, +[](const T* u) { return PointAt<Index>(u).value; },
                    +[](T* u, const CColorValue& v) { PointAt<Index>(u).value = v; }, ParseColor);
    return nullptr;
}

CXEKAnimator* ForTriangle(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKTriangleShading* s)
{
    static constexpr const wchar_t* kFields[] = {L"Pos", L"Color"};
    for (const wchar_t* field : kFields) {
        const int index = IndexedName(name, L"Point", 2, field);
        if (index < 0)
            continue;
        const int count = s->point != nullptr ? static_cast<int>(s->point->size()) : 0;
        // Same guard as for ellipses: a name such as "Point[2].Pos" on a list of two vertices gets
        // no animator.
        if (index >= count)
            return nullptr;
        // The search stopped at index 2, so the default branch stands for 2 and nothing else.
        switch (index) {
        case 0:
            return ForVertex<0>(field, item, base, s);
        case 1:
            return ForVertex<1>(field, item, base, s);
        default:
            return ForVertex<2>(field, item, base, s);
        }
    }
    return nullptr;
}

// The pattern keeps each step behind a pointer that may be null. The pointer is taken by reference
// so that a newly allocated double lands in the unit itself; later writes reuse it, so animation
// does not allocate for each frame. If the allocation fails, the pointer stays null and the value
// is dropped.
void StoreAnimatorFactoryStep(double*& step, double value)
{
    if (step == nullptr)
        step = new (std::nothrow) double(value);
    else
        *step = value;
}

CXEKAnimator* ForPattern(const wchar_t* name, CXEKAnimation* item, const CDuration& base, CXEKPatternUnit* p)
{
    using P = CXEKPatternUnit;
    if (Is(name, L"Width"))
        return Make(kBySimple | kBySet, item, base, p, +[](const P* u) { return u->width; },
                    +[](P* u, const double& v) { u->width = v; }, ParseDouble);
    if (Is(name, L"Height"))
        return Make(kBySimple | kBySet, item, base, p, +[](const P* u) { return u->height; },
                    +[](P* u, const double& v) { u->height = v; }, ParseDouble);
    if (Is(name, L"ViewportOrg"))
        return Make(kBySimple | kBySet, item, base, p, +[](const P* u) { return u->viewportOrg; },
                    +[](P* u, const CDoubleVector& v) { u->viewportOrg = v; }, ParsePoint);
    // The value is read through GetXStep rather than the field, because the field is a pointer and
    // may be null before the first write.
    if (Is(name, L"XStep"))
        return Make(kBySimple | kBySet, item, base, p, +[](const P* u) { return u->GetXStep(); },
                    +[](P* u, const double& v) { StoreAnimatorFactoryStep(u->xStep, v); }, ParseDouble);
    if (Is(name, L"YStep"))
        return Make(kBySimple | kBySet, item, base, p, +[](const P* u) { return u->GetYStep(); },
                    +[](P* u, const double& v) { StoreAnimatorFactoryStep(u->yStep, v); }, ParseDouble);
    // The four reflect names give 0 to 3, which is the range InRange keeps here.
    if (Is(name, L"ReflectMethod"))
        return Make(kBySet, item, base, p, +[](const P* u) { return u->reflectMethod; },
                    +[](P* u, const int32_t& v) { u->reflectMethod = InRange(v, 3); }, ParseReflect);
    return nullptr;
}

} // namespace

// --- timing -------------------------------------------------------------------

int CXEKAnimator::InitTiming(const CXEKAnimation* animation, const CDuration& base)
{
    // On a result of 1, begin, duration and end may already have been overwritten, so the animator
    // must not be used after a failure.
    if (animation == nullptr)
        return 1;
    begin = animation->begin;
    // A duration of 0 counts as not given, while an indefinite one counts as given and goes to the
    // other branch.
    if (!XEKIsTimeGiven(animation->duration)) {
        // The End then also serves as the simple duration.
        if (!XEKIsTimeGiven(animation->end))
            return 1;
        duration = animation->end;
        end = animation->end;
    } else {
        duration = animation->duration;
        end = Indefinite();
        // Becomes true once a repeat limit is given, even an indefinite one. An item that repeats
        // forever is thus accepted with an indefinite end, while a duration with neither repeat
        // nor End is refused.
        bool bounded = false;
        if (XEKIsTimeGiven(animation->repeatDuration)) {
            end = Earlier(end, Sum(begin, animation->repeatDuration));
            bounded = true;
        }
        if (XEKIsTimeGiven(animation->repeatCount)) {
            const CDuration& count = animation->repeatCount;
            // The count may be fractional: begin 500, duration 1000 and count 2.5 end at 3000. One
            // indefinite part makes the whole product indefinite.
            const CDuration repeated = duration.indefinite || count.indefinite || begin.indefinite
                                           ? Indefinite()
                                           : CDuration{begin.value + duration.value * count.value, false};
            // The earliest limit wins: with begin 500, a repeat duration of 2000 gives 2500, three
            // repeats of 1000 give 3500 and an End of 4000 changes nothing, so the end is 2500.
            end = Earlier(end, repeated);
            bounded = true;
        }
        if (XEKIsTimeGiven(animation->end))
            end = Earlier(end, animation->end);
        else if (!bounded)
            return 1;
    }
    // The comparisons are written as negations so that a value that is not a number is refused
    // along with an empty interval or a duration of 0 or less. GetProgress divides by the duration
    // later.
    if (begin.indefinite || (!end.indefinite && !(end.value > begin.value)) ||
        (!duration.indefinite && !(duration.value > 0)))
        return 1;
    // The shift comes after the tests, which compare the item's own times. Begin and end move
    // together, but the duration is a length and does not; an indefinite base makes both ends
    // indefinite.
    begin = Sum(begin, base);
    end = Sum(end, base);
    freeze = animation->fill == 1;
    additive = animation->additive == 1;
    accumulate = animation->accumulate == 1;
    return 0;
}

// Works in two stages: first it decides whether the moment lies before, within or after the active
// interval, then, if fraction is wanted, it turns the moment into a count of iterations. On false,
// fraction is not written.
bool CXEKAnimator::GetProgress(uint32_t atStep, const CDuration* time, double* fraction) const
{
    // An animator of a later step has not started yet; one of an earlier step is past its end
    // whatever the time is.
    if (step > atStep || time == nullptr)
        return false;
    double t = 0;
    bool over = step < atStep;
    bool tIndefinite = false;
    if (!over) {
        // With an indefinite begin only an indefinite moment qualifies. With a definite begin, an
        // indefinite moment always counts as after it.
        if (begin.indefinite ? !time->indefinite : (!time->indefinite && time->value < begin.value))
            return false;
        if (end.indefinite) {
            t = time->value;
            // The flag travels with t, since the number of an indefinite moment means nothing.
            tIndefinite = time->indefinite;
        } else if (!time->indefinite && time->value <= end.value) {
            // The end itself still belongs to the interval, so the final value is shown at that
            // moment even without freeze. An indefinite moment is past any definite end.
            t = time->value;
        } else {
            over = true;
        }
    }
    if (over) {
        if (!freeze)
            return false;
        // A frozen animator holds the state of its end, not of the moment asked for: with begin
        // 500, duration 1000 and end 3000, every later moment gives 2.5 iterations.
        t = end.value;
        tIndefinite = end.indefinite;
    }
    // A caller without fraction learns only whether the animator acts, so it can get true at an
    // indefinite moment where a caller asking for progress gets false.
    if (fraction == nullptr)
        return true;
    // Only definite moments of a definite iteration have a progress.
    if (tIndefinite || begin.indefinite || duration.indefinite || !(duration.value > 0))
        return false;
    // Counts iterations from begin: with begin 500 and duration 1000, time 2750 gives 2.25. With
    // accumulate that is the result; otherwise the whole part is dropped and 0.25 remains.
    double x = (t - begin.value) / duration.value;
    // Refuses a negative result and one that is not a number, so the conversion to an integer
    // below starts from a value of at least 0.
    if (!(x >= 0))
        return false;
    if (!accumulate && x > 0) {
        // The last moment of an iteration shows its final value. The whole
        // part of a positive x below 2^52 is its conversion to an integer
        // (what floor gives, without the library call every animation frame
        // paid for); from 2^52 on x is whole.
        x -= x < 0x1p52 ? static_cast<double>(static_cast<int64_t>(x)) : x;
        // At time 2500 in that example x is exactly 2, its remainder is 0, and 1 is reported so
        // the value does not jump back to the start. At begin itself x is 0, skips this block and
        // stays 0.
        if (x == 0)
            x = 1;
    }
    *fraction = x;
    return true;
}

// --- the factory ----------------------------------------------------------------

bool ParseReflectMethod(const wchar_t* text, int32_t* out)
{
    static constexpr const wchar_t* kNames[] = {L"Normal", L"Row", L"Column", L"RowAndColumn"};
    // ParseName writes through out without testing it, so a null out is refused first.
    return out != nullptr && ParseName(text, kNames, 4, out);
}

CXEKAnimator* XEKCreateAnimator(CXEKPageObject* pageObject, CXEKAnimation* item, const CDuration& base)
{
    if (pageObject == nullptr || item == nullptr)
        return nullptr;
    CXEKGraphicUnit* unit = pageObject->GetUnit();
    // Only an item that names an attribute can be handled here; the other classes yield null from
    // the cast and get no animator.
    auto* named = dynamic_cast<CXEKAttributeAnimation*>(item);
    if (unit == nullptr || named == nullptr || named->attributeName.IsEmpty())
        return nullptr;
    const wchar_t* name = named->attributeName.GetString();
    // Alpha, _Offset and Invisible are tried before the unit's kind is looked at, so they work for
    // every kind of unit, including those the switch does not list.
    if (Is(name, L"Alpha"))
        return Make(kBySimple | kBySet, item, base, unit, +[](const CXEKGraphicUnit* u) { return u->alpha; },
                    +[](CXEKGraphicUnit* u, const float& v) { u->alpha = v; }, ParseFloat);
    // The offset belongs to the page object, not to the unit, so the page object is the holder.
    // Its two array elements are joined into one point so that both coordinates move under a
    // single animator.
    if (Is(name, L"_Offset"))
        return Make(kBySimple | kBySet, item, base, pageObject,
                    +[](const CXEKPageObject* o) { return CDoubleVector(o->offset[0], o->offset[1]); },
                    +[](CXEKPageObject* o, const CDoubleVector& v) {
                        o->offset[0] = v.x;
                        o->offset[1] = v.y;
                    },
                    ParsePoint);
    if (Is(name, L"Invisible"))
        return Make(kBySet, item, base, unit, +[](const CXEKGraphicUnit* u) { return u->invisible; },
                    +[](CXEKGraphicUnit* u, const bool& v) { u->invisible = v; }, ParseBool);
    // The unit's own class decides; a kind reported by a class that is not
    // that kind's gets no rows.
    bool matched = false;
    switch (unit->GetResourceKind()) {
    case kXEKKindText: {
        // The draw parameter's rows go first. When they do not match, animator is null, so calling
        // ForText afterwards loses no object.
        CXEKAnimator* animator = ForDrawParam(name, item, base, pageObject->GetDrawParam(), &matched);
        auto* text = dynamic_cast<CXEKTextUnit*>(unit);
        return matched || text == nullptr ? animator : ForText(name, item, base, text);
    }
    case kXEKKindPath: {
        CXEKAnimator* animator = ForDrawParam(name, item, base, pageObject->GetDrawParam(), &matched);
        auto* path = dynamic_cast<CXEKPathUnit*>(unit);
        return matched || path == nullptr ? animator : ForPath(name, item, base, path);
    }
    case kXEKKindImage: {
        auto* image = dynamic_cast<CXEKImageUnit*>(unit);
        return image != nullptr ? ForImage(name, item, base, image) : nullptr;
    }
    case kXEKKindComposite: {
        auto* composite = dynamic_cast<CXEKCompositeUnit*>(unit);
        return composite != nullptr ? ForComposite(name, item, base, composite) : nullptr;
    }
    case kXEKKindShading:
        // One resource kind covers three shading classes, so the casts are tried in turn; a
        // shading of another class gets no animator.
        if (auto* axial = dynamic_cast<CXEKAxialShading*>(unit))
            return ForAxial(name, item, base, axial);
        if (auto* radial = dynamic_cast<CXEKRadialShading*>(unit))
            return ForRadial(name, item, base, radial);
        if (auto* triangle = dynamic_cast<CXEKTriangleShading*>(unit))
            return ForTriangle(name, item, base, triangle);
        return nullptr;
    case kXEKKindPattern: {
        auto* pattern = dynamic_cast<CXEKPatternUnit*>(unit);
        return pattern != nullptr ? ForPattern(name, item, base, pattern) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Sends the item to the creator for its kind and then ties the result to its step and page object.
// Either creator may return null, which is passed on.
CXEKAnimator* XEKCreateAnimatorForItem(uint32_t step, CXEKPageObject* pageObject, CXEKAnimation* item,
                                       const CDuration& base)
{
    if (pageObject == nullptr || item == nullptr)
        return nullptr;
    CXEKAnimator* animator = nullptr;
    switch (item->GetKind()) {
    case CXEKAnimation::kSimple:
    case CXEKAnimation::kSet:
    case CXEKAnimation::kColor:
        animator = XEKCreateAnimator(pageObject, item, base);
        break;
    case CXEKAnimation::kMotion:
        animator = XEKCreateMotionAnimator(pageObject, item, base);
        break;
    // A kind without a creator leaves animator null.
    default:
        break;
    }
    // GetProgress compares the stored step, so it must be set before the animator is used; until
    // then the animator behaves as one of step 0.
    if (animator != nullptr) {
        animator->item = item;
        animator->step = step;
        animator->pageObject = pageObject;
    }
    return animator;
}
