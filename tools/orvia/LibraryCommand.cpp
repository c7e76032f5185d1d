/*
 * Runs one library subcommand from the command line: the arguments are parsed, the container and
 * its database opened, and a handler prints records or changes them. RunLibrary first passes fetch
 * and the kit verbs on with their raw arguments, so ParseArgs sees the remaining verbs. The
 * handlers share a Run, which holds the parsed arguments and both streams and turns a failure into
 * a message plus an exit status. The container's home has to be set before the database path is
 * asked for, and the open result checked before a handler runs. Handlers that work through
 * BookSrcData hand it the database opened here.
 */
#include "tools/orvia/LibraryCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookDeletion.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookManager/Library/PageBreakCache.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "tools/orvia/LibraryFetchCommand.h"
#include "tools/orvia/SiblingProgram.h"

#include <cinttypes>
#include <cstdlib>
#include <map>

namespace {

// The first bare word becomes sub and the later ones operands. The options map is keyed by the
// name with its dashes, and a repeated option keeps its last value.
struct LibraryArgs {
    std::string home;
    std::string sub;
    std::vector<std::string> operands;
    std::map<std::string, std::string> options; // "--group", "--sort"
    bool help = false;
};

// Absent text and empty text print alike, as nothing.
std::string Utf8(const BookText& text) { return text ? pf::ToUTF8(*text) : std::string(); }

// A field of a TAB-separated line: a tab, a line break or a backslash in a
// title would break the line a program reads.
std::string Field(const BookText& text)
{
    std::string out;
    // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none of them can match the four characters tested. The backslash is doubled so
    // that a title holding a backslash followed by t stays distinct from one holding a real tab.
    for (const char c : Utf8(text)) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out.push_back(c);
    }
    return out;
}

// A whole decimal number within the range; false otherwise.
bool ParseNumber(const std::string& text, long low, long high, long* value)
{
    // strtol would read an empty text as 0 with end on the terminator, which would pass for a
    // valid number.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol skips leading blanks and takes a sign, so " 7" and "+7" both give 7, while "7x" stops
    // at the x and is refused below. An overflowing number comes back as LONG_MAX or LONG_MIN,
    // which the range test refuses as long as the bounds lie inside those two.
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// Sorts the words into parsed and then checks the operand count of the subcommand. On false, error
// holds the message; it has to be empty on entry, since the delete branch returns whether it still
// is.
bool ParseArgs(const std::vector<std::string>& args, LibraryArgs& parsed, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        // A copy, because an option written with '=' is cut down to its name below.
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        // A lone "--" and words with a single dash, except -h, are not options here and count as
        // subcommand or operand.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            std::string value;
            // Both spellings give the same result: "--group=3" is split into "--group" and "3",
            // and "--group 3" takes the next word. The split is at the first '=', so a value may
            // hold further ones.
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg.resize(equals);
            } else if (i + 1 < args.size()) {
                // The next word is taken as the value whatever it looks like, even when it begins
                // with dashes; the increment keeps the loop from reading it again.
                value = args[++i];
            } else {
                error = arg + " needs a value";
                return false;
            }
            if (arg == "--home")
                parsed.home = value;
            else if (arg == "--group" || arg == "--sort")
                parsed.options[arg] = value;
            else {
                error = "unknown option " + arg;
                return false;
            }
            continue;
        }
        if (parsed.sub.empty())
            parsed.sub = arg;
        else
            parsed.operands.push_back(arg);
    }
    // Help is answered before the subcommand is looked at, so "--help" works alone or beside an
    // incomplete command. An unknown option has already failed inside the loop.
    if (parsed.help)
        return true;
    // delete takes one or more books, which the table of exact counts below cannot express.
    if (parsed.sub == "delete") {
        if (parsed.operands.empty())
            error = "delete takes BOOK...";
        return error.empty();
    }
    // The exact number of operands per subcommand. The handlers index operands without a check of
    // their own and rely on this table. RunLibrary treats what it has not matched as move, so a
    // name added here needs its own branch there.
    static const std::map<std::string, size_t> kOperands = {{"init", 0},   {"list", 0},         {"search", 1},
                                                            {"groups", 0}, {"info", 1},         {"move", 2},
                                                            {"group", 2},  {"clear-history", 0}};
    const auto found = kOperands.find(parsed.sub);
    if (found == kOperands.end()) {
        error = parsed.sub.empty() ? "no subcommand" : "unknown subcommand '" + parsed.sub + "'";
        return false;
    }
    if (parsed.operands.size() != found->second) {
        error = parsed.sub + " takes " + std::to_string(found->second) + " operand(s)";
        return false;
    }
    return true;
}

