/*
 * Turns a script of one step per line into a list of steps and plays that list on a host.
 * ParseReadScript splits a line into words, finds the verb's row in kLines and lets that row's
 * parser check the words and fill a CReadStep, so a malformed line is refused before a step
 * reaches the host. RunReadScript then hands the steps over in order, asking the host's consent
 * before each one and telling it after each one that succeeded. Both stop at the first failure
 * with a message that starts with the script's line number.
 */
#include "tools/common/ReadScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Touch coordinates past this are no place on any screen.
constexpr double kFarthest = 100000;
// A wait or a pinch scale beyond these is a mistake, not a script.
constexpr double kLongestWait = 3600;
constexpr double kLargestPinch = 100;

// Accepts the text only if strtod uses it up: "12px" stops at the p and is refused. The empty text
// needs its own test, since strtod would stop at its start, which is also its end, and give 0.
// errno is cleared first because strtod sets it on a range error but never resets it, and isfinite
// turns away "inf" and "nan", which strtod reads. The value may be overwritten even when the
// answer is false.
bool ReadNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Splits at the first comma, so "1,2,3" leaves "2,3" as the second number and is refused. Negative
// coordinates are allowed, down to the same distance as positive ones.
bool ReadPoint(const std::string& text, CReadPoint& point)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    return ReadNumber(text.substr(0, comma), point.x) && ReadNumber(text.substr(comma + 1), point.y) &&
           std::fabs(point.x) <= kFarthest && std::fabs(point.y) <= kFarthest;
}

using Words = std::vector<std::string>;
using Parser = bool (*)(const Words& words, CReadStep& step, std::string& why);

// Shared by tap, double-tap and long-press, hence the verb in the message comes from w[0]. That
// word is there in each parser, because ParseReadScript skips lines without words.
bool OnePoint(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() != 2 || !ReadPoint(w[1], step.a)) {
        why = "expected " + w[0] + " X,Y";
        return false;
    }
    return true;
}

bool DragLine(const Words& w, CReadStep& step, std::string& why)
{
    // A fourth word counts only if it is exactly "fling"; with another word there the line is
    // refused rather than run as a plain drag.
    const bool fling = w.size() == 4 && w[3] == "fling";
    if ((w.size() != 3 && !fling) || !ReadPoint(w[1], step.a) || !ReadPoint(w[2], step.b)) {
        why = "expected drag X1,Y1 X2,Y2 [fling]";
        return false;
    }
    step.fling = fling;
    return true;
}

bool PinchLine(const Words& w, CReadStep& step, std::string& why)
{
    // The word count is tested first, so w[1] and w[2] are not touched on a short line. A scale of
    // 0.5 passes, while 0 and 100.5 do not.
    if (w.size() != 3 || !ReadPoint(w[1], step.a) || !ReadNumber(w[2], step.value) || step.value <= 0 ||
        step.value > kLargestPinch) {
        why = "expected pinch X,Y SCALE (a scale above 0)";
        return false;
    }
    return true;
}

bool WaitLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() != 2 || !ReadNumber(w[1], step.value) || step.value < 0 || step.value > kLongestWait) {
        why = "expected wait SECONDS";
        return false;
    }
    return true;
}

bool GotoLine(const Words& w, CReadStep& step, std::string& why)
{
    // The pairs are checked for form only; which keys mean something is left to the host's Goto.
    if (w.size() != 2 || !ParsePositionPairs(w[1], step.pairs)) {
        why = "expected goto KEY=VALUE,...";
        return false;
    }
    return true;
}

bool StrategyLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() != 2 || (w[1] != "fixed" && w[1] != "reflow")) {
        why = "expected strategy fixed|reflow";
        return false;
    }
    step.text = w[1];
    return true;
}

// The table gives both forms the kind kBookmarkAdd, so the delete form has to set its own kind
// here.
bool BookmarkLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() == 2 && w[1] == "add") {
        step.kind = CReadStep::EKind::kBookmarkAdd;
        return true;
    }
    double index = 0;
    // The index must be whole and may be -1. The upper bound keeps it within an int, to which
    // RunReadScript casts it.
    if (w.size() == 3 && w[1] == "delete" && ReadNumber(w[2], index) && index == std::floor(index) && index >= -1 &&
        index < 1e9) {
        step.kind = CReadStep::EKind::kBookmarkDelete;
        step.value = index;
        return true;
    }
    why = "expected bookmark add, or bookmark delete N";
    return false;
}

