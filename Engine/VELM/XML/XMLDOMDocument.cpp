#include "Engine/VELM/XML/XMLDOMDocument.h"

#include <cstring>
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

constexpr char kUTF16Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

class CStringWriter : public pugi::xml_writer {
public:
    explicit CStringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

class CBytesWriter : public pugi::xml_writer {
public:
    explicit CBytesWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), bytes, bytes + size);
    }

private:
    std::vector<uint8_t>& m_out;
};

// One step of a path: an element name and its 1-based index.
struct PathStep {
    std::string name;
    int index = 1;
};

// Splits "/a/b[2]/c" into its steps; false for any other form.
bool ParsePath(const CWideString& path, std::vector<PathStep>& steps)
{
    const int length = path.GetLength();
    if (length == 0 || path[0] != L'/' || path[length - 1] == L'/')
        return false;
    const wchar_t* text = path.GetString();
    int start = 1;
    while (start <= length) {
        int end = start;
        while (end < length && text[end] != L'/')
            ++end;
        if (end == start)
            return false;
        std::wstring segment(text + start, text + end);
        PathStep step;
        const size_t open = segment.find(L'[');
        std::wstring name = segment;
        if (open == std::wstring::npos) {
            if (segment.find(L']') != std::wstring::npos)
                return false;
        } else {
            if (open == 0 || segment.back() != L']')
                return false;
            name = segment.substr(0, open);
            std::wstring number = segment.substr(open + 1, segment.size() - open - 2);
            step.index = WideToInt(number.c_str());
        }
        if (!AppendWideAsUTF8(step.name, name.data(), name.size()))
            return false;
        steps.push_back(std::move(step));
        start = end + 1;
    }
    return true;
}

// The index-th child element of that name, or a null node.
pugi::xml_node NthChild(pugi::xml_node parent, const std::string& name, int index, int* count)
{
    int seen = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name.c_str()) == 0 && ++seen == index)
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

int CXMLDOMDocument::FindNode(const CWideString& path, CXMLDOMNode* out, int lookupOnly)
{
    if (out == nullptr)
        return kInvalidArgument;
    std::vector<PathStep> steps;
    try {
        if (!ParsePath(path, steps))
            return kFailed;
    } catch (...) {
        return kFailed;
    }
    if (!m_document && (lookupOnly != 0 || !CreateRootElement(steps[0].name)))
        return kFailed;
    pugi::xml_node current = m_document->document_element();
    if (!current || steps[0].name != current.name())
        return kFailed;
    for (size_t i = 1; i < steps.size(); ++i) {
        const PathStep& step = steps[i];
        if (step.index < 1 || step.index > kXMLDOMMaxPathIndex)
            return kFailed;
        int existing = 0;
        pugi::xml_node next = NthChild(current, step.name, step.index, &existing);
        if (!next) {
            if (lookupOnly != 0 || !IsXmlName(step.name.c_str()))
                return kFailed;
            for (int k = existing; k < step.index; ++k) {
                next = current.append_child(step.name.c_str());
                if (!next)
                    return kFailed;
            }
        }
        current = next;
    }
    out->Attach(current);
    return kOk;
}

int CXMLDOMDocument::SetTextByPath(const CWideString& path, const CWideString& text)
{
    CXMLDOMNode node;
    if (path.IsEmpty() || FindNode(path, &node, 0) != kOk)
        return kFailed;
    return node.SetText(text, 0);
}

int CXMLDOMDocument::GetTextByPath(const CWideString& path, CWideString& out)
{
    CXMLDOMNode node;
    if (!m_document || path.IsEmpty() || FindNode(path, &node, 1) != kOk)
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
            CBytesWriter writer(out);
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