// Prints one book as group, relative path, title, author and page total, separated by tabs. A
// negative groupID asks for the book's own group to be looked up by its path; a total that is not
// recorded prints as 0.
void PrintBook(std::FILE* out, BookDatabase& database, const BookInfo& book, int32_t groupID)
{
    const int32_t group = groupID >= 0 ? groupID : database.getBookGroupIDByBookPath(book.path());
    std::fprintf(out, "%d\t%s\t%s\t%s\t%" PRId64 "\n", group, Field(book.relativePath()).c_str(),
                 Field(book.title()).c_str(), Field(book.author()).c_str(), book.totalNo().value_or(0));
}

// What a handler needs to answer the user. It holds a reference to the arguments, not a copy, so
// it can be built before they are parsed and must not outlive them.
struct Run {
    const LibraryArgs& args;
    std::FILE* out;
    std::FILE* err;

    // Returns the exit status so that a handler can report and leave in one statement.
    int Fail(const std::string& message) const
    {
        std::fprintf(err, "orvia library: %s\n", message.c_str());
        return kExitFailed;
    }
    // For a wrongly formed command: the message is followed by the whole usage text, and the
    // status differs from that of a failed operation.
    int Usage(const std::string& message) const
    {
        std::fprintf(err, "orvia library: %s\n%s", message.c_str(), LibraryUsage().c_str());
        return kExitUsage;
    }
    // The option's number, or fallback; false (after the usage message) for
    // a number out of range.
    bool Option(const char* name, long low, long high, long fallback, long* value) const
    {
        const auto found = args.options.find(name);
        *value = fallback;
        // The fallback is already stored, and ParseNumber writes only on success, so value is set
        // on each path: to the given number when it is accepted, else to the fallback.
        return found == args.options.end() || ParseNumber(found->second, low, high, value);
    }
};

// The recent books (0) or a group of the table: a listing of any other id
// would be empty and look like a group without books.
bool KnownGroup(BookDatabase& database, long id)
{
    // The recent books are accepted without asking the table. The cast loses nothing for the
    // callers here, which bound the id by INT32_MAX.
    return id == kRecentGroupID ||
           database.isGroupInfoIDInRange(static_cast<int32_t>(id), 0, database.getGroupInfoCount());
}

// Prints the books of one group, by default the local one. The checks run from the form of the
// options to the existence of the group, so a malformed number gives a usage error and an unknown
// id a failure.
int List(const Run& run, BookDatabase& database)
{
    long group = kLocalGroupID;
    long sort = 0;
    if (!run.Option("--group", 0, INT32_MAX, kLocalGroupID, &group) || !run.Option("--sort", 0, 6, 0, &sort))
        return run.Usage("--group takes a group id, --sort 0 to 6");
    if (!KnownGroup(database, group))
        return run.Fail("no group " + std::to_string(group));
    // Only the recent books carry a reading time to order by.
    if (sort == kSortByLastReading && group != kRecentGroupID) {
        // A usage error by its status, but printed without the usage text, since this one line
        // already says what to change.
        std::fprintf(run.err, "orvia library: --sort 5 is the recent books' order (--group 0)\n");
        return kExitUsage;
    }
    // The id has passed KnownGroup by now, so a null result is reported as a reading failure and
    // not as a missing group.
    std::shared_ptr<BookGroupInfo> info = database.getFileGroupInfoByID(static_cast<int32_t>(group));
    if (!info)
        return run.Fail(database.file() + ": the groups cannot be read");
    // The record is given the id that was asked for, so the listing below is requested under that
    // id whatever the record came back with.
    info->setGroupID(static_cast<int32_t>(group));
    // The listing takes the library screen's sort type; this run's only.
    ORGloble::userDefaults().Set(u"bookSortType", pf::CValue::Integer(sort));
    // Recent books can belong to different groups, so -1 makes PrintBook look up each one. For an
    // ordinary group the id is known and is passed on, which saves a query per book.
    for (const std::shared_ptr<BookInfo>& book : database.getBooksByGroup(*info))
        PrintBook(run.out, database, *book, group == kRecentGroupID ? -1 : static_cast<int32_t>(group));
    return kExitDone;
}

