/*
 * Runs one store download, or works on the saved download queue, from the command line. The
 * arguments become a DownloadArgs; then the container, the library database and the shared queue
 * are set up in that order, and the queue is taken down again at the end. DownloadPrinter links
 * the transfer to the loop: the callbacks print and set its ended flag, and RunToEnd turns the
 * loop until that flag or the signal flag is set. A cloud download with a user first signs in on
 * the same loop and puts the token into the account.
 */
#include "tools/library/LibraryDownloadCommand.h"

#include "tools/library/StoreExchange.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "tools/common/ExitStatus.h"

#include <csignal>
#include <optional>

namespace {

// A signal handler may portably write only this kind of variable, so the handler sets it and
// RunToEnd does the rest outside signal context.
volatile std::sig_atomic_t g_downloadStop = 0;

void StopDownload(int) { g_downloadStop = 1; }

struct DownloadArgs {
    std::string home, services, kind, host, id;
    // Optional, so that an option given with an empty value differs from one not given: the user
    // and password must come as a pair, and a title or author is set only when given.
    std::optional<std::string> user, password, title, author;
    int type = 0;
    std::string verb; // "download" or "downloads"
    std::vector<std::string> operands;
};

const char kDownloadUsage[] =
    "usage: orvia library [--home DIR] [--services FILE] download --kind opds|shucang|cloud --id ID\n"
    "         [--type 4-7] [--title T] [--author A] [--host URL] [--user U --password P] URL|USERBOOKID\n"
    "       orvia library [--home DIR] downloads [resume ID | delete ID]\n";

int DownloadUsage(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "orvia library: %s\n%s", why.c_str(), kDownloadUsage);
    return kExitUsage;
}

int DownloadFailed(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "orvia library: %s\n", why.c_str());
    return kExitFailed;
}

// Works in two passes: the loop collects options, the verb and operands in any order, then the
// checks below look at how they fit together. The result of those checks is why.empty(), so the
// caller must pass in an empty string.
bool ParseDownload(const std::vector<std::string>& args, DownloadArgs& o, std::string& why)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        static const char* const kValued[] = {"--home", "--services", "--kind",   "--host", "--id",
                                              "--type", "--title",    "--author", "--user", "--password"};
        bool valued = false;
        for (const char* name : kValued)
            valued |= a == name;
        if (valued) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like, so `--title --x` gives the
            // title "--x". The ++i also keeps the loop from reading it again as an option or
            // operand.
            const std::string& v = args[++i];
            if (a == "--home")
                o.home = v;
            else if (a == "--services")
                o.services = v;
            else if (a == "--kind")
                o.kind = v;
            else if (a == "--host")
                o.host = v;
            else if (a == "--id")
                o.id = v;
            else if (a == "--title")
                o.title = v;
            else if (a == "--author")
                o.author = v;
            else if (a == "--user")
                o.user = v;
            else if (a == "--password")
                o.password = v;
            else if (v.size() != 1 || v[0] < '4' || v[0] > '7') {
                why = "--type takes 4 (PDF), 5 (EPUB), 6 (VELM) or 7 (TXT)";
                return false;
            } else {
                // "5" gives 5. A type of 0 therefore means the option was not given, which the
                // check for opds and shucang relies on.
                o.type = v[0] - '0';
            }
        } else if (a.rfind("--", 0) == 0) {
            why = "unknown option " + a;
            return false;
        } else if (o.verb.empty()) {
            // The first bare word is the verb and later ones are operands: `downloads resume 42`
            // gives the verb "downloads" and the operands "resume" and "42".
            o.verb = a;
        } else {
            o.operands.push_back(a);
        }
    }
    // Options that only a download uses are accepted here and have no effect; only the operands
    // are checked.
    if (o.verb == "downloads") {
        const bool plain = o.operands.empty();
        const bool one = o.operands.size() == 2 && (o.operands[0] == "resume" || o.operands[0] == "delete");
        if (!plain && !one)
            why = "downloads takes nothing, resume ID or delete ID";
        return why.empty();
    }
    // The first rule broken gives the message. Once all of them pass there is exactly one operand,
    // which lets StartDownload read operands[0] without a test.
    if (o.kind != "opds" && o.kind != "shucang" && o.kind != "cloud")
        why = "download takes --kind opds, shucang or cloud";
    else if (o.id.empty())
        why = "download takes --id ID";
    else if (o.operands.size() != 1)
        why = o.kind == "cloud" ? "download --kind cloud takes the user book id" : "download takes the book's URL";
    else if (o.kind == "cloud" && o.host.empty())
        why = "download --kind cloud takes --host URL";
    else if (o.kind != "cloud" && o.type == 0)
        why = "download --kind " + o.kind + " takes --type 4-7";
    else if (o.user.has_value() != o.password.has_value())
        why = "--user and --password go together";
    return why.empty();
}

