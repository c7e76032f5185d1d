// The package read without layout as IEPKPackage shows it: a package of its
// own (CreateEPKPackage), or the package of an open book (IEPKBook::
// GetPackage), which the book keeps open and whose changing calls take the
// book's lock, as the book's own operations do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/EPUB/IEPKPackage.h"

class CEPKOutline;
class CEPKPackage;

class CEPKPackageFace final : public IEPKPackage {
public:
    // A package of its own over the book's path (see CreateEPKPackage).
    // Throws std::bad_alloc.
    CEPKPackageFace(const wchar_t* bookPath, const wchar_t* workingDirectory);
    // A book's open package, under the book's lock; the open's flags are
    // what OpenPackage gives.
    CEPKPackageFace(CEPKPackage& package, CRWLock bookLock, int openFlags);
    ~CEPKPackageFace() override;
    CEPKPackageFace(const CEPKPackageFace&) = delete;
    CEPKPackageFace& operator=(const CEPKPackageFace&) = delete;

    int OpenPackage(int* flags) override;
    const wchar_t* GetFailedPart() override;
    const EPKMetadataRecord* GetMetadataRecord() override;
    int GetSpineCount() override;
    const EPKManifestItem* GetNcxItem() override;
    int GetNcxEntryCount() override;
    const EPKManifestItem* GetCoverImageItem() override;
    const EPKManifestItem* GetCoverPageItem() override;
    IEPKOutline* GetOutline() override;
    int GetChapterText(int chapter, std::wstring* text) override;
    void ReleaseParsedChapter(int chapter) override;
    int GetEncryptedFiles(std::vector<EPKEncryptedFile>* files) override;

private:
    std::unique_ptr<CEPKPackage> m_owned;
    CEPKPackage& m_package;
    // Null for a package of its own: the guards then hold nothing.
    CRWLock m_bookLock;
    bool m_ofBook = false;
    int m_openFlags = 0;
    std::unique_ptr<CEPKOutline> m_outline;
};