// Finds books by key, in the local group unless --group says otherwise. Options and group are
// checked as in List.
int Search(const Run& run, BookDatabase& database)
{
    long group = kLocalGroupID;
    long sort = 0;
    if (!run.Option("--group", 0, INT32_MAX, kLocalGroupID, &group) || !run.Option("--sort", 0, 6, 0, &sort))
        return run.Usage("--group takes a group id, --sort 0 to 6");
    if (!KnownGroup(database, group))
        return run.Fail("no group " + std::to_string(group));
    // The sort type travels as an argument here, so the user default that List sets is not
    // touched.
    const std::optional<BookInfoList> books = database.searchBooksByKey(
        pf::FromUTF8(run.args.operands[0]), static_cast<int32_t>(sort), static_cast<int32_t>(group));
    // With nothing found no line is printed and the status is still that of a finished command.
    // Each hit is shown with the group looked up for it.
    for (const std::shared_ptr<BookInfo>& book : books.value_or(BookInfoList()))
        PrintBook(run.out, database, *book, -1);
    return kExitDone;
}

// Prints a line per group: id, name, sort type, lock state and number of books. The password
// itself is not printed, only whether the group has one.
int Groups(const Run& run, BookDatabase& database)
{
    for (const std::shared_ptr<BookGroupInfo>& group : database.getFileGroupInfo()) {
        // The recent books are reached with "list --group 0" and get no line of their own here.
        if (group->groupID() == kRecentGroupID)
            continue;
        std::fprintf(run.out, "%d\t%s\t%d\t%s\t%d\n", group->groupID(), Field(group->groupName()).c_str(),
                     group->eSortType(), group->_groupPassword() ? "locked" : "-",
                     database.getBookInfoCountByGroupID(group->groupID()));
    }
    return kExitDone;
}

// The page the reader shows at the stored place. A reflowed book's stored
// page is no page number (a TXT book's file offset, an EPUB book's chapter):
// its number comes from the reader's page breaks at the stored text scale,
// those of the layout whose count the record took, and is "-" while the
// book is not paginated, when the reader shows no number either.
std::string ShownPage(const BookBaseFullInfo& book, const BookHistoryInfo& history)
{
    // For formats other than EPUB and TXT this value is the answer; for those two it is only a
    // position to be looked up among the page breaks.
    const int64_t stored = history.curPageNo.value_or(0);
    const bool epub = book.format() == u"EPUB";
    if (!epub && book.format() != u"TXT")
        return std::to_string(stored);
    const std::string folder = CPageBreakCache::BookFolder(ORGloble::getLibraryPath(), book.path(), book.classifier());
    const size_t slash = folder.find_last_of('/');
    // The cache file's name is built from the folder's last path component. Should the folder hold
    // no slash, find_last_of gives npos, npos + 1 wraps to 0 and the whole string is used. A
    // history without a text scale counts as scale 1.
    const std::string file =
        CPageBreakCache::FileName(folder, folder.substr(slash + 1), float(history.reflowScale.value_or(1.0)));
    const std::optional<CPageBreakCache> cache = CPageBreakCache::ReadFile(file, epub);
    if (!cache)
        return "-";
    std::optional<int64_t> shown;
    // The first paginated key gives a provisional number, and a later key replaces it only when
    // its page count equals the book's recorded total. With counts of 120 and 130 and a total of
    // 130 the second wins; with a total of 200 the first stays.
    for (const std::u16string_view key : CPageBreakCache::kKeys) {
        const std::vector<int64_t>& breaks = cache->Breaks(key);
        if (!CPageBreakCache::IsPaginated(breaks))
            continue;
        // An EPUB's breaks carry the page count in their last entry, while a TXT book has as many
        // pages as it has breaks.
        const int64_t count = epub ? breaks.back() : int64_t(breaks.size());
        if (!shown || count == book.totalNo())
            shown = CPageBreakCache::ShownPage(breaks, epub, stored, history.readingProcess);
    }
    return shown ? std::to_string(*shown) : std::string("-");
}

