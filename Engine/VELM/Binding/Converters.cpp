/*
 * Turns attribute and text values into the typed members of the model. Each converter first checks
 * the kind of the value, since reading the wrong union member would take a number for a pointer,
 * and then hands a text to a parse function or stores a typed value directly. ReadInteger,
 * ReadDouble, ConvertAngle and ConvertLineCode hold what several converters share. The converters
 * keep no state, so a result depends only on the value and, for some, on what the destination
 * already holds.
 */
#include "Engine/VELM/Binding/Converters.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/GeometryText.h"
#include "Engine/Base/NumberParse.h"

namespace {

constexpr int kBadValue = EngineResult::kFailed;
constexpr int kBadKind = EngineResult::kInvalidArgument;

bool IsText(const CXEKBindValue& value) { return value.kind == kXEKValueText; }

// The integer of a text (WideToInt) or of an integer value; false for other
// kinds.
bool ReadInteger(const CXEKBindValue& value, int32_t* out)
{
    // Typed integers are taken as they are; bool, double and object kinds are refused and leave
    // out untouched.
    if (value.kind == kXEKValueInteger) {
        *out = value.integer;
        return true;
    }
    if (!IsText(value))
        return false;
    *out = WideToInt(value.text);
    return true;
}

bool ReadDouble(const CXEKBindValue& value, double* out)
{
    // An int32_t fits a double exactly, so the integer case loses nothing.
    switch (value.kind) {
    case kXEKValueText:
        *out = WideToDouble(value.text);
        return true;
    case kXEKValueInteger:
        *out = value.integer;
        return true;
    case kXEKValueDouble:
        *out = value.number;
        return true;
    default:
        return false;
    }
}

} // namespace

// Compares without regard to case and takes the first match. An unknown word is no error: the
// caller gets its fallback and cannot tell the two apart unless the fallback is a value outside
// the table.
int32_t XEKMatchEnumWord(const wchar_t* text, const XEKEnumWord* words, size_t count, int32_t fallback)
{
    if (text == nullptr)
        return fallback;
    for (size_t i = 0; i < count; ++i) {
        if (WideCompareNoCase(text, words[i].word) == 0)
            return words[i].value;
    }
    return fallback;
}

// The first entry with the value wins, so where several words share one value, the order of the
// table decides which word comes back. Null means the value has no word.
const wchar_t* XEKEnumWordOf(int32_t value, const XEKEnumWord* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (words[i].value == value)
            return words[i].word;
    return nullptr;
}

// A null text is stored as an empty string and not refused, unlike in the colour and version
// converters.
int CXEKTextConverter::ConvertTo(CWideString* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    *destination = value.text != nullptr ? value.text : L"";
    return EngineResult::kOk;
}

// Differs from CXEKIntConverter in the text case only, which goes through WideToInt2 instead of
// WideToInt.
int CXEKIDConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    if (value.kind == kXEKValueInteger) {
        *destination = value.integer;
        return EngineResult::kOk;
    }
    if (!IsText(value))
        return kBadKind;
    *destination = WideToInt2(value.text);
    return EngineResult::kOk;
}

int CXEKIntConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    return ReadInteger(value, destination) ? EngineResult::kOk : kBadKind;
}

int CXEKCountConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    // The typed path clamps by hand so that a count is not negative from either form: -3 becomes
    // 0.
    if (value.kind == kXEKValueInteger) {
        *destination = value.integer < 0 ? 0 : value.integer;
        return EngineResult::kOk;
    }
    if (!IsText(value))
        return kBadKind;
    *destination = WideToNonNegativeInt(value.text);
    return EngineResult::kOk;
}

int CXEKDoubleConverter::ConvertTo(double* destination, const CXEKBindValue& value) const
{
    return ReadDouble(value, destination) ? EngineResult::kOk : kBadKind;
}

int CXEKFloatConverter::ConvertTo(float* destination, const CXEKBindValue& value) const
{
    // Read into a local first, so a refused kind leaves the destination as it was. Narrowing to
    // float may round.
    double number = 0;
    if (!ReadDouble(value, &number))
        return kBadKind;
    *destination = static_cast<float>(number);
    return EngineResult::kOk;
}

int CXEKBoolConverter::ConvertTo(bool* destination, const CXEKBindValue& value) const
{
    // The kinds do not agree on 1: an integer value 1 is true, while the text "1" is false.
    switch (value.kind) {
    case kXEKValueText:
        // Only a text starting with T or t is true: "1" reads as false, as
        // books written so far expect.
        *destination = ParseBoolText(value.text);
        return EngineResult::kOk;
    case kXEKValueBool:
        *destination = value.boolean != 0;
        return EngineResult::kOk;
    case kXEKValueInteger:
        *destination = value.integer != 0;
        return EngineResult::kOk;
    default:
        return kBadKind;
    }
}

// The converters below read text only. A typed value from a binary part never
// carries these types; it is refused rather than read as a text pointer.

int CXEKColorConverter::ConvertTo(CColorValue* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    // Checked before Parse, which works directly on the destination's colour.
    if (value.text == nullptr)
        return kBadValue;
    const int parsed = destination->Parse(value.text);
    // An unknown kind letter leaves the colour as it was and is accepted.
    return parsed == EngineResult::kOk || parsed == EngineResult::kInvalidArgument ? EngineResult::kOk : kBadValue;
}

