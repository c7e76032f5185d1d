// The base of the readers of the package files (container.xml,
// encryption.xml, the OPF and the NCX): a stack with one reader state per
// open element, and the reading of one package file out of the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <vector>

#include "Engine/EPUB/XmlPart.h"

class CZipArchive;

class CEPKPackagePart : public CEPKXmlPart {
protected:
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

    // Calls visit(prefix, namespace) for each namespace declaration with a
    // prefix ("xmlns:prefix") among the attributes.
    template <class Visit>
    static void ForEachNamespace(const wchar_t** attributes, Visit visit)
    {
        static constexpr wchar_t kDeclaration[] = L"xmlns:";
        constexpr size_t length = sizeof(kDeclaration) / sizeof(wchar_t) - 1;
        for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            const wchar_t* name = attributes[i];
            if (std::wcsncmp(name, kDeclaration, length) == 0 && name[length] != 0)
                visit(name + length, attributes[i + 1]);
        }
    }

private:
    std::vector<int> m_states{kDocumentState};
};

// Reads one package file from the archive with a reader: 7206 without
// archive, path or reader; 7209 when the entry cannot be read (0 for a
// missing optional one); 7213 when the reader fails. The entry's stream is
// closed and its extracted copy discarded afterwards.
int ReadPackagePart(CZipArchive* archive, const wchar_t* path, CEPKXmlPart* reader, bool optional = false);

// Reads an entry whole into bytes (length bytes, plus a spare zero byte).
// False when it is missing or unreadable. The extracted copy is the
// caller's to discard.
bool ReadWholeEntry(CZipArchive* archive, const wchar_t* path, std::unique_ptr<unsigned char[]>& bytes,
                    int64_t& length);
