/*
 * Checks a value of the engine against qpdf's JSON for the same object. PdfEqualsQpdfJson chooses
 * the comparison by JSON type and recurses through arrays and, by way of CompareDict, through
 * dictionaries; with a streamDict it checks a stream's length and dictionary instead and leaves j
 * unused. Names and text strings are first brought to one form by NameOf and TextOf, since qpdf
 * spells them its own way. On the way back each level puts its key or index before why, giving
 * texts such as "/Kids: [0] string value 3 0 R".
 */
#include "support/pdf/QpdfJsonCompare.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

using Json = nlohmann::json;

// Reals as qpdf reads them against ours (seven fraction digits).
constexpr double kRealTolerance = 1e-6;

std::string Utf8Of(uint32_t c)
{
    std::string out;
    AppendUTF8(out, c);
    return out;
}

// The UTF-8 qpdf gives a text string: UTF-16 with its byte order mark,
// explicit UTF-8, or PDFDocEncoding.
std::string TextOf(const std::string& bytes)
{
    // Goes through uint8_t because a plain char may be signed, and 0xFE would then never compare
    // equal.
    const auto b = [&bytes](size_t i) { return uint32_t(uint8_t(bytes[i])); };
    if (bytes.size() >= 2 && ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0xFF && b(1) == 0xFE))) {
        const bool big = b(0) == 0xFE;
        std::string out;
        // Stops before an odd last byte, which makes no unit.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t unit = big ? (b(i) << 8 | b(i + 1)) : (b(i + 1) << 8 | b(i));
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                uint32_t low = big ? (b(i + 2) << 8 | b(i + 3)) : (b(i + 3) << 8 | b(i + 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400
                    // + 0x200 = 0x1F600. The extra step of i passes the low half; a high half
                    // without a partner is converted on its own.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            out += Utf8Of(unit);
        }
        return out;
    }
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return bytes.substr(3);
    // Without a mark in front, the engine's own decoder supplies the characters, so this branch
    // tests that decoder as well.
    CWideString wide;
    DPKDecodeTextString(reinterpret_cast<const uint8_t*>(bytes.data()), wide, int(bytes.size()));
    std::string out;
    for (int i = 0; i < wide.GetLength(); ++i)
        out += Utf8Of(uint32_t(wide.GetString()[i]));
    return out;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char pair[3];
    for (char c : bytes) {
        // The cast keeps a negative char from widening to eight digits. Lower case is needed
        // because the result is compared as text with qpdf's hex.
        std::snprintf(pair, sizeof pair, "%02x", unsigned(uint8_t(c)));
        out += pair;
    }
    return out;
}

