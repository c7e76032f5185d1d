// The value tree of property lists, JSON and user defaults: null, boolean,
// 64-bit integer (signed or unsigned), real, text, data, date, and shared
// mutable arrays and dictionaries; rectangle, point and object values live in
// memory only and no file format holds them. Copies of a CValue share its
// array or dictionary, as references to a mutable collection do; Copy()
// makes a deep copy.
//
// Reads convert as text fields and stored numbers are read: a boolean reads
// as the integer 1, the integer 11 as the text "11", the text "12abc" as 12,
// and anything absent or of another kind as 0, 0.0, false or empty.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pf {

class CValue;
using CArray = std::vector<CValue>;
// Keys compare by UTF-16 unit, so written dictionaries come out sorted.
using CDictionary = std::map<std::u16string, CValue, std::less<>>;
using CData = std::vector<uint8_t>;

enum class EValueKind {
    kNull,
    kBoolean,
    kInteger,
    kReal,
    kText,
    kData,
    kDate,
    kArray,
    kDictionary,
    kRect,
    kPoint,
    kObject
};

struct CRectValue {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CRectValue&) const = default;
};
struct CPointValue {
    double x = 0, y = 0;
    bool operator==(const CPointValue&) const = default;
};
// A date: seconds since 1970-01-01 00:00:00 UTC.
struct CDateValue {
    double seconds = 0;
    bool operator==(const CDateValue&) const = default;
};

class CValue {
public:
    CValue() = default;
    static CValue Boolean(bool v);
    static CValue Integer(int64_t v);
    static CValue Unsigned(uint64_t v);
    static CValue Real(double v);
    static CValue Text(std::u16string v);
    static CValue TextUTF8(std::string_view utf8);
    static CValue Data(CData v);
    static CValue Date(double secondsSince1970);
    static CValue Array(CArray items = {});
    static CValue Dictionary(CDictionary entries = {});
    static CValue Rect(CRectValue v);
    static CValue Point(CPointValue v);
    static CValue Object(std::shared_ptr<void> object);

    EValueKind Kind() const;
    bool IsNull() const { return Kind() == EValueKind::kNull; }
    // An integer that is above the signed range (set with Unsigned).
    bool IsUnsigned() const;

    // Converting reads (see the file comment).
    bool AsBool() const;
    int64_t AsInteger() const;
    uint64_t AsUnsigned() const;
    double AsReal() const;
    std::u16string AsText() const;
    std::string AsUTF8() const;

    // Kind-exact access: empty or null for another kind.
    const std::u16string* TextValue() const;
    const CData* DataBytes() const;
    const CDateValue* DateValue() const;
    const CRectValue* RectValue() const;
    const CPointValue* PointValue() const;
    std::shared_ptr<void> ObjectValue() const;

    // The shared collection; null for another kind.
    CArray* ArrayItems() const;
    CDictionary* DictionaryEntries() const;

    // Dictionary reads: a null value for an absent key or a non-dictionary.
    CValue Get(std::u16string_view key) const;
    // Dictionary write into the shared dictionary; false for another kind.
    bool Set(std::u16string_view key, CValue value) const;
    bool Remove(std::u16string_view key) const;
    // Array append; false for another kind.
    bool Append(CValue value) const;
    // Items of an array or entries of a dictionary; 0 for other kinds.
    size_t Count() const;
    CValue At(size_t index) const;

    // A copy with new arrays and dictionaries all the way down (objects are
    // shared: their owner decides how they copy).
    CValue Copy() const;

    // Same kind and content, collections compared by content.
    bool operator==(const CValue& other) const;

private:
    struct IntegerValue {
        uint64_t bits;
        bool isUnsigned;
    };
    struct ObjectHolder {
        std::shared_ptr<void> object;
    };
    using Storage =
        std::variant<std::monostate, bool, IntegerValue, double, std::u16string, std::shared_ptr<CData>, CDateValue,
                     std::shared_ptr<CArray>, std::shared_ptr<CDictionary>, CRectValue, CPointValue, ObjectHolder>;
    explicit CValue(Storage storage) : m_storage(std::move(storage)) {}
    Storage m_storage;
};

} // namespace pf
