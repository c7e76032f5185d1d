// A handle on one element of a CXMLDOMDocument: names, attributes and texts
// cross it as wide strings (inside the document they are UTF-8). Handles
// never own their element; one whose element was removed must not be used
// again. Results: 0 success, 1 not found or failed, 4 empty handle, 5 bad
// argument.
#pragma once

#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "Engine/Base/WideString.h"

class CXMLDOMNode {
public:
    CXMLDOMNode() = default;
    // A null source gives an empty handle.
    explicit CXMLDOMNode(const CXMLDOMNode* other) : m_element(other != nullptr ? other->m_element : pugi::xml_node())
    {
    }
    CXMLDOMNode(const CXMLDOMNode& other) = default;
    CXMLDOMNode& operator=(const CXMLDOMNode& other) = default;
    virtual ~CXMLDOMNode();

    void Attach(pugi::xml_node element) { m_element = element; }
    pugi::xml_node Element() const { return m_element; }
    bool IsEmpty() const { return !m_element; }

    int GetName(CWideString& out) const;
    // The text of the element's first child when that child is text; with
    // unescape nonzero the backslash escapes of SetText are undone.
    int GetText(CWideString& out, int unescape) const;
    // Replaces every child by one text node; escape nonzero writes LF, CR,
    // backslashes and characters XML does not allow as backslash escapes,
    // escape 0 turns the characters XML does not allow into spaces (those
    // above U+FFFF are kept as they are).
    int SetText(const CWideString& text, int escape);
    // The same over the caller's text (null is empty), not copied.
    int SetText(const wchar_t* text, int escape);
    int GetAttribute(const CWideString& name, CWideString& out) const;
    // A null value stores "". 5 for a name that is not an XML name.
    int SetAttribute(const wchar_t* name, const wchar_t* value);
    // -1 for an empty handle.
    int GetAttributeCount() const;
    int GetAttributeNameAt(int n, CWideString& out) const;
    int GetFirstChildElement(CXMLDOMNode* out) const;
    // out may be this handle.
    int NextSiblingElement(CXMLDOMNode* out) const;
    // The index-th (1-based) child element named exactly name.
    int GetChildElement(const CWideString& name, CXMLDOMNode* out, int index) const;
    // A new handle (the caller deletes it) on a new last child element; null
    // for an empty handle, a name that is not an XML name or a failure.
    CXMLDOMNode* AppendChild(const CWideString& name);
    int RemoveChild(const CXMLDOMNode* child);
    // Every child node in order (elements, text, comments and the rest) as
    // handles; the answer is their count, -1 for an empty handle.
    int GetChildNodes(std::vector<CXMLDOMNode>& out) const;

    // The text with LF, CR, backslashes and characters XML does not allow
    // written as backslash escapes.
    static CWideString EscapeText(const CWideString& text);

private:
    pugi::xml_node m_element;
};

// Text nodes of the document: plain character data and CDATA sections.
inline bool IsXmlTextNode(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Removes and destroys a node with everything under it, deepest nodes first,
// so that a deep subtree costs no stack. Counts as a structural change.
void DestroyXmlSubtree(pugi::xml_node node);

// A count that moves whenever an element of any document may have been
// removed, moved or renamed: documents remember where their paths led only
// while it stands. Appending a child last needs no count: every path that led
// somewhere before leads to the same element afterwards. Whoever changes a
// tree otherwise than by appending calls XMLDOMStructureChanged.
uint64_t XMLDOMStructureGeneration();
void XMLDOMStructureChanged();