// A name as qpdf writes it: "/" and the bytes, or "n:/" and the bytes with
// #xx escapes when they are not UTF-8.
std::string NameOf(const std::string& json)
{
    // A string without the slash gives a text that no ordinary key equals, so it shows up as a
    // mismatch.
    if (json.rfind("n:/", 0) != 0)
        return json.rfind('/', 0) == 0 ? json.substr(1) : "\x01not a name";
    std::string out;
    for (size_t i = 3; i < json.size(); ++i) {
        // Both digits must be there for an escape: n:/A#ffB gives A, the byte FF and B. In the
        // plain / form a # stands for itself.
        if (json[i] == '#' && i + 2 < json.size()) {
            out += char(std::strtol(json.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

// Keeps the entries in the order ForEach gives them.
struct JsonEntries {
    std::vector<std::pair<std::string, CDPKValue>> list;
};

int CollectEntry(const char* key, CDPKValue* value, void* user)
{
    // qpdf treats a key whose value is null as absent.
    if (!value->IsNull())
        static_cast<JsonEntries*>(user)->list.push_back({key, *value});
    return 1;
}

// Keys qpdf leaves out of a stream's dictionary: Length always, the filter
// entries when it has decoded the data.

bool CompareDict(CDPKDict* dict, const Json& j, std::string& why, bool isStream)
{
    JsonEntries entries;
    dict->ForEach(CollectEntry, &entries);
    size_t matched = 0;
    for (const auto& [key, value] : entries.list) {
        // The filter entries are passed over only when qpdf shows neither of them; if it shows
        // one, both are compared like other keys.
        if (isStream && (key == "Length" || ((key == "Filter" || key == "DecodeParms") && !j.contains("/Filter") &&
                                             !j.contains("/DecodeParms"))))
            continue;
        const Json* found = nullptr;
        // A search by key would not do: qpdf has two spellings for names, so each key is decoded
        // before it is compared.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (NameOf(it.key()) == key) {
                found = &it.value();
                break;
            }
        }
        if (found == nullptr) {
            why = "/" + key + " is not in qpdf's view";
            return false;
        }
        if (!PdfEqualsQpdfJson(value, *found, why)) {
            why = "/" + key + ": " + why;
            return false;
        }
        ++matched;
    }
    // The loop above shows that each of our entries is in qpdf's view; this count shows that qpdf
    // has no others. Null values count as absent, as in CollectEntry: three keys with one null
    // make 2.
    size_t expected = 0;
    for (auto it = j.begin(); it != j.end(); ++it)
        expected += it.value().is_null() ? 0 : 1;
    if (matched != expected) {
        why = "qpdf has " + std::to_string(expected) + " keys, we match " + std::to_string(matched);
        return false;
    }
    return true;
}

} // namespace

bool PdfEqualsQpdfJson(const CDPKValue& v, const Json& j, std::string& why, const Json* streamDict)
{
    if (streamDict != nullptr) {
        if (v.GetTag() != kDPKTagStreamObject) {
            why = "no stream (tag " + std::to_string(v.GetTag()) + ")";
            return false;
        }
        const auto* stream = static_cast<const CDPKStream*>(v.GetObject());
        CDPKDict* dict = stream->GetDict();
        if (dict == nullptr) {
            why = "a stream without dictionary";
            return false;
        }
        // A well-made file's Length is right: the check after it changes
        // nothing.
        CDPKValue length;
        dict->Get(length, DPKNames::Length);
        // Compares the length the stream works with to the one its dictionary states.
        if (stream->GetDataLength() != length.GetInteger()) {
            why = "data length " + std::to_string(stream->GetDataLength()) + " for Length " +
                  std::to_string(length.GetInteger());
            return false;
        }
        return CompareDict(dict, *streamDict, why, true);
    }
    // Several cases set why before they compare, so its text means something only when the result
    // is false.
    switch (j.type()) {
    case Json::value_t::null:
        why = "not null";
        return v.IsNull();
    case Json::value_t::boolean:
        why = "boolean";
        return v.IsBool() && v.GetBool() == j.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        why = "integer " + j.dump() + " against " + std::to_string(v.GetInteger());
        // Compared in 64 bits, so that a JSON number beyond the 32-bit range is not cut down to a
        // false match.
        return v.IsInteger() && int64_t(v.GetInteger()) == j.get<int64_t>();
    case Json::value_t::number_float:
        why = "real " + j.dump() + " against " + std::to_string(v.GetNumber());
        // Integers are accepted here too, as long as the value is within the tolerance.
        return v.IsNumber() && std::fabs(v.GetNumber() - j.get<double>()) <= kRealTolerance;
    case Json::value_t::string: {
        const std::string s = j.get<std::string>();
        why = "string value " + s.substr(0, 80);
        // The prefixes are tested first, so a text string like "u:5 0 R" is not taken for a
        // reference.
        if (s.rfind("u:", 0) == 0 || s.rfind("b:", 0) == 0) {
            const CDPKString* string = v.GetString();
            if (string == nullptr)
                return false;
            const std::string bytes(reinterpret_cast<const char*>(string->GetBytes()), size_t(string->GetLength()));
            // Text is compared as UTF-8 after decoding our bytes, a b: string as the hex of the
            // bytes themselves.
            return s[0] == 'u' ? TextOf(bytes) == s.substr(2) : Hex(bytes) == s.substr(2);
        }
        int number = 0, generation = 0;
        // sscanf reports 2 as soon as both numbers are read, whether or not an R follows, hence
        // the look at the last character.
        if (std::sscanf(s.c_str(), "%d %d R", &number, &generation) == 2 && s.back() == 'R') {
            int n = -1, g = -1;
            return v.GetRef(n, g) && n == number && g == generation;
        }
        return v.IsName() && NameOf(s) == v.GetName();
    }
    case Json::value_t::array: {
        const CDPKArray* array = v.GetArray();
        if (array == nullptr || array->GetCount() != int(j.size())) {
            why = "array of " + std::to_string(j.size());
            return false;
        }
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue element;
            array->GetAtRaw(element, i);
            if (!PdfEqualsQpdfJson(element, j[size_t(i)], why)) {
                why = "[" + std::to_string(i) + "] " + why;
                return false;
            }
        }
        return true;
    }
    case Json::value_t::object:
        if (v.GetDict() == nullptr) {
            why = "no dictionary";
            return false;
        }
        // Not a stream here, so Length and Filter are compared like any other key.
        return CompareDict(v.GetDict(), j, why, false);
    default:
        why = "unexpected JSON";
        return false;
    }
}

// Opens the conversion used for u: strings to callers, so that they can compare text in the same
// form.
std::string QpdfTextOf(const std::string& bytes) { return TextOf(bytes); }
