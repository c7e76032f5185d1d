/*
 * Compares a PDF value with what came back after it was written out and parsed again, allowing for
 * the changes that writing itself brings. PdfWrittenValueEquals settles scalars directly and hands
 * arrays to PdfWrittenValuesEqual, which calls back for each pair, so the two recurse through
 * nested containers. Before a sequence is compared, AsWritten turns the original side into the
 * values its text would read as, while the parsed side only loses values that write nothing. A
 * mismatch goes through Fail, and each container puts its own position in front of the inner
 * message, so why reads as a path to the difference.
 */
#include "support/pdf/PdfValueCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/RawStream.h"

namespace {

// The constant false lets callers return a condition || Fail(...), so the message is built only
// when the condition does not hold. why may be null; a text already in it is replaced.
bool Fail(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

// A real within the integer range written as whole digits: an integral
// one, or a real object that its three written decimals round to whole
// digits ("5.0004" is written "5").
bool WritesAsInteger(const CDPKValue& v)
{
    if (v.GetTag() != kDPKTagRealObject && v.GetTag() != kDPKTagReal)
        return false;
    const double d = v.GetReal();
    // Negated so that NaN, which fails both comparisons, is turned away together with values
    // outside the 32-bit range.
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        return false;
    if (std::nearbyint(d) == d)
        return true;
    if (v.GetTag() != kDPKTagRealObject || std::fabs(d) < 0.0005)
        return false;
    char text[32];
    // Three decimals decide: 5.0004 gives "5.000" and passes, 5.0006 gives "5.001" and fails. The
    // range check above keeps the text to 15 characters at most, so the buffer is large enough.
    const std::to_chars_result done = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 3);
    const size_t n = done.ec == std::errc() ? size_t(done.ptr - text) : 0;
    return n >= 4 && std::memcmp(text + n - 4, ".000", 4) == 0;
}

bool WritesInteger(const CDPKValue& v) { return v.GetTag() == kDPKTagInteger || WritesAsInteger(v); }

// An integer written bare: an indirect object's text is framed by "obj" and
// "endobj", so it never joins the values around it into a reference.
bool WritesBareInteger(const CDPKValue& v)
{
    // A value without an object is direct and may join a reference; one with an object may do so
    // only while its indirect flag is clear.
    const CDPKObject* object = v.GetObject();
    return WritesInteger(v) && (object == nullptr || object->GetIndirectFlag() == 0);
}

// original's elements as they read once written: the ones the writer
// leaves out dropped, and two numbers written as integers followed by the
// keyword R read as a reference.
std::vector<CDPKValue> AsWritten(const std::vector<CDPKValue>& original)
{
    std::vector<CDPKValue> out;
    for (const CDPKValue& v : original) {
        // Dropped before the look back at the last three elements, so 7, a marker, 0 and R still
        // end up side by side and become 7 0 R.
        if (PdfWritesNothing(v))
            continue;
        out.push_back(v);
        const size_t n = out.size();
        // Tested after each push, so only the last three elements can have just become a
        // reference. The elements 4, 7, 0.0, R end as two: 4 and the reference 7 0 R.
        if (n >= 3 && out[n - 1].IsKeyword("R") && WritesBareInteger(out[n - 3]) && WritesBareInteger(out[n - 2])) {
            CDPKValue ref;
            CDPKRef::Create(ref, int(out[n - 3].GetNumber()), int(out[n - 2].GetNumber()));
            out.resize(n - 3);
            out.push_back(ref);
        }
    }
    return out;
}

std::vector<CDPKValue> Elements(const CDPKArray* array)
{
    std::vector<CDPKValue> out;
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAtRaw(element, i);
        out.push_back(element);
    }
    return out;
}

int Collect(const char* key, CDPKValue* value, void* user)
{
    // user must point to the map made in Entries. emplace keeps the first value should a key come
    // twice.
    static_cast<std::map<std::string, CDPKValue>*>(user)->emplace(key, *value);
    return 1;
}

std::map<std::string, CDPKValue> Entries(CDPKDict* dict)
{
    std::map<std::string, CDPKValue> out;
    dict->ForEach(Collect, &out);
    return out;
}

} // namespace

