/*
 * Turns the words after a command's name into a CommandArgs, or into one error sentence, and
 * builds the help from the same tables. ParseCommandArgs sets the defaults, looks for a help
 * request, then sorts the words into options and operands; FindOption picks the table row and
 * ApplyOption checks and stores the value. CheckOperands then takes the book and the search text.
 * Parsing, the usage text and the list of option words all read kCommands and kOptions, so a new
 * row shows up in each of them, while a new Option also needs its case in ApplyOption.
 */
#include "tools/orvia/CommandLine.h"

#include <charconv>
#include <memory>

#include "Engine/Base/Charset.h"

namespace {

// The limits are inclusive and hold for each side of the page.
constexpr int kMaxPageSide = 8192;
// The error sentence for --font-size spells this number out, so the two change together.
constexpr double kMaxFontSize = 512;
// Bounds chapter numbers as well, since both kinds of range go through ParsePages.
constexpr int kMaxPage = 1000000;
constexpr int kMaxDpi = 9600;
constexpr int kMaxContext = 1000;
// Where the help of an option starts in the usage text.
constexpr size_t kHelpColumn = 24;

// One bit per command, so that an option row can name several commands in one mask. The
// enumerators must stay below the number of bits in an unsigned.
constexpr unsigned Bit(OrviaCommand command) { return 1u << static_cast<unsigned>(command); }
// A new command has to be added here too, or the options meant for all commands would be unknown
// to it.
constexpr unsigned kEveryCommand = Bit(OrviaCommand::kRender) | Bit(OrviaCommand::kInfo) | Bit(OrviaCommand::kToc) |
                                   Bit(OrviaCommand::kText) | Bit(OrviaCommand::kSearch);

// The order of the rows is the order of the printed command list, and the first row is RowOf's
// fallback. A summary must start with a small letter a to z and carry no full stop, because
// CommandUsage makes that letter a capital and adds the stop.
const struct CommandRow {
    OrviaCommand command;
    const char* name;
    const char* operands;
    const char* summary; // a line in the list of commands
    const char* detail;  // the output's form, in the command's help
} kCommands[] = {
    {OrviaCommand::kRender, "render", "BOOK", "write pages of the book as PNG files", ""},
    {OrviaCommand::kInfo, "info", "BOOK", "print facts about the book",
     "A \"Name: value\" line each, with pdfinfo's names where they share one (Title, Author,\n"
     "Pages, Page size, File size...).\n"},
    {OrviaCommand::kToc, "toc", "BOOK", "print the table of contents",
     "An item a line: two spaces of indent per level, the title, a TAB and the page number\n"
     "(\"-\" for an item without one).\n"},
    {OrviaCommand::kText, "text", "BOOK", "write the book's text as UTF-8", "A form feed stands between pages.\n"},
    {OrviaCommand::kSearch, "search", "BOOK TEXT...", "print where TEXT occurs in the book",
     "A line per place: the page number, a TAB and the text around it, \"...\" where it was\n"
     "cut short. Letters are compared as they are. Several words are joined by spaces.\n"
     "PDF and VELM books: a line per match: the page number, a TAB, the match's rectangles in page\n"
     "points (left,bottom,right,top; y from 0 at the page's top down to minus its height), a TAB\n"
     "and the text around it with the match in [[ ]]; several words are each looked for and the\n"
     "earliest is taken. The last line gives the number of matches.\n"},
};

// Names what an option sets, not a row of the table: --pages has four rows with different help,
// all leading to kPages.
enum class Option {
    kSize,
    kFontSize,
    kFont,
    kPages,
    kChapters,
    kOutput,
    kPassword,
    kDpi,
    kLinks,
    kAnnots,
    kCase,
    kWholeWord,
    kContext,
    kReflow
};

// The layout options are taken by every command: page numbers of a
// reflowed book depend on them.
const struct OptionRow {
    // Rows that share a name must not share a command, since FindOption takes the first that fits
    // and the help would list the option twice. Rows are shown in the help in this order.
    Option option;
    const char* name;
    const char* shortName; // null when there is none
    const char* value;     // null for an option that takes no value
    unsigned commands;
    const char* help;
} kOptions[] = {
    {Option::kSize, "--size", nullptr, "WxH", kEveryCommand, "page size in pixels (default 600x800)"},
    {Option::kFontSize, "--font-size", nullptr, "PX", kEveryCommand, "text size in pixels (default 16)"},
    {Option::kFont, "--font", nullptr, "FILE", kEveryCommand,
     "one font file for all text instead of the default fonts"},
    {Option::kPages, "--pages", nullptr, "N[-M]", Bit(OrviaCommand::kRender), "pages to write, from 1 (default 1)"},
    {Option::kPages, "--pages", nullptr, "N[-M]", Bit(OrviaCommand::kText), "pages to write, from 1 (default all)"},
    {Option::kPages, "--pages", nullptr, "N[-M]", Bit(OrviaCommand::kInfo),
     "also a line per page: visible size in points, rotation, user unit (PDF)"},
    {Option::kChapters, "--chapters", nullptr, "A[-B]", Bit(OrviaCommand::kText),
     "EPUB books: the spine chapters to write, from 1 (default all)"},
    {Option::kChapters, "--chapters", nullptr, "A[-B]", Bit(OrviaCommand::kInfo),
     "EPUB books: also a line with the page count of each of these spine chapters"},
    {Option::kPassword, "--password", nullptr, "PW", kEveryCommand, "the password of a protected book"},
    {Option::kLinks, "--links", nullptr, nullptr, Bit(OrviaCommand::kInfo),
     "PDF books, with --pages: also each page's links (rectangle and target)"},
    {Option::kAnnots, "--annots", nullptr, nullptr, Bit(OrviaCommand::kInfo),
     "PDF books, with --pages: also each page's annotations (kind, rectangle, author, contents...)"},
    {Option::kReflow, "--reflow", nullptr, nullptr, Bit(OrviaCommand::kToc),
     "VELM books: the sections of the book's story, each with the page of its first paragraph"},
    {Option::kReflow, "--reflow", nullptr, nullptr,
     Bit(OrviaCommand::kRender) | Bit(OrviaCommand::kInfo) | Bit(OrviaCommand::kText) | Bit(OrviaCommand::kSearch),
     "VELM books: the book's story laid out again into pages of --size and --font-size (--dpi default 96)"},
    {Option::kOutput, "--output", "-o", "PATTERN", Bit(OrviaCommand::kRender),
     "output files: %d becomes the page number, %% a percent sign (default page-%d.png)"},
    {Option::kOutput, "--output", "-o", "FILE", Bit(OrviaCommand::kText),
     "output file, - for standard output (default -)"},
    {Option::kPages, "--pages", nullptr, "N[-M]", Bit(OrviaCommand::kSearch),
     "PDF and VELM books: pages to search, from 1 (default all)"},
    {Option::kCase, "--case", nullptr, nullptr, Bit(OrviaCommand::kSearch),
     "PDF and VELM books: letters compared as they are (default: A-Z match a-z)"},
    {Option::kWholeWord, "--whole-word", nullptr, nullptr, Bit(OrviaCommand::kSearch),
     "PDF and VELM books: a match may not stand inside a word of letters and digits"},
    {Option::kContext, "--context", nullptr, "N", Bit(OrviaCommand::kSearch),
     "PDF and VELM books: characters of text around a match, 0 to 1000 (default 20)"},
    {Option::kDpi, "--dpi", nullptr, "N", Bit(OrviaCommand::kRender),
     "PDF books: pixels per inch, 1 to 9600 (default 150); files ending .ppm or .pgm are written as binary "
     "RGB or grey"},
};

// Looks up the table row of a command; the reference stays valid, as the table lives as long as
// the program.
const CommandRow& RowOf(OrviaCommand command)
{
    for (const CommandRow& row : kCommands) {
        if (row.command == command) {
            return row;
        }
    }
    // Reached for a value without a row, so that callers get a usable row in any case.
    return kCommands[0];
}

// The name and the command must both fit. An option of another command is therefore unknown here:
// --dpi is found for render but not for text. Null means no row fits.
const OptionRow* FindOption(OrviaCommand command, const std::string& word)
{
    for (const OptionRow& row : kOptions) {
        if ((row.commands & Bit(command)) != 0 &&
            (word == row.name || (row.shortName != nullptr && word == row.shortName))) {
            return &row;
        }
    }
    return nullptr;
}

// Accepts a text only if all of it is a number: "12x", " 12", "+12", an empty text and a value too
// large for T are refused. from_chars ignores the locale, so the decimal sign is a point. A
// refused text may still have changed value, as "12x" stores 12.
template <typename T>
bool ParseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first small x, so "600x800" gives 600 and 800. A second x stays in the height's
// text and makes it fail as a number.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    return x != std::string::npos && ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= kMaxPageSide && height <= kMaxPageSide;
}

