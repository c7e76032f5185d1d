#include "Engine/VELM/XML/XMLDOMDocument.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/VELM/XML/XmlText.h"

using EngineResult::kFailed;
using EngineResult::kInvalidArgument;
using EngineResult::kOk;

namespace {

constexpr size_t kMaxRememberedPaths = 4096;

constexpr char kUTF16Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

class CStringWriter : public pugi::xml_writer {
public:
    explicit CStringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// Collects the printed pieces in blocks and joins them once into the
// caller's vector: growing one vector as the pieces come copies a large
// document several times over.
class CBytesWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < size) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(size, kBlockSize));
        }
        m_blocks.back().insert(m_blocks.back().end(), bytes, bytes + size);
        m_total += size;
    }
    void JoinInto(std::vector<uint8_t>& out) const
    {
        out.clear();
        out.reserve(m_total);
        for (const std::vector<uint8_t>& block : m_blocks)
            out.insert(out.end(), block.begin(), block.end());
    }

private:
    static constexpr size_t kBlockSize = 256 * 1024;
    std::vector<std::vector<uint8_t>> m_blocks;
    size_t m_total = 0;
};

// One step of a path, as it stands in the path text: the element name and
// its 1-based index.
struct PathStep {
    const wchar_t* name = nullptr;
    size_t length = 0;
    int index = 1;
};

// The step that starts at `at` (just past a slash) and runs to the next
// slash or the end, which `at` is then moved to; false for a step of any
// other form than "name" or "name[n]", or a name without a UTF-8 form.
bool NextStep(const wchar_t*& at, const wchar_t* end, PathStep& step)
{
    const wchar_t* start = at;
    const wchar_t* open = nullptr;
    bool close = false;
    while (at < end && *at != L'/') {
        if (*at == L'[' && open == nullptr)
            open = at;
        else if (*at == L']')
            close = true;
        ++at;
    }
    if (at == start)
        return false;
    step.name = start;
    step.index = 1;
    if (open == nullptr) {
        if (close)
            return false;
        step.length = static_cast<size_t>(at - start);
    } else {
        if (open == start || at[-1] != L']')
            return false;
        step.length = static_cast<size_t>(open - start);
        // The number ends at the closing bracket at the latest.
        step.index = WideToInt(open + 1);
    }
    for (size_t i = 0; i < step.length; ++i) {
        const uint32_t c = static_cast<uint32_t>(step.name[i]);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
    }
    return true;
}

// Checks the whole of "/a/b[2]/c" and gives its first step; false for any
// other form. Nothing is created before the whole path is known good.
bool CheckPath(const wchar_t* path, size_t length, PathStep& first)
{
    if (length == 0 || path[0] != L'/' || path[length - 1] == L'/')
        return false;
    const wchar_t* end = path + length;
    const wchar_t* at = path + 1;
    if (!NextStep(at, end, first))
        return false;
    PathStep step;
    while (at < end) {
        ++at;
        if (!NextStep(at, end, step))
            return false;
    }
    return true;
}

// The index-th child element of that name, or a null node (count then
// says how many there are). The library's own search by name walks the
// children; only the nodes it finds are checked for being elements, since a
// processing instruction may carry the same name.
pugi::xml_node NthChild(pugi::xml_node parent, const std::string& name, int index, int* count)
{
    int seen = 0;
    for (pugi::xml_node child = parent.child(name.c_str()); child; child = child.next_sibling(name.c_str())) {
        if (child.type() == pugi::node_element && ++seen == index)
            return child;
    }
    if (count != nullptr)
        *count = seen;
    return pugi::xml_node();
}

// UTF-8 into wide characters through the engine's decoder; false for bytes
// that are not UTF-8.
bool DecodeWhole(const std::string& utf8, std::wstring& wide)
{
    wide.resize(utf8.size());
    const char* in = utf8.data();
    size_t inLeft = utf8.size();
    wchar_t* out = wide.data();
    size_t outLeft = wide.size();
    if (DecodeUTF8(&in, &inLeft, &out, &outLeft) != 0)
        return false;
    wide.resize(wide.size() - outLeft);
    return true;
}

} // namespace

int XMLDOMStartup() { return 1; }

void XMLDOMShutdown() {}

CXMLDOMDocument::CXMLDOMDocument() = default;

CXMLDOMDocument::~CXMLDOMDocument() = default;

