/*
 * Converts between JSON text and CValue trees, with an nlohmann::json tree as the middle step both
 * ways. Reading parses under a callback that watches nesting, then FromJson copies the tree node
 * by node. Writing lets ToJson build the tree, stopping at the first value JSON cannot carry, and
 * then dumps it. Both directions work on a local first, so a failure part way leaves the caller's
 * out null or empty.
 */
#include "Platform/Foundation/JsonCodec.h"

#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pf {

namespace {

using Json = nlohmann::json;

// Depth counts the containers around j: the root is at 0 and the 1 in [[1]] at 2, which a maxDepth
// of 2 still accepts. The bound also limits this recursion.
int FromJson(const Json& j, int depth, int maxDepth, CValue& out)
{
    if (depth > maxDepth)
        return kTooDeep;
    switch (j.type()) {
    case Json::value_t::null:
        out = CValue();
        return kOk;
    case Json::value_t::boolean:
        out = CValue::Boolean(j.get<bool>());
        return kOk;
    case Json::value_t::number_integer:
        out = CValue::Integer(j.get<int64_t>());
        return kOk;
    // The parser types 5 as unsigned and -5 as integer; an integer too large for 64 bits, such as
    // 18446744073709551616, arrives as a real.
    case Json::value_t::number_unsigned:
        out = CValue::Unsigned(j.get<uint64_t>());
        return kOk;
    case Json::value_t::number_float:
        out = CValue::Real(j.get<double>());
        return kOk;
    case Json::value_t::string: {
        std::optional<std::u16string> text = FromUTF8Strict(j.get_ref<const std::string&>());
        if (!text)
            return kFormatError;
        out = CValue::Text(std::move(*text));
        return kOk;
    }
    case Json::value_t::array: {
        CArray items;
        items.reserve(j.size());
        for (const Json& item : j) {
            CValue v;
            if (const int r = FromJson(item, depth + 1, maxDepth, v); r != kOk)
                return r;
            items.push_back(std::move(v));
        }
        out = CValue::Array(std::move(items));
        return kOk;
    }
    case Json::value_t::object: {
        CDictionary entries;
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::optional<std::u16string> key = FromUTF8Strict(it.key());
            if (!key)
                return kFormatError;
            CValue v;
            if (const int r = FromJson(it.value(), depth + 1, maxDepth, v); r != kOk)
                return r;
            // The parser has already reduced a key repeated in the text to its last value.
            entries.insert_or_assign(std::move(*key), std::move(v));
        }
        out = CValue::Dictionary(std::move(entries));
        return kOk;
    }
    default:
        return kFormatError;
    }
}

// dump() throws on invalid UTF-8, so keys and texts pass through here before they enter the tree.
std::optional<std::string> StrictUTF8(std::u16string_view text) { return Encode(text, kEncodingUTF8); }

bool ToJson(const CValue& value, Json& out)
{
    switch (value.Kind()) {
    case EValueKind::kNull:
        out = nullptr;
        return true;
    case EValueKind::kBoolean:
        out = value.AsBool();
        return true;
    case EValueKind::kInteger:
        // Values above 9223372036854775807 have no int64_t form, so unsigned ones keep their own
        // type.
        if (value.IsUnsigned())
            out = value.AsUnsigned();
        else
            out = value.AsInteger();
        return true;
    case EValueKind::kReal:
        // dump() would write NaN and infinities as null, silently changing the value.
        if (!std::isfinite(value.AsReal()))
            return false;
        out = value.AsReal();
        return true;
    case EValueKind::kText: {
        std::optional<std::string> utf8 = StrictUTF8(*value.TextValue());
        if (!utf8)
            return false;
        out = std::move(*utf8);
        return true;
    }
    case EValueKind::kArray: {
        // Set before the loop so that an empty array is written as [] and not as null.
        out = Json::array();
        for (const CValue& item : *value.ArrayItems()) {
            Json j;
            if (!ToJson(item, j))
                return false;
            out.push_back(std::move(j));
        }
        return true;
    }
    case EValueKind::kDictionary: {
        out = Json::object();
        for (const auto& [key, item] : *value.DictionaryEntries()) {
            std::optional<std::string> utf8 = StrictUTF8(key);
            Json j;
            if (!utf8 || !ToJson(item, j))
                return false;
            out[*utf8] = std::move(j);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

int ReadJson(std::string_view text, CValue& out, int maxDepth)
{
    out = CValue();
    bool tooDeep = false;
    // The outermost container starts at depth 0, so a maxDepth of 2 accepts [[1]] and trips on the
    // third bracket of [[[1]]]. Once tripped, the callback rejects whatever follows, which keeps
    // the tree from growing.
    Json::parser_callback_t callback = [&](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    const Json j = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    // Tested first, because rejected values can leave the root discarded too, which would read as
    // a format error.
    if (tooDeep)
        return kTooDeep;
    if (j.is_discarded())
        return kFormatError;
    CValue value;
    if (const int r = FromJson(j, 0, maxDepth, value); r != kOk)
        return r;
    out = std::move(value);
    return kOk;
}

int WriteJson(const CValue& value, std::string& out)
{
    out.clear();
    Json j;
    if (!ToJson(value, j))
        return kNotRepresentable;
    out = j.dump();
    return kOk;
}

} // namespace pf