// Reads "5" as 5 to 5 and "3-7" as 3 to 7. "-3" and "3-" fail on the empty side of the dash, and
// "7-3" fails the order check.
bool ParsePages(const std::string& text, int& first, int& last)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseNumber(text, first)) {
            return false;
        }
        last = first;
    } else if (!ParseNumber(text.substr(0, dash), first) || !ParseNumber(text.substr(dash + 1), last)) {
        return false;
    }
    return first >= 1 && last >= first && last <= kMaxPage;
}

// Checks one option's value and stores it. On failure it fills error and returns false, and parsed
// may then hold part of the bad value. When an option is repeated, the later value replaces the
// earlier one.
bool ApplyOption(const OptionRow& row, const std::string& word, const std::string& value, CommandArgs& parsed,
                 std::string& error)
{
    switch (row.option) {
    case Option::kSize:
        if (!ParseSize(value, parsed.width, parsed.height)) {
            error = "bad --size '" + value + "': expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPageSide);
            return false;
        }
        return true;
    case Option::kFontSize:
        // The range test is written as a negation so that "nan", which from_chars accepts for a
        // double, is refused too: comparisons with it are false.
        if (!ParseNumber(value, parsed.fontSize) || !(parsed.fontSize >= 1 && parsed.fontSize <= kMaxFontSize)) {
            error = "bad --font-size '" + value + "': expected a number of pixels from 1 to 512";
            return false;
        }
        return true;
    case Option::kFont:
        if (value.empty()) {
            error = "--font needs a file";
            return false;
        }
        parsed.font = value;
        return true;
    case Option::kPages:
        if (!ParsePages(value, parsed.firstPage, parsed.lastPage)) {
            error = "bad --pages '" + value + "': expected N or N-M with 1 <= N <= M";
            return false;
        }
        // From here on firstPage and lastPage count; while allPages is set, text and search go by
        // the whole book instead.
        parsed.allPages = false;
        return true;
    case Option::kChapters:
        if (!ParsePages(value, parsed.firstChapter, parsed.lastChapter)) {
            error = "bad --chapters '" + value + "': expected A or A-B with 1 <= A <= B";
            return false;
        }
        parsed.chaptersGiven = true;
        return true;
    case Option::kDpi:
        if (!ParseNumber(value, parsed.dpi) || parsed.dpi < 1 || parsed.dpi > kMaxDpi) {
            error = "bad --dpi '" + value + "': expected a whole number from 1 to " + std::to_string(kMaxDpi);
            return false;
        }
        // Remembered apart from the number, because the default differs: the help gives 150 for
        // PDF pages but 96 with --reflow, and the number alone would not tell a default from a
        // given value.
        parsed.dpiGiven = true;
        return true;
    case Option::kCase:
        parsed.caseSensitive = true;
        return true;
    case Option::kWholeWord:
        parsed.wholeWord = true;
        return true;
    case Option::kContext:
        if (!ParseNumber(value, parsed.context) || parsed.context < 0 || parsed.context > kMaxContext) {
            error = "bad --context '" + value + "': expected a whole number from 0 to " + std::to_string(kMaxContext);
            return false;
        }
        return true;
    case Option::kLinks:
        parsed.links = true;
        return true;
    case Option::kAnnots:
        parsed.annots = true;
        return true;
    case Option::kReflow:
        parsed.reflow = true;
        return true;
    // An empty password is accepted; hasPassword tells it from no password at all.
    case Option::kPassword:
        parsed.password = value;
        parsed.hasPassword = true;
        return true;
    case Option::kOutput:
        if (value.empty()) {
            // Uses the word as typed, so the message names -o or --output as the user wrote it.
            error = word + " needs a file name";
            return false;
        }
        parsed.output = value;
        return true;
    }
    return false;
}

