/*
 * Finishes, edits, writes and frees a document's outline tree. A node keeps the data and owns its
 * child list; a companion element, fetched through EnsureElement, edits and writes it. Both kinds
 * of companion share CXEKOutlineChildren, which holds a reference to the node's own list pointer,
 * so a list made or dropped there changes the node at once. After parsing, FinishLoad has to run
 * before an entry's colour or style is read, since it turns their stored forms into plain values.
 * Writing recurses from WriteChildren to Write and back for each level, while freeing uses a work
 * list.
 */
#include "Engine/VELM/Document/Outline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kOutlineFile = EngineResult::LocationFile::kXEKOutline;
// These codes tell which step failed. The number given here ends the code: 126 makes the 20930126
// that MoveChild returns.
constexpr int kMoveNoChildren = Location(kOutlineFile, 126);
constexpr int kMoveFromInsert = Location(kOutlineFile, 141);
constexpr int kOutlineWriteTitle = Location(kOutlineFile, 190);
constexpr int kWriteExpanded = Location(kOutlineFile, 197);
constexpr int kWriteColorStart = Location(kOutlineFile, 201);
constexpr int kWriteColorValue = Location(kOutlineFile, 205);
constexpr int kWriteColorEnd = Location(kOutlineFile, 207);
constexpr int kWriteStyle = Location(kOutlineFile, 210);
constexpr int kWriteActionsStart = Location(kOutlineFile, 215);
constexpr int kWriteActions = Location(kOutlineFile, 216);
constexpr int kWriteActionsEnd = Location(kOutlineFile, 217);
constexpr int kWriteChildStart = Location(kOutlineFile, 228);
constexpr int kWriteChildBody = Location(kOutlineFile, 229);
constexpr int kWriteChildEnd = Location(kOutlineFile, 230);
constexpr int kWriteRootStart = Location(kOutlineFile, 296);
constexpr int kWriteRootBody = Location(kOutlineFile, 297);
constexpr int kWriteRootEnd = Location(kOutlineFile, 298);

constexpr int kNoTitle = 1250;

// Entries are taken apart one at a time, never recursively.
void DeleteEntries(std::vector<CXEKOutlineElem*>*& list)
{
    // Lists still to be freed wait here on the heap, so an outline nested thousands deep needs no
    // more call stack than a flat one.
    std::vector<std::vector<CXEKOutlineElem*>*> pending;
    if (list != nullptr)
        pending.push_back(list);
    // The parameter refers to the owner's own pointer, so clearing it keeps the owner from
    // pointing at freed entries.
    list = nullptr;
    while (!pending.empty()) {
        std::vector<CXEKOutlineElem*>* entries = pending.back();
        pending.pop_back();
        for (CXEKOutlineElem* entry : *entries) {
            // The child list is queued and detached before the entry is deleted. The entry's
            // destructor calls this function on outlineElem, and without the null it would free
            // the list that is also waiting in pending.
            if (entry->outlineElem != nullptr) {
                pending.push_back(entry->outlineElem);
                entry->outlineElem = nullptr;
            }
            delete entry;
        }
        delete entries;
    }
}

int WriteOutlineAttribute(CXMLWriter& writer, const wchar_t* name, const CWideString& value, int location)
{
    return Propagate(WriteTextAttribute(writer, name, value), location);
}

} // namespace

CXEKOutlineElem::~CXEKOutlineElem()
{
    // FinishLoad frees and clears the stored colour and style once it has used them. They are
    // still set here when it stopped at a missing title or did not run.
    delete textColor;
    delete textStyle;
    delete actions;
    DeleteEntries(outlineElem);
}

CXEKElement* CXEKOutlineElem::GetElement() { return EnsureElement(); }

CXEKOutlineEntryElement* CXEKOutlineElem::EnsureElement() { return EnsureCompanion<CXEKOutlineEntryElement>(); }

