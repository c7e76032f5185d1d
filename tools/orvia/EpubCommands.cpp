/*
 * Answers the commands for EPUB books along two routes. Render, info, toc, search and text with a
 * page range hand the run to RunBookPages with the one form kEpubForm, whose hooks print the info
 * lines and explain a failed open. Text without a page range opens the package alone and writes
 * its spine chapters in order, so it needs no layout. OpenPackageAlone serves both routes: it
 * supplies the package for plain text, and the failure sentence for info and toc.
 */
#include "tools/orvia/EpubCommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/EPUB/EPubBookPages.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "tools/orvia/BookCommands.h"
#include "tools/orvia/CommandText.h"
#include "tools/orvia/TextOutput.h"
#include "tools/orvia/VelmCommands.h"

namespace {

// Text of a package file as one line: white space collapsed, none at the
// ends.
std::string DisplayText(const wchar_t* text) { return ToUTF8(CMKEPubBookPages::oneLine(text)); }

// The part must not be null, as its first character is read at once. An empty name becomes "a
// package file", so that the failure sentences keep a subject.
std::string PartName(const wchar_t* part) { return *part == 0 ? std::string("a package file") : ToUTF8(part); }

// What a failed open means.
std::string OpenFailure(IEPKPackage& package, int status)
{
    const std::string part = PartName(package.GetFailedPart());
    // A missing rootfile has a code in two sets, the container's and the package's. Both are
    // caught here, ahead of the switch, and give the same sentence.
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
        // For the remaining codes the failed part decides: with no part named the blame falls on
        // the archive itself, otherwise on that part.
        return *package.GetFailedPart() == 0 ? "not a readable ZIP archive" : part + " cannot be read";
    }
}

