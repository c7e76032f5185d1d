// The reader of the OPF package file: fills the package with the metadata
// values (Dublin Core elements), the manifest (items by path and by id, with
// their media kind), the spine (reading order), the guide and tour
// references, the NCX item and the cover candidates. Element names compare
// case-sensitively, after the OPF namespace's prefix where one is declared.
#pragma once

#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/PackagePart.h"

class CEPKPackage;
class CZipArchive;
struct EPKLinkTarget;
struct EPKManifestItem;

class CEPKOpfReader : public CEPKPackagePart {
public:
    // 0; 7219 when the file has no spine element; the codes of
    // ReadPackagePart (7206 also without a package).
    int ReadOpf(CZipArchive* archive, const wchar_t* opfPath, CEPKPackage* package);

protected:
    int OnStartElement(const wchar_t* name, const wchar_t** attributes) override;
    int OnEndElement(const wchar_t* name) override;
    int OnCharacterData(const wchar_t* text, int length) override;
    bool CharactersWanted() const override;
    // Attribute names match with or without the OPF prefix.
    const wchar_t* FindAttribute(const wchar_t** attributes, const wchar_t* name) const override;

private:
    // Namespace prefix slots.
    static constexpr int kOpfPrefix = 0;
    static constexpr int kDublinCorePrefix = 1;
    static constexpr int kWebPrefix = 2;
    static constexpr int kPrefixSlots = 4;

    // The element name without the OPF namespace's prefix, as declared so
    // far or on the element itself.
    const wchar_t* LocalName(const wchar_t* name, const wchar_t** attributes) const;
    void ScanNamespaces(const wchar_t** attributes);
    void StartMetadataElement(const wchar_t* name, const wchar_t* local, const wchar_t** attributes);
    void EndMetadataElement();
    void AddManifestItem(const wchar_t** attributes);
    void ReadSpineToc(const wchar_t** attributes);
    void AddSpineItem(const wchar_t** attributes);
    void AddReference(const wchar_t** attributes);
    void DetectCoverById(const CWideString& id, EPKManifestItem* item);
    void Reset();

    CWideString m_opfPath;
    CWideString m_coverId;
    CEPKPackage* m_package = nullptr;
    int m_metadataIndex = 0;
    CWideString m_prefixes[kPrefixSlots];
    // The text of the current metadata element.
    CWideString m_text;
    bool m_spineSeen = false;
};

// Finds the manifest item of a target's path (the part before the first
// "#", matched exactly) and takes the anchor after the "#".
void ResolveTarget(const CEPKPackage& package, EPKLinkTarget& target);
