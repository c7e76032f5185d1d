// IEPKPackage: an EPUB book's package read without laying anything out: its
// metadata, spine, NCX, cover, outline and the chapters' text, for a reader
// that shows what a book holds before (or without) paging it. Made by
// CreateEPKPackage; the records it hands out stay valid while it lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/EPUB/IEPKOutlineElem.h"
#include "Engine/EPUB/PackageRecords.h"

// What OpenPackage's flags tell.
namespace EPKPackageFlags {
// META-INF/encryption.xml lists encrypted data with an algorithm (such as
// obfuscated fonts).
constexpr int kEncryptedResources = 2;
} // namespace EPKPackageFlags

class IEPKPackage {
public:
    virtual ~IEPKPackage() = default;
    // Opens the package once: 0, or the code of what failed; *flags (when
    // given) gets the EPKPackageFlags.
    virtual int OpenPackage(int* flags) = 0;
    // The package file whose reading failed the open; empty otherwise.
    virtual const wchar_t* GetFailedPart() = 0;
    virtual const EPKMetadataRecord* GetMetadataRecord() = 0;
    virtual int GetSpineCount() = 0;
    // The NCX's manifest item, null without one, and its navPoints counted
    // through every level.
    virtual const EPKManifestItem* GetNcxItem() = 0;
    virtual int GetNcxEntryCount() = 0;
    // The cover image and the cover page, null where the package names none.
    virtual const EPKManifestItem* GetCoverImageItem() = 0;
    virtual const EPKManifestItem* GetCoverPageItem() = 0;
    // The outline, built on first call (owned by the package); null when
    // memory runs out.
    virtual IEPKOutline* GetOutline() = 0;
    // Chapter n's (1-based) text, its blocks' text in order: 0 and the text,
    // or the code of why the chapter cannot be read.
    virtual int GetChapterText(int chapter, std::wstring* text) = 0;
    // Lets go of chapter n's parsed content.
    virtual void ReleaseParsedChapter(int chapter) = 0;
    // Every file the encryption file lists, read as a font for the font
    // cache is read (an obfuscated font de-obfuscated and checked), in the
    // file's order. 0, or 8 when memory runs out.
    virtual int GetEncryptedFiles(std::vector<EPKEncryptedFile>* files) = 0;
};

// A package over the book's path whose extracted members go into the working
// folder (null or empty: the engine's); null when memory runs out.
std::unique_ptr<IEPKPackage> CreateEPKPackage(const wchar_t* bookPath, const wchar_t* workingDirectory);
