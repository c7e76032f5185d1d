/*
 * Reads and edits one element of a pugixml tree through a light handle, turning wide strings into
 * UTF-8 on the way in and back on the way out. Methods refuse an empty handle first, then check
 * their arguments, then touch the tree, and report failures as result codes, a null pointer or -1.
 * Texts and attribute values are escaped or have unwanted characters replaced before they are
 * stored. Removing nodes also moves a process-wide generation counter, so that code which
 * remembered nodes can notice they may be gone.
 */
#include "Engine/VELM/XML/XMLDOMNode.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/XML/XmlText.h"

using EngineResult::kEmptyHandle;
using EngineResult::kFailed;
using EngineResult::kInvalidArgument;
using EngineResult::kOk;

namespace {

// UTF-8 of a wide string; false when it holds a character without one.
bool ToUTF8(const CWideString& text, std::string& out)
{
    out.clear();
    return AppendWideAsUTF8(out, text.GetString(), static_cast<size_t>(text.GetLength()));
}

// What a value set through the facade keeps: the characters XML allows, and
// those above U+FFFF, which the parser reads back, so a value set here never
// comes back poorer than one loaded.
bool KeptInValue(uint32_t c) { return IsXmlAllowedChar(c) || (c >= 0x10000 && c <= 0x10FFFF); }

// Every other character becomes a space.
CWideString SpacesForDisallowed(const wchar_t* text)
{
    CWideString out(text);
    for (int i = 0; i < out.GetLength(); ++i)
        if (!KeptInValue(static_cast<uint32_t>(out[i])))
            out.SetAt(i, L' ');
    return out;
}

// True exactly when EscapeText would change the text. The two tests must be kept in step, or
// SetText would store unescaped a text that GetText later unescapes.
bool NeedsEscape(const CWideString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c == '\n' || c == '\r' || c == '\\' || !IsXmlAllowedChar(c))
            return true;
    }
    return false;
}

// Points out at the first element among node and its later siblings.
int AttachElementFrom(pugi::xml_node node, CXMLDOMNode* out)
{
    // Texts, comments and other kinds of node are stepped over. When no element is left, or node
    // is null from the start, out keeps what it pointed at.
    for (; node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) {
            out->Attach(node);
            return kOk;
        }
    }
    return kFailed;
}

} // namespace

CXMLDOMNode::~CXMLDOMNode() = default;

namespace {
std::atomic<uint64_t> g_structureGeneration{0};
} // namespace

uint64_t XMLDOMStructureGeneration() { return g_structureGeneration.load(std::memory_order_acquire); }

void XMLDOMStructureChanged() { g_structureGeneration.fetch_add(1, std::memory_order_acq_rel); }

// Goes down by last children to a leaf, removes it, steps back to its parent and starts again.
// With node A holding B and C, and C holding D, the order is D, C, B, A.
void DestroyXmlSubtree(pugi::xml_node node)
{
    XMLDOMStructureChanged();
    pugi::xml_node current = node;
    for (;;) {
        while (current.last_child())
            current = current.last_child();
        // The parent has to be read before the removal, since current is dead afterwards. The test
        // against node below still works because it compares only the pointers in the two handles.
        pugi::xml_node parent = current.parent();
        parent.remove_child(current);
        if (current == node)
            return;
        current = parent;
    }
}

// kFailed means a nameless node: handles from GetChildNodes can stand on texts or comments, for
// which pugixml gives an empty name.
int CXMLDOMNode::GetName(CWideString& out) const
{
    if (!m_element)
        return kEmptyHandle;
    out.SetUTF8(m_element.name());
    return out.IsEmpty() ? kFailed : kOk;
}

// A text that comes after a child element is not found and gives kFailed, and so does an empty
// text; out is emptied in both cases.
int CXMLDOMNode::GetText(CWideString& out, int unescape) const
{
    if (!m_element)
        return kEmptyHandle;
    pugi::xml_node first = m_element.first_child();
    if (IsXmlTextNode(first))
        out.SetUTF8(first.value());
    else
        out.Clear();
    if (out.IsEmpty())
        return kFailed;
    if (unescape != 0) {
        UnescapeBackslashes(out);
        // A character above U+FFFF was escaped as its two surrogates.
        JoinSurrogatePairs(out);
    }
    return kOk;
}

