/*
 * Serves the IEPKPackage calls from one CEPKPackage, which is either owned here or borrowed from
 * an open book. The plain getters pass on what the open read and take no lock. The calls that
 * build the outline, parse or release a chapter, or list encrypted files can change the package,
 * so they first hold the book's lock for writing.
 */
#include "Engine/EPUB/PackageFace.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/Chapter/ChapterText.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Outline.h"
#include "Engine/EPUB/Package.h"

namespace {

// Counts depth first, each point plus those below it: two top points, the first with three leaf
// children, give (1 + 3) + (1 + 0) = 5.
int CountNavPoints(const std::vector<std::unique_ptr<EPKNavPoint>>& points)
{
    int count = 0;
    for (const auto& point : points)
        count += 1 + (point->children ? CountNavPoints(*point->children) : 0);
    return count;
}

} // namespace

// m_owned is declared before m_package in the class, so the package exists when the reference is
// bound; swapping the two members would dereference an empty pointer.
CEPKPackageFace::CEPKPackageFace(const wchar_t* bookPath, const wchar_t* workingDirectory)
    : m_owned(std::make_unique<CEPKPackage>(bookPath, workingDirectory)), m_package(*m_owned)
{
}

CEPKPackageFace::CEPKPackageFace(CEPKPackage& package, CRWLock bookLock, int openFlags)
    : m_package(package), m_bookLock(bookLock), m_ofBook(true), m_openFlags(openFlags)
{
}

// m_outline is the last member and so is destroyed first, while the package it was built on still
// exists.
CEPKPackageFace::~CEPKPackageFace() = default;

int CEPKPackageFace::OpenPackage(int* flags)
{
    if (!m_ofBook)
        return m_package.OpenPackage(flags);
    // The book opened it: a second open would answer no flags.
    if (flags != nullptr)
        *flags = m_openFlags;
    return EngineResult::kOk;
}

const wchar_t* CEPKPackageFace::GetFailedPart()
{
    return m_package.FailedPart().IsEmpty() ? L"" : m_package.FailedPart().GetString();
}

const EPKMetadataRecord* CEPKPackageFace::GetMetadataRecord() { return m_package.MetadataRecord(); }

int CEPKPackageFace::GetSpineCount() { return m_package.SpineCount(); }

const EPKManifestItem* CEPKPackageFace::GetNcxItem() { return m_package.NcxItem(); }

int CEPKPackageFace::GetNcxEntryCount() { return CountNavPoints(m_package.NcxEntries()); }

const EPKManifestItem* CEPKPackageFace::GetCoverImageItem() { return m_package.CoverImageItem(); }

const EPKManifestItem* CEPKPackageFace::GetCoverPageItem() { return m_package.CoverPageItem(); }

IEPKOutline* CEPKPackageFace::GetOutline()
{
    CRWLockGuard hold(m_bookLock, CRWLockGuard::kWrite);
    if (m_outline == nullptr) {
        // A failed build is dropped with this local and m_outline stays null, so the next call
        // tries again.
        std::unique_ptr<CEPKOutline> outline(new (std::nothrow) CEPKOutline(&m_package));
        if (outline == nullptr || !outline->BuildOutline())
            return nullptr;
        m_outline = std::move(outline);
    }
    return m_outline.get();
}

// On a failure before the assignment *text keeps its old value. The chapter stays parsed
// afterwards, until ReleaseParsedChapter is called.
int CEPKPackageFace::GetChapterText(int chapter, std::wstring* text)
{
    CRWLockGuard hold(m_bookLock, CRWLockGuard::kWrite);
    const int status = m_package.EnsureChapterParsed(chapter);
    if (status != EngineResult::kOk)
        return status;
    const EPKChapterContent* content = m_package.ChapterContent(chapter);
    if (content == nullptr)
        return EPKResult::kChapterRead;
    try {
        *text = EPKChapterText(*content);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

void CEPKPackageFace::ReleaseParsedChapter(int chapter)
{
    CRWLockGuard hold(m_bookLock, CRWLockGuard::kWrite);
    m_package.ReleaseParsedChapter(chapter);
}

int CEPKPackageFace::GetEncryptedFiles(std::vector<EPKEncryptedFile>* files)
{
    // Listing goes through FontProgram, which files records in the package, hence the write lock.
    CRWLockGuard hold(m_bookLock, CRWLockGuard::kWrite);
    return files != nullptr ? m_package.EncryptedFiles(*files) : EngineResult::kInvalidArgument;
}

std::unique_ptr<IEPKPackage> CreateEPKPackage(const wchar_t* bookPath, const wchar_t* workingDirectory)
{
    try {
        return std::make_unique<CEPKPackageFace>(bookPath, workingDirectory);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
