// The outline of a document: entries with a title, their actions and
// further entries to any depth, and the companions that edit and write
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/IXEKOutline.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/Resources/ColorEntry.h"

class CXEKActions;
class CXEKOutlineEntryElement;
class CXEKOutlineElement;
class CXMLWriter;

class CXEKOutlineElem final : public CXEKNode, public IXEKOutlineElem {
public:
    ~CXEKOutlineElem() override;
    int GetTypeCode() const override { return 22; }
    // 0 the entry, 51 its interface, 129 its companion; other ids null.
    void* QueryInterface(int id) override;
    CXEKElement* GetElement() override;
    CXEKOutlineEntryElement* EnsureElement();
    // End hook: 1250 without a title; the stored text colour and style
    // become the entry's own values.
    int FinishLoad();

    // Null when the title is empty.
    const wchar_t* GetTitle() const override { return title.GetStringOrNull(); }
    uint8_t GetExpanded() const override { return expanded ? 1 : 0; }
    uint8_t GetTextStyle() const override { return style; }
    IXEKActions* GetActions() const override;
    int GetChildCount() const override
    {
        return outlineElem != nullptr ? static_cast<int>(outlineElem->size()) : 0;
    }
    // Null unless the index is below the count.
    CXEKOutlineElem* GetChild(int n) const override
    {
        return n >= 0 && n < GetChildCount() ? (*outlineElem)[static_cast<size_t>(n)] : nullptr;
    }
    // A, R, G, B.
    void GetTextColor(int32_t argb[4]) const override;

    CWideString title;
    // An entry without Expanded is open.
    bool expanded = true;
    XEKColorEntry* textColor = nullptr;
    CWideString* textStyle = nullptr;
    CXEKActions* actions = nullptr;
    std::vector<CXEKOutlineElem*>* outlineElem = nullptr;

    // What FinishLoad keeps of the text colour and style.
    bool hasColor = false;
    CColorValue color;
    bool hasStyle = false;
    uint8_t style = 0;
};

// The root: an entry without title, colour or actions of its own.
class CXEKOutline final : public CXEKNode, public IXEKOutline, public IXEKOutlineElem {
public:
    ~CXEKOutline() override;
    int GetTypeCode() const override { return 22; }
    CXEKElement* GetElement() override;
    CXEKOutlineElement* EnsureElement();
    // 0 the root, 50 and 51 its interfaces, 128 and 129 its companion;
    // other ids null.
    void* QueryInterface(int id) override;

    const wchar_t* GetTitle() const override { return nullptr; }
    uint8_t GetExpanded() const override { return 1; }
    uint8_t GetTextStyle() const override { return 0; }
    void GetTextColor(int32_t argb[4]) const override;
    IXEKActions* GetActions() const override { return nullptr; }
    int GetChildCount() const override
    {
        return outlineElem != nullptr ? static_cast<int>(outlineElem->size()) : 0;
    }
    CXEKOutlineElem* GetChild(int n) const override
    {
        return n >= 0 && n < GetChildCount() ? (*outlineElem)[static_cast<size_t>(n)] : nullptr;
    }
    // Whether WriteChildren would write an entry.
    bool HasContent() const { return GetChildCount() > 0; }

    std::vector<CXEKOutlineElem*>* outlineElem = nullptr;
};

// The editing of a list of entries, shared by an entry's companion and the
// root's. Each change marks the owner modified.
class CXEKOutlineChildren : public CXEKElement {
public:
    CXEKOutlineChildren(CXEKNode* owner, std::vector<CXEKOutlineElem*>*& list) : CXEKElement(owner), m_list(list) {}

    // A new entry at the index (clamped to the count): 0, or 8.
    int InsertChild(int index, CXEKOutlineElem** out);
    int AppendChild(CXEKOutlineElem** out);
    // 5 for null; the child takes the owner as parent.
    int InsertChildAt(int index, CXEKOutlineElem* child);
    // 5 when the index is not below the count; the child is destroyed when
    // release is set, else handed back to the caller.
    int RemoveAt(int index, bool release);
    int DeleteChild(int index) { return RemoveAt(index, true); }
    int ClearChildren();
    // The child at from ends at to: 20930126 without children, 5 for bad or
    // equal indexes.
    int MoveChild(int from, int to);
    // Takes the source's child at the source index and puts it here at the
    // index; a source equal to this list moves within it.
    int MoveChildFrom(int index, CXEKOutlineChildren* source, int sourceIndex);
    // Every entry below in order as an OutlineElem element.
    int WriteChildren(CXMLWriter* writer, int32_t profile, int32_t version, int start, int body, int end);

    std::vector<CXEKOutlineElem*>*& Children() { return m_list; }

private:
    std::vector<CXEKOutlineElem*>*& m_list;
};

class CXEKOutlineEntryElement final : public CXEKOutlineChildren {
public:
    explicit CXEKOutlineEntryElement(CXEKNode* owner)
        : CXEKOutlineChildren(owner, static_cast<CXEKOutlineElem*>(owner)->outlineElem)
    {
    }

    void SetTitle(const wchar_t* title);
    void SetExpanded(uint8_t expanded);
    void SetTextStyle(uint8_t style);
    void SetTextColor(int32_t red, int32_t green, int32_t blue);
    CXEKActions* GetOrCreateActions();
    void RemoveActions();
    // The entry's attributes, colour, style, actions and children; the
    // caller has opened the OutlineElem element.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

private:
    CXEKOutlineElem& Entry() const { return *static_cast<CXEKOutlineElem*>(m_owner); }
};

class CXEKOutlineElement final : public CXEKOutlineChildren {
public:
    explicit CXEKOutlineElement(CXEKNode* owner)
        : CXEKOutlineChildren(owner, static_cast<CXEKOutline*>(owner)->outlineElem)
    {
    }

    int WriteChildren(CXMLWriter* writer, int32_t profile, int32_t version);
};
