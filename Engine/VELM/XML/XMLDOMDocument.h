// A small XML document read, edited and written back as a whole: form data
// and documents the model assembles before storing them as parts. Parsed
// with white space kept (text exactly as written, white space between
// elements as text nodes) and printed without any white space of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/XML/XMLDOMNode.h"

// Module start-up and shut-down of the VELM engine. The parse settings they
// once switched process-wide are fixed parse flags here (kXMLDOMParseFlags);
// start-up keeps its answer, 1.
int XMLDOMStartup();
void XMLDOMShutdown();

// Every document is parsed with these: text and white-space-only text exactly
// as written (no line-end folding), comments, processing instructions, the
// declaration and a document type kept, so that a document read and written
// back loses nothing.
constexpr unsigned int kXMLDOMParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute |
                                           pugi::parse_ws_pcdata | pugi::parse_declaration | pugi::parse_comments |
                                           pugi::parse_pi | pugi::parse_doctype;

// SaveToBuffer formats.
constexpr int kXMLDOMSaveUTF8 = 0;
constexpr int kXMLDOMSaveUTF16 = 1;

// The largest element index a path may name. Create mode appends elements up
// to the index, and paths come from book data.
constexpr int kXMLDOMMaxPathIndex = 4096;

class CXMLDOMDocument {
public:
    CXMLDOMDocument();
    virtual ~CXMLDOMDocument();
    CXMLDOMDocument(const CXMLDOMDocument&) = delete;
    CXMLDOMDocument& operator=(const CXMLDOMDocument&) = delete;

    // A new document parsed from the bytes (UTF-8, or UTF-16 little-endian
    // with or without byte-order mark), or null: fewer than 5 bytes, a parse
    // error, a lone surrogate in UTF-16 input.
    static CXMLDOMDocument* LoadFromBuffer(const uint8_t* bytes, int length);

    // 5 null out; 1 no document or no root element.
    int GetRootNode(CXMLDOMNode* out) const;
    // A new handle (the caller deletes it) on the root of a new document;
    // null when a document exists or the name is not an XML name.
    CXMLDOMNode* CreateRoot(const CWideString& name);
    // Paths "/a/b[2]/c"; lookupOnly 0 creates what is missing (the document
    // and up to kXMLDOMMaxPathIndex elements of a name).
    int FindNode(const CWideString& path, CXMLDOMNode* out, int lookupOnly);
    // Every element of that name at any depth, in document order (walked
    // without recursion: the nesting comes from the data). 1 when none.
    int FindElementsByName(const CWideString& name, std::vector<CXMLDOMNode>& out) const;
    int SetTextByPath(const CWideString& path, const CWideString& text);
    int GetTextByPath(const CWideString& path, CWideString& out);
    // The same over the caller's texts, not copied (a null text is empty).
    int SetTextByPath(const wchar_t* path, const wchar_t* text);
    int GetTextByPath(const wchar_t* path, CWideString& out);
    // format 0: UTF-8 as printed plus a NUL not counted in length; format 1:
    // FF FE, the UTF-16 declaration, the document without its own declaration,
    // a 16-bit NUL not counted. Free the buffer with FreeBuffer.
    bool SaveToBuffer(int format, uint8_t** buffer, int32_t* length) const;
    // The same bytes without the terminating NUL, straight into the
    // caller's vector (no second copy of a large document).
    bool SaveToBytes(int format, std::vector<uint8_t>& out) const;
    static void FreeBuffer(uint8_t* buffer);

    // The parsed document; null before CreateRoot or loading.
    pugi::xml_document* Document() const { return m_document.get(); }

private:
    // The new document with one root element of that (UTF-8) name; a null
    // node when a document exists or the name is not an XML name.
    pugi::xml_node CreateRootElement(const std::string& name);
    // The element a path names, made when missing unless lookupOnly; a null
    // node for a path of another form or one that does not resolve.
    pugi::xml_node FindElement(const wchar_t* path, size_t length, int lookupOnly);
    // The element a path led to before, while no element anywhere has been
    // removed, moved or renamed since; a null node otherwise.
    pugi::xml_node RememberedElement(std::wstring_view path);
    void Remember(std::wstring_view path, pugi::xml_node element);

    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view path) const noexcept { return std::hash<std::wstring_view>{}(path); }
    };

    std::unique_ptr<pugi::xml_document> m_document;
    // Form fields are read and set by path over and over; walking the
    // children by name each time costs more than the rest of the access.
    // Looked up by views of the caller's text, without a copy.
    std::unordered_map<std::wstring, pugi::xml_node, PathHash, std::equal_to<>> m_paths;
    uint64_t m_pathsGeneration = 0;
};
