/*
 * Answers info, toc and text for an EPUB on the run's streams. The entry points hand a command to
 * WithPackage, which creates and opens the package, turns a failed open into a message, and
 * destroys the package once the command returns. Page counts and outline page numbers come from
 * helpers that are given the run and not the open package, and text chosen by pages skips
 * WithPackage altogether.
 */
#include "tools/EpubCommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "tools/CommandText.h"
#include "tools/EpubPages.h"
#include "tools/TextOutput.h"

namespace {

// Text of a package file as one line: white space collapsed, none at the
// ends.
std::string DisplayText(const wchar_t* text)
{
    if (text == nullptr)
        return std::string();
    // The collapse rewrites its buffer, so it works on a copy and the package's own string stays
    // as it was; the returned count becomes the new length.
    std::wstring line = text;
    line.resize(static_cast<size_t>(CollapseWhiteSpace(line.data(), 0, nullptr)));
    while (!line.empty() && line.back() == L' ')
        line.pop_back();
    return ToUTF8(line);
}

// part must not be null; an empty name means the package has named no file.
std::string PartName(const wchar_t* part) { return *part == 0 ? std::string("a package file") : ToUTF8(part); }

// What a failed open means.
std::string OpenFailure(IEPKPackage& package, int status)
{
    const std::string part = PartName(package.GetFailedPart());
    // The container and the package have separate codes for a missing rootfile; both give one
    // message.
    if (status == EPKContainerCode::kNoRootfile || status == EPKResult::kNoRootfile)
        return "no rootfile in META-INF/container.xml";
    switch (status) {
    case EPKResult::kPartRead:
        return part + " is missing or cannot be read";
    case EPKResult::kPartParse:
        return part + " is not well-formed XML or has an encoding that is not read";
    case EPKResult::kNoSpine:
        return part + " has no spine";
    case EngineResult::kOutOfMemory:
        return "out of memory";
    default:
        // With no part named, the failure is laid to the archive itself.
        return *package.GetFailedPart() == 0 ? "not a readable ZIP archive" : part + " cannot be read";
    }
}

const char* MediaKindName(int kind)
{
    switch (kind) {
    case EPKMediaKind::kStyleSheet:
        return "style sheet";
    case EPKMediaKind::kNcx:
        return "NCX";
    case EPKMediaKind::kSpineDocument:
        return "spine document";
    case EPKMediaKind::kImage:
        return "image";
    case EPKMediaKind::kFont:
        return "font";
    case EPKMediaKind::kXhtml:
        return "XHTML";
    default:
        return "other";
    }
}

// The obfuscation method of an encrypted file, as info shows it after the
// path.
std::string MethodName(int method)
{
    // The leading space lets the caller append the result straight to a path; an unknown method
    // adds nothing and leaves the outcome text to tell the rest.
    switch (method) {
    case EPKFontMethod::kIdpf:
        return " (IDPF font obfuscation)";
    case EPKFontMethod::kLegacy:
        return " (older font obfuscation)";
    default:
        return std::string();
    }
}

// What became of an encrypted file when it was read as a font.
const char* OutcomeText(int outcome)
{
    switch (outcome) {
    case EPKFontOutcome::kPlain:
        return "read as stored";
    case EPKFontOutcome::kDeobfuscated:
        return "de-obfuscated";
    case EPKFontOutcome::kNoKey:
        return "no identifier of the book gives its key; drawn in the default fonts";
    case EPKFontOutcome::kNotFont:
        return "the identifier's key does not fit (the result is no font); drawn in the default fonts";
    case EPKFontOutcome::kOtherMethod:
        return "encrypted by an algorithm that is not read; drawn in the default fonts";
    default:
        return "cannot be read from the archive";
    }
}

int PackageInfo(const CommandRun& run, IEPKPackage& package, int flags)
{
    const EPKMetadataRecord* record = package.GetMetadataRecord();
    // A null record or slot becomes an empty string, and an empty value prints no line.
    auto field = [&](const char* name, int slot) {
        const std::string value = DisplayText(record != nullptr ? record->values[slot] : nullptr);
        if (!value.empty())
            PrintInfoLine(run.out, name, value);
    };
    PrintInfoLine(run.out, "Format", "EPUB");
    field("Title", EPKMetadataRecord::kTitle);
    const bool hasAuthor = record != nullptr && record->values[EPKMetadataRecord::kAuthor] != nullptr;
    field("Author", hasAuthor ? EPKMetadataRecord::kAuthor : EPKMetadataRecord::kCreator);
    field("Language", EPKMetadataRecord::kLanguage);
    field("Publisher", EPKMetadataRecord::kPublisher);
    field("Identifier", EPKMetadataRecord::kIdentifier);
    field("Date", EPKMetadataRecord::kDate);
    PrintInfoLine(run.out, "Chapters", std::to_string(package.GetSpineCount()));
    const EPKManifestItem* ncx = package.GetNcxItem();
    PrintInfoLine(run.out, "NCX",
                  ncx != nullptr
                      ? ToUTF8(ncx->href.GetString()) + ", " + std::to_string(package.GetNcxEntryCount()) + " entries"
                      : std::string("none"));
    const EPKManifestItem* cover = package.GetCoverImageItem();
    PrintInfoLine(run.out, "Cover",
                  cover != nullptr ? ToUTF8(cover->href.GetString()) + " (" + MediaKindName(cover->mediaKind) + ")"
                                   : std::string("none"));
    const EPKManifestItem* coverPage = package.GetCoverPageItem();
    PrintInfoLine(run.out, "Cover page", coverPage != nullptr ? ToUTF8(coverPage->href.GetString()) : "none");
    // The flag comes from OpenPackage; without it the list of encrypted files is not asked for.
    if (flags & EPKPackageFlags::kEncryptedResources) {
        PrintInfoLine(run.out, "Encryption", "encrypted resources");
        std::vector<EPKEncryptedFile> files;
        if (package.GetEncryptedFiles(&files) != EngineResult::kOk)
            return run.Fail("out of memory", EngineResult::kOutOfMemory);
        for (const EPKEncryptedFile& file : files)
            PrintInfoLine(run.out, "Encrypted file",
                          ToUTF8(file.path.GetString()) + MethodName(file.method) + ": " + OutcomeText(file.outcome));
    }
    // The lines above are already printed by now, so an error here follows partial output.
    if (const int counted = EpubPageCountLines(run); counted != kExitDone)
        return counted;
    // The error_code overload reports failure without throwing; if the size cannot be read, its
    // line is left out and the command still succeeds.
    std::error_code error;
    const auto size = std::filesystem::file_size(run.args.book, error);
    if (!error)
        PrintInfoLine(run.out, "File size", std::to_string(size) + " bytes");
    return kExitDone;
}

int PackageToc(const CommandRun& run, IEPKPackage& package)
{
    IEPKOutline* outline = package.GetOutline();
    if (outline == nullptr)
        return run.Fail("out of memory", EngineResult::kOutOfMemory);
    // The pages are worked out before the first entry is printed, so a failure here leaves no
    // partial table.
    std::vector<std::string> pages;
    if (const int paged = EpubOutlinePages(run, pages); paged != kExitDone)
        return paged;
    size_t index = 0;
    ForEachOutlineEntry(*outline, [&](IEPKOutlineElem* entry, int level) {
        const EPKOutlineTarget* target = entry->GetTarget();
        const std::string page = index < pages.size() ? pages[index] : "-";
        // pages runs parallel to the walk, so the index advances for every entry, also one without
        // a target; skipping one would shift the pages of the later entries.
        ++index;
        std::string where = "-";
        // Chapters count from 1; a target with chapter 0 or less shows as "-".
        if (target != nullptr && target->chapter > 0) {
            where = "chapter " + std::to_string(target->chapter);
            if (target->anchor != nullptr)
                where += "#" + ToUTF8(target->anchor);
        }
        // An entry at level 1 on page 41 that points to anchor s2 of chapter 3 prints as two
        // spaces and its title, then 41, then "chapter 3#s2", parted by tabs.
        std::fprintf(run.out, "%s%s\t%s\t%s\n", std::string(static_cast<size_t>(level) * 2, ' ').c_str(),
                     DisplayText(entry->GetTitle()).c_str(), page.c_str(), where.c_str());
    });
    return kExitDone;
}

int PackageText(const CommandRun& run, IEPKPackage& package)
{
    const CommandArgs& args = run.args;
    const int count = package.GetSpineCount();
    int first = 1;
    int last = count;
    if (args.chaptersGiven) {
        // A start past the end is an error, while an end past it is cut back: with 12 chapters, 10
        // to 20 prints 10, 11 and 12.
        if (args.firstChapter > count)
            return run.Fail(args.book + " has " + std::to_string(count) + " chapters; --chapters starts at " +
                            std::to_string(args.firstChapter));
        first = args.firstChapter;
        last = std::min(args.lastChapter, count);
    }
    CTextOutput output(run);
    int opened = kExitDone;
    if (!output.Open(&opened))
        return opened;
    std::FILE* out = output.Stream();
    int failed = 0;
    for (int chapter = first; chapter <= last; ++chapter) {
        // The form feed goes out before the chapter is read, so a chapter that fails keeps its
        // place: with the second of three unreadable, two form feeds stand between the first and
        // the third.
        if (chapter > first)
            std::fputc('\f', out);
        std::wstring chapterText;
        const int status = package.GetChapterText(chapter, &chapterText);
        // One bad chapter does not end the run; its code is kept so that the exit status still
        // reports failure after the rest is written.
        if (status != EngineResult::kOk) {
            std::fprintf(run.err, "orvia text: chapter %d cannot be read (code %d)\n", chapter, status);
            failed = status;
            continue;
        }
        const std::string text = ToUTF8(chapterText);
        std::fwrite(text.data(), 1, text.size(), out);
        // Each chapter is let go once written: a book is read in the memory
        // of one chapter.
        package.ReleaseParsedChapter(chapter);
    }
    // A failure to finish the output takes precedence over unreadable chapters in the exit code.
    const int written = output.Finish();
    if (written != kExitDone)
        return written;
    return failed != 0 ? kExitFailed : kExitDone;
}

// Starts the engine and opens the book's package, then runs the command on
// it. Members the package extracts go into the front end's temporary folder.
template <class Command>
int WithPackage(const CommandRun& run, Command command)
{
    const std::wstring work = WidenArgument(run.setup.tempFolder);
    const std::wstring path = WidenArgument(run.args.book);
    // path and work are declared first and so outlive the package. An empty temporary folder is
    // passed as null.
    std::unique_ptr<IEPKPackage> package = CreateEPKPackage(path.c_str(), work.empty() ? nullptr : work.c_str());
    if (package == nullptr)
        return run.Fail("out of memory", EngineResult::kOutOfMemory);
    int flags = 0;
    const int status = package->OpenPackage(&flags);
    if (status != EngineResult::kOk)
        return run.Fail("cannot read " + run.args.book + ": " + OpenFailure(*package, status), status);
    // The package dies when this function returns, so a command must not keep the reference.
    return command(*package, flags);
}

} // namespace

int EpubInfo(const CommandRun& run)
{
    return WithPackage(run, [&](IEPKPackage& package, int flags) { return PackageInfo(run, package, flags); });
}

int EpubToc(const CommandRun& run)
{
    return WithPackage(run, [&](IEPKPackage& package, int) { return PackageToc(run, package); });
}

int EpubText(const CommandRun& run)
{
    // Without allPages the text is chosen by pages, which cannot be combined with a chapter range;
    // that clash is refused before the book is opened.
    if (!run.args.allPages) {
        if (run.args.chaptersGiven) {
            std::fprintf(run.err, "orvia text: --pages and --chapters cannot be given together\n");
            return kExitUsage;
        }
        return EpubPagesText(run);
    }
    return WithPackage(run, [&](IEPKPackage& package, int) { return PackageText(run, package); });
}
