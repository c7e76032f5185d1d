// An unloaded page copied as stored: its part is read as plain XML text for
// the names it holds, never bound to the model.
#include "Engine/VELM/Document/StoredPageCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/WideString.h"
#include "Engine/Base/XmlEventReader.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Package/VPKPackage.h"

namespace {

// Longer values are never part names.
constexpr size_t kMaxNameBytes = 1024;
// What GetPathKind answers for a folder and for a part.
constexpr int kPathIsFolder = 1;
constexpr int kPathIsPart = 2;
// The folders a part's names are resolved against, at most.
constexpr size_t kMaxFolders = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The last segment of a name, ASCII letters in lower case.
std::wstring Leaf(const wchar_t* name)
{
    const std::wstring text = name != nullptr ? name : L"";
    const size_t slash = text.find_last_of(L"/\\");
    std::wstring leaf = slash == std::wstring::npos ? text : text.substr(slash + 1);
    for (wchar_t& c : leaf)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return leaf;
}

// Numbers and lists of numbers (coordinates, IDs, matrices) name no part:
// they are not looked up.
bool IsNumeric(const std::string& value)
{
    return value.find_first_not_of("0123456789+-.eE ,[]\t\r\n") == std::string::npos;
}

// Collects the values of a part (attribute values; the text of elements,
// or only of the elements named onlyText when one is given) that name a
// part of the package, resolved against the folders given and against a
// folder a BaseLoc attribute names.
class CPartNameScanner final : public CXmlEventReader {
public:
    CPartNameScanner(CVPKPackage& package, const XEKStoredCopyScope& scope, std::vector<CWideString> folders,
                     const char* onlyText)
        : m_package(package), m_scope(scope), m_folders(std::move(folders)), m_onlyText(onlyText)
    {
    }

    std::set<std::wstring> names;

protected:
    void OnStartElement(const char* name, const char** attributes) override
    {
        m_text.clear();
        m_inText = m_onlyText == nullptr || std::strcmp(name, m_onlyText) == 0;
        if (m_onlyText != nullptr)
            return;
        for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            if (std::strcmp(attributes[i], "BaseLoc") == 0)
                AddFolder(attributes[i + 1]);
            Consider(attributes[i + 1]);
        }
    }
    void OnEndElement(const char*) override
    {
        if (m_inText)
            Consider(m_text);
        m_text.clear();
        m_inText = m_onlyText == nullptr;
    }
    void OnCharacters(const char* text, size_t length) override
    {
        if (m_inText && m_text.size() + length <= kMaxNameBytes)
            m_text.append(text, length);
    }

private:
    static std::string Trimmed(const std::string& value)
    {
        size_t first = 0;
        size_t last = value.size();
        while (first < last && IsSpace(value[first]))
            ++first;
        while (last > first && IsSpace(value[last - 1]))
            --last;
        return value.substr(first, last - first);
    }

    // Names below a folder the part's BaseLoc gives are found there too.
    void AddFolder(const std::string& value)
    {
        const std::string trimmed = Trimmed(value);
        if (trimmed.empty() || trimmed.size() > kMaxNameBytes || m_folders.size() >= kMaxFolders)
            return;
        const size_t given = m_folders.size();
        for (size_t i = 0; i < given; ++i) {
            CWideString path(trimmed.c_str(), kCodePageUTF8);
            if (path.IsEmpty())
                return;
            if (path[path.GetLength() - 1] != L'/')
                path += L"/";
            if (CombinePath(path, m_folders[i]) && m_package.GetPathKind(path) == kPathIsFolder)
                m_folders.push_back(path);
        }
    }

    void Consider(const std::string& raw)
    {
        const std::string value = Trimmed(raw);
        if (value.empty() || value.size() > kMaxNameBytes || IsNumeric(value))
            return;
        const CWideString text(value.c_str(), kCodePageUTF8);
        if (m_scope.leaves.count(Leaf(text.GetString())) == 0)
            return;
        for (const CWideString& folder : m_folders) {
            CWideString path = text;
            if (!CombinePath(path, folder) || m_package.GetPathKind(path) != kPathIsPart)
                continue;
            names.insert(path.GetString());
        }
    }

    CVPKPackage& m_package;
    const XEKStoredCopyScope& m_scope;
    std::vector<CWideString> m_folders;
    const char* m_onlyText;
    std::string m_text;
    bool m_inText = false;
};

