// The reader of the OPF package file: fills the package with the metadata
// values (Dublin Core elements), the manifest (items by path and by id, with
// their media kind), the spine (reading order), the guide and tour
// references, the NCX item and the cover candidates. Element names compare
// case-sensitively, after the OPF namespace's prefix where one is declared.
#pragma once

#include <cstddef>
#include <string>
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
    bool ReadsUtf8() const override { return true; }
    void OnStartElementUtf8(const char* name, const char** attributes) override;
    void OnEndElementUtf8() override;
    void OnCharactersUtf8(const char* text, size_t length) override;
    bool CharactersWanted() const override;

private:
    // Namespace prefix slots.
    static constexpr int kOpfPrefix = 0;
    static constexpr int kDublinCorePrefix = 1;
    static constexpr int kWebPrefix = 2;
    static constexpr int kPrefixSlots = 4;

    // The value of an attribute; attribute names match with or without the
    // OPF prefix.
    const char* Attribute(const char** attributes, const wchar_t* name) const;
    // The XHTML page read in place of a spine item of another kind, through
    // the manifest's fallback ids; null when there is none.
    EPKManifestItem* XhtmlFallbackOf(EPKManifestItem* item);
    // The element name without the OPF namespace's prefix, as declared so
    // far or on the element itself.
    const char* LocalName(const char* name, const char** attributes) const;
    void ScanNamespaces(const char** attributes);
    void StartMetadataElement(const char* name, const char* local, const char** attributes);
    void EndMetadataElement();
    void AddManifestItem(const char** attributes);
    // The manifest item of an id attribute's value, or null.
    EPKManifestItem* ItemOfId(const char* id);
    void ReadSpineToc(const char** attributes);
    void AddSpineItem(const char** attributes);
    void AddReference(const char** attributes);
    void DetectCoverById(const CWideString& id, EPKManifestItem* item);
    void Reset();

    CWideString m_opfPath;
    CWideString m_coverId;
    // The package's unique-identifier attribute, and the id of the open
    // identifier element.
    CWideString m_uniqueIdRef;
    CWideString m_identifierId;
    CEPKPackage* m_package = nullptr;
    int m_metadataIndex = 0;
    // The open metadata element is the package's layout property, and the
    // layout it gave: pages of a fixed size.
    bool m_layoutElement = false;
    bool m_prePaginated = false;
    std::string m_prefixes[kPrefixSlots]; // UTF-8
    // The text of the current metadata element.
    CWideString m_text;
    bool m_spineSeen = false;
};

// Finds the manifest item of a target's path (the part before the first
// "#", matched exactly) and takes the anchor after the "#".
void ResolveTarget(const CEPKPackage& package, EPKLinkTarget& target);
