// The reader of META-INF/encryption.xml: one entry per EncryptedKey and
// EncryptedData element, with its algorithm, key name, cipher reference or
// value and retrieval method. Element names may carry the prefix "ds" or
// "enc". The reading ends after the first KeyName.
#pragma once

#include <memory>
#include <vector>

#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/PackageRecords.h"

class CZipArchive;

class CEPKEncryptionReader : public CEPKPackagePart {
public:
    // Reads the file when the archive has it (0 with no entries when not).
    // The entries read before a failure stay in the list. The codes of
    // ReadPackagePart (7206 also without an output list).
    int Read(CZipArchive* archive, std::vector<std::unique_ptr<EPKEncryptionEntry>>* entries);

protected:
    int OnStartElement(const wchar_t* name, const wchar_t** attributes) override;
    int OnEndElement(const wchar_t* name) override;
    int OnCharacterData(const wchar_t* text, int length) override;

private:
    // The element name without a "ds:" or "enc:" prefix.
    const wchar_t* LocalName(const wchar_t* name) const;
    void Assign(CWideString& field, const wchar_t** attributes, const wchar_t* name) const;

    EPKEncryptionEntry* m_entry = nullptr;
    std::vector<std::unique_ptr<EPKEncryptionEntry>>* m_entries = nullptr;
};