// With the home "/a/b", the path "/a/b/c/d.epub" becomes "c/d.epub". The slash is part of the
// prefix so that "/a/bc/d.epub" is not cut; a path outside the container is returned whole.
std::string ContainerRelative(const std::u16string& path)
{
    const std::string text = pf::ToUTF8(path);
    const std::string home = ORGloble::containerHome() + "/";
    return text.rfind(home, 0) == 0 ? text.substr(home.size()) : text;
}

// There is no screen to show alerts on, so they become lines of output. Called after a sign-in and
// after a download, before the outcome is reported.
void PrintDownloadAlerts(std::FILE* out)
{
    for (const auto& alert : pf::CAlertView::VisibleAlerts()) {
        std::fprintf(out, "Alert: %s: %s\n", pf::ToUTF8(alert->Title()).c_str(), pf::ToUTF8(alert->Message()).c_str());
        alert->Dismiss(0);
    }
}

// The library as the library screen installs it for the queue: the model
// records the book; the group switch has no screen to show here.
class CommandLibrary final : public IBookStoreLibrary {
public:
    // Keeps a reference, so the model must outlive this object; RunLibraryDownload declares the
    // model first for that.
    explicit CommandLibrary(BookSrcData& model) : m_model(model) {}
    bool addDownloadBook(const std::u16string& path) override { return m_model.addDownloadBook(path); }
    void didSelectGroupTableViewController(int32_t, const std::u16string&) override {}

private:
    BookSrcData& m_model;
};

// The screen of the download: its progress and end printed.
class DownloadPrinter final : public DRMParseDelegate {
public:
    DownloadPrinter(std::FILE* out, BookDatabase& database) : m_out(out), m_database(database) {}
    void updateDownloadProgress(DRMParse&, float progress) override
    {
        // One line per whole percent, however often the connection reports.
        const int percent = int(progress * 100);
        // Progress of 0.531 and then 0.538 both give 53 and print one line. The stored value
        // starts at -1 so that 0% is printed as well.
        if (percent == m_percent)
            return;
        m_percent = percent;
        std::fprintf(m_out, "Progress: %d%%\n", percent);
    }
    void didDownloadBook(DRMParse& handler, const std::u16string& path) override
    {
        std::fprintf(m_out, "Saved: %s\n", ContainerRelative(path).c_str());
        // Kept for PrintRecord, which finds the book in the database by this path.
        m_saved = path;
        m_identifier = handler.strIdentifier();
        ended = true;
    }
    void downloadError(DRMParse&, const std::u16string& path) override
    {
        // Leaves the reason in failure instead of printing it, so that RunToEnd can print the
        // alerts first and choose the exit status.
        failure = "the transfer failed; `downloads resume` continues " + ContainerRelative(path) + ".temp";
        ended = true;
    }
    void parseError(DRMParse&, const std::u16string& message) override
    {
        failure = pf::ToUTF8(message);
        ended = true;
    }
    // After the session has recorded the book: its title and group.
    void PrintRecord(const std::u16string& identifier)
    {
        // If the database has no book under the saved path, the "Added:" line is left out and
        // "Finished:" is still printed.
        if (const std::shared_ptr<BookInfo> book = m_database.getFileInfoByPath(m_saved))
            std::fprintf(m_out, "Added: %s\t%d\n", StoreField(book->title()).c_str(),
                         m_database.getBookGroupIDByBookPath(m_saved));
        std::fprintf(m_out, "Finished: %s\n", pf::ToUTF8(identifier).c_str());
    }

    // Set by a save and by both kinds of error; failure stays unset only after a save. RunToEnd
    // reads the two together.
    bool ended = false;
    std::optional<std::string> failure;

private:
    std::FILE* m_out;
    BookDatabase& m_database;
    std::u16string m_saved;
    StoreText m_identifier;
    int m_percent = -1;
};

// Runs the loop until the download ends or a signal asks the process to go.
int RunToEnd(pf::CRunLoop& loop, DownloadPrinter& printer, const std::u16string& identifier, std::FILE* out,
             std::FILE* err)
{
    // The outer loop tests the condition again, so if RunUntil returns before it holds, another
    // round begins.
    while (!printer.ended && !g_downloadStop)
        loop.RunUntil([&] { return printer.ended || g_downloadStop != 0; }, 0.2);
    PrintDownloadAlerts(out);
    // Looked at before the printer's result, so a signal counts as an interruption even if the
    // download ended in the same round.
    if (g_downloadStop) {
        // As the application's end: the queue file already holds the
        // download, the temporary file stays for `downloads resume`.
        return DownloadFailed(err, "interrupted; `downloads resume " + pf::ToUTF8(identifier) + "` continues it");
    }
    if (printer.failure)
        return DownloadFailed(err, *printer.failure);
    printer.PrintRecord(identifier);
    return kExitDone;
}