// Prints a book's record as labelled lines. Texts go out unescaped here, unlike the tab-separated
// listings, so a title with a line break spans two lines.
int Info(const Run& run, BookDatabase& database)
{
    const std::u16string path = pf::FromUTF8(run.args.operands[0]);
    const std::shared_ptr<BookBaseFullInfo> book = database.getFileBaseFullInfoByPath(path);
    if (!book)
        return run.Fail(run.args.operands[0] + ": not in the library");
    std::fprintf(run.out, "Title: %s\nAuthor: %s\nPublisher: %s\nFormat: %s\nPages: %" PRId64 "\n",
                 Utf8(book->title()).c_str(), Utf8(book->author()).c_str(), Utf8(book->publisher()).c_str(),
                 Utf8(book->format()).c_str(), book->totalNo().value_or(0));
    std::fprintf(run.out, "File size: %d bytes\nGroup: %d\nAdded: %s\nCover: %s\n", book->fileSize(), book->groupID(),
                 Utf8(book->date()).c_str(), Utf8(book->coverPath()).c_str());
    // A book without a reading history simply lacks these three lines, and the command still
    // succeeds.
    if (const std::shared_ptr<BookHistoryInfo> history = database.getFileHistoryByPath(path)) {
        // The progress is printed with four significant digits: 0.123456 becomes 0.1235.
        std::fprintf(run.out, "Last read: %s\nPage: %s\nProgress: %.4g\n", Utf8(history->date).c_str(),
                     ShownPage(*book, *history).c_str(), static_cast<double>(history->readingProcess));
    }
    return kExitDone;
}

// Checks the group and the book separately before the update, so that each gets its own message
// and the last failure is left for the update itself.
int Move(const Run& run, BookDatabase& database)
{
    long group = 0;
    // The range starts at 1, which keeps the recent books (0) from being named as a target; a 0
    // here is a usage error.
    if (!ParseNumber(run.args.operands[1], 1, INT32_MAX, &group))
        return run.Usage("GROUP is a group id");
    const int32_t id = static_cast<int32_t>(group);
    if (!database.isGroupInfoIDInRange(id, 0, database.getGroupInfoCount()))
        return run.Fail("no group " + run.args.operands[1]);
    const std::u16string path = pf::FromUTF8(run.args.operands[0]);
    if (!database.fileExistsAtPathInDatabase(path))
        return run.Fail(run.args.operands[0] + ": not in the library");
    if (!database.updateBooksGroupID(path, id))
        return run.Fail(run.args.operands[0] + ": the book could not be moved");
    return kExitDone;
}

