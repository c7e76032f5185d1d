#include "Engine/VELM/XML/CanonicalElementWriter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void Append(std::wstring& out, const CWideString& text) { out.append(text.GetString(), size_t(text.GetLength())); }

bool IsWhiteSpace(const CWideString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] != L' ' && text[i] != L'\t' && text[i] != L'\n' && text[i] != L'\r')
            return false;
    return true;
}

// An element whose children are being written.
struct OpenElement {
    CWideString name;
    CXMLDOMNode next; // the next child element to write
    bool hasNext = false;
};

// Writes the start tag and, when the element has a text, the text and the
// end tag. True when its children are still to be written (frame filled).
bool WriteStart(const CXMLDOMNode& element, std::wstring& out, OpenElement& frame)
{
    CWideString name;
    if (element.GetName(name) != 0 || name.IsEmpty())
        return false;
    out.push_back(L'<');
    Append(out, name);

    std::vector<CWideString> names;
    const int count = element.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        CWideString attribute;
        if (element.GetAttributeNameAt(i, attribute) == 0)
            names.push_back(attribute);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const CWideString& a, const CWideString& b) { return a.Compare(b.GetString()) < 0; });
    for (const CWideString& attribute : names) {
        Append(out, attribute);
        out.append(L"=\"");
        CWideString value;
        if (element.GetAttribute(attribute, value) == 0)
            Append(out, value);
        out.push_back(L'"');
    }
    out.push_back(L'>');

    // White space before the first child element is layout of the source
    // document, not the element's text: the form must not depend on it.
    CXMLDOMNode firstChild;
    const bool hasChild = element.GetFirstChildElement(&firstChild) == 0;
    CWideString text;
    if (element.GetText(text, 0) == 0 && !text.IsEmpty() && !(hasChild && IsWhiteSpace(text))) {
        Append(out, text);
        out.append(L"</");
        Append(out, name);
        out.push_back(L'>');
        return false;
    }
    frame.name = name;
    frame.next = firstChild;
    frame.hasNext = hasChild;
    return true;
}

void WriteEnd(const OpenElement& frame, std::wstring& out)
{
    out.append(L"</");
    Append(out, frame.name);
    out.push_back(L'>');
}

} // namespace

void WriteCanonicalElement(const CXMLDOMNode& element, CWideString& out)
{
    std::wstring text;
    std::vector<OpenElement> stack;
    OpenElement frame;
    if (WriteStart(element, text, frame))
        stack.push_back(std::move(frame));
    while (!stack.empty()) {
        OpenElement& top = stack.back();
        if (!top.hasNext) {
            WriteEnd(top, text);
            stack.pop_back();
            continue;
        }
        const CXMLDOMNode child = top.next;
        top.hasNext = child.NextSiblingElement(&top.next) == 0;
        OpenElement inner;
        if (WriteStart(child, text, inner))
            stack.push_back(std::move(inner));
    }
    out.Append(text.c_str());
}
