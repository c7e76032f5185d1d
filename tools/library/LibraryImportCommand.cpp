/*
 * Runs the import, watch and wifi verbs on the library screen's own classes. RunLibraryImport
 * parses the words, opens the container, starts the kit, installs a main run loop, builds the
 * model and the screen, and hands the last to Import, Watch or Wifi. Import sends each file
 * through the inbox and reports after one common rescan; the other two turn the loop until a
 * signal or the time limit. The flag behind Stopped() links the signal handler to those loops.
 * Teardown goes screen, model, loop, kit, and that order has to stay.
 */
#include "tools/library/LibraryImportCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/ArchiveBooks.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Store/StoreConnection.h"
#include "Classes/Store/StoreStatement.h"
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"
#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Navigation.h"
#include "tools/common/ExitStatus.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <set>

namespace {

// The longest watch --for takes: a day.
constexpr double kLongestWatch = 86400;
// Seconds the loop runs between two looks at the stop flag and the time limit, so a signal is
// answered within about a fifth of a second. The closing waits use it too: 600 turns of 0.2 give
// up after 120 seconds.
constexpr double kWatchTurn = 0.2;

// One flag for the handler and both loops. The atomic's constructor is constexpr, so the static is
// set up before any call and the handler never meets a half-made object.
std::atomic<bool>& Stopped()
{
    static std::atomic<bool> stopped{false};
    return stopped;
}

// Sets the flag and nothing more, since little else is allowed inside a signal handler; the loops
// act on it at their next turn.
extern "C" void OnStopSignal(int) { Stopped() = true; }

// One set of options for the three verbs. The negative defaults mean "not given", because 0 is a
// valid value for both numbers.
struct ImportArgs {
    std::string home;
    std::string verb;
    std::vector<std::string> files;
    // Negative runs until a signal; 0 ends the loop before its first turn, leaving just the work
    // done before and after it.
    double seconds = -1;
    // wifi's
    bool fonts = false;
    // Empty keeps the address WifiTransferListening starts with.
    std::string bind;
    long port = -1;
};

// Returns the exit status, so a caller can print and leave in one statement.
int ImportFail(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "orvia library: %s\n", message.c_str());
    return kExitFailed;
}

int ImportUsage(std::FILE* err, const std::string& message)
{
    std::fprintf(err,
                 "orvia library: %s\nusage: orvia library [--home DIR] import FILE...\n"
                 "       orvia library [--home DIR] watch [--for SECONDS]\n"
                 "       orvia library [--home DIR] wifi [--fonts] [--bind ADDR] [--port N] [--for SECONDS]\n",
                 message.c_str());
    return kExitUsage;
}

// Reads the words left to right; the wifi options are matched once the verb is known to be wifi,
// so they have to follow it. False leaves the reason in why, and the caller prints it with the
// usage.
bool ParseImportArgs(const std::vector<std::string>& args, ImportArgs& o, std::string& why)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested once for the valued options, so that each ++i below stays inside args.
        if ((a == "--home" || a == "--for" || a == "--bind" || a == "--port") && i + 1 >= args.size()) {
            why = a + " needs a value";
            return false;
        }
        if (a == "--home") {
            o.home = args[++i];
        } else if (a == "--for") {
            char* end = nullptr;
            o.seconds = std::strtod(args[++i].c_str(), &end);
            // isfinite is needed for "nan", which strtod accepts and which would pass both range
            // comparisons. Trailing text is refused: "5m" stops at the "m".
            if (*end != '\0' || !std::isfinite(o.seconds) || o.seconds < 0 || o.seconds > kLongestWatch) {
                why = "--for takes 0 to 86400 seconds";
                return false;
            }
        } else if (o.verb == "wifi" && a == "--fonts") {
            o.fonts = true;
        } else if (o.verb == "wifi" && a == "--bind") {
            o.bind = args[++i];
        } else if (o.verb == "wifi" && a == "--port") {
            char* end = nullptr;
            const std::string& value = args[++i];
            o.port = std::strtol(value.c_str(), &end, 10);
            // An empty value needs its own test: strtol reads it as 0 with end on the terminator,
            // as if it were a good number. An overflowing one comes back as the largest long and
            // fails the upper bound, which also keeps the uint16_t cast in Wifi exact.
            if (value.empty() || *end != '\0' || o.port < 0 || o.port > 65535) {
                why = "--port takes 0 to 65535";
                return false;
            }
        } else if (o.verb.empty()) {
            o.verb = a;
        } else if (a.size() > 1 && a[0] == '-' && o.verb != "import") {
            why = "unknown option " + a;
            return false;
        } else {
            // Under import, words with a leading dash land here too, so `import -a.txt` names a
            // file. Under watch and wifi a stray word is collected first and refused below.
            o.files.push_back(a);
        }
    }
    if (o.verb == "import" && o.files.empty()) {
        why = "import takes FILE...";
        return false;
    }
    if ((o.verb == "watch" || o.verb == "wifi") && !o.files.empty()) {
        why = o.verb + " takes no operand";
        return false;
    }
    // Any value from 0 up means that --for was given, as the default is -1.
    if (o.verb == "import" && o.seconds >= 0) {
        why = "--for is watch's";
        return false;
    }
    return true;
}