// `group add NAME`: a blank or existing name is refused; `group delete ID`:
// the group's books go back to their default groups first.
int Group(const Run& run, const std::shared_ptr<BookDatabase>& database)
{
    // The model works on the database RunLibrary has opened, so its changes and the direct lookups
    // below go through the same object.
    BookSrcData model;
    model.useDatabase(database);
    const std::string& verb = run.args.operands[0];
    const std::string& operand = run.args.operands[1];
    if (verb == "add") {
        const std::u16string name = pf::FromUTF8(operand);
        // Refuses an empty name and one made up of spaces, tabs and line breaks. A name that
        // passes is stored as typed, with the blanks around it.
        if (name.find_first_not_of(u" \t\r\n") == std::u16string::npos)
            return run.Fail("a group needs a name");
        if (model.isExistsAtGroupName(name))
            return run.Fail("a group '" + operand + "' exists");
        BookGroupInfo group;
        group.setGroupName(name);
        if (!model.insertBookGroupInfo(group, model.getGroupInfoCount()))
            return run.Fail("the group could not be added");
        // The new group is read back by its name to learn its id; -1 is printed if that lookup
        // finds nothing.
        const std::shared_ptr<BookGroupInfo> made = database->getFileGroupInfoByName(name);
        std::fprintf(run.out, "Group: %d\n", made ? made->groupID() : -1);
        return kExitDone;
    }
    if (verb != "delete")
        return run.Usage("group add NAME | group delete ID");
    long id = 0;
    // Unlike in Move, 0 is accepted as a number here, so that it reaches the next test and gets
    // the message about the library's own groups.
    if (!ParseNumber(operand, 0, INT32_MAX, &id))
        return run.Usage("ID is a group id");
    // The ids up to this one are refused before any lookup, so a built-in group cannot be deleted
    // whether or not it holds books.
    if (id <= kDownloadGroupID)
        return run.Fail("the group " + operand + " is one of the library's own");
    if (!database->getFileGroupInfoByID(static_cast<int32_t>(id)) ||
        !database->isGroupInfoIDInRange(static_cast<int32_t>(id), 0, database->getGroupInfoCount()))
        return run.Fail("no group " + operand);
    if (!model.deleteGroupInfoByID(static_cast<int32_t>(id)))
        return run.Fail("the group " + operand + " could not be deleted");
    return kExitDone;
}

// `delete BOOK...`: each book as the library screen deletes it (queued
// download, record, file, page-break folder, cover, bookmark list). A name
// not in the library is reported and the others go on; exit 1 then.
int Delete(const Run& run, const std::shared_ptr<BookDatabase>& database)
{
    BookSrcData model;
    model.useDatabase(database);
    // The saved download queue is loaded before the first deletion, since deleting a book also
    // concerns its queued download.
    BookStoreDownloadingSessions::getCurrentDownloadSessions().readDownloadingStateList();
    bool missing = false;
    for (const std::string& operand : run.args.operands) {
        // With "delete a b c" and b unknown, a and c are deleted, b is named on standard error and
        // the status is 1.
        const std::shared_ptr<BookInfo> book = database->getFileInfoByPath(pf::FromUTF8(operand));
        if (!book) {
            std::fprintf(run.err, "orvia library: %s: not in the library\n", operand.c_str());
            missing = true;
            continue;
        }
        BookDeletionReport report;
        CBookDeletion::deleteBook(model, *book, &report);
        // A record that cannot be deleted ends the run at once: the books after it are not tried,
        // and those before it stay deleted.
        if (!report.recordDeleted)
            return run.Fail(operand + ": the record could not be deleted");
        // The book's data was fetched before the deletion, so its path can still be printed.
        std::fprintf(run.out, "Deleted: %s\n", Utf8(BookDatabase::getPathRelative(book->path())).c_str());
    }
    return missing ? kExitFailed : kExitDone;
}

// Has the model clear the reading history of the whole library; there is no selection by book or
// group.
int ClearHistory(const Run& run, const std::shared_ptr<BookDatabase>& database)
{
    BookSrcData model;
    model.useDatabase(database);
    model.clearAllFileHistoryRecord();
    std::fprintf(run.out, "History cleared\n");
    return kExitDone;
}

// The verbs that open books and draw covers run in orvia_library_kit.
bool IsKitVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        // These options take their value from the next word, which is skipped so that a folder
        // called "scan" in "--home scan list" is not mistaken for the verb.
        if (args[i] == "--home" || args[i] == "--device" || args[i] == "--services" || args[i] == "--slot" ||
            args[i] == "--current") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        // The first bare word alone decides, so "search cover" stays a search. A new kit verb has
        // to be added here, or ParseArgs refuses it as unknown.
        return args[i] == "scan" || args[i] == "cover" || args[i] == "read" || args[i] == "import" ||
               args[i] == "watch" || args[i] == "settings" || args[i] == "store" || args[i] == "shops" ||
               args[i] == "fonts" || args[i] == "wifi" || args[i] == "download" || args[i] == "downloads";
    }
    // Nothing but options, as with "--help" alone: ParseArgs deals with it.
    return false;
}

} // namespace

