#include "tools/orvia/PdfCommands.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "Classes/Kit/Engines/PDF/PDFBookPages.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/Render/Font/IFontRegistry.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "tools/orvia/BookCommands.h"
#include "tools/orvia/CommandText.h"

namespace {

// The names under which the reading kit registers its two default fonts,
// and the faces that stand for them here.
constexpr wchar_t kDefaultAnsiName[] = L"DefaultAnsiFontName";
constexpr wchar_t kDefaultGbkName[] = L"DefaultGBKFontName";
constexpr char kDefaultAnsiFace[] = "DejaVu Sans";
constexpr char kDefaultGbkFace[] = "WenQuanYi Zen Hei";

// The charsets the kit gives the GB default font, after ANSI's 0.
constexpr int kGbkCharsets[] = {kCharsetGb2312, kCharsetShiftJis, kCharsetHangul, kCharsetBig5};

// The two default fonts and every font the system lists, registered with the
// engine; fontconfig takes tens of milliseconds to start, so the engine runs
// this only when a book first asks for a font it does not embed.
void RegisterFontsOfSystem()
{
    DPKSetSetting(kDefaultAnsiName, FindSystemFontFile(kDefaultAnsiFace).GetString());
    DPKSetSetting(kDefaultGbkName, FindSystemFontFile(kDefaultGbkFace).GetString());
    RegisterSystemFontsShared();
}

const char* FitName(int fit)
{
    static const char* const kNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    return fit >= 0 && fit < 8 ? kNames[fit] : "?";
}

// Where a link leads, from the block GetLinks filled and the link itself.
std::string LinkTarget(const __DPK_LINKINFO& record, IDPKAnnotation& link)
{
    switch (record.actionKind) {
    case kDPKActionGoTo: {
        const auto* go = static_cast<const __DPK_GOTOINFO*>(record.data);
        return go != nullptr ? "page " + std::to_string(go->page) + " " + FitName(go->fit) : "page -";
    }
    case kDPKActionGoToR: {
        const auto* remote = static_cast<const __DPK_GOTORINFO*>(record.data);
        if (remote == nullptr)
            return "file -";
        return "file " + ToUTF8(remote->fileName) + " page " + std::to_string(remote->destination.page) + " " +
               FitName(remote->destination.fit);
    }
    case kDPKActionLaunch: {
        const auto* launch = static_cast<const __DPK_LAUNCHINFO*>(record.data);
        if (launch == nullptr)
            return "file -";
        const std::string parameters = ToUTF8(launch->parameters);
        return "file " + ToUTF8(launch->file) + (parameters.empty() ? "" : " " + parameters);
    }
    case kDPKActionURI:
        return "uri " + ToUTF8(static_cast<const __DPK_URIINFO*>(record.data)->uri);
    default: {
        std::string name;
        if (!DPKLinkActionName(link, &name))
            return "-";
        return (record.actionKind == kDPKActionNamed ? "named " : "action ") + name;
    }
    }
}

// A line per Link annotation of the page: its Rect and its target. The
// records come one per annotation of the page's list, in list order.
void PrintLinks(const CommandRun& run, IDPKPage& page, const char* name)
{
    IDPKAnnotList* list = page.GetAnnotList(); // read with the page's content
    __DPK_LINKINFO* records = nullptr;
    int count = 0;
    if (list == nullptr || page.GetLinks(&records, &count) == 0)
        return;
    for (int i = 0; i < count; ++i) {
        IDPKAnnotation* annotation = list->GetAt(static_cast<unsigned>(i));
        if (annotation == nullptr || annotation->GetKind() != kDPKAnnotLink)
            continue;
        const DPKRect& r = records[i].rectangle;
        PrintInfoLine(run.out, name,
                      InfoNumber(r.left) + " " + InfoNumber(r.bottom) + " " + InfoNumber(r.right) + " " +
                          InfoNumber(r.top) + " " + LinkTarget(records[i], *annotation));
    }
    page.FreeLinks(records, count);
}

// Contents longer than this are cut, "..." marking the cut.
constexpr size_t kAnnotTextChars = 40;

// Text between double quotes, a quote or backslash escaped and line breaks
// as \n, cut after at most limit characters; "-" for none.
std::string Quoted(const wchar_t* text, size_t limit = std::wstring::npos)
{
    if (text == nullptr)
        return "-";
    std::wstring value(text);
    const bool cut = value.size() > limit;
    if (cut)
        value.resize(limit);
    std::string out = "\"";
    for (const char c : ToUTF8(value)) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n' || c == '\r')
            out += c == '\n' ? "\\n" : "\\r";
        else
            out += c;
    }
    return out + (cut ? "...\"" : "\"");
}

std::string Numbers(const double* values, int count, char separator = ',')
{
    if (values == nullptr || count <= 0)
        return "-";
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i > 0 ? std::string(1, separator) : "") + InfoNumber(values[i]);
    return out;
}

