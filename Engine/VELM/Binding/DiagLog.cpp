/*
 * Records coded problems and turns them into English messages only when someone reads them. The
 * calls named after a level do nothing while the log is disabled; otherwise they go through Add,
 * which stores the raw code, text and number and fills in the current part when none is given.
 * EntryAt makes the message on first reading and keeps it, and GetEntry hands out heap copies
 * built on that. The element path must therefore be set after Add but before the entry is first
 * read, or the message will lack it.
 */
#include "Engine/VELM/Binding/DiagLog.h"

#include <cwchar>
#include <new>
#include <string>

namespace {

// How one code is worded. integerArgument only counts when hasArgument is set: it picks the
// entry's number for "%d", otherwise the entry's text replaces "%ls".
struct MessageRow {
    int code;
    const wchar_t* format;
    bool hasArgument;
    bool integerArgument;
};

// Each code appears once. FormatMessage searches by code and not by position, so the gaps in the
// numbering do no harm and the order is free. A format may hold one placeholder at most, since
// Expand replaces only the first.
const MessageRow kMessages[] = {
    {1001, L"Generic XML parsing error.", false, false},
    {1002, L"XML attribute \"%ls\" is unexpected.", true, false},
    {1003, L"XML element \"%ls\" is unexpected.", true, false},
    {1004, L"XML text node is unexpected.", false, false},
    {1005, L"XML attribute \"%ls\" is deprecated.", true, false},
    {1006, L"XML element \"%ls\" is deprecated.", true, false},
    {1007, L"Duplicated XML attribute \"%ls\".", true, false},
    {1008, L"Duplicated XML element \"%ls\".", true, false},
    {1009, L"Missing required XML attribute \"%ls\".", true, false},
    {1010, L"Missing required XML element \"%ls\".", true, false},
    {1011, L"Missing required XML text.", false, false},
    {1012, L"XML file is not well-formed.", false, false},
    {1021, L"Invalid XML root element.", false, false},
    {1022, L"Error when parsing XML attribute \"%ls\".", true, false},
    {1023, L"Error when parsing XML element \"%ls\".", true, false},
    {1024, L"Error when parsing XML text node.", false, false},
    {1030, L"Text object %d has specified invalid Font. Default font is used.", true, true},
    {1031, L"Text object %d contains error in CGTransform.", true, true},
    {1032, L"Text object %d has invalid Size.", true, true},
    {1040, L"ColorSpace object %d has an empty Palette.", true, true},
    {1041, L"ColorSpace object %d has unmatched color count in palette.", true, true},
    {1050, L"Embedded Font Cluster %d has invalid filename.", true, true},
    {1051, L"Error when parsing font %d in Embedded Font Cluster.", true, true},
    {1052, L"Font object %d has specified invalid Embedded Font Cluster.", true, true},
    {1053, L"Font object %d has specified invalid Size.", true, true},
    {1054, L"Font object %d has no name.", true, true},
    {1060, L"Path object %d contains no data.", true, true},
    {1061, L"Path object %d has no Start point.", true, true},
    {1062, L"Path object %d has invalid AbbreviatedData.", true, true},
    {1063, L"Path object %d has invalid Width/Height in Rect operation.", true, true},
    {1064, L"Path object %d has invalid Radius in Ellipse operation.", true, true},
    {1065, L"Path object %d has invalid Eccentricity in Ellipse operation.", true, true},
    {1070, L"Shading object %d has specified invalid ColorSpace.", true, true},
    {1071, L"Shading object %d has insufficient data.", true, true},
    {1072, L"Shading object %d has redundant data.", true, true},
    {1073, L"Radial Shading object %d has invalid Eccentricity.", true, true},
    {1074, L"Shading object %d has invalid Function.", true, true},
    {1080, L"Pattern object %d has invalid Size.", true, true},
    {1081, L"Pattern object %d has invalid Cell data.", true, true},
    {1082, L"Pattern object %d has invalid Step.", true, true},
    {1090, L"Action object has no Action Type.", false, false},
    {1091, L"Action object has no Area in Region.", false, false},
    {1092, L"Action object has no FileLoc.", false, false},
    {1093, L"Action object has no URL.", false, false},
    {1094, L"Action object has no Script.", false, false},
    {1100, L"Video object %d has invalid Border style.", true, true},
    {1101, L"Video object %d has invalid Poster data.", true, true},
    {1102, L"Video object %d has invalid UnitSize data.", true, true},
    {1103, L"Video object %d has invalid Size data.", true, true},
    {1104, L"Video object %d has invalid FileLoc data.", true, true},
    {1110, L"Composite Graphic Unit %d has invalid Size.", true, true},
    {1111, L"Composite Graphic Unit %d has invalid Mask.", true, true},
    {1120, L"Image File Cluster %d has invalid filename.", true, true},
    {1121, L"Error when parsing Image File Cluster %d.", true, true},
    {1122, L"Image object %d has invalid Data.", true, true},
    {1123, L"Image object %d has invalid Size.", true, true},
    {1124, L"Image object %d has invalid UnitSize.", true, true},
    {1130, L"GraphicRef is referring invalid GraphicUnit %d.", true, true},
    {1131, L"GraphicRef is referring invalid DrawParam %d.", true, true},
    {1132, L"Clip is referring invalid GraphicUnit %d.", true, true},
    {1133, L"Clip is referring invalid DrawParam %d.", true, true},
    {1134, L"Script object is referring invalid Script %d.", true, true},
    {1135, L"GraphicRef %d has invalid Boundary.", true, true},
    {1140, L"Forms contains no Form.", false, false},
    {1141, L"Form %d has no Name.", true, true},
    {1142, L"Form %d has no FormData.", true, true},
    {1143, L"Form %d has no DefaultFormData.", true, true},
    {1144, L"Form %d has invalid FormData.", true, true},
    {1145, L"Form %d has invalid DefaultFormData.", true, true},
    {1146, L"Form %d has duplicated Name with another one.", true, true},
    {1147, L"Form %d has invalid characters in Name.", true, true},
    {1150, L"ControlStyle has no Name.", false, false},
    {1151, L"ControlStyle \"%ls\" is invalid.", true, false},
    {1152, L"ControlStyle \"%ls\" has duplicated Name with another one.", true, false},
    {1160, L"Control %d references invalid TextObj in Caption.", true, true},
    {1161, L"RadioGroup %d has no Radio element.", true, true},
    {1162, L"DropdownList %d has no Item.", true, true},
    {1163, L"ListBox %d has no Item.", true, true},
    {1164, L"Control %d missing Binding.", true, true},
    {1166, L"DropdownList %d has invalid ItemHeight.", true, true},
    {1167, L"ListBox %d has invalid ItemHeight.", true, true},
    {1170, L"Invalid Resource file.", false, false},
    {1171, L"Resource contains duplicate Unit ID %d.", true, true},
    {1180, L"Failed to parse Document root.", false, false},
    {1181, L"Invalid Structure Root.", false, false},
    {1182, L"Missing DocRoot Loc.", false, false},
    {1190, L"Piece \"%ls\" has no Reference Block List or Reference Obj List.", true, false},
    {1191, L"StyleTable missing Loc.", false, false},
    {1192, L"Marker Value error.", false, false},
    {1193, L"Piece has invalid LineCount %d in CombineLines.", true, true},
    {1200, L"Table %d has error Size.", true, true},
    {1201, L"Table %d has error Grid Size.", true, true},
    {1202, L"Table %d has error Row data.", true, true},
    {1210, L"ColorSpace %d has error BPC.", true, true},
    {1211, L"ColorSpace %d has invalid BPC. Using default BPC.", true, true},
    {1220, L"Animation %d missing To or By.", true, true},
    {1221, L"Animation %d has no Attribute Name.", true, true},
    {1222, L"Animation %d has no corresponding GraphicREF.", true, true},
    {1223, L"Animation %d has invalid Animation OP.", true, true},
    {1240, L"Audio %d has error Size.", true, true},
    {1241, L"Audio %d has no FileLoc.", true, true},
    {1250, L"Outline has no Title.", false, false},
    {1260, L"Annotation has no Modify Date.", true, true},
    {1261, L"Annotation has no Creator.", true, true},
    {3083, L"Function %d has invalid InOutArgs.", true, true},
    {3084, L"Function %d has invalid LocalVars.", true, true},
    {3085, L"Function %d cannot be compiled.", true, true},
};

// The format with its one placeholder ("%ls" or "%d") replaced. Names come
// from the book and can be of any length, so the message is built to the
// size it needs.
std::wstring Expand(const MessageRow& row, const CWideString& text, int integer)
{
    // The value is inserted as plain text and never passes through a printf function, so a percent
    // sign in a name stays as it is.
    std::wstring out;
    const wchar_t* placeholder = nullptr;
    std::wstring value;
    if (row.hasArgument) {
        placeholder = row.integerArgument ? L"%d" : L"%ls";
        // Only the kind the row asks for is used. A number given for a "%ls" row, or a text given
        // for a "%d" row, does not show in the message.
        value = row.integerArgument ? std::to_wstring(integer) : std::wstring(text.GetString());
    }
    const wchar_t* at = placeholder != nullptr ? std::wcsstr(row.format, placeholder) : nullptr;
    // Nothing to replace: either the row takes no argument or its format holds no such
    // placeholder. The format is then the whole message.
    if (at == nullptr)
        return row.format;
    // Joins the part before the placeholder, the value, and the rest after it. For code 1007 and
    // the name ID, the first 26 characters are kept, ID is added, the three characters of "%ls"
    // are skipped and the closing quote and full stop follow.
    out.assign(row.format, static_cast<size_t>(at - row.format));
    out += value;
    out += at + std::wcslen(placeholder);
    return out;
}

// Makes a copy the receiver frees with delete[], or gives null when memory runs out, which
// GetEntry has to check.
wchar_t* CopyDiagLogOut(const CWideString& s)
{
    const size_t n = static_cast<size_t>(s.GetLength());
    auto* copy = new (std::nothrow) wchar_t[n + 1];
    // The count n + 1 takes the terminating null along, so an empty string still gives a valid
    // array of one character.
    if (copy != nullptr)
        std::wmemcpy(copy, s.GetString(), n + 1);
    return copy;
}

} // namespace