// Takes the first operand as the book. For search the rest become the query, while the other
// commands refuse a second operand.
bool CheckOperands(OrviaCommand command, const std::vector<std::string>& operands, CommandArgs& parsed,
                   std::string& error)
{
    if (operands.empty()) {
        error = "no book given";
        return false;
    }
    parsed.book = operands[0];
    // Search has no upper limit on its operands, so the count itself is the limit.
    const size_t wanted = command == OrviaCommand::kSearch ? operands.size() : 1;
    if (operands.size() > wanted) {
        error = wanted == 1 ? "more than one book given (" + operands[0] + ", " + operands[1] + ")"
                            : "unexpected argument '" + operands[2] + "'";
        return false;
    }
    if (command == OrviaCommand::kSearch) {
        if (operands.size() < 2) {
            error = "no search text given";
            return false;
        }
        std::string query;
        for (size_t i = 1; i < operands.size(); ++i) {
            // An empty word is refused alone or among others; joined, it would only leave a stray
            // blank in the query.
            if (operands[i].empty()) {
                error = "the search text is empty";
                return false;
            }
            // The words are joined by single blanks: red and fox give "red fox".
            query += (i > 1 ? " " : "") + operands[i];
        }
        // Decoded only to find out whether the text is valid UTF-8. The wide copy is freed at the
        // end of the block and the query is kept as UTF-8.
        wchar_t* decoded = nullptr;
        const int length = UTF8ToWideAlloc(&decoded, query.c_str(), -1);
        std::unique_ptr<wchar_t[]> owned(decoded);
        if (length <= 0) {
            error = "the search text is not UTF-8";
            return false;
        }
        parsed.query = query;
        // The book is not counted. A quoted text of several words is one operand and counts as 1.
        parsed.queryWords = static_cast<int>(operands.size() - 1);
    }
    return true;
}