// One text for the verbs handled here, in the kit and by fetch. It goes to standard output for
// --help and to standard error after a usage error, and has to be kept in step with kOperands and
// IsKitVerb by hand.
std::string LibraryUsage()
{
    return "usage: orvia library [--home DIR] [--verbose] SUB\n"
           "  init                               make the container and the library database\n"
           "  list [--group ID] [--sort 0-6]     the books of a group (0: the recent books)\n"
           "  search KEY [--sort N] [--group ID] books whose path, title, author or publisher hold KEY\n"
           "  groups                             the groups: id, name, sort type, locked, books\n"
           "  info BOOK                          a book's record and reading position\n"
           "  move BOOK GROUP                    moves a book to a group\n"
           "  scan                               records new books, drops vanished ones: Added:, Removed:, Books:\n"
           "  cover BOOK [-o FILE]               the book's cover (made when missing), copied to FILE\n"
           "  read BOOK [--device PROFILE] [--landscape] [--page N | --percent P] [--password PW] [-o FILE.png]\n"
           "      [--set NAME=VALUE ...] [--set-font SLOT NAME|FILE ...]  changes made over the open book\n"
           "                                     reads a library book through the reading screen\n"
           "      [--script FILE [--snapshot DIR]]  then runs the touches of orvia ui on its screen\n"
           "                                     (tap, drag, tap-tag, type, wait, bookmark add|delete N,\n"
           "                                     snapshot NAME, dump NAME)\n"
           "  import FILE...                     books and ZIP or RAR archives taken in: Imported:, Skipped:, Open:\n"
           "  watch [--for SECONDS]              the library screen's watcher and sync: Added:, Removed:\n"
           "  wifi [--fonts] [--bind ADDR] [--port N] [--for SECONDS]\n"
           "                                     the wifi transfer screen of books (or fonts): its address,\n"
           "                                     then Uploading:, Uploaded:, Deleted:, Refused: NAME: reason\n"
           "  group add NAME | group delete ID   makes a group; deletes one, its books back to their groups\n"
           "  clear-history                      forgets every reading position and page-break cache\n"
           "  delete BOOK...                     deletes books as the library screen does: Deleted:\n"
           "  [--device PROFILE] settings [show] the reading settings after the launch's upgrade: File:,\n"
           "                                     Version:, then ELEMENT.KEY<TAB>VALUE per stored field\n"
           "  settings set NAME VALUE            sets one field (a NAME of the listing) and saves\n"
           "  settings reset                     writes the defaults of the device\n"
           "  settings theme N                   reading theme N and what the reading screen shows for it\n"
           "  fonts [--slot 0-5] [--current NAME] a font slot's font list: section, name shown, path sent\n"
           "                                     (TABs), * on the current font\n"
           "  fetch URL [--request QUERY] [--user-agent UA] [--authorization VALUE] [-o FILE]\n"
           "                                     one store exchange: URL:, Status:, Bytes: and the body,\n"
           "                                     or with -o a resumable download through FILE.temp: Saved:\n"
           "                                     (--services FILE: the addresses in place of the bundle's)\n"
           "  store --kind opds --host URL [entries | feed URL | search WORDS [--template T] | describe]\n"
           "  store --kind shucang [--user U --password P] [public | private | feed URL | search WORDS]\n"
           "                                     a feed store's page: per entry type, id, title, authors,\n"
           "                                     link (TABs); Next:, Previous:, Search:, Pages: or Total:\n"
           "  shops | shops delete N             the store list's shops: index, type, URL, title, user\n"
           "  shops add URL [--kind 0|1|2]       probes and stores a shop as the store list does\n"
           "  download --kind opds|shucang|cloud --id ID [--type 4-7] [--title T] [--author A] [--host URL]\n"
           "      [--user U --password P] URL|USERBOOKID\n"
           "                                     one store download through the queue: Progress:, Saved:,\n"
           "                                     Added: (title, group), Finished:; SIGINT keeps it queued\n"
           "  downloads [resume ID | delete ID]  the saved queue: id, type, URL, path, bytes in its .temp\n"
           "The database is Library/UserData/Database/BookDatabase_v1_0.sqlite in the container\n"
           "(--home, else ORVIA_HOME, else $XDG_DATA_HOME/orvia).\n";
}

