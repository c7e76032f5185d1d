// The XML DOM facade over hostile documents. Input: a flags byte, a count
// byte and that many length-prefixed UTF-8 strings (element paths, texts,
// names), then the document.
//
// The document is loaded as UTF-8 and, re-encoded, as UTF-16 with and
// without byte-order mark: the three forms of valid text give the same
// document. On the UTF-8 one the strings drive lookups and create-mode paths,
// SetText in both modes (an escaped text reads back unchanged), attributes
// and new children; then the canonical form of the root is written and the
// document is saved in both formats, and each saved buffer reloads as the
// same document.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/VELM/XML/CanonicalElementWriter.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"
#include "Engine/VELM/XML/XmlText.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kMaxStrings = 8;

using Bytes = std::vector<uint8_t>;

std::unique_ptr<CXMLDOMDocument> Load(const Bytes& bytes)
{
    return std::unique_ptr<CXMLDOMDocument>(CXMLDOMDocument::LoadFromBuffer(bytes.data(), int(bytes.size())));
}

bool Save(const CXMLDOMDocument& document, int format, Bytes& out)
{
    uint8_t* buffer = nullptr;
    int32_t length = -1;
    if (!document.SaveToBuffer(format, &buffer, &length))
        return false;
    FUZZ_CHECK(buffer != nullptr && length >= 0);
    FUZZ_CHECK(buffer[length] == 0);
    out.assign(buffer, buffer + length);
    CXMLDOMDocument::FreeBuffer(buffer);
    return true;
}

// The text as wide characters when it is valid UTF-8 without NUL.
bool WideOf(const std::string& utf8, std::wstring& wide)
{
    wchar_t* converted = nullptr;
    const int n = UTF8ToWideAlloc(&converted, utf8.c_str(), int(utf8.size()));
    const bool ok =
        n >= 0 && size_t(n) == std::char_traits<wchar_t>::length(converted) && utf8.find('\0') == std::string::npos;
    if (ok)
        wide.assign(converted, size_t(n));
    delete[] converted;
    return ok;
}

std::wstring CanonicalRoot(const CXMLDOMDocument& document)
{
    CXMLDOMNode root;
    FUZZ_CHECK(document.GetRootNode(&root) == 0);
    CWideString canonical;
    WriteCanonicalElement(root, canonical);
    return std::wstring(canonical.GetString(), size_t(canonical.GetLength()));
}

// Saved as the format, reloaded, saved again: the same bytes.
void CheckReload(const CXMLDOMDocument& document, int format)
{
    Bytes saved;
    if (!Save(document, format, saved))
        return;
    if (format == kXMLDOMSaveUTF16)
        FUZZ_CHECK(saved.size() >= 2 && saved[0] == 0xFF && saved[1] == 0xFE);
    // Loading wants at least five bytes; the shortest documents ("<a/>") are
    // refused as input.
    if (saved.size() < 5)
        return;
    auto again = Load(saved);
    FUZZ_CHECK(again != nullptr);
    Bytes resaved;
    FUZZ_CHECK(Save(*again, format, resaved));
    if (resaved == saved)
        return;
    // An empty text node prints as "<a></a>" and reads back as no node at
    // all: the texts are the same, and from then on so are the bytes.
    FUZZ_CHECK(CanonicalRoot(document) == CanonicalRoot(*again));
    if (resaved.size() < 5)
        return;
    auto third = Load(resaved);
    FUZZ_CHECK(third != nullptr);
    Bytes thirdSaved;
    FUZZ_CHECK(Save(*third, format, thirdSaved));
    FUZZ_CHECK(thirdSaved == resaved);
}

void Exercise(CXMLDOMDocument& document, const std::vector<std::wstring>& strings)
{
    CXMLDOMNode root;
    FUZZ_CHECK(document.GetRootNode(&root) == 0);
    CWideString rootName;
    root.GetName(rootName);

    for (size_t i = 0; i < strings.size(); ++i) {
        const CWideString value(strings[i].c_str());
        const CWideString path = (i % 2 == 0 ? CWideString(L"/") + rootName + L"/" : CWideString()) + value;
        CXMLDOMNode node;
        CWideString text;
        if (document.FindNode(path, &node, 1) == 0) {
            node.GetText(text, 0);
            node.GetText(text, 1);
        }
        if (document.FindNode(path, &node, 0) != 0)
            continue;
        // An escaped text reads back exactly.
        FUZZ_CHECK(node.SetText(value, 1) == 0);
        CWideString read;
        node.GetText(read, 1);
        FUZZ_CHECK(read == value);
        FUZZ_CHECK(node.SetText(value, i % 3) == 0);
        node.SetAttribute(value.GetString(), value.GetString());
        std::unique_ptr<CXMLDOMNode> child(node.AppendChild(value));
        if (child)
            FUZZ_CHECK(child->SetAttribute(L"v", value.GetString()) == 0);
        CWideString viaPath;
        document.GetTextByPath(path, viaPath);
    }
    CWideString canonical;
    WriteCanonicalElement(root, canonical);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    in.Byte(); // flags, reserved
    const size_t count = in.Byte() % (kMaxStrings + 1);
    std::vector<std::wstring> strings;
    for (size_t i = 0; i < count; ++i) {
        Bytes raw = in.Take(in.Byte());
        std::wstring wide;
        if (WideOf(std::string(raw.begin(), raw.end()), wide) && !wide.empty())
            strings.push_back(wide);
    }
    const Bytes utf8(in.Rest(), in.Rest() + in.Left());

    auto document = Load(utf8);
    std::wstring wide;
    std::string units;
    // Only text of real characters has a UTF-16 form (the decoder also takes
    // the old 5- and 6-byte sequences).
    // The length rule counts bytes: below five the forms may differ.
    if (utf8.size() >= 5 && WideOf(std::string(utf8.begin(), utf8.end()), wide) &&
        AppendWideAsUTF16LE(units, wide.data(), wide.size())) {
        const Bytes bare(units.begin(), units.end());
        Bytes marked{0xFF, 0xFE};
        marked.insert(marked.end(), units.begin(), units.end());
        Bytes reference;
        const bool saved = document && Save(*document, kXMLDOMSaveUTF8, reference);
        for (const Bytes* form : {static_cast<const Bytes*>(&marked), &bare}) {
            // Without its mark a 16-bit document is told by its "<?" start.
            if (form == &bare && !(wide.size() >= 2 && wide[0] == L'<' && wide[1] == L'?'))
                continue;
            if (form == &marked && wide.size() >= 1 && wide[0] == 0)
                continue;
            auto other = Load(*form);
            FUZZ_CHECK((other != nullptr) == (document != nullptr));
            Bytes otherSaved;
            if (other && saved) {
                FUZZ_CHECK(Save(*other, kXMLDOMSaveUTF8, otherSaved));
                FUZZ_CHECK(otherSaved == reference);
            }
        }
    }
    if (!document)
        return 0;
    FuzzGatePassed();
    Exercise(*document, strings);
    CheckReload(*document, kXMLDOMSaveUTF8);
    CheckReload(*document, kXMLDOMSaveUTF16);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