bool PdfWritesNothing(const CDPKValue& value)
{
    switch (value.GetTag()) {
    case kDPKTagNone:
    case kDPKTagEndOfInput:
    case kDPKTagMarker:
    case kDPKTagError:
        return true;
    case kDPKTagKeyword:
        return value.GetKeyword()[0] == 0;
    default:
        // A marker can also sit in an object under another tag, so the object's own type is asked.
        return value.GetObject() != nullptr && value.GetObject()->GetType() == kDPKTagMarker;
    }
}

bool PdfWrittenValueEquals(const CDPKValue& original, const CDPKValue& written, double tolerance, std::string* why)
{
    // Numbers are settled before the kinds are compared, because the real 5.0 is written as 5 and
    // comes back as an integer.
    if (original.IsNumber() && written.IsNumber()) {
        // Two integers must match exactly; the tolerance applies as soon as one side is a real.
        if (original.IsInteger() && written.IsInteger())
            return original.GetInteger() == written.GetInteger() ||
                   Fail(why, "integer " + std::to_string(original.GetInteger()) + " became " +
                                 std::to_string(written.GetInteger()));
        // Whole parts beyond 2^53 are read rounded: those compare relatively.
        const double allowed = std::max(tolerance, std::fabs(original.GetNumber()) * 1e-12);
        // With a tolerance of 0.001 the relative part takes over above 1e9: an original of 1e16
        // may differ by 10000.
        return std::fabs(original.GetNumber() - written.GetNumber()) <= allowed ||
               Fail(why, "number " + std::to_string(original.GetNumber()) + " became " +
                             std::to_string(written.GetNumber()));
    }
    if (original.GetKind() != written.GetKind())
        return Fail(why, "tag " + std::to_string(original.GetTag()) + " became " + std::to_string(written.GetTag()));
    switch (original.GetKind()) {
    case kDPKTagBool:
        return original.GetBool() == written.GetBool() || Fail(why, "boolean");
    case kDPKTagName:
        return std::strcmp(original.GetName(), written.GetName()) == 0 ||
               Fail(why, std::string("name /") + original.GetName() + " became /" + written.GetName());
    case kDPKTagKeyword:
        return std::strcmp(original.GetKeyword(), written.GetKeyword()) == 0 || Fail(why, "keyword");
    // Only the object and generation numbers are compared; the objects they lead to are not looked
    // at.
    case kDPKTagRef: {
        int n1 = 0, g1 = 0, n2 = 0, g2 = 0;
        original.GetRef(n1, g1);
        written.GetRef(n2, g2);
        return (n1 == n2 && g1 == g2) || Fail(why, "reference");
    }
    case kDPKTagString: {
        const CDPKString* a = original.GetString();
        const CDPKString* b = written.GetString();
        // The lengths are compared first so that memcmp stays within both strings.
        return (a->GetLength() == b->GetLength() &&
                std::memcmp(a->GetBytes(), b->GetBytes(), size_t(a->GetLength())) == 0) ||
               Fail(why, "string bytes");
    }
    case kDPKTagArray: {
        std::string inner;
        if (!PdfWrittenValuesEqual(Elements(original.GetArray()), Elements(written.GetArray()), tolerance, &inner))
            return Fail(why, "array: " + inner);
        return true;
    }
    case kDPKTagDict: {
        std::map<std::string, CDPKValue> a = Entries(original.GetDict());
        std::map<std::string, CDPKValue> b = Entries(written.GetDict());
        // Only the original side is thinned out. An entry that writes nothing must be absent from
        // the parsed dictionary, otherwise the sizes differ below.
        for (auto it = a.begin(); it != a.end();)
            it = PdfWritesNothing(it->second) ? a.erase(it) : std::next(it);
        // Equal sizes, together with a match for each key of a in the loop below, leave no room
        // for an extra key in b.
        if (a.size() != b.size())
            return Fail(why, "dictionary of " + std::to_string(a.size()) + " entries has " + std::to_string(b.size()));
        for (const auto& [key, value] : a) {
            auto found = b.find(key);
            if (found == b.end())
                return Fail(why, "/" + key + " is missing");
            std::string inner;
            if (!PdfWrittenValueEquals(value, found->second, tolerance, &inner))
                return Fail(why, "/" + key + ": " + inner);
        }
        return true;
    }
    case kDPKTagStream: {
        const auto* a = static_cast<const CDPKStream*>(original.GetObject());
        const auto* b = static_cast<const CDPKStream*>(written.GetObject());
        if (a == nullptr || b == nullptr)
            return Fail(why, "stream without object");
        std::string inner;
        if (!PdfWrittenValueEquals(a->GetDictValue(), b->GetDictValue(), tolerance, &inner))
            return Fail(why, "stream dictionary: " + inner);
        // With a data length of 10 and only 7 bytes in the file, the 7 bytes followed by three
        // zeros are expected.
        std::vector<uint8_t> before = PdfRawStreamData(*a);
        // A body running past the end of the file is written completed with
        // zeros to its length.
        if (before.size() < size_t(a->GetDataLength()))
            before.resize(size_t(a->GetDataLength()), 0);
        const std::vector<uint8_t> after = PdfRawStreamData(*b);
        if (before == after)
            return true;
        return Fail(why, "stream data of " + std::to_string(before.size()) + " bytes became " +
                             std::to_string(after.size()));
    }
    // The kinds have already matched; for those without a case above nothing more is compared.
    default:
        return true;
    }
}