int CXEKPointConverter::ConvertTo(CDoubleVector* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    // Null from the parse function is the failure sign here and in the converters below that test
    // for it. The pointer is not used further, so text left over after the point is not checked
    // here.
    return ParseDoublePoint(value.text, *destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKMatrixConverter::ConvertTo(CFloatMatrix* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    return ParseFloatMatrix(value.text, *destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKBoxConverter::ConvertTo(CDoubleRect* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    return ParseDoubleRect(value.text, *destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKTimeConverter::ConvertTo(CDuration* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    return ParseTimeValue(value.text, *destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKRepeatCountConverter::ConvertTo(CDuration* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    // Fills a CDuration like CXEKTimeConverter, but through ParseTimeSeconds, so the two are not
    // interchangeable.
    return ParseTimeSeconds(value.text, *destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKBracketListConverter::ConvertTo(CBracketList* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    return ParseBracketList(value.text, destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKDashConverter::ConvertTo(BracketNumberArray* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    return ParseNumberArray(value.text, destination) != nullptr ? EngineResult::kOk : kBadValue;
}

int CXEKIntListConverter::ConvertTo(std::vector<int>* destination, const CXEKBindValue& value) const
{
    if (value.kind == kXEKValueInteger) {
        // Integers are appended without clearing, so a list can be built over several calls: 4 and
        // then 7 onto an empty list gives {4, 7}.
        destination->push_back(value.integer);
        return EngineResult::kOk;
    }
    if (!IsText(value))
        return kBadValue;
    // A text carries the whole list and replaces what was there; without the clear a second text
    // would add to the first.
    destination->clear();
    ParseIntArray(value.text, *destination);
    return EngineResult::kOk;
}

int CXEKBlockListConverter::ConvertTo(std::unique_ptr<std::vector<int>>* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    // The vector is made on the first text, so a null member means that none was converted. Later
    // texts reuse it, and a failed allocation is reported as 8 instead of thrown.
    if (*destination == nullptr) {
        destination->reset(new (std::nothrow) std::vector<int>());
        if (*destination == nullptr)
            return EngineResult::kOutOfMemory;
    }
    (*destination)->clear();
    ParseIntArray(value.text, **destination);
    return EngineResult::kOk;
}

int CXEKExtendConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    return ReadInteger(value, destination) ? EngineResult::kOk : kBadKind;
}

namespace {

// Only quarter turns are kept. 90, 180 and 270 pass, while 45, 360 or -90 become 0 and still count
// as success; only a wrong kind fails, with the destination untouched.
int ConvertAngle(int32_t* destination, const CXEKBindValue& value)
{
    int32_t angle = 0;
    if (!ReadInteger(value, &angle))
        return kBadKind;
    *destination = angle == 90 || angle == 180 || angle == 270 ? angle : 0;
    return EngineResult::kOk;
}

// Joins and caps are written 1 for round and 2 for the other shape (bevel,
// square); the drawing side numbers them the other way round.
struct XEKLineCode {
    int32_t file;
    int32_t model;
};
// Read in both directions, so each file code and each model code may stand here once. File 1
// becomes model 2, and writing model 2 gives 1 again.
constexpr XEKLineCode kLineCodes[] = {{0, 0}, {1, 2}, {2, 1}};

// A code outside the table is accepted and stored as 0; only a wrong kind is an error.
int ConvertLineCode(int32_t* destination, const CXEKBindValue& value)
{
    int32_t code = 0;
    if (!ReadInteger(value, &code))
        return kBadKind;
    *destination = XEKLineCodeFromFile(code);
    return EngineResult::kOk;
}

} // namespace

// Shared by the join and cap converters. A code the table lacks, such as 7, gives 0.
int32_t XEKLineCodeFromFile(int32_t fileCode)
{
    for (const XEKLineCode& code : kLineCodes)
        if (code.file == fileCode)
            return code.model;
    return 0;
}

// The inverse of XEKLineCodeFromFile for the codes in the table. Model codes outside it are
// written as 0, so they do not survive a round trip.
int32_t XEKLineCodeToFile(int32_t modelCode)
{
    for (const XEKLineCode& code : kLineCodes)
        if (code.model == modelCode)
            return code.file;
    return 0;
}

int CXEKReadDirectionConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    return ConvertAngle(destination, value);
}

int CXEKCharDirectionConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    return ConvertAngle(destination, value);
}

int CXEKLineJoinConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    return ConvertLineCode(destination, value);
}

int CXEKLineCapConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    return ConvertLineCode(destination, value);
}

// Packs "major.minor" into one integer with the minor number in the low eight bits: "1.2" gives 1
// * 256 + 2 = 258. Packed versions therefore compare in version order. The destination is zeroed
// before parsing, so a malformed text leaves 0, while a wrong kind leaves the old value.
int CXEKVersionConverter::ConvertTo(int32_t* destination, const CXEKBindValue& value) const
{
    if (!IsText(value))
        return kBadKind;
    *destination = 0;
    const wchar_t* p = value.text;
    if (p == nullptr)
        return kBadValue;
    // Each number stops counting once it passes 255, so long digit runs
    // cannot overflow and still read as too large.
    int major = 0;
    int majorDigits = 0;
    // For "99999" the value goes 9, 99, 999 and then stays, while p still moves past every digit
    // so that the dot is found. The largest value reachable is 2559.
    for (; *p >= L'0' && *p <= L'9'; ++p, ++majorDigits)
        major = major > 255 ? major : major * 10 + (*p - L'0');
    // The digit count tells a missing number from a zero: ".5" is refused, "0.5" is not.
    if (majorDigits == 0 || *p != L'.')
        return kBadValue;
    ++p;
    int minor = 0;
    int minorDigits = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p, ++minorDigits)
        minor = minor > 255 ? minor : minor * 10 + (*p - L'0');
    // The limit of 255 keeps minor from spilling into major. What follows the minor digits is not
    // looked at, so "1.2.3" reads as 1.2.
    if (minorDigits == 0 || major > 255 || minor > 255)
        return kBadValue;
    *destination = major * 256 + minor;
    return EngineResult::kOk;
}