// Takes one of three ways per character: a backslash is doubled, ordinary characters are copied,
// the rest go through FormatBackslashEscape. Without the doubling, unescaping could not tell a
// literal backslash from the start of an escape.
CWideString CXMLDOMNode::EscapeText(const CWideString& text)
{
    CWideString out;
    std::wstring built;
    built.reserve(static_cast<size_t>(text.GetLength()) + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c == '\\') {
            built.append(L"\\\\");
        } else if (c != '\n' && c != '\r' && IsXmlAllowedChar(c)) {
            built.push_back(static_cast<wchar_t>(c));
        } else {
            char escape[kBackslashEscapeMax];
            const size_t n = FormatBackslashEscape(c, escape);
            built.append(escape, escape + n);
        }
    }
    out = built.c_str();
    return out;
}

int CXMLDOMNode::SetText(const CWideString& text, int escape) { return SetText(text.GetString(), escape); }

int CXMLDOMNode::SetText(const wchar_t* text, int escape)
{
    if (!m_element)
        return kEmptyHandle;
    if (text == nullptr)
        text = L"";
    const size_t length = std::wcslen(text);
    std::string utf8;
    bool converted = true;
    if (escape == 0) {
        // Kept runs go straight to UTF-8; any other character is a space.
        size_t run = 0;
        // run is the start of the kept characters not yet converted. For a, b, U+0001, c, d the
        // loop appends "ab" and a space at i = 2 and sets run to 3; the tail "cd" is added after
        // the loop, giving "ab cd".
        for (size_t i = 0; converted && i < length; ++i) {
            if (KeptInValue(static_cast<uint32_t>(text[i])))
                continue;
            converted = AppendWideAsUTF8(utf8, text + run, i - run);
            utf8.push_back(' ');
            run = i + 1;
        }
        converted = converted && AppendWideAsUTF8(utf8, text + run, length - run);
    } else {
        const CWideString whole(text);
        converted = NeedsEscape(whole) ? ToUTF8(EscapeText(whole), utf8) : ToUTF8(whole, utf8);
    }
    if (!converted)
        utf8.clear();
    // An element that holds just its text keeps that node and takes the new
    // text in it: a field set again and again does not leave a dead node
    // behind each time.
    pugi::xml_node only = m_element.first_child();
    // A CDATA child does not qualify and is replaced below. No element goes away here, so the
    // structure count stays as it is.
    if (only && only.type() == pugi::node_pcdata && !only.next_sibling())
        return only.set_value(utf8.data(), utf8.size()) ? kOk : kFailed;
    while (pugi::xml_node child = m_element.first_child())
        DestroyXmlSubtree(child);
    pugi::xml_node node = m_element.append_child(pugi::node_pcdata);
    if (!node || !node.set_value(utf8.data(), utf8.size()))
        return kFailed;
    return kOk;
}

// An attribute that is present but empty gives kOk and an empty out; a missing one gives kFailed
// and leaves out alone.
int CXMLDOMNode::GetAttribute(const CWideString& name, CWideString& out) const
{
    if (!m_element)
        return kEmptyHandle;
    if (name.IsEmpty())
        return kInvalidArgument;
    std::string key;
    if (!ToUTF8(name, key))
        return kFailed;
    pugi::xml_attribute attribute = m_element.attribute(key.c_str());
    if (!attribute)
        return kFailed;
    out.SetUTF8(attribute.value());
    return kOk;
}

// An existing attribute gets its new value in place and one is appended only when the name is not
// found, so repeated calls add no duplicate.
int CXMLDOMNode::SetAttribute(const wchar_t* name, const wchar_t* value)
{
    if (!m_element)
        return kEmptyHandle;
    std::string key;
    if (name == nullptr || !AppendWideAsUTF8(key, name, std::wcslen(name)) || !IsXmlName(key.c_str()))
        return kInvalidArgument;
    std::string text;
    if (value != nullptr) {
        CWideString cleaned = SpacesForDisallowed(value);
        ToUTF8(cleaned, text);
    }
    pugi::xml_attribute attribute = m_element.attribute(key.c_str());
    if (!attribute)
        attribute = m_element.append_attribute(key.c_str());
    if (!attribute || !attribute.set_value(text.c_str()))
        return kFailed;
    return kOk;
}