// The paths as the database holds them, rows without one left out. The set makes two snapshots
// comparable with != and gives PrintChanges its sorted order.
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

// Compares two snapshots: from {a, b} to {b, c} it prints "Added: c", then "Removed: a". A book
// whose stored path changed therefore shows as both. The flush lets a program reading a pipe see
// the lines while the verb still runs.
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
    // The empty result is the failure sign Import tests for, with the reason left in error. A
    // folder that could not be made also surfaces here, as its own result is not looked at.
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

// Works in two passes: all files are handed in, then one rescan serves them all and the results
// are printed in argument order. A failure does not stop the rest, but status never returns to
// done after it.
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
        // An archive can give several names and several skips from this one call; both lists are
        // filled by it.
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
            // Joins the skips the hand-in reported, so the loop below prints both kinds and the
            // exit status counts them alike.
            outcome.skipped.push_back({name, "the library does not take it"});
        }
        for (const std::string& name : recorded)
            std::fprintf(out, "Imported: %s\n", name.c_str());
        // A skip without a name is about the handed file itself. The temporary from LeafName lives
        // until fprintf returns, so its c_str() stays valid for the call.
        for (const CArchiveSkip& skip : outcome.skipped)
            std::fprintf(out, "Skipped: %s: %s\n",
                         skip.name.empty() ? LeafName(outcome.file).c_str() : skip.name.c_str(), skip.reason.c_str());
        // Both counts matter: an archive that gave two names, one of them dropped above, has one
        // recorded book but prints no "Open:".
        if (outcome.names.size() == 1 && recorded.size() == 1)
            std::fprintf(out, "Open: %s\n", (documents + "/" + recorded.front()).c_str());
        // Partial success fails too: four books recorded and one skipped print four "Imported:"
        // lines and still end with kExitFailed.
        if (!outcome.skipped.empty() || recorded.empty())
            status = kExitFailed;
    }
    return status;
}

// Compares database snapshots, not folder listings, so a path is printed once the library has
// recorded it.
int Watch(BookManagerViewController& library, const ImportArgs& o, pf::CRunLoop& loop, std::FILE* out)
{
    BookDatabase& database = *library.bookSrcData()->bookDatabaseQuery();
    // Taken before directoryDidChange, so that books found by that first look are printed as
    // added.
    std::set<std::string> known = StoredBookPaths(database);
    // Cleared before the handlers go in; the other way round, a signal arriving between the two
    // steps would be lost.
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
    // Restored before the closing wait, so a further signal then has its former effect instead of
    // setting a flag nobody reads.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    // Stopped first, so that new folder changes do not prolong the wait below.
    if (library.documentWatcher())
        library.documentWatcher()->Stop();
    // A pass or rescan still running ends before the library goes.
    for (int i = 0; i < 600 && (library.bookSrcData()->sharingPassesRunning() > 0 || library.isRescanRunning()); ++i)
        loop.RunFor(kWatchTurn);
    // Reports what the closing wait recorded after the loop's last comparison.
    PrintChanges(known, StoredBookPaths(database), out);
    return kExitDone;
}

