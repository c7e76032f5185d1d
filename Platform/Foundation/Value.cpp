/*
 * Implements the value type over one variant: the factories choose the alternative, and the
 * converting reads visit it, falling back to zero, false or empty text. Arrays, dictionaries, data
 * and objects sit behind shared pointers, so copying a CValue copies only the pointer; Set, Remove
 * and Append are const yet change what all those copies see. Copy ends that sharing for
 * collections. Nothing here locks, so a value used by several threads needs its caller's lock, as
 * CUserDefaults holds.
 */
#include "Platform/Foundation/Value.h"

#include "Platform/Foundation/Text.h"

#include <charconv>
#include <cmath>
#include <ctime>

namespace pf {

namespace {

// Joins lambdas into one visitor by inheriting each call operator. In the visits below the lambda
// for the exact type wins over the const auto& one, which catches the remaining kinds.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and out-of-range values
// must be handled before the cast, which is undefined for them.
int64_t RealToInteger(double v)
{
    if (std::isnan(v))
        return 0;
    // As a double this literal rounds up to 2^63, the first value that does not fit, hence >= and
    // not >.
    if (v >= 9223372036854775807.0)
        return INT64_MAX;
    if (v <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

std::string RealToText(double v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 gives "0.1" and 5.0 gives "5". It adds no terminator, so the length
    // comes from r.ptr.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string DateToText(double seconds)
{
    // Floor, not a cast, so that times before 1970 round down too: -0.5 becomes -1 and prints as
    // 1969-12-31 23:59:59 +0000.
    const double whole = std::floor(seconds);
    // The negated test also catches NaN, which fails both comparisons and must not reach the cast
    // to time_t.
    if (!(whole > -1e15 && whole < 1e15))
        return std::string();
    const time_t t = static_cast<time_t>(whole);
    struct tm parts {};
    if (!gmtime_r(&t, &parts))
        return std::string();
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return buffer;
}

} // namespace

CValue CValue::Boolean(bool v) { return CValue(Storage(v)); }
// A negative number is kept as its two's complement bits: -1 has the same bits as UINT64_MAX, and
// only the flag tells them apart.
CValue CValue::Integer(int64_t v) { return CValue(Storage(IntegerValue{static_cast<uint64_t>(v), false})); }
// A value that fits the signed range is stored just as Integer stores it, so Unsigned(5) equals
// Integer(5).
CValue CValue::Unsigned(uint64_t v)
{
    // Only values above the signed range are kept apart as unsigned.
    return CValue(Storage(IntegerValue{v, v > static_cast<uint64_t>(INT64_MAX)}));
}
CValue CValue::Real(double v) { return CValue(Storage(v)); }
CValue CValue::Text(std::u16string v) { return CValue(Storage(std::move(v))); }
CValue CValue::TextUTF8(std::string_view utf8) { return Text(FromUTF8(utf8)); }
CValue CValue::Data(CData v) { return CValue(Storage(std::make_shared<CData>(std::move(v)))); }
CValue CValue::Date(double secondsSince1970) { return CValue(Storage(CDateValue{secondsSince1970})); }
CValue CValue::Array(CArray items) { return CValue(Storage(std::make_shared<CArray>(std::move(items)))); }
CValue CValue::Dictionary(CDictionary entries)
{
    return CValue(Storage(std::make_shared<CDictionary>(std::move(entries))));
}
CValue CValue::Rect(CRectValue v) { return CValue(Storage(v)); }
CValue CValue::Point(CPointValue v) { return CValue(Storage(v)); }
CValue CValue::Object(std::shared_ptr<void> object)
{
    // A null pointer gives a null value, so its kind is kNull and not kObject.
    if (!object)
        return CValue();
    return CValue(Storage(ObjectHolder{std::move(object)}));
}

EValueKind CValue::Kind() const
{
    // Indexed by the variant's position, so the order here must follow the alternatives of
    // Storage; a kind added there needs its entry at the same place.
    static constexpr EValueKind kinds[] = {EValueKind::kNull, EValueKind::kBoolean, EValueKind::kInteger,
                                           EValueKind::kReal, EValueKind::kText,    EValueKind::kData,
                                           EValueKind::kDate, EValueKind::kArray,   EValueKind::kDictionary,
                                           EValueKind::kRect, EValueKind::kPoint,   EValueKind::kObject};
    return kinds[m_storage.index()];
}

bool CValue::IsUnsigned() const
{
    const auto* i = std::get_if<IntegerValue>(&m_storage);
    return i && i->isUnsigned;
}

bool CValue::AsBool() const
{
    return std::visit(Overload{
                          [](bool v) { return v; },
                          [](const IntegerValue& v) { return v.bits != 0; },
                          [](double v) { return v != 0 && !std::isnan(v); },
                          [](const std::u16string& v) { return LeadingBool(v); },
                          [](const auto&) { return false; },
                      },
                      m_storage);
}

// A date reads as 0 here, although AsReal returns its seconds.
int64_t CValue::AsInteger() const
{
    return std::visit(Overload{
                          [](bool v) -> int64_t { return v ? 1 : 0; },
                          [](const IntegerValue& v) -> int64_t {
                              // An unsigned value above the signed range saturates.
                              return v.isUnsigned ? INT64_MAX : static_cast<int64_t>(v.bits);
                          },
                          [](double v) { return RealToInteger(v); },
                          [](const std::u16string& v) { return LeadingInteger(v); },
                          [](const auto&) -> int64_t { return 0; },
                      },
                      m_storage);
}

// An integer returns its raw bits, so Integer(-1) reads as UINT64_MAX, while a negative real reads
// as 0.
uint64_t CValue::AsUnsigned() const
{
    if (const auto* i = std::get_if<IntegerValue>(&m_storage))
        return i->bits;
    if (const auto* d = std::get_if<double>(&m_storage)) {
        // Written this way round so that NaN gives 0 as well.
        if (!(*d > 0))
            return 0;
        // The literal rounds to 2^64 as a double, so everything below it fits the cast.
        return *d >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(*d);
    }
    return static_cast<uint64_t>(AsInteger());
}

double CValue::AsReal() const
{
    return std::visit(Overload{
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](const IntegerValue& v) {
                              // The signed cast brings the minus sign back; without it -1 would
                              // read as about 1.8e19.
                              return v.isUnsigned ? static_cast<double>(v.bits)
                                                  : static_cast<double>(static_cast<int64_t>(v.bits));
                          },
                          [](double v) { return v; },
                          [](const std::u16string& v) { return LeadingReal(v); },
                          [](const CDateValue& v) { return v.seconds; },
                          [](const auto&) { return 0.0; },
                      },
                      m_storage);
}

std::u16string CValue::AsText() const
{
    if (const auto* t = std::get_if<std::u16string>(&m_storage))
        return *t;
    return FromUTF8(AsUTF8());
}

// Data, collections, rectangles, points and objects have no text form and give an empty string, as
// null does.
std::string CValue::AsUTF8() const
{
    return std::visit(Overload{
                          [](bool v) -> std::string { return v ? "1" : "0"; },
                          [](const IntegerValue& v) {
                              return v.isUnsigned ? std::to_string(v.bits)
                                                  : std::to_string(static_cast<int64_t>(v.bits));
                          },
                          [](double v) { return RealToText(v); },
                          [](const std::u16string& v) { return ToUTF8(v); },
                          [](const CDateValue& v) { return DateToText(v.seconds); },
                          [](const auto&) { return std::string(); },
                      },
                      m_storage);
}

const std::u16string* CValue::TextValue() const { return std::get_if<std::u16string>(&m_storage); }

// The pointer is borrowed: it lasts only while some CValue still holds the data.
const CData* CValue::DataBytes() const
{
    const auto* d = std::get_if<std::shared_ptr<CData>>(&m_storage);
    return d ? d->get() : nullptr;
}
const CDateValue* CValue::DateValue() const { return std::get_if<CDateValue>(&m_storage); }
const CRectValue* CValue::RectValue() const { return std::get_if<CRectValue>(&m_storage); }
const CPointValue* CValue::PointValue() const { return std::get_if<CPointValue>(&m_storage); }
std::shared_ptr<void> CValue::ObjectValue() const
{
    const auto* o = std::get_if<ObjectHolder>(&m_storage);
    return o ? o->object : nullptr;
}

// Const covers the handle, not the shared array, so callers can edit items through the result. The
// pointer is valid only while some CValue holds the array.
CArray* CValue::ArrayItems() const
{
    const auto* a = std::get_if<std::shared_ptr<CArray>>(&m_storage);
    return a ? a->get() : nullptr;
}

CDictionary* CValue::DictionaryEntries() const
{
    const auto* d = std::get_if<std::shared_ptr<CDictionary>>(&m_storage);
    return d ? d->get() : nullptr;
}

// A collection found here is still shared with the dictionary, so appending to it changes the
// stored one; use Copy to detach it.
CValue CValue::Get(std::u16string_view key) const
{
    const CDictionary* d = DictionaryEntries();
    if (!d)
        return CValue();
    const auto it = d->find(key);
    return it == d->end() ? CValue() : it->second;
}

// A null value is stored under its key and still counts as an entry; only Remove takes the key
// out.
bool CValue::Set(std::u16string_view key, CValue value) const
{
    CDictionary* d = DictionaryEntries();
    if (!d)
        return false;
    (*d)[std::u16string(key)] = std::move(value);
    return true;
}

// The result tells whether this is a dictionary, not whether the key was there: removing an absent
// key returns true.
bool CValue::Remove(std::u16string_view key) const
{
    CDictionary* d = DictionaryEntries();
    if (!d)
        return false;
    const auto it = d->find(key);
    if (it != d->end())
        d->erase(it);
    return true;
}

bool CValue::Append(CValue value) const
{
    CArray* a = ArrayItems();
    if (!a)
        return false;
    a->push_back(std::move(value));
    return true;
}

size_t CValue::Count() const
{
    if (const CArray* a = ArrayItems())
        return a->size();
    if (const CDictionary* d = DictionaryEntries())
        return d->size();
    return 0;
}

// An index past the end gives null, just as a stored null does; compare with Count to tell them
// apart.
CValue CValue::At(size_t index) const
{
    const CArray* a = ArrayItems();
    return a && index < a->size() ? (*a)[index] : CValue();
}

// Recurses through arrays and dictionaries. Data buffers stay shared like objects, but DataBytes
// offers them read-only.
CValue CValue::Copy() const
{
    if (const CArray* a = ArrayItems()) {
        CArray items;
        items.reserve(a->size());
        for (const CValue& v : *a)
            items.push_back(v.Copy());
        return Array(std::move(items));
    }
    if (const CDictionary* d = DictionaryEntries()) {
        CDictionary entries;
        // Entries arrive in key order, so each belongs at the end and the hint spares a search of
        // the new map.
        for (const auto& [key, v] : *d)
            entries.emplace_hint(entries.end(), key, v.Copy());
        return Dictionary(std::move(entries));
    }
    return *this;
}

bool CValue::operator==(const CValue& other) const
{
    // Kinds are not converted for comparison: Integer(1) differs from Real(1.0) and from
    // Boolean(true).
    if (m_storage.index() != other.m_storage.index())
        return false;
    // Shared pointers are followed to compare content, except for objects, which are equal only
    // when they are the same object. Two NaN reals count as equal, so such a value equals its own
    // copy.
    return std::visit(
        Overload{
            [](std::monostate, std::monostate) { return true; },
            [](bool a, bool b) { return a == b; },
            [](const IntegerValue& a, const IntegerValue& b) {
                return a.bits == b.bits && a.isUnsigned == b.isUnsigned;
            },
            [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); },
            [](const std::u16string& a, const std::u16string& b) { return a == b; },
            [](const std::shared_ptr<CData>& a, const std::shared_ptr<CData>& b) { return *a == *b; },
            [](const CDateValue& a, const CDateValue& b) { return a == b; },
            [](const std::shared_ptr<CArray>& a, const std::shared_ptr<CArray>& b) { return *a == *b; },
            [](const std::shared_ptr<CDictionary>& a, const std::shared_ptr<CDictionary>& b) { return *a == *b; },
            [](const CRectValue& a, const CRectValue& b) { return a == b; },
            [](const CPointValue& a, const CPointValue& b) { return a == b; },
            [](const ObjectHolder& a, const ObjectHolder& b) { return a.object == b.object; },
            [](const auto&, const auto&) { return false; },
        },
        m_storage, other.m_storage);
}

} // namespace pf
