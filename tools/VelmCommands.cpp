#include "tools/VelmCommands.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/Structure/SecurityPart.h"
#include "Engine/VELM/Structure/SecuritySegment.h"
#include "tools/CommandText.h"

namespace {

constexpr int kWrongPassword = 50;

std::string VersionText(int32_t version)
{
    return std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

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

std::string Text(const wchar_t* text) { return text != nullptr ? ToUTF8(text) : std::string(); }

void PrintIfAny(std::FILE* out, const char* name, const wchar_t* text)
{
    if (text != nullptr && *text != 0)
        PrintInfoLine(out, name, ToUTF8(text));
}

// The reading kit's two default fonts, the faces that stand for them here;
// each is registered under its file's name, as the kit registers the fonts
// of its bundle.
constexpr const char* kDefaultFaces[] = {"DejaVu Sans", "WenQuanYi Zen Hei"};

} // namespace

CVelmEngineStart::CVelmEngineStart(const std::wstring& resources, const std::wstring& work, bool withFonts)
    : m_status(XEKInitialize(resources.c_str(), work.c_str(), nullptr))
{
    if (m_status != EngineResult::kOk || !withFonts)
        return;
    for (const char* face : kDefaultFaces) {
        const CWideString path = FindSystemFontFile(face);
        if (path.IsEmpty())
            continue;
        const std::wstring full = path.GetString();
        XEKRegisterFont(full.substr(full.rfind(L'/') + 1).c_str(), full.c_str());
    }
    RegisterSystemFonts(&XEKRegisterFont);
}

CVelmEngineStart::~CVelmEngineStart()
{
    if (m_status == EngineResult::kOk)
        XEKTerminate();
}

namespace {

// Releases the package file object, and with it the package, when the
// command ends.
class VelmFileHolder {
public:
    VelmFileHolder() = default;
    ~VelmFileHolder() { XEKReleaseFile(m_file); }
    VelmFileHolder(const VelmFileHolder&) = delete;
    VelmFileHolder& operator=(const VelmFileHolder&) = delete;
    IXEKVELMFile** Slot() { return &m_file; }
    IXEKVELMFile* operator->() const { return m_file; }
    CXEKVELMFile* Get() const { return static_cast<CXEKVELMFile*>(m_file->QueryInterface(0)); }

private:
    IXEKVELMFile* m_file = nullptr;
};

// "Segment: 2 pages [1-5 8 ] components Text Image", a line per segment of
// the document's security part.
void PrintSegments(std::FILE* out, CXEKSecurityPart& security)
{
    const int32_t* ids = nullptr;
    int count = 0;
    if (security.GetSegmentIDs(&ids, &count) != EngineResult::kOk)
        return;
    // The list is the part's until the next call: keep a copy.
    const std::vector<int32_t> segments(ids, ids + count);
    for (const int32_t segID : segments) {
        XEKSegmentInfo* info = nullptr;
        if (security.GetSegmentInfo(segID, &info) != EngineResult::kOk || info == nullptr)
            continue;
        CWideString pages;
        FormatPageRanges(std::vector<XEKPageRange>(info->ranges, info->ranges + info->rangeCount), pages);
        std::string line = std::to_string(segID) + " pages " + ToUTF8(pages.GetString());
        if (info->componentCount > 0) {
            line += " components";
            for (int i = 0; i < info->componentCount; ++i)
                line += " " + ToUTF8(info->components[i]->GetString());
        }
        security.ReleaseSegmentInfo(segID, info);
        PrintInfoLine(out, "Segment", line);
    }
}

int Info(const CommandRun& run)
{
    // The package looks its binary schemas up under "Resource/" of this
    // folder.
    std::wstring resources = L"/";
    if (!run.setup.resourceRoot.empty())
        resources = WidenArgument(run.setup.resourceRoot + "/");
    // info reads no glyph: the fonts are left to the verbs that draw.
    const CVelmEngineStart engine(resources, WidenArgument(run.setup.tempFolder), false);
    if (engine.Status() != EngineResult::kOk)
        return run.Fail("the VELM engine does not start", engine.Status());
    VelmFileHolder file;
    const int made = XEKCreateFile(file.Slot());
    if (made != EngineResult::kOk)
        return run.Fail("the VELM engine cannot make a package file", made);
    const std::wstring path = WidenArgument(run.args.book);
    const int opened = file->Open(path.c_str(), 0);
    if (opened != EngineResult::kOk)
        return run.Fail("cannot read " + run.args.book + ": the VELM package does not open", opened);
    int32_t version = 0;
    int32_t profile = 0;
    int documents = 0;
    file->GetFormatVersion(&version, &profile);
    file->GetDocCount(&documents);
    const bool protectedDoc = documents > 0 && file->GetSecurityType(0) != 0;
    if (protectedDoc) {
        if (!run.args.hasPassword)
            return run.PasswordRefused();
        const std::wstring password = WidenArgument(run.args.password);
        IXEKDoc* doc = nullptr;
        // The password is checked before the document is read; a document
        // the model cannot read yet still proves the password right.
        const int result = file->OpenDocument(&doc, 0, password.c_str());
        if (result == kWrongPassword)
            return run.PasswordRefused();
        if (doc != nullptr)
            file->CloseDocument(doc);
    }
    PrintInfoLine(run.out, "Format", "VELM");
    PrintInfoLine(run.out, "VELM version", VersionText(version));
    PrintInfoLine(run.out, "Profile", ProfileText(profile));
    PrintInfoLine(run.out, "Documents", std::to_string(documents));
    if (IXEKDocInfo* info = file->GetDocInfo(0)) {
        PrintIfAny(run.out, "Title", info->GetTitle());
        PrintIfAny(run.out, "Author", info->GetAuthor());
        PrintIfAny(run.out, "Subject", info->GetSubject());
        PrintIfAny(run.out, "Keywords", info->GetKeywords());
        XEKStringRecord4 creator;
        if (info->GetCreatorInfo(&creator) == EngineResult::kOk) {
            PrintIfAny(run.out, "Creator", creator.text[0]);
            PrintIfAny(run.out, "CreationDate", creator.text[1]);
        }
        // From 1.2 the date of the last change is the modifier record's.
        XEKStringRecord4 modifier;
        const wchar_t* modDate = info->GetModDate();
        if ((modDate == nullptr || *modDate == 0) && info->GetModifierInfo(&modifier) == EngineResult::kOk)
            modDate = modifier.text[1];
        PrintIfAny(run.out, "ModDate", modDate);
        PrintIfAny(run.out, "DocType", info->GetDocType());
        PrintInfoLine(run.out, "DocID", Text(info->GetDocId()));
    }
    PrintInfoLine(run.out, "Encrypted", protectedDoc ? "yes (password)" : "no");
    CXEKPackageRoot* root = file.Get()->GetPackageRoot();
    if (CXEKSecurityPart* security = documents > 0 && root != nullptr ? root->GetSecurityPart(0) : nullptr) {
        // Without a password the level is the part's own: a book whose
        // security names only segments reads in full.
        PrintInfoLine(run.out, "Access level", std::to_string(security->GetAccessLevel()));
        PrintSegments(run.out, *security);
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(run.args.book, error);
    if (!error)
        PrintInfoLine(run.out, "File size", std::to_string(size) + " bytes");
    return kExitDone;
}

} // namespace

int RunVelmCommand(const CommandRun& run)
{
    if (run.args.command == OrviaCommand::kInfo)
        return Info(run);
    // The front end's table sends only info here; the rest needs the
    // document model.
    return run.Fail(run.args.book + " is a VELM book; this build reads the info of VELM books only",
                    EngineResult::kNotSupported);
}
