/*
 * Chooses the runner for a library verb, and carries out scan and cover itself. RunLibraryKit asks
 * each verb family in turn whether the words are its own; what none claims goes through Parse. It
 * then opens the container, starts the kit and builds a BookSrcData in an inner block, on which
 * Scan or Cover works without a library screen. The model has to be gone before the kit is
 * destroyed, which that block ensures.
 */
#include "tools/library/LibraryKitCommand.h"
#include "tools/library/LibraryFontsCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Store/StoreConnection.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "tools/common/ExitStatus.h"
#include "tools/library/LibraryDownloadCommand.h"
#include "tools/library/LibraryImportCommand.h"
#include "tools/library/LibraryReadCommand.h"
#include "tools/library/LibrarySettingsCommand.h"
#include "tools/library/LibraryStoreCommand.h"

#include <set>

namespace {

// Empty strings stand for "not given"; an empty home is passed on to the container as it is.
struct KitArgs {
    std::string home;
    std::string sub;
    std::vector<std::string> operands;
    std::string output; // -o
};

int Fail(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "orvia library: %s\n", message.c_str());
    return kExitFailed;
}

int Usage(std::FILE* err, const std::string& message)
{
    std::fprintf(err,
                 "orvia library: %s\nusage: orvia library [--home DIR] scan\n"
                 "       orvia library [--home DIR] cover BOOK [-o FILE]\n",
                 message.c_str());
    return kExitUsage;
}

// Options may stand before or after the subcommand, and a repeated one keeps its last value. The
// number of operands is checked at the end, once the subcommand is known.
bool Parse(const std::vector<std::string>& args, KitArgs& parsed, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--home" || arg == "-o") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            (arg == "--home" ? parsed.home : parsed.output) = args[++i];
        } else if (arg.rfind("--home=", 0) == 0) {
            // 7 is the length of "--home=", so "--home=/x" leaves "/x".
            parsed.home = arg.substr(7);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // The size test above lets a lone "-" pass on as an ordinary word.
            error = "unknown option " + arg;
            return false;
        } else if (parsed.sub.empty()) {
            parsed.sub = arg;
        } else {
            parsed.operands.push_back(arg);
        }
    }
    if (parsed.sub == "scan" && parsed.operands.empty() && parsed.output.empty())
        return true;
    if (parsed.sub == "cover" && parsed.operands.size() == 1)
        return true;
    // Reached by a wrong operand count as well as by an unknown subcommand; no subcommand at all
    // also gets the last message.
    error = parsed.sub == "scan"    ? "scan takes no operand"
            : parsed.sub == "cover" ? "cover takes BOOK"
                                    : "no such subcommand";
    return false;
}

// The stored (relative) paths of every book.
std::set<std::string> StoredPaths(const BookDatabase& database)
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

// Lists the difference the rescan makes: {a, b} before and {b, c} after print "Added: c" and
// "Removed: a", each group in path order.
int Scan(BookSrcData& model, std::FILE* out)
{
    BookDatabase& database = *model.bookDatabaseQuery();
    // initMembers has already run, so rows it made itself are in this snapshot and are not
    // reported as added.
    const std::set<std::string> before = StoredPaths(database);
    model.checkBooks();
    const std::set<std::string> after = StoredPaths(database);
    for (const std::string& path : after) {
        if (!before.count(path))
            std::fprintf(out, "Added: %s\n", path.c_str());
    }
    for (const std::string& path : before) {
        if (!after.count(path))
            std::fprintf(out, "Removed: %s\n", path.c_str());
    }
    std::fprintf(out, "Books: %d\n", database.getFileInfoCount());
    return kExitDone;
}