// Bytes that end a word of plain text: markup, quotes, white space and the
// separators of a path.
constexpr bool EndsWord(uint8_t c)
{
    return c == '<' || c == '>' || c == '"' || c == '\'' || c == '=' || c == '/' || c == '\\' || c == '[' ||
           c == ']' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a word holding a point is one of the leaves; digits, points,
// signs and commas alone are numbers and never looked up.
bool IsPlainLeaf(const uint8_t* word, size_t length, const XEKStoredCopyScope& scope, std::string& lower)
{
    const auto isNumber = [](uint8_t c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ',';
    };
    if (std::all_of(word, word + length, isNumber))
        return false;
    lower.assign(reinterpret_cast<const char*>(word), length);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return scope.plainLeaves.count(lower) != 0;
}

// Whether UTF-8 XML text may name a part: some word of it (a leaf can only
// appear as one) is a leaf. Text in another encoding, with a reference that
// could spell a name, or with a comment, CDATA section or processing
// instruction that could split one, is read by the XML reader instead.
// Resource parts are large and every leaf holds a point: the text is
// searched for the few bytes that matter rather than walked byte by byte.
bool MayNamePart(const uint8_t* bytes, size_t size, const XEKStoredCopyScope& scope)
{
    if (scope.plainLeaves.empty())
        return true;
    if (size >= 2 && (bytes[0] == 0xFE || bytes[0] == 0xFF || bytes[0] == 0 || bytes[1] == 0))
        return true;
    const uint8_t* const end = bytes + size;
    if (std::memchr(bytes, '&', size) != nullptr)
        return true;
    for (const uint8_t* at = bytes; (at = static_cast<const uint8_t*>(std::memchr(at, '<', size_t(end - at))));) {
        if (++at == end)
            break;
        // The declaration opens the text (after a byte-order mark).
        if (*at == '!' || (*at == '?' && at - bytes > 4))
            return true;
    }
    std::string lower;
    for (const uint8_t* at = bytes; (at = static_cast<const uint8_t*>(std::memchr(at, '.', size_t(end - at))));) {
        const uint8_t* first = at;
        while (first > bytes && !EndsWord(first[-1]))
            --first;
        const uint8_t* last = at;
        while (last < end && !EndsWord(*last))
            ++last;
        if (IsPlainLeaf(first, size_t(last - first), scope, lower))
            return true;
        at = last;
    }
    return false;
}

// How much of a part the reader needs to see every element of that name:
// up to the end of the tag after the name's last occurrence (a page's
// PageRes elements come before its content, which is most of the part).
// The whole text when it is not in an ASCII-based encoding, or when it has
// a document type, whose entities could bring elements in from elsewhere.
size_t PrefixNaming(const uint8_t* bytes, size_t size, const char* name)
{
    if (size < 2 || bytes[0] == 0xFE || bytes[0] == 0xFF || bytes[0] == 0 || bytes[1] == 0)
        return size;
    static constexpr char kDocType[] = "<!DOCTYPE";
    if (memmem(bytes, size, kDocType, sizeof kDocType - 1) != nullptr)
        return size;
    const size_t length = std::strlen(name);
    const uint8_t* last = nullptr;
    for (const uint8_t* at = bytes; at < bytes + size;) {
        const void* found = memmem(at, size_t(bytes + size - at), name, length);
        if (found == nullptr)
            break;
        last = static_cast<const uint8_t*>(found);
        at = last + length;
    }
    if (last == nullptr)
        return 0;
    const void* close = std::memchr(last, '>', size_t(bytes + size - last));
    return close != nullptr ? size_t(static_cast<const uint8_t*>(close) - bytes) + 1 : size;
}

// The names a part of the source holds; kFailed when it cannot be read as
// XML text.
int ScanPart(CXEKDocContext& context, const XEKStoredCopyScope& scope, const std::wstring& path, int32_t segment,
             const char* onlyText, std::set<std::wstring>& out)
{
    CVPKPackage* source = context.GetSourcePackage();
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    if (source == nullptr ||
        context.ReadPartData(path.c_str(), context.GetPartKey(segment, path.c_str(), segment), &bytes, &size, 1) !=
            EngineResult::kOk)
        return EngineResult::kFailed;
    std::unique_ptr<uint8_t[]> owned(bytes);
    const CWideString name(path.c_str());
    CWideString folder;
    GetParentFolder(name, folder);
    CWideString documentFolder;
    GetParentFolder(folder.Left(folder.GetLength() > 0 ? folder.GetLength() - 1 : 0), documentFolder);
    if (size <= 0)
        return EngineResult::kFailed;
    // The XML declaration's "1.0" is numeric and the root element comes
    // first: text without a word that is a leaf has nothing to find.
    if (onlyText == nullptr && !MayNamePart(owned.get(), size_t(size), scope))
        return EngineResult::kOk;
    const size_t needed = onlyText != nullptr ? PrefixNaming(owned.get(), size_t(size), onlyText) : size_t(size);
    if (needed == 0)
        return EngineResult::kOk;
    const bool whole = needed == size_t(size);
    CPartNameScanner scanner(*source, scope, {folder, documentFolder, CWideString(L"/")}, onlyText);
    if (!scanner.Begin())
        return EngineResult::kFailed;
    XmlReadStatus status = scanner.Feed(owned.get(), needed, whole);
    if (status == XmlReadStatus::kOk && !whole)
        status = scanner.Flush();
    if (status != XmlReadStatus::kOk)
        return EngineResult::kFailed;
    out.insert(scanner.names.begin(), scanner.names.end());
    return EngineResult::kOk;
}

} // namespace