// The transfer screen the library screen presents, as the user opens it:
// the books screen from the library's transfer entry, the fonts screen as a
// font list would. It runs until a signal or --for, then closes as its
// close button does.
int Wifi(BookManagerViewController& library, const ImportArgs& o, pf::CRunLoop& loop, std::FILE* out, std::FILE* err)
{
    WifiTransferListening listening;
    if (!o.bind.empty())
        listening.address = o.bind;
    if (o.port >= 0)
        listening.port = static_cast<uint16_t>(o.port);
    // Has to precede the opening of the screen: right after it, initSuccess already tells whether
    // listening worked.
    WifiTransferViewController::setListening(listening);
    if (o.fonts) {
        // The font list makes the folder before it offers the transfer.
        pf::CFileManager::MakeFolder(ORGloble::getDocumentsPath() + "/Resources/Fonts", true);
        library.popWifiTransferView(library);
    } else {
        library.toggleToWifiTransfer();
    }
    // The transfer screen is expected as the first controller of a presented navigation
    // controller; anything else leaves screen null and ends the verb. The shared pointer keeps the
    // screen alive past doingDone.
    auto* navigation = dynamic_cast<pf::CNavigationController*>(library.PresentedViewController());
    std::shared_ptr<WifiTransferViewController> screen;
    if (navigation && !navigation->ViewControllers().empty())
        screen = std::dynamic_pointer_cast<WifiTransferViewController>(navigation->ViewControllers().front());
    if (!screen)
        return ImportFail(err, "the transfer screen does not open");
    if (!screen->initSuccess()) {
        // The reason is copied from the label before the screen closes.
        const std::string why = pf::ToUTF8(screen->statusLabel()->Text());
        screen->doingDone();
        loop.RunOnce();
        return ImportFail(err, "cannot listen: " + why);
    }
    // Printed before the loop and flushed, so that a caller can read the address and connect while
    // the verb runs.
    std::fprintf(out, "%s\n", screen->serverURL().c_str());
    std::fflush(out);
    std::vector<pf::CObserverToken> observers;
    // The callbacks keep label as a bare pointer, so pass string literals or something else that
    // outlives the observers.
    auto print = [&observers, out](const char16_t* name, const char* label) {
        observers.push_back(
            pf::CNotificationCenter::Default().Observe(name, nullptr, [out, label](const pf::CNotification& note) {
                std::fprintf(out, "%s: %s\n", label, note.object.AsUTF8().c_str());
                std::fflush(out);
            }));
    };
    print(WifiTransferViewController::kUploadingStartedNotification, "Uploading");
    print(WifiTransferViewController::kUploadingFinishedNotification, "Uploaded");
    print(WifiTransferViewController::kFileDeletedNotification, "Deleted");
    screen->setRefusalListener([out](const std::string& name, const std::string& reason) {
        std::fprintf(out, "Refused: %s: %s\n", name.c_str(), reason.c_str());
        std::fflush(out);
    });
    Stopped() = false;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    struct sigaction oldInt = {}, oldTerm = {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    const double start = loop.Clock().Now();
    while (!Stopped() && (o.seconds < 0 || loop.Clock().Now() - start < o.seconds))
        loop.RunFor(kWatchTurn);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    screen->setRefusalListener({});
    screen->doingDone();
    // Dropped after doingDone, so that notices posted during the closing are still printed.
    observers.clear();
    if (library.documentWatcher())
        library.documentWatcher()->Stop();
    // What the library still records of the uploads ends before it goes.
    for (int i = 0; i < 600 && (library.bookSrcData()->sharingPassesRunning() > 0 || library.isRescanRunning()); ++i)
        loop.RunFor(kWatchTurn);
    // One more turn even if the wait above ended at once, for work queued by the passes as they
    // finished.
    loop.RunFor(kWatchTurn);
    return kExitDone;
}

} // namespace

// The first word that is neither an option nor the value of --home decides: `--home import watch`
// is a watch. Values of other options are not stepped over, so those options belong after the
// verb.
bool IsLibraryImportVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "import" || args[i] == "watch" || args[i] == "wifi";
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
    // Comes before the database and Documents paths are asked for below.
    ORGloble::setContainerHome(container.Home());
    if (!OrviaKit::initialize())
        return ImportFail(err, "the reading kit does not start (resource folder?)");
    // From here on there is no early return: each branch sets status and falls through to
    // OrviaKit::destroy. The inner block ends the loop's life before that call.
    int status = kExitFailed;
    {
        pf::CRunLoop loop(pf::ProcessClock());
        pf::SetMainRunLoop(&loop);
        const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
        auto model = std::make_shared<BookSrcData>();
        // The opener holds file by reference; file is declared before model in this block and so
        // outlives it.
        model->setDatabaseOpener([&file] { return std::make_shared<BookDatabase>(file); });
        model->initMembers();
        if (model->bookDatabaseQuery()->openResult() != 0) {
            status = ImportFail(err, model->bookDatabaseQuery()->openError());
        } else {
            // An empty teardown, as this function stops the kit itself after the model is gone. It
            // is reset once the screen has been released.
            BookManagerViewController::setKitTeardown([] {});
            auto library = BookManagerViewController::getCurrentBookManager();
            library->setBookSrcData(model);
            library->awakeFromNib();
            // Import rescans by itself after its copies, so the watcher is not wanted; watch and
            // wifi keep it until their loops end.
            if (o.verb == "import" && library->documentWatcher())
                library->documentWatcher()->Stop();
            // The view loaded: the sync's calls and the notifications.
            library->View();
            if (o.verb == "import")
                status = Import(*library, o, loop, out, err);
            else if (o.verb == "wifi")
                status = Wifi(*library, o, loop, out, err);
            else
                status = Watch(*library, o, loop, out);
            // Gives queued work a last turn while the screen still exists.
            loop.RunOnce();
            library.reset();
            BookManagerViewController::releaseCurrentBookManager();
            BookManagerViewController::setKitTeardown({});
        }
        model.reset();
        // Unregistered while the loop is still alive, so the main loop pointer never dangles.
        pf::SetMainRunLoop(nullptr);
    }
    OrviaKit::destroy();
    return status;
}
