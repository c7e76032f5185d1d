#include "tools/VelmCommands.h"

#include <filesystem>
#include <memory>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/VELMFile.h"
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

int Info(const CommandRun& run)
{
    // The package looks its binary schemas up under "Resource/" of this
    // folder.
    std::wstring resources = L"/";
    if (!run.setup.resourceRoot.empty())
        resources = WidenArgument(run.setup.resourceRoot + "/");
    const std::wstring work = WidenArgument(run.setup.tempFolder);
    CXEKVELMFile file(CWideString(resources.c_str()), CWideString(work.c_str()), CWideString());
    const std::wstring path = WidenArgument(run.args.book);
    const int opened = file.Open(path.c_str(), 0);
    if (opened != EngineResult::kOk)
        return run.Fail("cannot read " + run.args.book + ": the VELM package does not open", opened);
    int32_t version = 0;
    int32_t profile = 0;
    int documents = 0;
    file.GetFormatVersion(&version, &profile);
    file.GetDocCount(&documents);
    const bool protectedDoc = documents > 0 && file.GetSecurityType(0) != 0;
    if (protectedDoc) {
        if (!run.args.hasPassword)
            return run.PasswordRefused();
        const std::wstring password = WidenArgument(run.args.password);
        IXEKDoc* doc = nullptr;
        // The password is checked before the document is read; a document
        // the model cannot read yet still proves the password right.
        const int result = file.OpenDocument(&doc, 0, password.c_str());
        if (result == kWrongPassword)
            return run.PasswordRefused();
        if (doc != nullptr)
            file.CloseDocument(doc);
    }
    PrintInfoLine(run.out, "Format", "VELM");
    PrintInfoLine(run.out, "VELM version", VersionText(version));
    PrintInfoLine(run.out, "Profile", ProfileText(profile));
    PrintInfoLine(run.out, "Documents", std::to_string(documents));
    if (IXEKDocInfo* info = file.GetDocInfo(0)) {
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
