/*
 * Runs the five VELM commands through RunBookPages with one form, kVelmForm, and builds the info
 * listing. PrepareVelmFonts, the form's hook, defers font registration for the commands that draw
 * glyphs. InfoLines goes from the package to the document the engine holds and prints its
 * security, sections, story and page size. Facts that cannot be had are mostly left out of the
 * listing, but a page whose box cannot be read under a page range ends the command with a failure.
 */
#include "tools/orvia/VelmCommands.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Kit/Engines/VELM/VELMBookPages.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/VELMEngine.h"
#include "tools/orvia/BookCommands.h"
#include "tools/orvia/CommandText.h"

namespace {

// The major number sits in bits 8 to 15 and the minor in bits 0 to 7, so 0x0102 gives "1.2";
// higher bits are ignored.
std::string VersionText(int32_t version)
{
    return std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

// The named values are single bits but are matched whole: a combination such as 3 has no name here
// and prints as "3".
std::string ProfileText(int32_t profile)
{
    switch (profile) {
    case 1:
        return "VELM_A";
    case 2:
        return "VELM_P";
    case 4:
        return "VELM_I";
    case 8:
        return "VELM_M";
    case 16:
        return "VELM_Full";
    default:
        return std::to_string(profile);
    }
}

// Turns null into an empty string, for lines that are printed even without a value.
std::string Text(const wchar_t* text) { return text != nullptr ? ToUTF8(text) : std::string(); }

// Null and empty both drop the line, so no name stands in the listing without a value.
void PrintIfAny(std::FILE* out, const char* name, const wchar_t* text)
{
    if (text != nullptr && *text != 0)
        PrintInfoLine(out, name, ToUTF8(text));
}

// The reading kit's two default fonts, the faces that stand for them here;
// each is registered under its file's name, as the kit registers the fonts
// of its bundle.
constexpr const char* kDefaultFaces[] = {"DejaVu Sans", "WenQuanYi Zen Hei"};

void RegisterStartFonts()
{
    // The default faces are registered ahead of the system's shared fonts. A face with no file is
    // skipped and the rest still register.
    for (const char* face : kDefaultFaces) {
        const CWideString path = FindSystemFontFile(face);
        if (path.IsEmpty())
            continue;
        const std::wstring full = path.GetString();
        // The name is what follows the last slash: "/fonts/DejaVuSans.ttf" registers as
        // "DejaVuSans.ttf". Without a slash npos + 1 wraps to 0 and the whole string is the name.
        XEKRegisterFont(full.substr(full.rfind(L'/') + 1).c_str(), full.c_str());
    }
    RegisterSystemFontsShared();
}

} // namespace

void DeferVelmStartFonts() { XEKDeferFontRegistration(&RegisterStartFonts); }

namespace {

// "Access level: 10" and a line per security segment of the document's
// security part ("Segment: 2 pages [1-5 8 ] components Text Image"), in the
// order the part lists them; nothing without a security part.
void PrintSecurity(std::FILE* out, IXEKDoc& doc)
{
    const int32_t* ids = nullptr;
    uint32_t count = 0;
    // kFailed ends the listing with nothing printed. Another result that is not kOk still gets the
    // access level, only without segment lines.
    const int listed = doc.GetSegmentIDs(&ids, &count);
    if (listed == EngineResult::kFailed)
        return;
    // Without a password the level is the part's own: a book whose
    // security names only segments reads in full.
    PrintInfoLine(out, "Access level", std::to_string(doc.GetAccessLevel()));
    if (listed != EngineResult::kOk)
        return;
    // The list is the part's until the next call: keep a copy.
    const std::vector<int32_t> segments(ids, ids + count);
    for (const int32_t segID : segments) {
        XEKSegmentInfo* info = nullptr;
        // A segment whose facts cannot be read is skipped; the ones after it still print.
        if (doc.GetSegmentInfo(segID, &info) != EngineResult::kOk || info == nullptr)
            continue;
        CWideString pages;
        FormatPageRanges(std::vector<XEKPageRange>(info->ranges, info->ranges + info->rangeCount), pages);
        std::string line = std::to_string(segID) + " pages " + ToUTF8(pages.GetString());
        if (info->componentCount > 0) {
            line += " components";
            for (int i = 0; i < info->componentCount; ++i)
                line += " " + ToUTF8(info->components[i]->GetString());
        }
        // By now the ranges and component names have been copied into line; info must not be used
        // after this call.
        doc.FreeSegmentInfo(info);
        PrintInfoLine(out, "Segment", line);
    }
}

// Indexed by a section's NumberStyle, so the order is fixed and the number of entries must match
// the limit of 9 in PrintSections.
const char* const kNumberStyles[] = {"DecimalArabicNumeral",    "SimpleChineseNumeral",    "TraditionalChineseNumeral",
                                     "UppercaseChineseNumeral", "LowercaseChineseNumeral", "UppercaseRomanNumeral",
                                     "LowercaseRomanNumeral",   "UppercaseLetter",         "LowercaseLetter"};

void PrintSections(const CommandRun& run, IXEKDoc& doc)
{
    const int count = doc.GetPageSectionCount();
    // Sections are numbered from 0, unlike the pages, which PrintPageLines numbers from 1.
    for (int n = 0; n < count; ++n) {
        __EK_PAGESECTION section;
        if (doc.GetPageSection(static_cast<uint32_t>(n), &section) != EngineResult::kOk)
            continue;
        // A style outside 0 to 8 falls back to 0, "DecimalArabicNumeral", which keeps the index
        // inside kNumberStyles.
        const int style = section.NumberStyle >= 0 && section.NumberStyle < 9 ? section.NumberStyle : 0;
        PrintInfoLine(run.out, "Page section",
                      Text(section.Title) + ", pages " + std::to_string(section.PageSeqBegin) + "-" +
                          std::to_string(section.PageSeqEnd) + ", from " + std::to_string(section.PageNumBegin) + ", " +
                          kNumberStyles[style]);
    }
}

constexpr double kPointsPerInch = 72.0;
constexpr double kMillimetresPerInch = 25.4;

// Page n's application box (what the reading kit shows), in document
// units; false when the page or its box cannot be had.
bool ApplicationBox(IXEKDoc& doc, uint32_t n, CDoubleRect& box)
{
    return doc.GetPageBox(n, 1, &box) == EngineResult::kOk;
}

std::string SizeInPoints(IXEKDoc& doc, const CDoubleRect& box)
{
    // The unit is taken as millimetres per document unit: at 1 mm, a box 210 units wide is 210 /
    // 25.4 * 72, about 595.28 points.
    const double points = doc.GetUnit() / kMillimetresPerInch * kPointsPerInch;
    return InfoNumber((box.right - box.left) * points) + " x " + InfoNumber((box.bottom - box.top) * points) + " pts";
}

// pdfinfo's page lines for pages first to last: size and the page's ID.
int PrintPageLines(const CommandRun& run, IXEKDoc& doc)
{
    // The range is cut to the document: pages 3 to 99 asked of a 10-page book list 3 to 10. A
    // range that starts past the end lists nothing and still succeeds.
    const int last = std::min<int64_t>(run.args.lastPage, doc.GetPageCountValue());
    for (int n = run.args.firstPage; n <= last; ++n) {
        CDoubleRect box;
        // The first page without a box stops the listing with a failure; the lines already printed
        // stay.
        if (!ApplicationBox(doc, static_cast<uint32_t>(n), box))
            return run.Fail("page " + std::to_string(n) + " cannot be read");
        char name[32];
        // The number is padded to four columns so that the names of pages 1 to 9999 line up.
        std::snprintf(name, sizeof name, "Page %4d", n);
        const std::string prefix = name;
        PrintInfoLine(run.out, (prefix + " size").c_str(), SizeInPoints(doc, box));
        PrintInfoLine(run.out, (prefix + " ID").c_str(), std::to_string(doc.GetPageId(static_cast<uint32_t>(n))));
    }
    return kExitDone;
}

// Document 1's metadata under pdfinfo's names where they share one.
void PrintDocInfo(const CommandRun& run, IXEKDocInfo& info)
{
    PrintIfAny(run.out, "Title", info.GetTitle());
    PrintIfAny(run.out, "Author", info.GetAuthor());
    PrintIfAny(run.out, "Subject", info.GetSubject());
    PrintIfAny(run.out, "Keywords", info.GetKeywords());
    XEKStringRecord4 creator;
    if (info.GetCreatorInfo(&creator) == EngineResult::kOk) {
        PrintIfAny(run.out, "Creator", creator.text[0]);
        PrintIfAny(run.out, "CreationDate", creator.text[1]);
    }
    // From 1.2 the date of the last change is the modifier record's.
    XEKStringRecord4 modifier;
    const wchar_t* modDate = info.GetModDate();
    // The modifier record is asked only when the plain date is null or empty. Its text[1] holds
    // the date, as in the creator record above, and the record stays in scope until the line is
    // printed.
    if ((modDate == nullptr || *modDate == 0) && info.GetModifierInfo(&modifier) == EngineResult::kOk)
        modDate = modifier.text[1];
    PrintIfAny(run.out, "ModDate", modDate);
    PrintIfAny(run.out, "DocType", info.GetDocType());
    PrintInfoLine(run.out, "DocID", Text(info.GetDocId()));
}

void PrintReflowInfo(const CommandRun& run, CMKVELMBookPages& pages)
{
    IXEKReflowPaginator* paginator = pages.storyPaginator();
    // Without a paginator there are no reflow pages to count, and both lines are left out.
    if (paginator == nullptr)
        return;
    PrintInfoLine(run.out, "Reflow chapters", std::to_string(paginator->GetChapterCount()));
    PrintInfoLine(run.out, "Reflow pages", std::to_string(paginator->GetTotalPageCount()));
}

int InfoLines(const CommandRun& run, CMKBookPages& pages)
{
    auto& book = static_cast<CMKVELMBookPages&>(pages);
    IXEKVELMFile& file = *book.velmEngine().xekFile();
    // The zeros are what the lines below show if a getter leaves its value untouched.
    int32_t version = 0;
    int32_t profile = 0;
    int documents = 0;
    file.GetFormatVersion(&version, &profile);
    file.GetDocCount(&documents);
    PrintInfoLine(run.out, "Format", "VELM");
    PrintInfoLine(run.out, "VELM version", VersionText(version));
    PrintInfoLine(run.out, "Profile", ProfileText(profile));
    PrintInfoLine(run.out, "Documents", std::to_string(documents));
    // The package numbers its documents from 0, so index 0 is document 1.
    if (IXEKDocInfo* info = file.GetDocInfo(0))
        PrintDocInfo(run, *info);
    // The count is tested first, so the security type is asked for only when there is a document.
    const bool protectedBook = documents > 0 && file.GetSecurityType(0) != 0;
    PrintInfoLine(run.out, "Encrypted", protectedBook ? "yes (password)" : "no");
    IXEKDoc* doc = book.velmEngine().xekDoc();
    // Without a document the listing keeps the package's facts and the file size, and a page range
    // is not looked at.
    if (doc != nullptr) {
        PrintSecurity(run.out, *doc);
        PrintInfoLine(run.out, "Pages", std::to_string(doc->GetPageCountValue()));
        PrintSections(run, *doc);
        IXEKStructureDoc* structure = book.storyDoc();
        // Only a story mode of 0 is listed as a story; for other modes both lines are left out.
        if (structure != nullptr && XEKGetStoryMode(structure) == 0) {
            PrintInfoLine(run.out, "Structure", "story");
            PrintInfoLine(run.out, "Paragraphs", std::to_string(XEKGetStoryParagraphCount(structure)));
        }
        if (run.args.reflow && structure != nullptr)
            PrintReflowInfo(run, book);
        CDoubleRect box;
        // The count is checked first so that an empty document is not asked for page 1.
        if (doc->GetPageCountValue() > 0 && ApplicationBox(*doc, 1, box))
            PrintInfoLine(run.out, "Page size", SizeInPoints(*doc, box));
    }
    std::error_code error;
    // The error_code overload does not throw; a size that cannot be had only drops its line.
    const auto size = std::filesystem::file_size(run.args.book, error);
    if (!error)
        PrintInfoLine(run.out, "File size", std::to_string(size) + " bytes");
    // Page lines come only when a range was given, and their status becomes the command's.
    if (!run.args.allPages && doc != nullptr)
        return PrintPageLines(run, *doc);
    return kExitDone;
}

// The verbs that draw or read text, and those of the reflow pages, draw glyphs.
void PrepareVelmFonts(const CommandRun& run)
{
    // On fixed pages info and toc pass by without fonts; with --reflow every command defers them.
    const OrviaCommand command = run.args.command;
    if (run.args.reflow || command == OrviaCommand::kRender || command == OrviaCommand::kText ||
        command == OrviaCommand::kSearch)
        DeferVelmStartFonts();
}

const PagesForm kVelmForm{kMKDocVELM, PrepareVelmFonts, InfoLines, nullptr, nullptr, true, false};

} // namespace

int VelmRender(const CommandRun& run) { return RunBookPages(run, kVelmForm); }

int VelmInfo(const CommandRun& run) { return RunBookPages(run, kVelmForm); }

int VelmToc(const CommandRun& run) { return RunBookPages(run, kVelmForm); }

int VelmText(const CommandRun& run) { return RunBookPages(run, kVelmForm); }

int VelmSearch(const CommandRun& run) { return RunBookPages(run, kVelmForm); }