CXEKDiagLog::CXEKDiagLog() = default;

CXEKDiagLog::~CXEKDiagLog() = default;

void CXEKDiagLog::SetLocation(const wchar_t* partPath)
{
    // A location given while disabled is lost. If the log is enabled in the middle of a part,
    // entries without their own path carry the older location until the next call.
    if (enabled)
        m_location = partPath;
}

// Fatal is only a level stored with the entry; nothing here stops the loading, which remains the
// caller's decision.
void CXEKDiagLog::FatalWithText(int code, const wchar_t* text, const wchar_t* partPath)
{
    // The number is fixed at 0, so a code whose format has "%d" would read as object 0. Such codes
    // belong to the calls that take an index.
    if (enabled)
        Add(kXEKDiagFatal, code, text, partPath, 0);
}

void CXEKDiagLog::ErrorWithText(int code, const wchar_t* text, const wchar_t* partPath)
{
    if (enabled)
        Add(kXEKDiagError, code, text, partPath, 0);
}

void CXEKDiagLog::WarningWithText(int code, const wchar_t* text, const wchar_t* partPath)
{
    if (enabled)
        Add(kXEKDiagWarning, code, text, partPath, 0);
}

// For codes that name an object by number. The null part path makes Add use the current location,
// so SetLocation must have been called for the right part.
void CXEKDiagLog::ErrorWithIndex(int code, int integer)
{
    if (enabled)
        Add(kXEKDiagError, code, nullptr, nullptr, integer);
}