int ListDownloads(std::FILE* out)
{
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    for (const auto& session : queue.arrayNoStartSessions()) {
        pf::CFileAttributes attributes;
        const std::string temp = pf::ToUTF8(session->filePath) + ".temp";
        // A session without a path is not looked up, as its name would be just ".temp" in the
        // working directory. It shows 0 bytes, and so does one whose temporary file cannot be
        // read.
        const long long bytes =
            !session->filePath.empty() && pf::CFileManager::Attributes(temp, attributes) == 0 ? attributes.size : 0;
        std::fprintf(out, "%s\t%d\t%s\t%s\t%lld\n", pf::ToUTF8(session->strIdentifier).c_str(), session->type,
                     pf::ToUTF8(session->requestSaveUrl).c_str(), ContainerRelative(session->filePath).c_str(), bytes);
    }
    return kExitDone;
}

// Compares the identifier exactly as typed, with no normalizing, so the user has to give it in the
// form the queue holds.
bool InQueue(const std::u16string& identifier)
{
    for (const std::u16string& id :
         BookStoreDownloadingSessions::getCurrentDownloadSessions().notStartedIdentifiers()) {
        if (id == identifier)
            return true;
    }
    return false;
}

// The printer comes in twice: as a reference for RunToEnd to read, and as the shared pointer that
// is handed to the queue. Both must be the same object, or RunToEnd would wait on a flag that no
// callback sets.
int StartDownload(const DownloadArgs& o, pf::CRunLoop& loop, DownloadPrinter& printer,
                  const std::shared_ptr<DownloadPrinter>& shown, std::FILE* out, std::FILE* err)
{
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    const std::u16string identifier = pf::FromUTF8(o.id);
    const std::u16string operand = pf::FromUTF8(o.operands[0]);
    BookStoreBookTemporaryInfo& info = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
    // Reset first, so that a title or author from before cannot stay when its option is not given.
    info.resetBookTemporaryInfo();
    if (o.title)
        info.setTitle(pf::FromUTF8(*o.title));
    if (o.author)
        info.setAuthor(pf::FromUTF8(*o.author));
    if (o.kind == "cloud") {
        auto client = std::make_shared<BookStoreCloudProtocol>(pf::FromUTF8(o.host));
        BookStoreLoadedUserInfo& account = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
        // Without --user the sign-in is skipped and the download uses whatever token the account
        // already holds.
        if (o.user) {
            // The sign-in first, as the Cloud screens hold a token before a
            // book can be fetched.
            class Token final : public CloudXMLParseDelegate {
            public:
                // Names the two callbacks this delegate handles; an answer of either kind ends up
                // in token or failure below.
                uint32_t answeredCallbacks() const override { return kDidLogin | kLonginFailed; }
                void didLogin(XMLParseElement&, const StoreText& t) override { token = t; }
                void longinFailed(XMLParseElement&, const StoreText& m) override { failure = StoreField(m); }
                StoreText token;
                std::optional<std::string> failure;
            } token;
            // login() takes no arguments, so the name and the converted password are put into the
            // account before the exchange starts.
            account.setUserName(pf::FromUTF8(*o.user));
            account.setBase64EnCodePwd(SettingOptionsDataOperation::getPassword(pf::FromUTF8(*o.password)));
            client->cloudParse().setDelegate(&token);
            // The first function sends the request and the second parses the answer, which calls
            // the delegate. Both run inside this call, so the token or the failure is there when
            // it returns.
            std::optional<std::string> failure = RunStoreExchange(
                loop, *client, [&] { client->login(); },
                [&](pf::CHttpRequest& r) { client->cloudParse().parseLogin(XMLAnswer(r)); });
            // The delegate is a local object that ends with this block, while the client goes on
            // to the download; without this it would keep a dangling pointer.
            client->cloudParse().setDelegate(nullptr);
            // An error of the exchange itself comes first, then a refusal by the server, and last
            // an answer that carried neither an error nor a token.
            if (!failure && token.failure)
                failure = token.failure;
            if (!failure && !token.token)
                failure = "the sign-in gave no token";
            PrintDownloadAlerts(out);
            if (failure)
                return DownloadFailed(err, "the sign-in failed: " + *failure);
            account.setToken(token.token);
        }
        // The session is queued before the transfer is started, here and in the other branch, so
        // that the printer is in place when the first callback comes.
        queue.addDownloadSession(identifier, DownloadSession::kTypeCloud, DownloadSession::kDownloadDirect, client,
                                 shown);
        client->downloadBook(operand, account.token());
    } else {
        std::shared_ptr<BookStoreBaseProtocol> client;
        int32_t type = DownloadSession::kTypeOPDS;
        if (o.kind == "opds") {
            // Without --host the book's own URL stands in for the catalogue's address.
            client = std::make_shared<BookStoreOPDSProtocol>(pf::FromUTF8(o.host.empty() ? o.operands[0] : o.host));
        } else {
            client = std::make_shared<BookStoreShucangProtocol>();
            type = DownloadSession::kTypeShucang;
        }
        queue.addDownloadSession(identifier, type, DownloadSession::kDownloadDirect, client, shown);
        // The file type is set before the URL is handed over, since that call takes only the URL.
        client->drmParse()->setFiletype(o.type);
        client->drmParse()->HandleTriggerAgentFromString(operand);
    }
    // The identifier is passed on as normalizeFileName gives it, so the resume hint and the
    // "Finished:" line show that form, not always the text typed after --id.
    return RunToEnd(loop, printer, DRMParse::normalizeFileName(identifier), out, err);
}

} // namespace