// Lays out one help line with at least two blanks between the columns.
std::string Column(const std::string& left, const std::string& right)
{
    std::string line = "  " + left;
    // "  --size WxH" is 12 characters long and gets 12 blanks to reach column 24. A left part of
    // 23 or more gets two blanks, and its help starts further right.
    line += line.size() + 1 < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : std::string("  ");
    return line + right + "\n";
}

} // namespace

// Matches the whole name with its case; when none fits, command is left as it was.
bool FindCommand(const std::string& name, OrviaCommand& command)
{
    for (const CommandRow& row : kCommands) {
        if (name == row.name) {
            command = row.command;
            return true;
        }
    }
    return false;
}

const char* CommandName(OrviaCommand command) { return RowOf(command).name; }

// Fills the page number into an output pattern: "page-%d.png" gives "page-12.png" for page 12, and
// "%%" gives one percent sign. %d may occur more than once.
std::string PageFileName(const std::string& pattern, int page)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            out += std::to_string(page);
            // Steps over the character after the percent sign, which was used up with it.
            ++i;
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            // A percent sign at the end or before another character spoils the whole pattern. The
            // empty result is the error mark that ParseCommandArgs tests for.
            return std::string();
        }
    }
    return out;
}

// Returns true with parsed filled, or false with a sentence in error. Parsed may be half filled
// after a failure.
bool ParseCommandArgs(OrviaCommand command, const std::vector<std::string>& args, CommandArgs& parsed,
                      std::string& error)
{
    // Starts from fresh defaults, so nothing of an earlier parse in the same object stays.
    parsed = CommandArgs{};
    parsed.command = command;
    // The default output and page range depend on the command: render writes page files for its
    // default range, the others cover the whole book and write to standard output.
    parsed.output = command == OrviaCommand::kRender ? "page-%d.png" : "-";
    parsed.allPages = command != OrviaCommand::kRender;
    // Help is looked for before anything else, so it is answered even when the book is absent or
    // another option is wrong. Parsing then stops here with true, and the caller must look at help
    // before using the other fields.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            return true;
        }
    }

    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A single "-" and an empty argument count as operands, as does anything after "--", even
        // if it starts with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        std::string word = arg;
        std::string value;
        const size_t equals = arg.find('=');
        // Only the long form is split at "=". In "-o=x" the whole word is looked up as an option
        // name.
        const bool inlineValue = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (inlineValue) {
            word = arg.substr(0, equals);
            // The split is at the first "=", so --password=a=b gives the value "a=b".
            value = arg.substr(equals + 1);
        }
        const OptionRow* row = FindOption(command, word);
        if (row == nullptr) {
            error = "unknown option " + word;
            return false;
        }
        if (row->value == nullptr) {
            if (inlineValue) {
                error = word + " takes no value";
                return false;
            }
        } else if (!inlineValue) {
            // The next argument is taken as the value whatever it looks like, which lets "-o -"
            // name standard output; moving i on keeps it from being read again.
            if (i + 1 >= args.size()) {
                error = word + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (!ApplyOption(*row, word, value, parsed, error)) {
            return false;
        }
    }
    if (!CheckOperands(command, operands, parsed, error)) {
        return false;
    }
    // These checks wait until all options are read, since -o and --pages may come in either order.
    if (command == OrviaCommand::kRender) {
        if (PageFileName(parsed.output, 1).empty()) {
            error = "bad -o '" + parsed.output + "': only %d and %% may follow '%'";
            return false;
        }
        // Names for pages 1 and 2 are compared to see whether the pattern depends on the page.
        // "cover.png" does not, so with several pages each file would replace the one before; for
        // a single page it is allowed.
        if (parsed.lastPage > parsed.firstPage && PageFileName(parsed.output, 1) == PageFileName(parsed.output, 2)) {
            error = "-o '" + parsed.output + "' needs %d to name more than one page";
            return false;
        }
    }
    return true;
}

