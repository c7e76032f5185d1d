#include "tools/library/LibraryImportCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/ArchiveBooks.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Store/StoreConnection.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "tools/common/ExitStatus.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <set>

namespace {

// The longest watch --for takes: a day.
constexpr double kLongestWatch = 86400;
constexpr double kWatchTurn = 0.2;

std::atomic<bool>& Stopped()
{
    static std::atomic<bool> stopped{false};
    return stopped;
}

extern "C" void OnStopSignal(int) { Stopped() = true; }

struct ImportArgs {
    std::string home;
    std::string verb;
    std::vector<std::string> files;
    double seconds = -1;
};

int ImportFail(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "orvia library: %s\n", message.c_str());
    return kExitFailed;
}

int ImportUsage(std::FILE* err, const std::string& message)
{
    std::fprintf(err,
                 "orvia library: %s\nusage: orvia library [--home DIR] import FILE...\n"
                 "       orvia library [--home DIR] watch [--for SECONDS]\n",
                 message.c_str());
    return kExitUsage;
}

bool ParseImportArgs(const std::vector<std::string>& args, ImportArgs& o, std::string& why)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--home" || a == "--for") && i + 1 >= args.size()) {
            why = a + " needs a value";
            return false;
        }
        if (a == "--home") {
            o.home = args[++i];
        } else if (a == "--for") {
            char* end = nullptr;
            o.seconds = std::strtod(args[++i].c_str(), &end);
            if (*end != '\0' || !std::isfinite(o.seconds) || o.seconds < 0 || o.seconds > kLongestWatch) {
                why = "--for takes 0 to 86400 seconds";
                return false;
            }
        } else if (o.verb.empty()) {
            o.verb = a;
        } else if (a.size() > 1 && a[0] == '-' && o.verb != "import") {
            why = "unknown option " + a;
            return false;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.verb == "import" && o.files.empty()) {
        why = "import takes FILE...";
        return false;
    }
    if (o.verb == "watch" && !o.files.empty()) {
        why = "watch takes no operand";
        return false;
    }
    if (o.verb == "import" && o.seconds >= 0) {
        why = "--for is watch's";
        return false;
    }
    return true;
}

std::set<std::string> StoredBookPaths(const BookDatabase& database)
{
    std::set<std::string> paths;
    CStoreSession session(database.connection());
    CStoreStatement statement(session, "SELECT FilePath FROM FileInfo");
    while (statement.Next()) {
        if (!statement.IsNull(0))
            paths.insert(std::string(statement.ColumnText(0)));
    }
    return paths;
}

void PrintChanges(const std::set<std::string>& before, const std::set<std::string>& after, std::FILE* out)
{
    for (const std::string& path : after)
        if (!before.count(path))
            std::fprintf(out, "Added: %s\n", path.c_str());
    for (const std::string& path : before)
        if (!after.count(path))
            std::fprintf(out, "Removed: %s\n", path.c_str());
    std::fflush(out);
}

// The platform's hand-over: the file copied into Documents/Inbox, whose
// copy the import removes; the reader's own file stays where it is.
std::string HandOver(const std::string& file, std::string& error)
{
    const std::string inbox = ORGloble::getDocumentsPath() + "/Inbox";
    pf::CFileManager::MakeFolder(inbox, true);
    const size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string copy = inbox + "/" + name;
    pf::CFileManager::Remove(copy);
    if (pf::CFileManager::Copy(file, copy, &error) != 0)
        return {};
    return copy;
}

// What one handed-in file gave: the names it came in under in Documents,
// and what did not come in.
struct ImportOutcome {
    std::string file;
    std::vector<std::string> names;
    std::vector<CArchiveSkip> skipped;
};

