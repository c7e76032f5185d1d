// The reader of the NCX: turns the navMap into a tree of navPoints held by
// the package, each with its label, its target (the content src resolved
// against the NCX's path) and its play order. Element names compare
// case-sensitively, after the NCX namespace's prefix where one is declared.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/PackageRecords.h"

class CEPKPackage;
class CZipArchive;

namespace EPKNcxCode {
constexpr int kFile = EngineResult::LocationFile::kEpubPackageFiles;
// The NCX was read but has no navMap.
constexpr int kNoNavMap = EngineResult::Location(kFile, 175);
} // namespace EPKNcxCode

// The deepest level of the navPoint tree. A navPoint nested deeper hangs
// under its ancestor at this level, in document order, so that a hostile
// file cannot make the tree (and everything that walks it) arbitrarily deep.
constexpr int kEPKMaxNavPointDepth = 64;

class CEPKNcxReader : public CEPKPackagePart {
public:
    // Empties the package's top-level navPoints and reads the NCX item into
    // them: 0; EPKNcxCode::kNoNavMap; the codes of ReadPackagePart (7206 also
    // without an item or a package). After a failure the navPoints completed
    // before it stay.
    int ReadNcx(CZipArchive* archive, const EPKManifestItem* ncxItem, CEPKPackage* package);

protected:
    bool ReadsUtf8() const override { return true; }
    void OnStartElementUtf8(const char* name, const char** attributes) override;
    void OnEndElementUtf8() override;
    void OnCharactersUtf8(const char* text, size_t length) override;
    bool CharactersWanted() const override;

private:
    // A navPoint being read. Down to the deepest level it is owned here until
    // it ends; below that it already hangs in the tree.
    struct OpenNavPoint {
        EPKNavPoint* point = nullptr;
        std::unique_ptr<EPKNavPoint> owned;
    };

    void ScanNamespace(const char** attributes);
    void StartNavPoint(const char** attributes);
    void EndNavPoint();
    void Reset();

    CWideString m_ncxPath;
    CEPKPackage* m_package = nullptr;
    bool m_navMapFound = false;
    std::vector<OpenNavPoint> m_open;
    int m_sequence = 0;
    std::string m_prefix; // UTF-8
};

// Adds a navPoint to a parent's children, making the list when needed; the
// navPoint's address.
EPKNavPoint* AppendNavPoint(EPKNavPoint& parent, std::unique_ptr<EPKNavPoint> child);