// The word info puts in brackets after the cover's path. A kind without a case shows as "other".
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
    switch (method) {
    case EPKFontMethod::kIdpf:
        return " (IDPF font obfuscation)";
    case EPKFontMethod::kLegacy:
        return " (older font obfuscation)";
    // The names above carry their own leading space, so a method without a name leaves no gap
    // between the path and the colon that EpubInfoLines adds.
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

// The info hook of kEpubForm. Metadata, NCX, cover and encryption come from the package, the page
// counts from the laid-out book, and the size from the file system.
int EpubInfoLines(const CommandRun& run, CMKBookPages& pages)
{
    const CommandArgs& args = run.args;
    // The cast is unchecked. It rests on kEpubForm, the one user of this function, being the form
    // for kMKDocEPUB.
    CMKEPubBookPages& book = static_cast<CMKEPubBookPages&>(pages);
    IEPKPackage* package = book.epubEngine().book()->GetPackage();
    int flags = 0;
    // This call also fills flags, which decides further down whether the encryption lines are
    // printed.
    if (package == nullptr || package->OpenPackage(&flags) != EngineResult::kOk)
        return run.Fail("cannot read " + args.book);
    const EPKMetadataRecord* record = package->GetMetadataRecord();
    // Prints a field only if text is left after white space is collapsed, so a book without a
    // publisher gets no bare "Publisher:" line.
    auto field = [&](const char* name, int slot) {
        const std::string value = DisplayText(record != nullptr ? record->values[slot] : nullptr);
        if (!value.empty())
            PrintInfoLine(run.out, name, value);
    };
    PrintInfoLine(run.out, "Format", "EPUB");
    field("Title", EPKMetadataRecord::kTitle);
    // The author slot is preferred and the creator slot stands in for it. The choice looks at
    // whether the slot is set, not at whether its text is blank.
    const bool hasAuthor = record != nullptr && record->values[EPKMetadataRecord::kAuthor] != nullptr;
    field("Author", hasAuthor ? EPKMetadataRecord::kAuthor : EPKMetadataRecord::kCreator);
    field("Language", EPKMetadataRecord::kLanguage);
    field("Publisher", EPKMetadataRecord::kPublisher);
    field("Identifier", EPKMetadataRecord::kIdentifier);
    field("Date", EPKMetadataRecord::kDate);
    PrintInfoLine(run.out, "Chapters", std::to_string(package->GetSpineCount()));
    const EPKManifestItem* ncx = package->GetNcxItem();
    PrintInfoLine(run.out, "NCX",
                  ncx != nullptr
                      ? ToUTF8(ncx->href.GetString()) + ", " + std::to_string(package->GetNcxEntryCount()) + " entries"
                      : std::string("none"));
    const EPKManifestItem* cover = package->GetCoverImageItem();
    PrintInfoLine(run.out, "Cover",
                  cover != nullptr ? ToUTF8(cover->href.GetString()) + " (" + MediaKindName(cover->mediaKind) + ")"
                                   : std::string("none"));
    const EPKManifestItem* coverPage = package->GetCoverPageItem();
    PrintInfoLine(run.out, "Cover page", coverPage != nullptr ? ToUTF8(coverPage->href.GetString()) : "none");
    // Each file gives one line: its path, the method if it has a name here, a colon and the
    // outcome.
    if (flags & EPKPackageFlags::kEncryptedResources) {
        PrintInfoLine(run.out, "Encryption", "encrypted resources");
        std::vector<EPKEncryptedFile> files;
        if (package->GetEncryptedFiles(&files) != EngineResult::kOk)
            return run.Fail("out of memory", EngineResult::kOutOfMemory);
        for (const EPKEncryptedFile& file : files)
            PrintInfoLine(run.out, "Encrypted file",
                          ToUTF8(file.path.GetString()) + MethodName(file.method) + ": " + OutcomeText(file.outcome));
    }
    // A chapter that cannot be laid out counts no pages.
    int total = 0;
    // The chapter lines are held back here because the total, which is printed first, is known
    // only after the whole loop.
    std::vector<std::pair<int, int>> perChapter;
    for (int n = 1; n <= book.chapterCount(); ++n) {
        // A negative answer must not lower the total: answers of 3, -1 and 4 add up to 7, not 6.
        const int count = std::max(book.chapterPages(n), 0);
        total += count;
        // --chapters only selects extra lines; the total still covers the whole book. A range past
        // the end is no error here: 4-9 in a book of 5 chapters lists 4 and 5.
        if (args.chaptersGiven && n >= args.firstChapter && n <= args.lastChapter)
            perChapter.emplace_back(n, count);
    }
    PrintInfoLine(run.out, "Pages", std::to_string(total));
    for (const auto& [n, count] : perChapter)
        PrintInfoLine(run.out, ("Chapter " + std::to_string(n) + " pages").c_str(), std::to_string(count));
    std::error_code error;
    // The overload with an error code does not throw for a file system error, so a size that
    // cannot be read just drops its line and info still succeeds.
    const auto size = std::filesystem::file_size(args.book, error);
    if (!error)
        PrintInfoLine(run.out, "File size", std::to_string(size) + " bytes");
    return kExitDone;
}

int PackageText(const CommandRun& run, IEPKPackage& package)
{
    const CommandArgs& args = run.args;
    const int count = package.GetSpineCount();
    int first = 1;
    int last = count;
    if (args.chaptersGiven) {
        // A range that starts past the last chapter is refused before the output is opened, while
        // one that only ends past it is cut. With 12 chapters, 10-20 writes 10 to 12 and 13-20
        // fails.
        if (args.firstChapter > count)
            return run.Fail(args.book + " has " + std::to_string(count) + " chapters; --chapters starts at " +
                            std::to_string(args.firstChapter));
        first = args.firstChapter;
        last = std::min(args.lastChapter, count);
    }
    CTextOutput output(run);
    int opened = kExitDone;
    // When the output does not open, Open leaves the exit status to return in opened.
    if (!output.Open(&opened))
        return opened;
    std::FILE* out = output.Stream();
    int failed = 0;
    for (int chapter = first; chapter <= last; ++chapter) {
        // The separator is written before the chapter is read, so a chapter that fails still keeps
        // its place: if 2 of 3 fails, the output is chapter 1, two form feeds, chapter 3.
        if (chapter > first)
            std::fputc('\f', out);
        std::wstring chapterText;
        const int status = package.GetChapterText(chapter, &chapterText);
        // An unreadable chapter does not stop the book. It is reported on err, the later chapters
        // are still written, and the run ends with kExitFailed.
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
    // A failure to finish the output is returned ahead of any chapter's failure.
    const int written = output.Finish();
    if (written != kExitDone)
        return written;
    return failed != 0 ? kExitFailed : kExitDone;
}

// The book's package opened alone (its extracted members go into the front
// end's temporary folder); null, with the failure's sentence and code.
std::unique_ptr<IEPKPackage> OpenPackageAlone(const CommandRun& run, std::string& failure, int& code)
{
    const std::wstring work = WidenArgument(run.setup.tempFolder);
    const std::wstring path = WidenArgument(run.args.book);
    // An empty temporary folder is passed as null rather than as an empty path.
    std::unique_ptr<IEPKPackage> package = CreateEPKPackage(path.c_str(), work.empty() ? nullptr : work.c_str());
    if (package == nullptr) {
        failure = "out of memory";
        code = EngineResult::kOutOfMemory;
        return nullptr;
    }
    const int status = package->OpenPackage(nullptr);
    if (status != EngineResult::kOk) {
        // The sentence is built while the package is still alive, because OpenFailure asks it for
        // the part that failed.
        failure = "cannot read " + run.args.book + ": " + OpenFailure(*package, status);
        code = status;
        return nullptr;
    }
    return package;
}

// info and toc name the part of the package that keeps a book shut.
void ExplainOpen(const CommandRun& run, CMKPagesOpen& open)
{
    // Opens the package again only for the sentence and code it leaves in open; the package itself
    // is dropped at once. If this second open succeeds, both keep their earlier values. The other
    // commands keep the general message.
    if (run.args.command == OrviaCommand::kInfo || run.args.command == OrviaCommand::kToc)
        OpenPackageAlone(run, open.failure, open.code);
}

void PrepareFonts(const CommandRun&) { DeferVelmStartFonts(); }

// The commands below pass the same form and the same run, so what RunBookPages does depends on
// run.args.command, not on which of these functions was called.
const PagesForm kEpubForm{kMKDocEPUB, PrepareFonts, EpubInfoLines, nullptr, nullptr, false, true, ExplainOpen};

} // namespace

int EpubRender(const CommandRun& run) { return RunBookPages(run, kEpubForm); }

int EpubInfo(const CommandRun& run) { return RunBookPages(run, kEpubForm); }

int EpubToc(const CommandRun& run) { return RunBookPages(run, kEpubForm); }

int EpubText(const CommandRun& run)
{
    // Page numbers exist only after layout, so a page range takes the route through the pages. It
    // cannot be combined with a chapter range, which is refused before the book is opened.
    if (!run.args.allPages) {
        if (run.args.chaptersGiven) {
            std::fprintf(run.err, "orvia text: --pages and --chapters cannot be given together\n");
            return kExitUsage;
        }
        return RunBookPages(run, kEpubForm);
    }
    std::string failure;
    int code = 0;
    const std::unique_ptr<IEPKPackage> package = OpenPackageAlone(run, failure, code);
    if (package == nullptr)
        return run.Fail(failure, code);
    return PackageText(run, *package);
}

int EpubSearch(const CommandRun& run) { return RunBookPages(run, kEpubForm); }