CXMLDOMDocument* CXMLDOMDocument::LoadFromBuffer(const uint8_t* bytes, int length)
{
    if (bytes == nullptr || length < 5)
        return nullptr;
    try {
        std::string converted;
        const void* data = bytes;
        size_t size = static_cast<size_t>(length);
        const bool bareUTF16 = bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?';
        const bool markedUTF16 = bytes[0] == 0xFF && bytes[1] == 0xFE;
        if (markedUTF16 && bytes[2] == 0 && bytes[3] == 0)
            return nullptr;
        if (bareUTF16 || markedUTF16) {
            const size_t skip = markedUTF16 ? 2 : 0;
            if (!UTF16LEToUTF8(bytes + skip, size - skip, converted) || converted.empty())
                return nullptr;
            data = converted.data();
            size = converted.size();
        } else {
            if (bytes[0] == 0)
                return nullptr;
            // The text ends at its first NUL byte, as a C string would.
            const void* nul = std::memchr(bytes, 0, size);
            if (nul != nullptr)
                size = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
        }
        std::unique_ptr<pugi::xml_document> document(new pugi::xml_document());
        pugi::xml_parse_result result = document->load_buffer(data, size, kXMLDOMParseFlags, pugi::encoding_utf8);
        if (!result)
            return nullptr;
        CXMLDOMDocument* loaded = new CXMLDOMDocument();
        loaded->m_document = std::move(document);
        return loaded;
    } catch (...) {
        return nullptr;
    }
}

int CXMLDOMDocument::GetRootNode(CXMLDOMNode* out) const
{
    if (out == nullptr)
        return kInvalidArgument;
    if (!m_document)
        return kFailed;
    pugi::xml_node root = m_document->document_element();
    if (!root)
        return kFailed;
    out->Attach(root);
    return kOk;
}

pugi::xml_node CXMLDOMDocument::CreateRootElement(const std::string& name)
{
    if (m_document || !IsXmlName(name.c_str()))
        return pugi::xml_node();
    std::unique_ptr<pugi::xml_document> document(new (std::nothrow) pugi::xml_document());
    if (!document)
        return pugi::xml_node();
    pugi::xml_node root = document->append_child(name.c_str());
    if (root)
        m_document = std::move(document);
    return root;
}

CXMLDOMNode* CXMLDOMDocument::CreateRoot(const CWideString& name)
{
    std::string key;
    if (m_document || !AppendWideAsUTF8(key, name.GetString(), static_cast<size_t>(name.GetLength())))
        return nullptr;
    CXMLDOMNode* handle = new (std::nothrow) CXMLDOMNode();
    if (handle == nullptr)
        return nullptr;
    pugi::xml_node root = CreateRootElement(key);
    if (!root) {
        delete handle;
        return nullptr;
    }
    handle->Attach(root);
    return handle;
}

// A lookup writes the table: a document is used from one thread at a time,
// as its callers already hand out one shared text buffer per lookup.
pugi::xml_node CXMLDOMDocument::RememberedElement(std::wstring_view path)
{
    const uint64_t generation = XMLDOMStructureGeneration();
    if (generation != m_pathsGeneration) {
        m_paths.clear();
        m_pathsGeneration = generation;
        return pugi::xml_node();
    }
    const auto found = m_paths.find(path);
    return found != m_paths.end() ? found->second : pugi::xml_node();
}

void CXMLDOMDocument::Remember(std::wstring_view path, pugi::xml_node element)
{
    const uint64_t generation = XMLDOMStructureGeneration();
    // Paths come from book data: the table is bounded, and started afresh
    // when full.
    if (generation != m_pathsGeneration || m_paths.size() >= kMaxRememberedPaths) {
        m_paths.clear();
        m_pathsGeneration = generation;
    }
    try {
        m_paths.emplace(path, element);
    } catch (...) {
        // Remembering is only a shortcut: without memory the next lookup walks.
    }
}

pugi::xml_node CXMLDOMDocument::FindElement(const wchar_t* path, size_t length, int lookupOnly)
{
    if (path == nullptr)
        return pugi::xml_node();
    const std::wstring_view key(path, length);
    if (m_document) {
        if (pugi::xml_node known = RememberedElement(key))
            return known;
    }
    PathStep step;
    if (!CheckPath(path, length, step))
        return pugi::xml_node();
    try {
        // Names are compared as UTF-8, each converted into this one string;
        // the usual short names never leave its own storage.
        std::string name;
        if (!AppendWideAsUTF8(name, step.name, step.length))
            return pugi::xml_node();
        if (!m_document && (lookupOnly != 0 || !CreateRootElement(name)))
            return pugi::xml_node();
        pugi::xml_node current = m_document->document_element();
        if (!current || name != current.name())
            return pugi::xml_node();
        const wchar_t* end = path + length;
        const wchar_t* at = step.name + step.length;
        while (at < end && *at != L'/')
            ++at;
        while (at < end) {
            ++at;
            if (!NextStep(at, end, step))
                return pugi::xml_node();
            if (step.index < 1 || step.index > kXMLDOMMaxPathIndex)
                return pugi::xml_node();
            name.clear();
            if (!AppendWideAsUTF8(name, step.name, step.length))
                return pugi::xml_node();
            int existing = 0;
            pugi::xml_node next = NthChild(current, name, step.index, &existing);
            if (!next) {
                if (lookupOnly != 0 || !IsXmlName(name.c_str()))
                    return pugi::xml_node();
                for (int k = existing; k < step.index; ++k) {
                    next = current.append_child(name.c_str());
                    if (!next)
                        return pugi::xml_node();
                }
            }
            current = next;
        }
        Remember(key, current);
        return current;
    } catch (...) {
        return pugi::xml_node();
    }
}