bool Bare(const Words& w, CReadStep&, std::string& why)
{
    if (w.size() != 1) {
        why = w[0] + " takes nothing";
        return false;
    }
    return true;
}

// Takes exactly four numbers, X,Y,W,H. X and Y may be negative, but width and height may not; zero
// is allowed for both.
bool ReadRect(const std::string& text, CReadRect& r)
{
    std::stringstream parts(text);
    std::string part;
    double v[4] = {};
    int n = 0;
    while (std::getline(parts, part, ',')) {
        // The test for a fifth part comes first, as it keeps v[n] from being reached past the
        // array's end.
        if (n == 4 || !ReadNumber(part, v[n]) || std::fabs(v[n]) > kFarthest)
            return false;
        ++n;
    }
    if (n != 4 || v[2] < 0 || v[3] < 0)
        return false;
    r = {v[0], v[1], v[2], v[3]};
    return true;
}

// crops TYPE [ODD [EVEN]] [parity]: one rectangle crops both kinds of
// page alike.
bool CropsLine(const Words& w, CReadStep& step, std::string& why)
{
    // Set at the start so that each refusal below carries it; the caller reads it only when the
    // answer is false.
    why = "expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]";
    size_t end = w.size();
    // The last word is taken as the flag only after a type: "crops parity" keeps both words and
    // fails as a wrong type. For "crops 2 0,0,10,10 parity", end drops from 4 to 3, which leaves
    // one rectangle to read.
    step.parity = end > 2 && w[end - 1] == "parity";
    if (step.parity)
        --end;
    if (end < 2 || end > 4 || (w[1] != "0" && w[1] != "1" && w[1] != "2"))
        return false;
    step.value = w[1][0] - '0';
    if (end > 2 && !ReadRect(w[2], step.odd))
        return false;
    // Copied before the optional second rectangle is read, so that one given rectangle serves both
    // kinds of page. With none given, both keep the values a new step starts with.
    step.even = step.odd;
    if (end > 3 && !ReadRect(w[3], step.even))
        return false;
    return true;
}

bool PageImageLine(const Words& w, CReadStep& step, std::string& why)
{
    double page = 0;
    // A wrong word count gives npos just as a missing x does, so the single test below covers both
    // before w[1] or w[2] is used. In "800x600" the x is at 3, which gives 800 and 600.
    const size_t x = w.size() == 4 ? w[2].find('x') : std::string::npos;
    // The page counts from 1 and must be whole, within what an int holds. The sizes are not tested
    // for being whole, only for their range.
    if (x == std::string::npos || !ReadNumber(w[1], page) || page != std::floor(page) || page < 1 || page > 1e9 ||
        !ReadNumber(w[2].substr(0, x), step.width) || !ReadNumber(w[2].substr(x + 1), step.height) || step.width < 1 ||
        step.height < 1 || step.width > 8192 || step.height > 8192) {
        why = "expected page-image N WxH FILE (sizes 1 to 8192)";
        return false;
    }
    step.value = page;
    step.text = w[3];
    return true;
}

bool SearchLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() != 2) {
        why = "expected search WORD";
        return false;
    }
    step.text = w[1];
    return true;
}

// ---- text selection ----

bool HandleLine(const Words& w, CReadStep& step, std::string& why)
{
    // Only these two words get through, so RunReadScript can compare the text with "end" and take
    // the other case as the start handle.
    if (w.size() != 3 || (w[1] != "start" && w[1] != "end") || !ReadPoint(w[2], step.a)) {
        why = "expected handle start|end X,Y";
        return false;
    }
    step.text = w[1];
    return true;
}

bool MenuLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() != 2) {
        why = "expected menu KEY";
        return false;
    }
    step.text = w[1];
    return true;
}

bool MarkLine(const Words& w, CReadStep& step, std::string& why)
{
    // Uses the same KEY=VALUE form as goto, so both verbs follow the rules of ParsePositionPairs.
    if (w.size() != 2 || !ParsePositionPairs(w[1], step.pairs)) {
        why = "expected mark KEY=VALUE,...";
        return false;
    }
    return true;
}

