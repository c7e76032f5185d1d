// The keys of the settings file, element by element, with the kind each is
// stored as and the model field it holds: the one table the settings file's
// reader and writer and the command line's settings verbs share. Elements
// 1 to 8 follow element 0, the header with "Version".
#pragma once

#include "Classes/Settings/BookSettingData.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// How a key is stored.
enum class ESettingKind {
    kInteger,     // integer
    kReal,        // real
    kBoolean,     // <true/> or <false/>
    kIntegerFlag, // a flag stored as the integer 0 or 1
    kText,        // a text that may be absent (written as "")
    kFontName,    // a font's name
    kFontPath,    // a font's path, stored from "/Documents/" on
};

// How loading reads a key.
enum class ESettingRead {
    kAlways,      // an absent key reads as 0, 0.0, false or absent text
    kWhenPresent, // an absent key leaves the field as it was
    kOnlyOne,     // a flag true only when the value reads as the integer 1
};

using SettingFieldRef = std::variant<int32_t*, float*, bool*, std::optional<std::u16string>*, std::u16string*>;

struct SettingFileField {
    int element;
    std::u16string_view key;
    ESettingKind kind;
    ESettingRead read;
    SettingFieldRef (*field)(BookSettingData&);
};

// Every stored key, in element order and, inside an element, in the order
// loading reads them.
const std::vector<SettingFileField>& SettingFileFields();
// The short name of an element (1 "general" to 8 "colours"); "" otherwise.
const char* SettingElementName(int element);
// The field of "element.key" (such as "general.PageAnimation"); null for a
// name the file does not have.
const SettingFileField* FindSettingFileField(std::string_view name);

// The element (1 to 8) of the model in the file's layout: every key of the
// element with its kind, font paths in their stored form, absent texts as "".
pf::CValue SettingElementOf(const BookSettingData& data, int element);
// Reads one key's value (null when absent) into the model by the field's
// rule; font paths under "/Documents/" are restored to this installation's
// Documents folder.
void ReadSettingField(const SettingFileField& field, const pf::CValue& value, BookSettingData& data);
// A stored font path restored: a path holding "/Documents/" continues this
// installation's Documents folder from its first occurrence on; any other
// stays. restored tells which.
std::optional<std::u16string> RestoreFontPath(const std::optional<std::u16string>& stored, bool* restored = nullptr);
// The value of a field as "settings show" prints it and the model in text:
// integers and reals in their shortest decimal form, flags as stored
// ("true"/"false" or "1"/"0"), texts as they stand (font paths stored).
std::string SettingFieldText(const SettingFileField& field, const BookSettingData& data);
// Sets a field from such a text; false for a text the kind cannot take (a
// number out of range, a real that is not finite, a flag other than
// 0/1/true/false).
bool SetSettingFieldText(const SettingFileField& field, std::string_view text, BookSettingData& data);

// A text as the file can hold it: a character that XML cannot carry (a
// control character other than TAB, line feed and carriage return, U+FFFE,
// U+FFFF, half a surrogate pair) becomes U+FFFD. The reader takes such
// characters in, and a model holding one must still save.
std::u16string StorableText(std::u16string_view text);

// Reads of a value taken from the file. A value of another kind, a real
// that is not finite (or beyond a float), counts as absent; a boolean reads
// as 1 or 0; a real read as an integer drops its fraction and stops at the
// integer range.
std::optional<int32_t> SettingIntegerOf(const pf::CValue& value);
std::optional<float> SettingRealOf(const pf::CValue& value);
std::optional<bool> SettingBoolOf(const pf::CValue& value);
std::optional<std::u16string> SettingTextOf(const pf::CValue& value);
// Element i of the array when it is a dictionary; null when the array is
// shorter or the element is of another kind (damage is skipped like a
// missing element).
pf::CValue SettingElement(const pf::CValue& settings, size_t index);
