/*
 * Moves the Text, FreeText, Caret and Stamp annotations between their PDF dictionary and plain
 * members. Read lets the base class read first and then fills the members from the entries it
 * recognises; getters and editors work on the members, and WriteKind later puts them back into
 * m_dictionary. The icon and symbol tables serve both directions, while the text states have one
 * table for each. WriteKind does nothing unless there is both a dictionary and an object owner,
 * because new strings, names and arrays are made through the owner. Several entries are removed
 * rather than written when their member holds the default.
 */
#include "Engine/PDF/Annot/NoteAnnots.h"

#include <cstring>
#include <string>
#include <iterator>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/NoteEditors.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// The index is the icon code in both directions: "Comment" is 2. Reordering or inserting a name
// would change what existing codes mean, so a new one belongs at the end.
constexpr const char* kTextIcons[] = {"Note", "Key", "Comment", "Help", "NewParagraph", "Paragraph", "Insert"};
// Indexed by icon code like kTextIcons, so "Final" is 8. "Draft" at 0 is never written out by
// name, since code 0 removes the key.
constexpr const char* kStampIcons[] = {
    "Draft", "Approved", "Experimental", "NotApproved", "AsIs", "Expired", "NotForPublicRelease",
    "Confidential", "Final", "Sold", "Departmental", "ForComment", "TopSecret", "ForPublicRelease",
};
constexpr const char* kCaretSymbols[] = {"None", "P"};

// Text State strings, compared as bytes, with the state and its model.
struct StateEntry {
    const char* text;
    int state;
    // 1 for the review states and 2 for the marking states, the same numbers
    // CDPKTextAnnotEditor::SetState stores.
    int model;
};
// Used for reading alone. The model comes from the state's text, so the StateModel entry of the
// file is not consulted.
constexpr StateEntry kStates[] = {
    {"Marked", 7, 2},   {"Unmarked", 6, 2},  {"Accepted", 2, 1}, {"Rejected", 3, 1},
    {"Cancelled", 4, 1}, {"Completed", 5, 1}, {"None", 1, 1},
};

constexpr int kQuaddingRight = 2;
constexpr int kQuaddingCentred = 1;
constexpr int kCaretParagraph = 1;

// Text states written: the State and StateModel strings of each code, null
// where the key is removed.
struct StateKeys {
    const char* state;
    const char* model;
};
// The row is the value of m_state, so the order must not change: row 3 gives Rejected under
// Review, row 7 Marked under Marked. Rows 1 and 6 write just the model, so a state read as "None"
// (1) goes out as StateModel Review without a State key.
constexpr StateKeys kStateKeys[] = {
    {nullptr, nullptr},  {nullptr, "Review"},   {"Accepted", "Review"}, {"Rejected", "Review"},
    {"Cancelled", "Review"}, {"Completed", "Review"}, {nullptr, "Marked"},  {"Marked", "Marked"},
};

// A string of plain ASCII bytes under key, or the key removed for null.
void SetAsciiString(CDPKDict& dict, CDPKObjectOwner* owner, const char* key, const char* text)
{
    if (text == nullptr) {
        dict.Remove(key);
        return;
    }
    CDPKValue value;
    CDPKString::Create(value, owner, 0, 0, 0, reinterpret_cast<const uint8_t*>(text),
                       static_cast<int>(std::strlen(text)));
    // If no string came out, the entry already in the dictionary stays as it was.
    if (value.GetString() != nullptr)
        dict.Set(key, value);
}

// The name of code in names under key: code 0 removes the key (the
// default), a code outside the table leaves it.
template <size_t N>
void WriteNameCode(CDPKDict& dict, CDPKObjectOwner* owner, const char* key, const char* const (&names)[N], int code)
{
    if (code == 0) {
        dict.Remove(key);
        return;
    }
    // The negative test has to come before the cast, which would turn -1 into a huge index. With
    // the seven text icons, codes 1 to 6 are written, while 7 or -1 leave the key alone.
    if (code < 0 || static_cast<size_t>(code) >= N)
        return;
    CDPKValue value;
    value.SetName(owner->GetNamePool()->Intern(names[code]));
    dict.Set(key, value);
}

// RD: the four differences as reals, left, top, right, bottom.
void WriteRectDifferences(CDPKDict& dict, CDPKObjectOwner* owner, const DPKRect& d)
{
    // The same order in which DPKReadRectDifferences takes them back. Four zeros are written as an
    // array too; the key is not removed for them.
    const double numbers[4] = {d.left, d.top, d.right, d.bottom};
    CDPKValue value;
    DPKMakeRealArray(value, owner, numbers, 4);
    if (value.IsArray())
        dict.Set(DPKNames::RD, value);
}