// Builds a command's help from its row and the option rows that carry its bit.
std::string CommandUsage(OrviaCommand command)
{
    const CommandRow& described = RowOf(command);
    std::string usage = std::string("usage: orvia ") + described.name + " " + described.operands + " [options]\n";
    std::string summary = described.summary;
    // Makes the first letter a capital by its distance in ASCII, turning "print" into "Print".
    summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
    usage += summary + ".\n" + described.detail + "\noptions:\n";
    for (const OptionRow& row : kOptions) {
        if ((row.commands & Bit(command)) == 0) {
            continue;
        }
        // A row with a short name is shown as "-o, --output PATTERN", one without as "--size WxH".
        const std::string names =
            row.shortName != nullptr ? std::string(row.shortName) + ", " + row.name : std::string(row.name);
        usage += Column(row.value != nullptr ? names + " " + row.value : names, row.help);
    }
    // These two lines are added by hand because ParseCommandArgs handles the words itself and the
    // table has no rows for them.
    usage += Column("-h, --help", "show this help and exit");
    usage += Column("--", "end of the options: what follows is " + std::string(described.operands) +
                              " even when it starts with '-'");
    usage += "An option's value may also follow it after '=' (--size=600x800).\n";
    return usage;
}

// One line per command in table order, in the same columns as the option help.
std::string CommandList()
{
    std::string list;
    for (const CommandRow& row : kCommands) {
        list += Column(std::string(row.name) + " " + row.operands, row.summary);
    }
    return list;
}

// Starts with the three words the table does not hold, then adds the long and short names the
// command accepts. Values and their "=" form are left out.
std::vector<std::string> CommandOptionWords(OrviaCommand command)
{
    std::vector<std::string> words{"--help", "-h", "--"};
    for (const OptionRow& row : kOptions) {
        if ((row.commands & Bit(command)) != 0) {
            words.emplace_back(row.name);
            if (row.shortName != nullptr) {
                words.emplace_back(row.shortName);
            }
        }
    }
    return words;
}