// "print" alone prints the position, "print selection" the selection.
bool PrintLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() == 2 && w[1] == "selection") {
        step.kind = CReadStep::EKind::kPrintSelection;
        return true;
    }
    // Anything but "selection" goes to Bare, which accepts the lone verb and leaves the kind from
    // the table, kPrint.
    return Bare(w, step, why);
}

// ---- the application's words ----

bool IntegerWord(const std::string& text, double low, double high, double& value)
{
    return ReadNumber(text, value) && value == std::floor(value) && value >= low && value <= high;
}

bool TagLine(const Words& w, CReadStep& step, std::string& why)
{
    // The bounds are those of a signed 32-bit integer, so negative tags are allowed.
    if (w.size() != 2 || !IntegerWord(w[1], -2147483648.0, 2147483647.0, step.value)) {
        why = "expected tap-tag TAG";
        return false;
    }
    return true;
}

// ---- annotations ----

bool DrawLine(const Words& w, CReadStep& step, std::string& why)
{
    // An empty list is the sign of failure: it stays empty when no point is given, and one bad
    // point empties it again, so a stroke is never kept in part. A single point is enough.
    step.points.clear();
    for (size_t i = 1; i < w.size(); ++i) {
        CReadPoint p;
        if (!ReadPoint(w[i], p)) {
            step.points.clear();
            break;
        }
        step.points.push_back(p);
    }
    if (step.points.empty()) {
        why = "expected draw X1,Y1 X2,Y2 ...";
        return false;
    }
    return true;
}

bool TypeLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() < 2) {
        why = "expected type TEXT";
        return false;
    }
    // The line arrives split at white space, so a run of spaces or tabs between words becomes one
    // space and those at the ends are lost. The text is appended to, which relies on the step
    // being new.
    for (size_t i = 1; i < w.size(); ++i)
        step.text += (i > 1 ? " " : "") + w[i];
    return true;
}

// open BOOK, handin FILE: the rest of the line is the path.
bool PathLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() < 2) {
        // The message names a book for open and a file for the other verb that uses this parser,
        // handin.
        why = "expected " + w[0] + (w[0] == "open" ? " BOOK" : " FILE");
        return false;
    }
    for (size_t i = 1; i < w.size(); ++i)
        step.text += (i > 1 ? " " : "") + w[i];
    return true;
}

// store-list URL: one address.
bool StoreListLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() != 2) {
        why = "expected store-list URL";
        return false;
    }
    step.text = w[1];
    return true;
}

bool OptionLine(const Words& w, CReadStep& step, std::string& why)
{
    // Rows count from 0, so "option 0" is valid and 99 is the highest.
    if (w.size() != 2 || !IntegerWord(w[1], 0, 99, step.value)) {
        why = "expected option N (the row)";
        return false;
    }
    return true;
}

bool OptionScreenLine(const Words& w, CReadStep& step, std::string& why)
{
    // Without N the value stays -1. As N may itself be negative, "option-screen CLASS -1" gives
    // the same step as leaving it out.
    step.value = -1;
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !IntegerWord(w[2], -99, 99, step.value))) {
        why = "expected option-screen CLASS [N]";
        return false;
    }
    step.text = w[1];
    return true;
}

bool ButtonLine(const Words& w, CReadStep& step, std::string& why)
{
    // Serves alert and sheet alike; the index starts at 0, and whether such a button exists is for
    // the host to find out.
    if (w.size() != 2 || !IntegerWord(w[1], 0, 99, step.value)) {
        why = "expected " + w[0] + " N (the button's index)";
        return false;
    }
    return true;
}

bool RotateLine(const Words& w, CReadStep& step, std::string& why)
{
    // The range starts at 1, unlike the row and button numbers, so 0 is refused.
    if (w.size() != 2 || !IntegerWord(w[1], 1, 4, step.value)) {
        why = "expected rotate 1-4";
        return false;
    }
    return true;
}