// A default appearance is a run of content operators that viewers read
// as bytes: plain ASCII stays bytes, anything else becomes a text string.
void WriteDefaultAppearance(CDPKDict& dict, CDPKObjectOwner* owner, const wchar_t* text)
{
    // The caller must pass a non-null text. An empty one counts as ASCII and gives a string of no
    // bytes.
    std::string bytes;
    bool ascii = true;
    for (const wchar_t* p = text; *p != 0 && ascii; ++p) {
        // The cast matters where wchar_t is signed: a negative value would otherwise pass as below
        // 0x80. The first character outside ASCII ends the loop, and the bytes gathered so far are
        // then not used, because the whole text goes through DPKWideToTextString.
        ascii = static_cast<uint32_t>(*p) < 0x80;
        bytes += static_cast<char>(*p);
    }
    CDPKValue value;
    if (ascii)
        CDPKString::Create(value, owner, 0, 0, 0, reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<int>(bytes.size()));
    else
        DPKWideToTextString(value, owner, text);
    if (value.GetString() != nullptr)
        dict.Set(DPKNames::DA, value);
}

} // namespace

// Kept outside the unnamed namespace because the square and circle annotations read their RD
// through it as well.
void DPKReadRectDifferences(const CDPKDict& dict, DPKRect& differences)
{
    CDPKValue value;
    dict.Get(value, DPKNames::RD);
    const CDPKArray* rd = value.GetArray();
    // Too short an array leaves the caller's rectangle untouched, so a member keeps its initial
    // value. Numbers after the fourth are ignored.
    if (rd == nullptr || rd->GetCount() < 4)
        return;
    differences.left = rd->GetNumberAt(0);
    differences.top = rd->GetNumberAt(1);
    differences.right = rd->GetNumberAt(2);
    differences.bottom = rd->GetNumberAt(3);
}

// The class has several bases, so the cast to the exact interface must happen before the pointer
// becomes a void*; returning this directly could hand the caller the wrong base's address. Ids not
// known here go on to the markup base.
void* CDPKTextAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceText)
        return static_cast<IDPKTextAnnotation*>(this);
    if (id == kDPKAnnotInterfaceTextEditor)
        return DPKKindEditor<IDPKTextAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKTextAnnot::NewEditor() { return new CDPKTextAnnotEditor(this); }

void CDPKTextAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    CDPKValue value;
    // Open is written only when true. A missing key leaves m_open at its initial false on the next
    // read, so removing it loses nothing.
    if (m_open) {
        value.SetBool(true);
        dict->Set(DPKNames::Open, value);
    } else {
        dict->Remove(DPKNames::Open);
    }
    WriteNameCode(*dict, owner, DPKNames::Name, kTextIcons, m_icon);
    // The editor stores the state unchecked, so the range is tested here before it indexes the
    // table. A code outside 0 to 7 leaves both keys as they are; 0 removes both.
    if (m_state >= 0 && static_cast<size_t>(m_state) < std::size(kStateKeys)) {
        SetAsciiString(*dict, owner, DPKNames::State, kStateKeys[m_state].state);
        SetAsciiString(*dict, owner, DPKNames::StateModel, kStateKeys[m_state].model);
    }
}

// The base class gets the argument, but everything after it goes by m_dictionary, so the base call
// has to come first.
void CDPKTextAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    DPKReadNameCode(*dict, DPKNames::Name, kTextIcons, m_icon);
    CDPKValue value;
    dict->Get(value, DPKNames::Open);
    if (value.IsBool())
        m_open = value.GetBool();
    dict->Get(value, DPKNames::State);
    if (const CDPKString* state = value.GetString(); state != nullptr) {
        for (const StateEntry& entry : kStates) {
            const auto length = static_cast<int>(std::strlen(entry.text));
            // Comparing the lengths first keeps memcmp within the file's string and demands a full
            // match: "Accepted" with its 8 bytes gives state 2 and model 1, while "Accept" or
            // "accepted" match nothing.
            if (state->GetLength() == length && std::memcmp(state->GetBytes(), entry.text, size_t(length)) == 0) {
                m_state = entry.state;
                m_stateModel = entry.model;
                break;
            }
        }
    }
}

void* CDPKFreeTextAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceFreeText)
        return static_cast<IDPKFreeTextAnnotation*>(this);
    if (id == kDPKAnnotInterfaceFreeTextEditor)
        return DPKKindEditor<IDPKFreeTextAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKFreeTextAnnot::NewEditor() { return new CDPKFreeTextAnnotEditor(this); }