int CXMLDOMDocument::FindNode(const CWideString& path, CXMLDOMNode* out, int lookupOnly)
{
    if (out == nullptr)
        return kInvalidArgument;
    pugi::xml_node found = FindElement(path.GetString(), static_cast<size_t>(path.GetLength()), lookupOnly);
    if (!found)
        return kFailed;
    out->Attach(found);
    return kOk;
}

int CXMLDOMDocument::SetTextByPath(const CWideString& path, const CWideString& text)
{
    return SetTextByPath(path.GetString(), text.GetString());
}

int CXMLDOMDocument::SetTextByPath(const wchar_t* path, const wchar_t* text)
{
    if (path == nullptr || *path == 0)
        return kFailed;
    CXMLDOMNode node;
    node.Attach(FindElement(path, std::wcslen(path), 0));
    if (node.IsEmpty())
        return kFailed;
    return node.SetText(text != nullptr ? text : L"", 0);
}

int CXMLDOMDocument::GetTextByPath(const CWideString& path, CWideString& out)
{
    return GetTextByPath(path.GetString(), out);
}

int CXMLDOMDocument::GetTextByPath(const wchar_t* path, CWideString& out)
{
    if (!m_document || path == nullptr || *path == 0)
        return kFailed;
    CXMLDOMNode node;
    node.Attach(FindElement(path, std::wcslen(path), 1));
    if (node.IsEmpty())
        return kFailed;
    node.GetText(out, 0);
    return kOk;
}

bool CXMLDOMDocument::SaveToBytes(int format, std::vector<uint8_t>& out) const
{
    out.clear();
    if (!m_document || (format != kXMLDOMSaveUTF8 && format != kXMLDOMSaveUTF16))
        return false;
    try {
        if (format == kXMLDOMSaveUTF8) {
            CBytesWriter writer;
            for (pugi::xml_node node = m_document->first_child(); node; node = node.next_sibling()) {
                // A document read from UTF-16 declares that encoding; written
                // as UTF-8 it must say so, or a reader refuses it.
                pugi::xml_attribute encoding = node.attribute("encoding");
                if (node.type() == pugi::node_declaration && encoding && strcasecmp(encoding.value(), "UTF-8") != 0) {
                    pugi::xml_document declaration;
                    pugi::xml_node copy = declaration.append_copy(node);
                    copy.attribute("encoding").set_value("UTF-8");
                    copy.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
                    continue;
                }
                node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            }
            writer.JoinInto(out);
        } else {
            // The 16-bit form carries its own declaration only: a second one
            // after it would make the document unreadable.
            std::string printed;
            CStringWriter writer(printed);
            for (pugi::xml_node node = m_document->first_child(); node; node = node.next_sibling())
                if (node.type() != pugi::node_declaration)
                    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            std::wstring wide;
            if (!DecodeWhole(kUTF16Declaration + printed, wide))
                return false;
            std::string bytes("\xFF\xFE", 2);
            if (!AppendWideAsUTF16LE(bytes, wide.data(), wide.size()))
                return false;
            out.assign(bytes.begin(), bytes.end());
        }
        return true;
    } catch (...) {
        out.clear();
        return false;
    }
}

bool CXMLDOMDocument::SaveToBuffer(int format, uint8_t** buffer, int32_t* length) const
{
    if (buffer == nullptr || length == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    if (!SaveToBytes(format, bytes))
        return false;
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const size_t terminator = format == kXMLDOMSaveUTF8 ? 1 : 2;
    uint8_t* out = new (std::nothrow) uint8_t[bytes.size() + terminator];
    if (out == nullptr)
        return false;
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    std::memset(out + bytes.size(), 0, terminator);
    *buffer = out;
    *length = static_cast<int32_t>(bytes.size());
    return true;
}

void CXMLDOMDocument::FreeBuffer(uint8_t* buffer) { delete[] buffer; }

int CXMLDOMDocument::FindElementsByName(const CWideString& name, std::vector<CXMLDOMNode>& out) const
{
    out.clear();
    std::string key;
    if (!m_document || !AppendWideAsUTF8(key, name.GetString(), static_cast<size_t>(name.GetLength())))
        return EngineResult::kFailed;
    pugi::xml_node node = m_document->first_child();
    while (node) {
        if (node.type() == pugi::node_element && key == node.name()) {
            CXMLDOMNode handle;
            handle.Attach(node);
            out.push_back(handle);
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    return out.empty() ? EngineResult::kFailed : EngineResult::kOk;
}