// Looks for the first bare word, stepping over the values of --home and --services: `--home d
// download` gives true. Values of other options are not stepped over, so in `--kind opds download`
// the word found is "opds" and the result is false; the verb has to come before the download's own
// options.
bool IsLibraryDownloadVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" || args[i] == "--services") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "download" || args[i] == "downloads";
    }
    return false;
}

int RunLibraryDownload(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    DownloadArgs o;
    std::string why;
    if (!ParseDownload(args, o, why))
        return DownloadUsage(err, why);
    if (!o.services.empty() && !ORServices::setServicesFile(o.services, &why))
        return DownloadFailed(err, why);
    pf::CAppContainer container;
    if (container.Open(o.home, &why) != 0)
        return DownloadFailed(err,
                              "the container " + pf::CAppContainer::ResolveHome(o.home) + " cannot be made: " + why);
    // Must come before the database path is asked for, as getDatabasePath() is given no home of
    // its own.
    ORGloble::setContainerHome(container.Home());
    const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
    // A missing database is reported as a failure here, before anything tries to open it.
    if (!pf::CFileManager::Exists(file))
        return DownloadFailed(err, file + ": no library database (orvia library init makes one)");
    auto database = std::make_shared<BookDatabase>(file);
    if (database->openResult() != 0)
        return DownloadFailed(err, database->openError());
    // Locals are destroyed in reverse order, so the library adapter goes before the model it
    // refers to, and the printer before the database.
    BookSrcData model;
    model.useDatabase(database);
    auto library = std::make_shared<CommandLibrary>(model);
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    // The library is in place before the saved sessions are read and before any download can
    // finish and need recording.
    queue.setLibrary(library);
    // As the library screen at launch: the saved queue, every download in
    // it not started.
    queue.readDownloadingStateList();

    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    // Cleared before the handlers are installed; done after them, it could wipe out a signal that
    // had just arrived.
    g_downloadStop = 0;
    std::signal(SIGINT, StopDownload);
    std::signal(SIGTERM, StopDownload);
    auto shown = std::make_shared<DownloadPrinter>(out, *database);
    int status = kExitDone;
    if (o.verb == "downloads" && o.operands.empty()) {
        status = ListDownloads(out);
    } else if (o.verb == "downloads") {
        const std::u16string identifier = pf::FromUTF8(o.operands[1]);
        // Tested for both resume and delete, so an unknown identifier gives an error and not a
        // "Deleted:" line or a wait for a download that never starts.
        if (!InQueue(identifier)) {
            status = DownloadFailed(err, "no download " + o.operands[1] + " in the queue");
        } else if (o.operands[0] == "delete") {
            queue.deleteBooks(identifier);
            std::fprintf(out, "Deleted: %s\n", o.operands[1].c_str());
        } else {
            queue.startDownloadingFormFile(identifier, shown);
            status = RunToEnd(loop, *shown, identifier, out, err);
        }
    } else {
        status = StartDownload(o, loop, *shown, shown, out, err);
    }
    // The default handling returns before the cleanup, so another signal now ends the process at
    // once and no longer just sets a flag that nobody reads.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // The sessions go before the loop and the library they report to.
    queue.clearAll();
    // The queue outlives this function but the library and the loop are locals, so neither may
    // stay registered after the return.
    queue.setLibrary(nullptr);
    pf::SetMainRunLoop(nullptr);
    return status;
}