// Writes back what the editor can change. The border width and dashes taken from BS by Read are
// not written in this method.
void CDPKFreeTextAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    // The flag keeps an appearance that was merely read from being encoded anew. The null test is
    // needed because WriteDefaultAppearance walks the text without checking it.
    if (m_defaultAppearanceSet && m_defaultAppearance != nullptr)
        WriteDefaultAppearance(*dict, owner, m_defaultAppearance.get());
    CDPKValue value;
    // Alignment 1 or 2 is written and 0 removes the key. Another number, which SetQuadding would
    // accept, leaves the file's Q in place.
    if (m_quadding == kQuaddingRight || m_quadding == kQuaddingCentred) {
        value.SetInteger(m_quadding);
        dict->Set(DPKNames::Q, value);
    } else if (m_quadding == 0) {
        dict->Remove(DPKNames::Q);
    }
    // An empty vector means no callout line, whether none was read or the editor cleared it, so CL
    // goes away.
    if (m_callout.empty()) {
        dict->Remove(DPKNames::CL);
    } else {
        DPKMakeRealArray(value, owner, m_callout.data(), m_callout.size());
        if (value.IsArray())
            dict->Set(DPKNames::CL, value);
    }
    WriteRectDifferences(*dict, owner, m_differences);
    DPKWriteBorderEffect(owner, *dict, m_cloudy, m_intensity);
    DPKWriteLineEndings(owner, *dict, m_lineStart, m_lineEnd);
}

// The pointer handed out looks straight into m_callout, so it holds only until the callout is
// changed or the annotation goes away. A null argument just asks for the count.
int CDPKFreeTextAnnot::GetCalloutLine(const double** points)
{
    if (points != nullptr)
        *points = m_callout.empty() ? nullptr : m_callout.data();
    // The vector is a flat run of x, y pairs, so 6 numbers are 3 points.
    return static_cast<int>(m_callout.size() / 2);
}

void CDPKFreeTextAnnot::GetRectDifferences(DPKRect* differences)
{
    if (differences != nullptr)
        *differences = m_differences;
}

void CDPKFreeTextAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    m_defaultAppearance = DPKReadTextEntry(*dict, DPKNames::DA);
    CDPKValue value;
    dict->Get(value, DPKNames::Q);
    // A value that is no integer, or lies outside 0 to 2, is ignored and m_quadding keeps what it
    // had.
    if (value.IsInteger() && value.GetInteger() >= 0 && value.GetInteger() <= kQuaddingRight)
        m_quadding = value.GetInteger();
    dict->Get(value, DPKNames::CL);
    if (const CDPKArray* cl = value.GetArray(); cl != nullptr)
        DPKReadCalloutLine(*cl, m_callout);
    dict->Get(value, DPKNames::LE);
    if (const CDPKArray* le = value.GetArray(); le != nullptr)
        DPKReadLineEndings(*le, m_lineStart, m_lineEnd);
    dict->Get(value, DPKNames::BS);
    if (const CDPKDict* bs = value.GetDict(); bs != nullptr)
        DPKReadBorderStyle(*bs, m_borderWidth, m_dash);
    dict->Get(value, DPKNames::BE);
    if (const CDPKDict* be = value.GetDict(); be != nullptr)
        DPKReadBorderEffect(*be, m_cloudy, m_intensity);
    DPKReadRectDifferences(*dict, m_differences);
}

void* CDPKCaretAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceCaret)
        return static_cast<IDPKCaretAnnotation*>(this);
    if (id == kDPKAnnotInterfaceCaretEditor)
        return DPKKindEditor<IDPKCaretAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKCaretAnnot::NewEditor() { return new CDPKCaretAnnotEditor(this); }

// RD is written each time. Sy is set for symbol 1, removed for 0 and left alone for another code,
// which the editor does not refuse.
void CDPKCaretAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    WriteRectDifferences(*dict, owner, m_differences);
    if (m_symbol == kCaretParagraph) {
        CDPKValue value;
        value.SetName(owner->GetNamePool()->Intern(kCaretSymbols[kCaretParagraph]));
        dict->Set(DPKNames::Sy, value);
    } else if (m_symbol == 0) {
        dict->Remove(DPKNames::Sy);
    }
}

void CDPKCaretAnnot::GetRectDifferences(DPKRect* differences)
{
    if (differences != nullptr)
        *differences = m_differences;
}

// As in the other kinds, the base call precedes the use of m_dictionary. RD and Sy are
// independent: a missing or short RD does not stop the symbol from being read.
void CDPKCaretAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    DPKReadRectDifferences(*dict, m_differences);
    DPKReadNameCode(*dict, DPKNames::Sy, kCaretSymbols, m_symbol);
}

void* CDPKStampAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceStamp)
        return static_cast<IDPKStampAnnotation*>(this);
    if (id == kDPKAnnotInterfaceStampEditor)
        return DPKKindEditor<IDPKStampAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKStampAnnot::NewEditor() { return new CDPKStampAnnotEditor(this); }

// The icon is the one entry written here, by its index in kStampIcons: m_icon 1 gives the name
// Approved.
void CDPKStampAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict != nullptr && owner != nullptr)
        WriteNameCode(*dict, owner, DPKNames::Name, kStampIcons, m_icon);
}

void CDPKStampAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    if (const CDPKDict* dict = m_dictionary.GetDict(); dict != nullptr)
        DPKReadNameCode(*dict, DPKNames::Name, kStampIcons, m_icon);
}