// A file name inside the snapshot folder: no folders, no hidden names.
bool FileNameLine(const Words& w, CReadStep& step, std::string& why)
{
    // The first-character test turns away "." and ".." as well as hidden names, and the loop's
    // character set has no slash, so the name cannot lead into another folder. Later dots are
    // fine, as in "page.1.png".
    bool plain = w.size() == 2 && !w[1].empty() && w[1][0] != '.' && w[1].size() <= 128;
    for (size_t i = 0; plain && i < w[1].size(); ++i) {
        const char c = w[1][i];
        // The cast is needed because isalnum is undefined for negative values other than EOF,
        // which a plain char may hold for bytes above 127.
        plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    }
    if (!plain) {
        why = "expected " + w[0] + " NAME (letters, digits, '.', '-', '_')";
        return false;
    }
    step.text = w[1];
    return true;
}

// The note's text is the rest of the line, its words joined by one space.
bool NoteLine(const Words& w, CReadStep& step, std::string& why)
{
    if (w.size() < 2) {
        why = "expected note TEXT";
        return false;
    }
    step.text = w[1];
    for (size_t i = 2; i < w.size(); ++i)
        step.text += " " + w[i];
    return true;
}

bool AnnotationsLine(const Words& w, CReadStep& step, std::string& why)
{
    // 0 stands for no number given, which is why a given N has to be at least 1. RunReadScript
    // passes the value on either way.
    step.value = 0;
    if (w.size() == 1)
        return true;
    if (w.size() == 2 && ReadNumber(w[1], step.value) && step.value == std::floor(step.value) && step.value >= 1 &&
        step.value < 1e9)
        return true;
    why = "expected annotations [N]";
    return false;
}

// pick, or pick NAME: a file name of the picker's folder.
bool PickLine(const Words& w, CReadStep& step, std::string& why)
{
    // Without a name the step's text stays empty, which is how the host can tell the two forms
    // apart.
    if (w.size() == 1)
        return true;
    // The name follows FileNameLine's rules, but its message is replaced, since here the name is
    // optional.
    if (!FileNameLine(w, step, why)) {
        why = "expected pick [NAME] (letters, digits, '.', '-', '_')";
        return false;
    }
    return true;
}

// Ties a verb to the kind its step starts with and to the parser for its words. The kind is set
// before the parser runs, so a parser may change it, as BookmarkLine and PrintLine do. A new kind
// needs a case in RunReadScript too, as its switch has no default.
struct CLineKind {
    const char* verb;
    CReadStep::EKind kind;
    Parser parse;
};

// The lines a script may have; later steps of the kit add rows here.
constexpr CLineKind kLines[] = {
    {"tap", CReadStep::EKind::kTap, OnePoint},
    {"double-tap", CReadStep::EKind::kDoubleTap, OnePoint},
    {"long-press", CReadStep::EKind::kLongPress, OnePoint},
    {"drag", CReadStep::EKind::kDrag, DragLine},
    {"pinch", CReadStep::EKind::kPinch, PinchLine},
    {"wait", CReadStep::EKind::kWait, WaitLine},
    {"goto", CReadStep::EKind::kGoto, GotoLine},
    {"strategy", CReadStep::EKind::kStrategy, StrategyLine},
    {"bookmark", CReadStep::EKind::kBookmarkAdd, BookmarkLine},
    {"update", CReadStep::EKind::kUpdate, Bare},
    {"print", CReadStep::EKind::kPrint, PrintLine},
    {"crops", CReadStep::EKind::kCrops, CropsLine},
    {"page-image", CReadStep::EKind::kPageImage, PageImageLine},
    {"search", CReadStep::EKind::kSearch, SearchLine},
    {"handle", CReadStep::EKind::kHandle, HandleLine},
    {"menu", CReadStep::EKind::kMenu, MenuLine},
    {"mark", CReadStep::EKind::kMark, MarkLine},
    {"paginate", CReadStep::EKind::kPaginate, Bare},
    // The application's words.
    {"tap-tag", CReadStep::EKind::kTapTag, TagLine},
    {"type", CReadStep::EKind::kType, TypeLine},
    {"alert", CReadStep::EKind::kAlert, ButtonLine},
    {"sheet", CReadStep::EKind::kSheet, ButtonLine},
    {"rotate", CReadStep::EKind::kRotate, RotateLine},
    {"background", CReadStep::EKind::kBackground, Bare},
    {"foreground", CReadStep::EKind::kForeground, Bare},
    {"snapshot", CReadStep::EKind::kSnapshot, FileNameLine},
    {"dump", CReadStep::EKind::kDump, FileNameLine},
    {"quit", CReadStep::EKind::kQuit, Bare},
    {"draw", CReadStep::EKind::kDraw, DrawLine},
    {"note", CReadStep::EKind::kNote, NoteLine},
    {"annotations", CReadStep::EKind::kAnnotations, AnnotationsLine},
    {"video", CReadStep::EKind::kVideo, Bare},
    {"open", CReadStep::EKind::kOpen, PathLine},
    {"handin", CReadStep::EKind::kHandin, PathLine},
    {"return", CReadStep::EKind::kReturn, Bare},
    {"option", CReadStep::EKind::kOption, OptionLine},
    {"option-screen", CReadStep::EKind::kOptionScreen, OptionScreenLine},
    {"format-screen", CReadStep::EKind::kFormatScreen, Bare},
    {"pick", CReadStep::EKind::kPick, PickLine},
    {"store-list", CReadStep::EKind::kStoreList, StoreListLine},
};

} // namespace