// Returns the recorded cover when its file exists, else has the model build the book's information
// again and stores that. It works only on books the library already holds and adds none.
int Cover(BookSrcData& model, const KitArgs& args, std::FILE* out, std::FILE* err)
{
    BookDatabase& database = *model.bookDatabaseQuery();
    const std::string& book = args.operands[0];
    // A leading slash marks an absolute path; anything else is taken as a stored path and
    // resolved, since the lookups below use the absolute form.
    const std::u16string path =
        !book.empty() && book[0] == '/' ? pf::FromUTF8(book) : database.getPathAbsoluted(pf::FromUTF8(book));
    const std::shared_ptr<BookBaseFullInfo> stored = database.getFileBaseFullInfoByPath(path);
    if (!stored)
        return Fail(err, book + ": not in the library");
    // The record may name a cover whose file is gone, so both the path and the file are tested
    // before building.
    std::string cover = pf::ToUTF8(database.getFileInfoByPath(path)->coverPath().value_or(u""));
    if (cover.empty() || !pf::CFileManager::Exists(cover)) {
        const std::shared_ptr<BookBaseFullInfo> full = model.generateBookFullInfo(path);
        if (!full)
            return Fail(err, book + ": not a book");
        // updateBookInfo receives the whole new record, so the group and date are carried over
        // from the stored one; without this the book would lose its place in the library.
        full->setGroupID(stored->groupID());
        full->setDate(stored->date());
        model.updateBookInfo(*full);
        cover = pf::ToUTF8(full->coverPath().value_or(u""));
    }
    // Tested again because the build may give no path, or one without a file behind it.
    if (cover.empty() || !pf::CFileManager::Exists(cover))
        return Fail(err, book + ": the kit gives no cover");
    if (!args.output.empty()) {
        pf::CFileManager::Remove(args.output);
        std::string error;
        if (pf::CFileManager::Copy(cover, args.output, &error) != 0)
            return Fail(err, args.output + ": cannot be written: " + error);
    }
    // Prints the library's own cover path even with -o, and only after the copy has succeeded.
    std::fprintf(out, "%s\n", cover.c_str());
    return kExitDone;
}

} // namespace

// The first family that claims the words wins, so the order of the tests counts if two ever accept
// the same verb. Import and read open their own container and start the kit themselves, so they
// must return before the setup below.
int RunLibraryKit(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    if (IsLibrarySettingsVerb(args))
        return RunLibrarySettings(args, out, err);
    if (IsLibraryFontsVerb(args))
        return RunLibraryFonts(args, out, err);
    if (IsLibraryStoreVerb(args))
        return RunLibraryStore(args, out, err);
    if (IsLibraryDownloadVerb(args))
        return RunLibraryDownload(args, out, err);
    if (IsLibraryReadVerb(args))
        return RunLibraryRead(args, out, err);
    if (IsLibraryImportVerb(args))
        return RunLibraryImport(args, out, err);
    KitArgs parsed;
    std::string error;
    if (!Parse(args, parsed, error))
        return Usage(err, error);
    pf::CAppContainer container;
    if (container.Open(parsed.home, &error) != 0)
        return Fail(err, "the container " + pf::CAppContainer::ResolveHome(parsed.home) + " cannot be made: " + error);
    ORGloble::setContainerHome(container.Home());
    const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
    // Tested before the model exists, because opening it is what makes a database: cover asks for
    // an existing one, scan may start a new one.
    if (parsed.sub == "cover" && !pf::CFileManager::Exists(file))
        return Fail(err, file + ": no library database (orvia library scan makes one)");
    if (!OrviaKit::initialize())
        return Fail(err, "the reading kit does not start (resource folder?)");
    // Once the kit has started, each path runs through to destroy, a failed database open
    // included.
    int result = kExitFailed;
    {
        BookSrcData model;
        // No book is read here: the kit's annotation store is left off the
        // connection, which closes before the kit stops.
        model.setDatabaseOpener([&file] { return std::make_shared<BookDatabase>(file); });
        model.initMembers();
        if (model.bookDatabaseQuery()->openResult() != 0)
            result = Fail(err, model.bookDatabaseQuery()->openError());
        else
            result = parsed.sub == "scan" ? Scan(model, out) : Cover(model, parsed, out, err);
    }
    // The block above has already destroyed the model and its connection; moving this call inside
    // would stop the kit under them.
    OrviaKit::destroy();
    return result;
}