std::vector<uint8_t> PdfRawStreamData(const CDPKStream& stream)
{
    std::vector<uint8_t> data;
    if (stream.GetSource() == nullptr)
        return data;
    CDPKRawStream* window =
        stream.GetSource()->OpenWindow(stream.GetDataOffset(), stream.GetDataLength(), CDPKValue::Null());
    if (window == nullptr)
        return data;
    // This reference keeps the window alive while it is read and is given back by Release. Reset
    // comes before the first Read, Restore after the last.
    window->AddRef();
    window->Reset();
    uint8_t piece[4096];
    // The count in got ends the loop once it is zero or negative; what Read returns is not used.
    for (int32_t got = 0; window->Read(piece, int32_t(sizeof piece), &got), got > 0;)
        data.insert(data.end(), piece, piece + got);
    window->Restore();
    window->Release();
    return data;
}

bool PdfWrittenValuesEqual(const std::vector<CDPKValue>& original, const std::vector<CDPKValue>& written,
                           double tolerance, std::string* why)
{
    // Only the original needs its references put together: on the written side the parser has
    // already done so.
    const std::vector<CDPKValue> expected = AsWritten(original);
    // The text written may hold tokens that are no values (an object's
    // "endstream" and "endobj"): they are left out on its side too.
    std::vector<CDPKValue> read;
    for (const CDPKValue& v : written)
        if (!PdfWritesNothing(v))
            read.push_back(v);
    if (expected.size() != read.size())
        return Fail(why, std::to_string(expected.size()) + " values became " + std::to_string(read.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string inner;
        // The index counts values as written, not as stored: in 7, 0, R, 5 the 5 is value 1.
        if (!PdfWrittenValueEquals(expected[i], read[i], tolerance, &inner))
            return Fail(why, "value " + std::to_string(i) + ": " + inner);
    }
    return true;
}

bool PdfContainsKeyword(const CDPKValue& value, const char* text)
{
    if (value.IsKeyword(text))
        return true;
    if (const CDPKArray* array = value.GetArray()) {
        for (const CDPKValue& element : Elements(array))
            if (PdfContainsKeyword(element, text))
                return true;
    }
    if (CDPKDict* dict = value.GetDict()) {
        for (const auto& entry : Entries(dict))
            if (PdfContainsKeyword(entry.second, text))
                return true;
    }
    // A stream is searched through its dictionary only; keywords inside its data do not count.
    if (value.GetTag() == kDPKTagStreamObject)
        return PdfContainsKeyword(static_cast<const CDPKStream*>(value.GetObject())->GetDictValue(), text);
    return false;
}
