/*
 * Puts a CEPKPackage behind the IEPKPackage interface, so that callers can read a book's package
 * without seeing the class that does the work. Simple questions go straight to the package held
 * inside the object. The outline is built over that package on first ask and then kept, while a
 * chapter's text is made anew on each call from the parsed chapter. Where this code allocates, a
 * lack of memory comes back as null or as a status code.
 */
#include "Engine/EPUB/EPUBEngine.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/Chapter/ChapterText.h"
#include "Engine/EPUB/Outline.h"
#include "Engine/EPUB/Package.h"

namespace {

// Each point counts itself plus its whole subtree, and a null child list adds nothing: one point
// with two leaf children gives 1 + 2 = 3.
int CountNavPoints(const std::vector<std::unique_ptr<EPKNavPoint>>& points)
{
    int count = 0;
    for (const auto& point : points)
        count += 1 + (point->children ? CountNavPoints(*point->children) : 0);
    return count;
}

// The package behind the interface, with the outline made on first ask.
class CEPKPackageFace final : public IEPKPackage {
public:
    CEPKPackageFace(const wchar_t* bookPath, const wchar_t* workingDirectory) : m_package(bookPath, workingDirectory) {}

    int OpenPackage(int* flags) override { return m_package.OpenPackage(flags); }
    const wchar_t* GetFailedPart() override
    {
        return m_package.FailedPart().IsEmpty() ? L"" : m_package.FailedPart().GetString();
    }
    const EPKMetadataRecord* GetMetadataRecord() override { return m_package.MetadataRecord(); }
    int GetSpineCount() override { return m_package.SpineCount(); }
    const EPKManifestItem* GetNcxItem() override { return m_package.NcxItem(); }
    int GetNcxEntryCount() override { return CountNavPoints(m_package.NcxEntries()); }
    const EPKManifestItem* GetCoverImageItem() override { return m_package.CoverImageItem(); }
    const EPKManifestItem* GetCoverPageItem() override { return m_package.CoverPageItem(); }

    IEPKOutline* GetOutline() override
    {
        if (m_outline == nullptr) {
            std::unique_ptr<CEPKOutline> outline(new (std::nothrow) CEPKOutline(&m_package));
            // A failed build is dropped before m_outline is set, so the next call tries again
            // instead of handing out a half-made outline.
            if (outline == nullptr || !outline->BuildOutline())
                return nullptr;
            m_outline = std::move(outline);
        }
        return m_outline.get();
    }

    int GetChapterText(int chapter, std::wstring* text) override
    {
        // Parsing has to come first, because the content asked for below is that of the parsed
        // chapter; a parse failure's own code goes to the caller unchanged.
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

    void ReleaseParsedChapter(int chapter) override { m_package.ReleaseParsedChapter(chapter); }

    int GetEncryptedFiles(std::vector<EPKEncryptedFile>* files) override
    {
        return files != nullptr ? m_package.EncryptedFiles(*files) : EngineResult::kInvalidArgument;
    }

private:
    CEPKPackage m_package;
    // Declared after m_package so that it is destroyed first: the outline was made with a pointer
    // to that package.
    std::unique_ptr<CEPKOutline> m_outline;
};

} // namespace

std::unique_ptr<IEPKPackage> CreateEPKPackage(const wchar_t* bookPath, const wchar_t* workingDirectory)
{
    try {
        return std::make_unique<CEPKPackageFace>(bookPath, workingDirectory);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