int CXEKOutlineElem::FinishLoad()
{
    if (title.IsEmpty()) {
        XEKReportModelError(this, kNoTitle);
        return kNoTitle;
    }
    if (textStyle != nullptr) {
        unsigned value = 0;
        const char* narrow = textStyle->IsEmpty() ? nullptr : textStyle->GetMultiByte();
        // The width limits the number to two characters, so "0a" gives 10 and "1ff" gives 0x1f,
        // 31. Text that does not start with a hexadecimal number leaves hasStyle false, and Write
        // then puts out no TextStyle.
        if (narrow != nullptr && std::sscanf(narrow, "%02x", &value) == 1) {
            style = static_cast<uint8_t>(value);
            hasStyle = true;
        }
        delete textStyle;
        textStyle = nullptr;
    }
    if (textColor != nullptr) {
        // A colour given by index has no colour space to be read in here:
        // the default stays.
        if (textColor->value != nullptr) {
            color = *textColor->value;
            hasColor = true;
        }
        delete textColor;
        textColor = nullptr;
    }
    return EngineResult::kOk;
}

void CXEKOutlineElem::GetTextColor(int32_t argb[4]) const
{
    int a = 0;
    int r = 0;
    int g = 0;
    int b = 0;
    color.GetARGB(&a, &r, &g, &b);
    argb[0] = a;
    argb[1] = r;
    argb[2] = g;
    argb[3] = b;
}

void* CXEKOutlineElem::QueryInterface(int id)
{
    // The casts matter because the class has two bases, whose addresses within the object can
    // differ. A caller must cast the void pointer back to exactly the type that belongs to the ID
    // it asked for.
    if (id == 0)
        return static_cast<CXEKNode*>(this);
    if (id == kInterfaceID)
        return static_cast<IXEKOutlineElem*>(this);
    if (id == kEditorID)
        return EnsureElement();
    return nullptr;
}

IXEKActions* CXEKOutlineElem::GetActions() const { return actions; }

CXEKOutline::~CXEKOutline() { DeleteEntries(outlineElem); }

void* CXEKOutline::QueryInterface(int id)
{
    switch (id) {
    case 0:
        return static_cast<CXEKNode*>(this);
    case IXEKOutline::kInterfaceID:
        return static_cast<IXEKOutline*>(this);
    case IXEKOutlineElem::kInterfaceID:
        return static_cast<IXEKOutlineElem*>(this);
    // One companion serves both editor IDs. It is a CXEKOutlineElement, which edits the list of
    // children but has no title, style, colour or action setters.
    case IXEKOutline::kEditorID:
    case IXEKOutlineElem::kEditorID:
        return EnsureElement();
    default:
        return nullptr;
    }
}

void CXEKOutline::GetTextColor(int32_t argb[4]) const
{
    // The root has no colour of its own: an entry's default.
    const CColorValue none;
    int a = 0;
    int r = 0;
    int g = 0;
    int b = 0;
    none.GetARGB(&a, &r, &g, &b);
    argb[0] = a;
    argb[1] = r;
    argb[2] = g;
    argb[3] = b;
}

CXEKElement* CXEKOutline::GetElement() { return EnsureElement(); }

CXEKOutlineElement* CXEKOutline::EnsureElement() { return EnsureCompanion<CXEKOutlineElement>(); }