// The index of annotation in list; "-" for none.
std::string IndexText(IDPKAnnotList& list, IDPKAnnotation* annotation)
{
    const int index = annotation != nullptr ? list.IndexOf(annotation) : -1;
    return index >= 0 ? std::to_string(index) : "-";
}

template <typename T>
T* Reads(IDPKAnnotation& annotation, int id)
{
    return static_cast<T*>(annotation.QueryInterface(id));
}

// The items of the annotation's own kind: icons and states, numbers of
// quadrilaterals, strokes and points, the line or vertices, an attached
// file's name, MIME type and size.
std::string KindItems(IDPKAnnotList& list, IDPKAnnotation& a)
{
    const double* values = nullptr;
    switch (a.GetKind()) {
    case kDPKAnnotText: {
        auto* text = Reads<IDPKTextAnnotation>(a, kDPKAnnotInterfaceText);
        return " icon=" + std::to_string(text->GetIcon()) + " state=" + std::to_string(text->GetState());
    }
    case kDPKAnnotPopup: {
        auto* popup = Reads<IDPKPopupAnnotation>(a, kDPKAnnotInterfacePopup);
        return " parent=" + IndexText(list, popup->GetParent()) + " open=" + (popup->GetOpen() ? "1" : "0");
    }
    case kDPKAnnotFreeText: {
        auto* free = Reads<IDPKFreeTextAnnotation>(a, kDPKAnnotInterfaceFreeText);
        return " quadding=" + std::to_string(free->GetQuadding()) +
               " callout=" + std::to_string(free->GetCalloutLine(&values));
    }
    case kDPKAnnotHighlight:
    case kDPKAnnotUnderline:
    case kDPKAnnotSquiggly:
    case kDPKAnnotStrikeOut:
        return " quads=" +
               std::to_string(Reads<IDPKTextMarkupAnnotation>(a, kDPKAnnotInterfaceTextMarkup)->GetQuadPoints(&values));
    case kDPKAnnotCaret:
        return " symbol=" + std::to_string(Reads<IDPKCaretAnnotation>(a, kDPKAnnotInterfaceCaret)->GetSymbol());
    case kDPKAnnotStamp:
        return " icon=" + std::to_string(Reads<IDPKStampAnnotation>(a, kDPKAnnotInterfaceStamp)->GetIcon());
    case kDPKAnnotInk: {
        auto* ink = Reads<IDPKInkAnnotation>(a, kDPKAnnotInterfaceInk);
        int points = 0;
        for (int i = 0; i < ink->GetStrokeCount(); ++i)
            points += ink->GetStroke(static_cast<unsigned>(i), &values);
        return " strokes=" + std::to_string(ink->GetStrokeCount()) + " points=" + std::to_string(points);
    }
    case kDPKAnnotLine: {
        auto* line = Reads<IDPKLineAnnotation>(a, kDPKAnnotInterfaceLine);
        return " line=" + Numbers(line->GetLine(), 4);
    }
    case kDPKAnnotPolygon:
    case kDPKAnnotPolyLine:
        return " vertices=" +
               std::to_string(Reads<IDPKPolygonAnnotation>(a, kDPKAnnotInterfacePolygon)->GetVertices(&values));
    case kDPKAnnotSquare:
    case kDPKAnnotCircle: {
        auto* shape = Reads<IDPKSquareCircleAnnotation>(a, kDPKAnnotInterfaceSquareCircle);
        const int count = shape->GetInteriorColor(&values);
        return " interior=" + Numbers(values, count);
    }
    case kDPKAnnotFileAttachment: {
        auto* file = Reads<IDPKFileAttachmentAnnotation>(a, kDPKAnnotInterfaceFileAttachment);
        __DPK_FILEDATA data{0, nullptr};
        file->GetData(&data);
        const wchar_t* name = file->GetUnicodeFileName() != nullptr ? file->GetUnicodeFileName() : file->GetFileName();
        return " file=" + Quoted(name) + " mime=" + Quoted(file->GetMimeType()) +
               " size=" + std::to_string(data.length);
    }
    case kDPKAnnotSound: {
        auto* sound = Reads<IDPKSoundAnnotation>(a, kDPKAnnotInterfaceSound);
        return " rate=" + InfoNumber(sound->GetSamplingRate()) + " channels=" + std::to_string(sound->GetChannels());
    }
    case kDPKAnnotMovie: {
        auto* movie = Reads<IDPKMovieAnnotation>(a, kDPKAnnotInterfaceMovie);
        return " title=" + Quoted(movie->GetTitle()) + " file=" + Quoted(movie->GetFileName());
    }
    case kDPKAnnotScreen: {
        auto* screen = Reads<IDPKScreenAnnotation>(a, kDPKAnnotInterfaceScreen);
        __DPK_FILEDATA data{0, nullptr};
        screen->GetData(&data);
        return " mime=" + Quoted(screen->GetMimeType()) + " size=" + std::to_string(data.length);
    }
    case kDPKAnnotWatermark:
        return " matrix=" + Numbers(Reads<IDPKWatermarkAnnotation>(a, kDPKAnnotInterfaceWatermark)->GetMatrix(), 6);
    default:
        return "";
    }
}