int CXMLDOMNode::GetAttributeCount() const
{
    if (!m_element)
        return -1;
    int count = 0;
    for (pugi::xml_attribute a = m_element.first_attribute(); a; a = a.next_attribute())
        ++count;
    return count;
}

// n counts from 0, unlike the index of GetChildElement. The list is walked from its start on each
// call, so visiting every attribute by number takes quadratic time.
int CXMLDOMNode::GetAttributeNameAt(int n, CWideString& out) const
{
    if (!m_element)
        return kEmptyHandle;
    if (n < 0)
        return kInvalidArgument;
    pugi::xml_attribute a = m_element.first_attribute();
    for (int i = 0; a && i < n; ++i)
        a = a.next_attribute();
    if (!a)
        return kFailed;
    out.SetUTF8(a.name());
    return kOk;
}

int CXMLDOMNode::GetFirstChildElement(CXMLDOMNode* out) const
{
    if (!m_element)
        return kEmptyHandle;
    if (out == nullptr)
        return kInvalidArgument;
    return AttachElementFrom(m_element.first_child(), out);
}

int CXMLDOMNode::NextSiblingElement(CXMLDOMNode* out) const
{
    if (!m_element)
        return kEmptyHandle;
    if (out == nullptr)
        return kInvalidArgument;
    // The sibling is read from m_element before out is attached, which is why out can be this same
    // handle. After the last element the handle stays where it was, so a loop must stop on the
    // result and not on IsEmpty.
    return AttachElementFrom(m_element.next_sibling(), out);
}

int CXMLDOMNode::GetChildElement(const CWideString& name, CXMLDOMNode* out, int index) const
{
    if (!m_element)
        return kEmptyHandle;
    if (out == nullptr || index < 1 || name.IsEmpty())
        return kInvalidArgument;
    std::string key;
    if (!ToUTF8(name, key))
        return kFailed;
    int seen = 0;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        // The increment comes last in the condition, so only elements of the right name are
        // counted. For children a, b, a with name a and index 2, seen becomes 1 at the first child
        // and 2 at the third, which is the answer.
        if (child.type() == pugi::node_element && std::strcmp(child.name(), key.c_str()) == 0 && ++seen == index) {
            out->m_element = child;
            return kOk;
        }
    }
    return kFailed;
}

CXMLDOMNode* CXMLDOMNode::AppendChild(const CWideString& name)
{
    std::string key;
    if (!m_element || !ToUTF8(name, key) || !IsXmlName(key.c_str()))
        return nullptr;
    pugi::xml_node child = m_element.append_child(key.c_str());
    if (!child)
        return nullptr;
    CXMLDOMNode* handle = new (std::nothrow) CXMLDOMNode();
    if (handle == nullptr) {
        // The new element is taken out again so that a null answer leaves the tree without it;
        // being a removal, this moves the count.
        XMLDOMStructureChanged();
        m_element.remove_child(child);
        return nullptr;
    }
    handle->m_element = child;
    return handle;
}

int CXMLDOMNode::RemoveChild(const CXMLDOMNode* child)
{
    if (!m_element)
        return kEmptyHandle;
    if (child == nullptr || !child->m_element)
        return kInvalidArgument;
    // Only a direct child is accepted; a deeper descendant gives kFailed and nothing is removed.
    if (child->m_element.parent() != m_element)
        return kFailed;
    DestroyXmlSubtree(child->m_element);
    return kOk;
}

int CXMLDOMNode::GetChildNodes(std::vector<CXMLDOMNode>& out) const
{
    out.clear();
    if (!m_element)
        return -1;
    for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling()) {
        CXMLDOMNode handle;
        handle.Attach(child);
        out.push_back(handle);
    }
    return static_cast<int>(out.size());
}