void CXEKDiagLog::WarningWithIndex(int code, int integer)
{
    if (enabled)
        Add(kXEKDiagWarning, code, nullptr, nullptr, integer);
}

// Does not look at enabled itself. Code that calls it directly through the interface has to ask
// IsEnabled first, or entries are stored in a disabled log.
void CXEKDiagLog::Add(int level, int code, const wchar_t* text, const wchar_t* partPath, int integer)
{
    CXEKDiagEntry entry;
    entry.level = level;
    entry.code = code;
    if (partPath == nullptr || *partPath == 0)
        entry.partPath = m_location;
    else
        entry.partPath = partPath;
    entry.text = text;
    entry.integer = integer;
    // May move the whole array, so a pointer obtained earlier from EntryAt must not be used after
    // another entry is added.
    m_entries.push_back(std::move(entry));
}

void CXEKDiagLog::SetLastEntryPath(const wchar_t* elementPath)
{
    // The first path given wins, so an outer element reporting the same problem later does not
    // replace the inner, more exact one. It works on whatever entry is last, so it belongs right
    // after the Add it is meant for.
    if (!m_entries.empty() && m_entries.back().elementPath.IsEmpty())
        m_entries.back().elementPath = elementPath;
}

const CXEKDiagEntry* CXEKDiagLog::EntryAt(int index)
{
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= GetCount())
        return nullptr;
    CXEKDiagEntry& entry = m_entries[static_cast<size_t>(index)];
    // An empty message is the mark for not made yet. A code without a row and without an element
    // path stays empty and is simply tried again at each reading.
    if (entry.message.IsEmpty())
        FormatMessage(entry);
    return &entry;
}

bool CXEKDiagLog::GetEntry(int index, XEKDiagRecord* out)
{
    // The record is reset before the lookup, so a failed call leaves defined values. Arrays from
    // an earlier call are overwritten and not freed, so the caller must release them before
    // reusing the record.
    if (out == nullptr)
        return false;
    *out = XEKDiagRecord{kXEKDiagError, 0, nullptr, nullptr};
    const CXEKDiagEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    out->level = entry->level;
    out->code = entry->code;
    out->partPath = CopyDiagLogOut(entry->partPath);
    out->message = CopyDiagLogOut(entry->message);
    // Both arrays or neither: if one allocation failed, the other is freed, and delete[] accepts
    // the null one. Level and code stay filled in.
    if (out->partPath == nullptr || out->message == nullptr) {
        delete[] out->partPath;
        delete[] out->message;
        out->partPath = nullptr;
        out->message = nullptr;
        return false;
    }
    return true;
}

void CXEKDiagLog::FormatMessage(CXEKDiagEntry& entry)
{
    std::wstring message;
    // A code without a row leaves the message empty here, and only the element path, if there is
    // one, is reported.
    for (const MessageRow& row : kMessages) {
        if (row.code == entry.code)
            message = Expand(row, entry.text, entry.integer);
    }
    // The leading space separates the path from the sentence. Code 1003 with the text Foo and the
    // path /A/B gives: XML element "Foo" is unexpected. XPath: "/A/B".
    if (!entry.elementPath.IsEmpty()) {
        message += L" XPath: \"";
        message += entry.elementPath.GetString();
        message += L"\".";
    }
    entry.message = message.c_str();
}