// The Subtype name: the kind's, or as the dictionary names it for a
// subtype outside the table.
std::string SubtypeText(IDPKAnnotation& annotation)
{
    const std::string name = DPKAnnotSubtypeName(annotation);
    return name.empty() ? "-" : name;
}

// A line per annotation of the page: its index, Subtype, rectangle, flags,
// colour, author, creation date, contents (cut), the items of its kind, and
// a link's target.
void PrintAnnots(const CommandRun& run, IDPKPage& page, const char* name)
{
    IDPKAnnotList* list = page.GetAnnotList();
    if (list == nullptr)
        return;
    __DPK_LINKINFO* records = nullptr;
    int count = 0;
    if (page.GetLinks(&records, &count) == 0)
        records = nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        IDPKAnnotation* a = list->GetAt(static_cast<unsigned>(i));
        DPKRect r;
        a->GetRect(&r);
        const double* color = nullptr;
        const int components = a->GetColor(&color);
        auto* markup = static_cast<IDPKMarkupAnnotation*>(a->QueryInterface(kDPKAnnotInterfaceMarkup));
        std::string line = std::to_string(i) + " " + SubtypeText(*a) + " " + InfoNumber(r.left) + " " +
                           InfoNumber(r.bottom) + " " + InfoNumber(r.right) + " " + InfoNumber(r.top) +
                           " flags=" + std::to_string(a->GetFlags()) + " color=" + Numbers(color, components) +
                           " author=" + Quoted(markup != nullptr ? markup->GetTitle() : nullptr) +
                           " created=" + Quoted(markup != nullptr ? markup->GetCreationDate() : nullptr) +
                           " contents=" + Quoted(a->GetContents(), kAnnotTextChars) + KindItems(*list, *a);
        if (a->GetKind() == kDPKAnnotLink && records != nullptr && i < count)
            line += " target: " + LinkTarget(records[i], *a);
        PrintInfoLine(run.out, name, line);
    }
    if (records != nullptr)
        page.FreeLinks(records, count);
}

constexpr double kPdfPointsPerInch = 72.0;

// How long a unit of the page's default space is, in points: its UserUnit.
double PointsPerUnit(IDPKPage& page) { return page.GetUserScale() * kPdfPointsPerInch; }