// Splits at commas, then each part at its first '=': "a=b=c" gives the key "a" and the value
// "b=c". A key may not be empty but a value may, and repeated keys are all kept in their order. On
// an empty part, as in "a=1,,b=2", it answers false, and the pairs read so far stay in the list.
bool ParsePositionPairs(const std::string& text, std::vector<std::pair<std::string, std::string>>& pairs)
{
    pairs.clear();
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const size_t equals = part.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        pairs.emplace_back(part.substr(0, equals), part.substr(equals + 1));
    }
    return !pairs.empty();
}

// Reads the whole script before anything is run. On failure the steps hold the lines before the
// bad one, so they are of use only when the answer is true. A script with only blank lines and
// comments succeeds with no steps.
bool ParseReadScript(const std::string& text, std::vector<CReadStep>& steps, std::string& error)
{
    steps.clear();
    std::stringstream lines(text);
    std::string line;
    size_t number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the script's text.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::stringstream in(line);
        Words words;
        std::string word;
        while (in >> word)
            words.push_back(word);
        // A '#' starts a comment only at the head of the first word; further along the line it
        // belongs to the step's words, as in "note see #4".
        if (words.empty() || words[0][0] == '#')
            continue;
        const CLineKind* kind = nullptr;
        for (const CLineKind& k : kLines) {
            if (words[0] == k.verb)
                kind = &k;
        }
        if (kind == nullptr) {
            error = "line " + std::to_string(number) + ": unknown step '" + words[0] + "'";
            return false;
        }
        // A new step for each line, so no text, points or flags carry over from the line before;
        // the parsers that append to the text depend on this.
        CReadStep step;
        step.kind = kind->kind;
        step.line = number;
        std::string why;
        if (!kind->parse(words, step, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

// Runs the steps in order and stops at the first one refused or failed. The steps before it are
// not undone, so false can mean that part of the script took effect.
bool RunReadScript(const std::vector<CReadStep>& steps, IReadScriptHost& host, std::string& error)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const CReadStep& s = steps[i];
        std::string refused;
        // Asked just before each step and not for the whole script in advance, so the host can
        // judge by the state the earlier steps left.
        if (!host.Accepts(s, refused)) {
            error = "line " + std::to_string(s.line) + ": " + refused;
            return false;
        }
        switch (s.kind) {
        case CReadStep::EKind::kTap:
            host.Tap(s.a);
            break;
        case CReadStep::EKind::kDoubleTap:
            host.DoubleTap(s.a);
            break;
        case CReadStep::EKind::kLongPress:
            host.LongPress(s.a);
            break;
        case CReadStep::EKind::kDrag:
            host.Drag(s.a, s.b, s.fling);
            break;
        case CReadStep::EKind::kPinch:
            host.Pinch(s.a, s.value);
            break;
        case CReadStep::EKind::kWait:
            host.Wait(s.value);
            break;
        case CReadStep::EKind::kGoto:
            host.Goto(s.pairs);
            break;
        case CReadStep::EKind::kStrategy:
            // The parser checks only the word; whether the open book offers that strategy is known
            // to the host alone.
            if (!host.Strategy(s.text)) {
                error = "line " + std::to_string(s.line) + ": the book has no " + s.text + " strategy";
                return false;
            }
            break;
        case CReadStep::EKind::kBookmarkAdd:
            host.AddBookmark();
            break;
        case CReadStep::EKind::kBookmarkDelete:
            // The parser has limited the value to whole numbers from -1 to below 1e9, so the cast
            // to int loses nothing.
            host.DeleteBookmark(static_cast<int>(s.value));
            break;
        case CReadStep::EKind::kUpdate:
            host.Update();
            break;
        case CReadStep::EKind::kPrint:
            host.Print();
            break;
        case CReadStep::EKind::kCrops:
            host.Crops(static_cast<int>(s.value), s.odd, s.even, s.parity);
            break;
        case CReadStep::EKind::kPageImage:
            // The step's numbers were read as doubles; the page is whole and at most 1e9, so it
            // fits the int. If the host writes no image, the script ends here.
            if (!host.PageImage(static_cast<int>(s.value), s.width, s.height, s.text)) {
                error = "line " + std::to_string(s.line) + ": no image of page " +
                        std::to_string(static_cast<int>(s.value)) + " written to " + s.text;
                return false;
            }
            break;
        case CReadStep::EKind::kSearch:
            host.Search(s.text);
            break;
        case CReadStep::EKind::kHandle:
        case CReadStep::EKind::kMenu: {
            std::string why;
            // Both calls answer in the same way, with false and a reason, so the two kinds share
            // the error path below.
            const bool done = s.kind == CReadStep::EKind::kHandle ? host.DragHandle(s.text == "end", s.a, why)
                                                                  : host.ChooseMenu(s.text, why);
            if (!done) {
                error = "line " + std::to_string(s.line) + ": " + why;
                return false;
            }
            break;
        }
        case CReadStep::EKind::kMark:
            host.Mark(s.pairs);
            break;
        case CReadStep::EKind::kPrintSelection:
            host.PrintSelection();
            break;
        case CReadStep::EKind::kPaginate:
            host.Paginate();
            break;
        case CReadStep::EKind::kTapTag:
        case CReadStep::EKind::kType:
        case CReadStep::EKind::kAlert:
        case CReadStep::EKind::kSheet:
        case CReadStep::EKind::kRotate:
        case CReadStep::EKind::kBackground:
        case CReadStep::EKind::kForeground:
        case CReadStep::EKind::kSnapshot:
        case CReadStep::EKind::kDump:
        case CReadStep::EKind::kOpen:
        case CReadStep::EKind::kHandin:
        case CReadStep::EKind::kReturn:
        case CReadStep::EKind::kOption:
        case CReadStep::EKind::kOptionScreen:
        case CReadStep::EKind::kFormatScreen:
        case CReadStep::EKind::kPick:
        case CReadStep::EKind::kStoreList:
        case CReadStep::EKind::kQuit: {
            std::string why;
            // The application's verbs pass on the whole step, and the host tells them apart by its
            // kind. Quit is one of them and does not end this loop: steps after it are still put
            // to Accepts.
            if (!host.AppStep(s, why)) {
                error = "line " + std::to_string(s.line) + ": " + why;
                return false;
            }
            break;
        }
        case CReadStep::EKind::kDraw:
        case CReadStep::EKind::kNote:
        case CReadStep::EKind::kAnnotations: {
            std::string why;
            // Picks the host's call by kind, with annotations as the remaining case; there a value
            // of 0 means that the line gave no number.
            const bool done = s.kind == CReadStep::EKind::kDraw ? host.DrawStroke(s.points, why)
                              : s.kind == CReadStep::EKind::kNote
                                  ? host.TypeNote(s.text, why)
                                  : host.PrintAnnotations(static_cast<int>(s.value), why);
            if (!done) {
                error = "line " + std::to_string(s.line) + ": " + why;
                return false;
            }
            break;
        }
        case CReadStep::EKind::kVideo:
            host.PrintVideo();
            break;
        }
        // Reached only when the step went well, since the failing cases return from inside the
        // switch. The index i counts steps from 0 and so differs from s.line, which counts lines
        // from 1 with blanks and comments included.
        host.AfterStep(i, s);
    }
    return true;
}
