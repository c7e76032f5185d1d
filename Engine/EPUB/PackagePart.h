// The base of the readers of the package files (container.xml,
// encryption.xml, the OPF and the NCX): a stack with one reader state per
// open element, and the reading of one package file out of the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string_view>
#include <span>
#include <vector>

#include "Engine/EPUB/XmlPart.h"

class CEosMemoryStream;
class CZipArchive;
class IEosStream;

class CEPKPackagePart : public CEPKXmlPart {
protected:
    // The stack says which element ends: its name is never looked at.
    bool EndNamesWanted() const override { return false; }

    // The state of the document before its root element.
    static constexpr int kDocumentState = 0;

    // The state of the innermost open element; -1 when the stack is empty.
    int TopState() const { return m_states.empty() ? -1 : m_states.back(); }
    void PushState(int state) { m_states.push_back(state); }
    // Ends the innermost element and answers its state; with an empty stack
    // the reading stops and the answer is -1.
    int PopState();
    // Back to the document state alone.
    void ResetStates() { m_states.assign(1, kDocumentState); }

public:
    // For the parts that read UTF-8 events (ReadsUtf8). The engine's
    // keywords are ASCII, so a name compared byte by byte with one matches
    // exactly when its characters do; names compare case-sensitively.
    static bool Utf8Is(const char* text, const wchar_t* keyword);
    // The same with A-Z folded.
    static bool Utf8IsNoCase(const char* text, const wchar_t* keyword);
    // The text starts with the keyword.
    static bool Utf8StartsWith(const char* text, const wchar_t* keyword);
    // The name ends with the keyword and, when longer, has ':' before it
    // ("opf:package" ends with "package").
    static bool Utf8EndsWithName(const char* name, const wchar_t* keyword);
    // True with *local after the ':' when the name is the prefix, ':' and a
    // local name; otherwise false with *local the whole name.
    static bool Utf8StripPrefix(const char* name, std::string_view prefix, const char** local);
    // The value of the first attribute of that name, or null.
    static const char* Utf8Attribute(const char** attributes, const wchar_t* name);

protected:
    // Calls visit(prefix, namespace) for each namespace declaration with a
    // prefix ("xmlns:prefix") among the attributes.
    template <class Visit>
    static void ForEachNamespaceUtf8(const char** attributes, Visit visit)
    {
        static constexpr char kDeclaration[] = "xmlns:";
        constexpr size_t length = sizeof(kDeclaration) - 1;
        for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            const char* name = attributes[i];
            if (std::strncmp(name, kDeclaration, length) == 0 && name[length] != 0)
                visit(name + length, attributes[i + 1]);
        }
    }
    // A text as wide text, in the part's buffer, which the next call reuses;
    // null for null.
    const wchar_t* Widen(const char* text) { return text == nullptr ? nullptr : Widen(text, std::strlen(text)); }
    const wchar_t* Widen(const char* text, size_t length);
    // A text into a string of its own; null empties it. Throws
    // std::bad_alloc when memory runs out.
    static void AssignUtf8(CWideString& out, const char* text);

private:
    std::vector<int> m_states{kDocumentState};
    std::vector<wchar_t> m_wide;
};

// A member opened for one parse: its bytes inflated whole and served from
// memory, far quicker than through the member stream; where that cannot be
// (a damaged member), the archive's member stream, which still gives what
// comes before the damage.
class CEPKMemberSource {
public:
    CEPKMemberSource();
    ~CEPKMemberSource();
    CEPKMemberSource(const CEPKMemberSource&) = delete;
    CEPKMemberSource& operator=(const CEPKMemberSource&) = delete;

    // The stream to parse, closed; null when the member cannot be read
    // either way. It lives as long as this source, and the archive's
    // stream as long as the archive. Bytes read whole go back to the
    // archive for its next member when the source is done with them, so
    // the archive must outlive the source.
    IEosStream* Open(CZipArchive* archive, const wchar_t* path);
    // The member's bytes when it was read whole; empty otherwise.
    std::span<const unsigned char> Whole() const
    {
        return m_memory ? std::span<const unsigned char>(m_bytes.get(), m_length) : std::span<const unsigned char>();
    }
    bool IsWhole() const { return m_memory != nullptr; }

private:
    void Release();

    CZipArchive* m_archive = nullptr;
    size_t m_length = 0;
    std::unique_ptr<unsigned char[]> m_bytes;
    std::unique_ptr<CEosMemoryStream> m_memory;
};

// Reads one package file from the archive with a reader: 7206 without
// archive, path or reader; 7209 when the entry cannot be read (0 for a
// missing optional one); 7213 when the reader fails. A member read whole
// goes to the reader in one piece, and a stop ends the read whatever
// follows it; a damaged one is read through its stream. The entry's stream
// is closed and its extracted copy discarded afterwards.
int ReadPackagePart(CZipArchive* archive, const wchar_t* path, CEPKXmlPart* reader, bool optional = false);

// Reads an entry whole into bytes (length bytes, plus a spare zero byte).
// False when it is missing or unreadable. The extracted copy is the
// caller's to discard.
bool ReadWholeEntry(CZipArchive* archive, const wchar_t* path, std::unique_ptr<unsigned char[]>& bytes,
                    int64_t& length);