// Reads count digits at text[at...] into value; false when any is missing.
bool ReadDigits(const std::string& text, size_t& at, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9')
            return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

int DocumentInfo(const CommandRun& run, IDPKDoc& document)
{
    int major = 0;
    int minor = 0;
    document.GetVersion(&major, &minor);
    const DPKDocInfo* info = nullptr;
    document.GetDocInfo(&info);
    static const struct {
        const char* name;
        DPKDocInfo::Slot field;
    } kFields[] = {
        {"Title", DPKDocInfo::kTitle},
        {"Subject", DPKDocInfo::kSubject},
        {"Keywords", DPKDocInfo::kKeywords},
        {"Author", DPKDocInfo::kAuthor},
        {"Creator", DPKDocInfo::kCreator},
        {"Producer", DPKDocInfo::kProducer},
        {"CreationDate", DPKDocInfo::kCreationDate},
        {"ModDate", DPKDocInfo::kModDate},
    };
    PrintInfoLine(run.out, "Format", "PDF");
    if (info != nullptr) {
        for (const auto& field : kFields) {
            const wchar_t* text = info->texts[field.field];
            if (text == nullptr || *text == 0)
                continue;
            const bool date = field.field == DPKDocInfo::kCreationDate || field.field == DPKDocInfo::kModDate;
            PrintInfoLine(run.out, field.name, date ? PdfDateText(ToUTF8(text)) : ToUTF8(text));
        }
    }
    const int pages = document.GetPageCount();
    PrintInfoLine(run.out, "Pages", std::to_string(pages));
    if (document.IsPasswordProtected()) {
        PrintInfoLine(run.out, "Encrypted",
                      std::string("yes (standard handler, user password entry: ") +
                          (document.HasUserPasswordEntry() ? "yes" : "no") +
                          ", owner password entry: " + (document.HasOwnerPasswordEntry() ? "yes" : "no") + ")");
    } else {
        PrintInfoLine(run.out, "Encrypted", "no");
    }
    DPKLayerInfo layer;
    for (int i = 0; DPKGetLayer(document, i, &layer); ++i)
        PrintInfoLine(run.out, "Layer", ToUTF8(layer.name) + (layer.on ? " (on)" : " (off)"));
    if (IDPKPage* first = pages > 0 ? document.GetPage(1) : nullptr) {
        DPKRect box;
        first->GetBox(kDPKBoxVisible, &box);
        PrintInfoLine(run.out, "Page size",
                      InfoNumber(box.right - box.left) + " x " + InfoNumber(box.top - box.bottom) + " pts");
        document.ReleasePage(first, 0);
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(run.args.book, error);
    if (!error)
        PrintInfoLine(run.out, "File size", std::to_string(size) + " bytes");
    PrintInfoLine(run.out, "PDF version", std::to_string(major) + "." + std::to_string(minor));

    if (!run.args.allPages) {
        // pdfinfo's page lines: the unrotated visible box and the rotation.
        const int last = std::min(run.args.lastPage, pages);
        for (int n = run.args.firstPage; n <= last; ++n) {
            IDPKPage* page = document.GetPage(n);
            if (page == nullptr)
                return run.Fail("page " + std::to_string(n) + " cannot be read");
            DPKRect box;
            page->GetBox(kDPKBoxVisible, &box);
            char name[32];
            std::snprintf(name, sizeof name, "Page %4d", n);
            const std::string prefix = name;
            PrintInfoLine(run.out, (prefix + " size").c_str(),
                          InfoNumber(box.right - box.left) + " x " + InfoNumber(box.top - box.bottom) + " pts");
            PrintInfoLine(run.out, (prefix + " rot").c_str(), std::to_string(page->GetRotation()));
            PrintInfoLine(run.out, (prefix + " UserUnit").c_str(), InfoNumber(PointsPerUnit(*page)));
            if (run.args.links)
                PrintLinks(run, *page, (prefix + " link").c_str());
            if (run.args.annots)
                PrintAnnots(run, *page, (prefix + " annot").c_str());
            document.ReleasePage(page, 0);
        }
    }
    return kExitDone;
}

// Fonts are registered as the kit registers them: the first lookup by name
// lists the system's.
void PreparePdf(const CommandRun&) { DPKSetFontSource(&RegisterFontsOfSystem); }

int PdfInfoLines(const CommandRun& run, CMKBookPages& pages)
{
    return DocumentInfo(run, *static_cast<CMKPDFBookPages&>(pages).pdfEngine().pdfDoc());
}

constexpr PagesForm kPdfForm{kMKDocPDF, PreparePdf, PdfInfoLines, nullptr, nullptr, true, false, nullptr};

} // namespace

int PdfRender(const CommandRun& run) { return RunBookPages(run, kPdfForm); }
int PdfInfo(const CommandRun& run) { return RunBookPages(run, kPdfForm); }
int PdfToc(const CommandRun& run) { return RunBookPages(run, kPdfForm); }
int PdfText(const CommandRun& run) { return RunBookPages(run, kPdfForm); }
int PdfSearch(const CommandRun& run) { return RunBookPages(run, kPdfForm); }

std::string PdfDateText(const std::string& date)
{
    size_t at = date.compare(0, 2, "D:") == 0 ? 2 : 0;
    // Year, then month, day, hour, minute and second, each optional once
    // the one before it is there; the defaults of a missing field.
    int fields[6] = {0, 1, 1, 0, 0, 0};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    const int lowest[6] = {0, 1, 1, 0, 0, 0};
    const int highest[6] = {9999, 12, 31, 23, 59, 59};
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && (at >= date.size() || date[at] < '0' || date[at] > '9'))
            break;
        if (!ReadDigits(date, at, widths[i], fields[i]) || fields[i] < lowest[i] || fields[i] > highest[i])
            return date;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", fields[0], fields[1], fields[2], fields[3],
                  fields[4], fields[5]);
    std::string out = text;
    if (at == date.size())
        return out;
    // The zone: Z, or + or - with hours and optionally 'minutes, each closed
    // by an apostrophe that writers often leave out.
    const char sign = date[at++];
    if (sign == 'Z') {
        // Some writers put Z00'00' for universal time.
        if (at < date.size() && date.find_first_not_of("0'", at) != std::string::npos)
            return date;
        return out + "Z";
    }
    int hours = 0, minutes = 0;
    if ((sign != '+' && sign != '-') || !ReadDigits(date, at, 2, hours) || hours > 23)
        return date;
    if (at < date.size() && date[at] == '\'')
        ++at;
    if (at < date.size() && (!ReadDigits(date, at, 2, minutes) || minutes > 59))
        return date;
    if (at < date.size() && date[at] == '\'')
        ++at;
    if (at != date.size())
        return date;
    std::snprintf(text, sizeof text, "%c%02d:%02d", sign, hours, minutes);
    return out + text;
}