// Picks the runner for the verb and returns its exit status. For the verbs handled here the order
// is parse, container, database, handler, and each step returns early on failure.
int RunLibrary(const std::vector<std::string>& given, const FrontEndSetup& setup, std::FILE* out, std::FILE* err)
{
    // --verbose: the information lines on standard error too, also in the
    // kit's program, which inherits the setting.
    std::vector<std::string> args;
    // --verbose is dropped wherever it stands, so neither the parsers nor the kit's program meet
    // it as an argument.
    for (const std::string& arg : given) {
        if (arg != "--verbose") {
            args.push_back(arg);
            continue;
        }
        ::setenv("ORVIA_VERBOSE", "1", 1);
        pf::SetLogVerbose(true);
    }
    // Fetch and the kit verbs leave before ParseArgs, which would refuse their options as unknown.
    // Neither needs the database opened below.
    if (IsFetchVerb(args))
        return RunLibraryFetch(args, out, err);
    if (IsKitVerb(args))
        return RunSiblingProgram("library", "orvia_library_kit", args, out, err);
    LibraryArgs parsed;
    std::string error;
    // Bound to parsed while it is still empty, so that a parse error can already be reported
    // through it.
    const Run run{parsed, out, err};
    if (!ParseArgs(args, parsed, error))
        return run.Usage(error);
    if (parsed.help) {
        std::fputs(LibraryUsage().c_str(), out);
        return kExitDone;
    }
    // An empty root leaves the main bundle as it is. The bundle is set before the container and
    // the database are touched.
    if (!setup.resourceRoot.empty())
        pf::CBundle::SetMain(pf::CBundle(setup.resourceRoot));
    pf::CAppContainer container;
    if (container.Open(parsed.home, &error) != 0)
        return run.Fail("the container " + pf::CAppContainer::ResolveHome(parsed.home) + " cannot be made: " + error);
    // The database path asked for next lies inside this container, so the home has to be set
    // first.
    ORGloble::setContainerHome(container.Home());
    const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
    bool created = false;
    // Only init makes a database. For the other verbs a missing file ends the run with a hint,
    // before a BookDatabase is built on that path.
    if (parsed.sub == "init")
        created = BookSrcData::copyDatabaseToDocument();
    else if (!pf::CFileManager::Exists(file))
        return run.Fail(file + ": no library database (orvia library init makes one)");
    // Shared, because some handlers hand it on to a BookSrcData; the others take the plain
    // reference.
    const auto shared = std::make_shared<BookDatabase>(file);
    BookDatabase& database = *shared;
    if (database.openResult() != 0)
        return run.Fail(database.openError());
    // init may be repeated: with a database already there it reports "Created: no" and the current
    // counts.
    if (parsed.sub == "init") {
        std::fprintf(out, "Database: %s\nCreated: %s\nBooks: %d\nGroups: %d\n", file.c_str(), created ? "yes" : "no",
                     database.getFileInfoCount(), database.getGroupInfoCount());
        return kExitDone;
    }
    if (parsed.sub == "list")
        return List(run, database);
    if (parsed.sub == "search")
        return Search(run, database);
    if (parsed.sub == "groups")
        return Groups(run, database);
    if (parsed.sub == "info")
        return Info(run, database);
    if (parsed.sub == "group")
        return Group(run, shared);
    if (parsed.sub == "clear-history")
        return ClearHistory(run, shared);
    if (parsed.sub == "delete")
        return Delete(run, shared);
    // move is what remains, since ParseArgs lets no name through that is not in its table.
    return Move(run, database);
}