// On failure nothing is added and out stays null; out itself may be null when the caller does not
// need the new entry. The entry starts without a title, and Write refuses it until SetTitle has
// given it one.
int CXEKOutlineChildren::InsertChild(int index, CXEKOutlineElem** out)
{
    if (out != nullptr)
        *out = nullptr;
    auto child = std::unique_ptr<CXEKOutlineElem>(new (std::nothrow) CXEKOutlineElem());
    if (child == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertChildAt(index, child.get());
    if (result != EngineResult::kOk)
        return result;
    if (out != nullptr)
        *out = child.get();
    // The list owns the entry from here on. Until this release the unique_ptr would delete it,
    // which is what cleans up when InsertChildAt fails.
    child.release();
    return EngineResult::kOk;
}

int CXEKOutlineChildren::AppendChild(CXEKOutlineElem** out)
{
    return InsertChild(m_list != nullptr ? static_cast<int>(m_list->size()) : 0, out);
}

// Takes ownership of the child only when it returns kOk; after an error the caller still owns it.
// The child must not be in another list at the end of the operation, or both would delete it.
int CXEKOutlineChildren::InsertChildAt(int index, CXEKOutlineElem* child)
{
    if (child == nullptr)
        return EngineResult::kInvalidArgument;
    // An entry without children has no list at all, so the first insertion makes one. Through the
    // reference it lands directly in the owner's outlineElem.
    if (m_list == nullptr) {
        m_list = new (std::nothrow) std::vector<CXEKOutlineElem*>();
        if (m_list == nullptr)
            return EngineResult::kOutOfMemory;
    }
    const int count = static_cast<int>(m_list->size());
    // With three children, index 9 becomes 3 and appends, and index -1 becomes 0 and goes to the
    // front.
    const int at = std::clamp(index, 0, count);
    child->SetParent(m_owner);
    m_list->insert(m_list->begin() + at, child);
    SetModified();
    return EngineResult::kOk;
}

// Without release the child keeps its parent pointer. MoveChildFrom depends on this, as it has
// already set the new parent when it calls here.
int CXEKOutlineChildren::RemoveAt(int index, bool release)
{
    if (m_list == nullptr || index < 0 || index >= static_cast<int>(m_list->size()))
        return EngineResult::kInvalidArgument;
    CXEKOutlineElem* child = (*m_list)[static_cast<size_t>(index)];
    m_list->erase(m_list->begin() + index);
    if (release) {
        // The child is wrapped in a list of its own so that DeleteEntries can free it with
        // everything below it. Without memory for that list a plain delete does the same through
        // the destructor.
        std::vector<CXEKOutlineElem*>* single = new (std::nothrow) std::vector<CXEKOutlineElem*>{child};
        if (single != nullptr)
            DeleteEntries(single);
        else
            delete child;
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKOutlineChildren::ClearChildren()
{
    // This also sets the owner's list pointer to null, so the next insertion makes a new list.
    DeleteEntries(m_list);
    SetModified();
    return EngineResult::kOk;
}

int CXEKOutlineChildren::MoveChild(int from, int to)
{
    // Only kFailed is exchanged for this class's own code. Other results pass through unchanged,
    // and the owner is marked modified only after a move that succeeded.
    const int result = MovePointerInVector(m_list, from, to);
    if (result == EngineResult::kFailed)
        return kMoveNoChildren;
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}

// The index is clamped as in InsertChildAt, but a bad source index is an error. Between two lists,
// both owners end up marked modified.
int CXEKOutlineChildren::MoveChildFrom(int index, CXEKOutlineChildren* source, int sourceIndex)
{
    if (source == nullptr || source->m_list == nullptr || sourceIndex < 0 ||
        sourceIndex >= static_cast<int>(source->m_list->size()))
        return EngineResult::kInvalidArgument;
    CXEKOutlineElem* child = (*source->m_list)[static_cast<size_t>(sourceIndex)];
    // The addresses of the list pointers are compared too, because two companion objects may refer
    // to the list of one node.
    if (source == this || &source->m_list == &m_list) {
        // Within one list the child is taken out first, so no index goes
        // stale and no entry is doubled or lost.
        m_list->erase(m_list->begin() + sourceIndex);
        // The index counts in the list without the child: moving A from 0 to 2 in A B C D leaves B
        // C D, then gives B C A D.
        const int at = std::clamp(index, 0, static_cast<int>(m_list->size()));
        m_list->insert(m_list->begin() + at, child);
        SetModified();
        return EngineResult::kOk;
    }
    // Inserting comes first because it is the step that can run out of memory; if it fails, the
    // source still holds the child. For a moment both lists contain it, so the removal below must
    // not release it.
    const int result = InsertChildAt(index, child);
    if (result != EngineResult::kOk)
        return Propagate(result, kMoveFromInsert);
    return source->RemoveAt(sourceIndex, false);
}

// The caller passes the three location codes, so failures under the root and under an entry can be
// told apart. No list is a success that writes nothing, and the first error ends the loop with the
// XML written so far left in place.
int CXEKOutlineChildren::WriteChildren(CXMLWriter* writer, int32_t profile, int32_t version, int start, int body,
                                       int end)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (m_list == nullptr)
        return EngineResult::kOk;
    for (CXEKOutlineElem* child : *m_list) {
        CXEKOutlineEntryElement* element = child->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        int result = Propagate(writer->StartElement(L"OutlineElem"), start);
        if (result == EngineResult::kOk)
            result = Propagate(element->Write(writer, profile, version), body);
        if (result == EngineResult::kOk)
            result = Propagate(writer->EndElement(L"OutlineElem"), end);
        if (result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

void CXEKOutlineEntryElement::SetTitle(const wchar_t* title)
{
    // Null becomes an empty title, which is accepted here but makes a later Write fail with
    // kNoTitle.
    Entry().title = title != nullptr ? title : L"";
    SetModified();
}

void CXEKOutlineEntryElement::SetExpanded(uint8_t expanded)
{
    Entry().expanded = expanded != 0;
    SetModified();
}

void CXEKOutlineEntryElement::SetTextStyle(uint8_t style)
{
    Entry().style = style;
    // The flag, not the value, decides whether the style is written, so a style set to 0 is still
    // put out as "00".
    Entry().hasStyle = true;
    SetModified();
}

void CXEKOutlineEntryElement::SetTextColor(int32_t red, int32_t green, int32_t blue)
{
    // Components outside the range are clamped, not refused: 300, -5, 128 is stored as 255, 0,
    // 128.
    Entry().color.SetRGB(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
    Entry().hasColor = true;
    SetModified();
}

// The entry owns the actions, and the caller must not delete them. Only creating them marks the
// entry modified; fetching existing ones does not.
CXEKActions* CXEKOutlineEntryElement::GetOrCreateActions()
{
    if (Entry().actions == nullptr) {
        Entry().actions = new (std::nothrow) CXEKActions();
        if (Entry().actions == nullptr)
            return nullptr;
        Entry().actions->SetParent(&Entry());
        SetModified();
    }
    return Entry().actions;
}

// Pointers handed out earlier by GetOrCreateActions or GetActions are invalid after this.
void CXEKOutlineEntryElement::RemoveActions()
{
    if (Entry().actions == nullptr)
        return;
    SetModified();
    delete Entry().actions;
    Entry().actions = nullptr;
}

// Each step runs only while result is kOk, so the first failure is the one returned. Title and
// Expanded come before the child elements because XML attributes belong to the start tag.
int CXEKOutlineEntryElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKOutlineElem& entry = Entry();
    if (entry.title.IsEmpty())
        return kNoTitle;
    int result = WriteOutlineAttribute(*writer, L"Title", entry.title, kOutlineWriteTitle);
    // Only a closed entry gets the attribute, since a missing Expanded is read as open.
    if (result == EngineResult::kOk && !entry.expanded) {
        result = Propagate(writer->StartAttribute(L"Expanded"), kWriteExpanded);
        if (result == EngineResult::kOk)
            result = Propagate(writer->WriteBool(0), kWriteExpanded);
        if (result == EngineResult::kOk)
            result = Propagate(writer->EndAttribute(), kWriteExpanded);
    }
    // For any other format version the colour is left out without an error, although the entry
    // keeps it in memory.
    if (result == EngineResult::kOk && version == kXEKFormat10 && entry.hasColor) {
        CWideString value;
        entry.color.ToString(value);
        result = Propagate(writer->StartElement(L"TextColor"), kWriteColorStart);
        if (result == EngineResult::kOk)
            result = WriteOutlineAttribute(*writer, L"Value", value, kWriteColorValue);
        if (result == EngineResult::kOk)
            result = Propagate(writer->EndElement(L"TextColor"), kWriteColorEnd);
    }
    if (result == EngineResult::kOk && version == kXEKFormat10) {
        // Text styles are known to 1.0 only: what was read there is
        // written back.
        if (result == EngineResult::kOk && entry.hasStyle) {
            // A style is one byte, so the text is two digits and a terminator, as in "0a" for 10,
            // and fits easily.
            wchar_t text[8];
            std::swprintf(text, 8, L"%02x", static_cast<unsigned>(entry.style));
            result = Propagate(WriteTextElement(*writer, L"TextStyle", CWideString(text)), kWriteStyle);
        }
    }
    if (result == EngineResult::kOk)
        result = XEKWriteActionsChild(writer, entry.actions, profile, version, kWriteActionsStart, kWriteActions,
                                      kWriteActionsEnd);
    if (result == EngineResult::kOk)
        result = WriteChildren(writer, profile, version, kWriteChildStart, kWriteChildBody, kWriteChildEnd);
    return result;
}

// Writes only the top-level entries and what is below them. The element that encloses them is the
// caller's to open and close.
int CXEKOutlineElement::WriteChildren(CXMLWriter* writer, int32_t profile, int32_t version)
{
    return CXEKOutlineChildren::WriteChildren(writer, profile, version, kWriteRootStart, kWriteRootBody,
                                              kWriteRootEnd);
}