std::string LeafName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Import(BookManagerViewController& library, const ImportArgs& o, pf::CRunLoop& loop, std::FILE* out, std::FILE* err)
{
    int status = kExitDone;
    std::vector<ImportOutcome> outcomes;
    for (const std::string& file : o.files) {
        bool isFolder = false;
        if (!pf::CFileManager::Exists(file, &isFolder) || isFolder) {
            status = ImportFail(err, file + ": no such file");
            continue;
        }
        std::string error;
        const std::string handed = HandOver(file, error);
        if (handed.empty()) {
            status = ImportFail(err, file + ": cannot be handed in: " + error);
            continue;
        }
        ImportOutcome outcome;
        outcome.file = file;
        std::vector<std::u16string> names;
        library.openBookfromWebsite(pf::FromUTF8(handed), &names, &outcome.skipped);
        for (const std::u16string& name : names)
            outcome.names.push_back(pf::ToUTF8(name));
        outcomes.push_back(std::move(outcome));
        // The archive's additions were queued to the main thread.
        loop.RunOnce();
    }
    // Copied books are recorded by the rescan, as the library screen's would.
    library.bookSrcData()->checkBooks();
    const std::string documents = ORGloble::getDocumentsPath();
    for (ImportOutcome& outcome : outcomes) {
        std::vector<std::string> recorded;
        for (const std::string& name : outcome.names) {
            const std::string path = documents + "/" + name;
            if (library.bookSrcData()->getBookInfoByPath(pf::FromUTF8(path))) {
                recorded.push_back(name);
                continue;
            }
            // A file the library does not know is no book of the reader's.
            pf::CFileManager::Remove(path);
            outcome.skipped.push_back({name, "the library does not take it"});
        }
        for (const std::string& name : recorded)
            std::fprintf(out, "Imported: %s\n", name.c_str());
        for (const CArchiveSkip& skip : outcome.skipped)
            std::fprintf(out, "Skipped: %s: %s\n",
                         skip.name.empty() ? LeafName(outcome.file).c_str() : skip.name.c_str(), skip.reason.c_str());
        if (outcome.names.size() == 1 && recorded.size() == 1)
            std::fprintf(out, "Open: %s\n", (documents + "/" + recorded.front()).c_str());
        if (!outcome.skipped.empty() || recorded.empty())
            status = kExitFailed;
    }
    return status;
}

int Watch(BookManagerViewController& library, const ImportArgs& o, pf::CRunLoop& loop, std::FILE* out)
{
    BookDatabase& database = *library.bookSrcData()->bookDatabaseQuery();
    std::set<std::string> known = StoredBookPaths(database);
    Stopped() = false;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    // What was copied in while nothing watched.
    library.directoryDidChange();
    const double start = loop.Clock().Now();
    while (!Stopped() && (o.seconds < 0 || loop.Clock().Now() - start < o.seconds)) {
        loop.RunFor(kWatchTurn);
        const std::set<std::string> now = StoredBookPaths(database);
        if (now != known) {
            PrintChanges(known, now, out);
            known = now;
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (library.documentWatcher())
        library.documentWatcher()->Stop();
    // A pass or rescan still running ends before the library goes.
    for (int i = 0; i < 600 && (library.bookSrcData()->sharingPassesRunning() > 0 || library.isRescanRunning()); ++i)
        loop.RunFor(kWatchTurn);
    PrintChanges(known, StoredBookPaths(database), out);
    return kExitDone;
}

} // namespace

bool IsLibraryImportVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "import" || args[i] == "watch";
    }
    return false;
}

int RunLibraryImport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    ImportArgs o;
    std::string why;
    if (!ParseImportArgs(args, o, why))
        return ImportUsage(err, why);
    pf::CAppContainer container;
    if (container.Open(o.home, &why) != 0)
        return ImportFail(err, "the container " + pf::CAppContainer::ResolveHome(o.home) + " cannot be made: " + why);
    ORGloble::setContainerHome(container.Home());
    if (!OrviaKit::initialize())
        return ImportFail(err, "the reading kit does not start (resource folder?)");
    int status = kExitFailed;
    {
        pf::CRunLoop loop(pf::ProcessClock());
        pf::SetMainRunLoop(&loop);
        const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
        auto model = std::make_shared<BookSrcData>();
        model->setDatabaseOpener([&file] { return std::make_shared<BookDatabase>(file); });
        model->initMembers();
        if (model->bookDatabaseQuery()->openResult() != 0) {
            status = ImportFail(err, model->bookDatabaseQuery()->openError());
        } else {
            BookManagerViewController::setKitTeardown([] {});
            auto library = BookManagerViewController::getCurrentBookManager();
            library->setBookSrcData(model);
            library->awakeFromNib();
            if (o.verb == "import" && library->documentWatcher())
                library->documentWatcher()->Stop();
            // The view loaded: the sync's calls and the notifications.
            library->View();
            status = o.verb == "import" ? Import(*library, o, loop, out, err) : Watch(*library, o, loop, out);
            loop.RunOnce();
            library.reset();
            BookManagerViewController::releaseCurrentBookManager();
            BookManagerViewController::setKitTeardown({});
        }
        model.reset();
        pf::SetMainRunLoop(nullptr);
    }
    OrviaKit::destroy();
    return status;
}