bool XEKFillStoredCopyLeaves(CXEKDocContext& context, XEKStoredCopyScope& scope)
{
    CVPKPackage* source = context.GetSourcePackage();
    std::vector<CWideString> parts;
    if (source == nullptr || source->ListParts(CWideString(L"/"), parts) != EngineResult::kOk)
        return false;
    try {
        bool plain = true;
        for (const CWideString& part : parts) {
            const std::wstring leaf = Leaf(part.GetString());
            scope.leaves.insert(leaf);
            std::string narrow;
            for (const wchar_t c : leaf) {
                if (c <= 0x20 || c >= 0x7F || EndsWord(uint8_t(c)) || c == L'&')
                    plain = false;
                narrow.push_back(char(c));
            }
            // A word of digits and points is never looked up.
            if (leaf.find(L'.') == std::wstring::npos ||
                leaf.find_first_not_of(L"0123456789.-+,") == std::wstring::npos)
                plain = false;
            if (plain)
                scope.plainLeaves.insert(narrow);
        }
        if (!plain)
            scope.plainLeaves.clear();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int XEKCopyPageAsStored(CXEKDocContext& context, const CWideString& pagePath, int32_t segment,
                        const XEKStoredCopyScope& scope)
{
    CVPKPackage* target = context.GetTargetPackage();
    if (!context.GetCopyStoredParts() || target == nullptr || pagePath.IsEmpty())
        return EngineResult::kFailed;
    try {
        const std::wstring page = pagePath.GetString();
        std::set<std::wstring> resources;
        if (ScanPart(context, scope, page, segment, "PageRes", resources) != EngineResult::kOk)
            return EngineResult::kFailed;
        std::set<std::wstring> files;
        for (const std::wstring& resource : resources) {
            if (target->GetPathKind(CWideString(resource.c_str())) == kPathIsPart)
                continue;
            if (ScanPart(context, scope, resource, segment, nullptr, files) != EngineResult::kOk)
                return EngineResult::kFailed;
        }
        std::vector<std::wstring> parts(files.begin(), files.end());
        parts.insert(parts.end(), resources.begin(), resources.end());
        parts.push_back(page);
        for (const std::wstring& part : parts) {
            if ((scope.excluded.count(part) != 0 && part != page) ||
                target->GetPathKind(CWideString(part.c_str())) == kPathIsPart)
                continue;
            const int copied =
                context.CopyPartAsStored(part.c_str(), context.GetPartKey(segment, part.c_str(), segment),
                                         context.GetPartKeyIfActive(segment, part.c_str(), segment));
            if (copied != EngineResult::kOk)
                return copied;
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int XEKCopyRemainingParts(CXEKDocContext& context)
{
    CVPKPackage* source = context.GetSourcePackage();
    CVPKPackage* target = context.GetTargetPackage();
    std::vector<CWideString> parts;
    if (source == nullptr || target == nullptr || source->ListParts(CWideString(L"/"), parts) != EngineResult::kOk)
        return EngineResult::kFailed;
    for (const CWideString& part : parts) {
        if (target->GetPathKind(part) == kPathIsPart)
            continue;
        const wchar_t* name = part.GetString();
        int result = context.CopyPartAsStored(name, context.GetPartKey(0, name, 0),
                                              context.GetPartKeyIfActive(0, name, 0));
        if (result != EngineResult::kFailed) {
            if (result != EngineResult::kOk)
                return result;
            continue;
        }
        // Stored with another coding: read and deflated again.
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        if ((result = context.ReadPartData(name, context.GetPartKey(0, name, 0), &bytes, &size, 1)) !=
            EngineResult::kOk)
            return result;
        const std::unique_ptr<uint8_t[]> owned(bytes);
        if (size > 0 && (result = context.WritePartFromBuffer(name, owned.get(), size,
                                                             context.GetPartKeyIfActive(0, name, 0),
                                                             kXEKFilterDeflate)) != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}
