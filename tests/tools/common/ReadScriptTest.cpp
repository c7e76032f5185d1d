/*
 * Parses reading scripts into steps and runs them against hosts that log each call instead of
 * opening a book. ParseReadScript turns text into steps that remember their line, or refuses it
 * with a message; RunReadScript then calls the host step by step and tells it after each one that
 * succeeded. The tests compare the host's log and the error text with exact expectations. Hosts
 * derived from RecordingHost add the selection and annotation steps, while the plain one shows
 * what the interface answers when a host does not support them.
 */
#include "tools/common/ReadScript.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

// Writes each step it is given as a line, and the steps after which it was
// told.
class RecordingHost : public IReadScriptHost {
public:
    // Calls and their "after" notes share one list, so a comparison checks their order as well as
    // their content.
    std::vector<std::string> log;
    // Left false, it makes Strategy refuse "reflow", as a book without that strategy would.
    bool hasReflow = false;

    // Casting to int drops the fraction, so 10.5,20 is logged as 10,20. The log cannot show
    // whether a fraction survived parsing.
    static std::string P(CReadPoint p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
    void Tap(CReadPoint p) override { log.push_back("tap " + P(p)); }
    void DoubleTap(CReadPoint p) override { log.push_back("double " + P(p)); }
    void LongPress(CReadPoint p) override { log.push_back("long " + P(p)); }
    void Drag(CReadPoint a, CReadPoint b, bool fling) override
    {
        log.push_back("drag " + P(a) + " " + P(b) + (fling ? " fling" : ""));
    }
    // std::to_string prints a double with six decimals, hence 2.500000 for a scale of 2.5 in the
    // expectations.
    void Pinch(CReadPoint c, double s) override { log.push_back("pinch " + P(c) + " " + std::to_string(s)); }
    void Wait(double s) override { log.push_back("wait " + std::to_string(s)); }
    void Goto(const std::vector<std::pair<std::string, std::string>>& p) override
    {
        // Pairs are written in the order received, so the log also proves that the script's order
        // is kept: page=3,para=2 becomes "goto page=3 para=2".
        std::string line = "goto";
        for (const auto& [k, v] : p)
            line += " " + k + "=" + v;
        log.push_back(line);
    }
    bool Strategy(const std::string& name) override
    {
        // Logged before the answer is given, so a refused strategy still appears as the last
        // entry.
        log.push_back("strategy " + name);
        return name == "fixed" || hasReflow;
    }
    void AddBookmark() override { log.push_back("bookmark add"); }
    void DeleteBookmark(int i) override { log.push_back("bookmark delete " + std::to_string(i)); }
    void Update() override { log.push_back("update"); }
    void Print() override { log.push_back("print"); }
    static std::string R(CReadRect r)
    {
        return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) + "," +
               std::to_string(int(r.height));
    }
    void Crops(int type, CReadRect odd, CReadRect even, bool parity) override
    {
        // Both rectangles are written even when the script gave one or none, which shows what the
        // parser filled in.
        log.push_back("crops " + std::to_string(type) + " " + R(odd) + " " + R(even) + (parity ? " parity" : ""));
    }
    bool PageImage(int page, double w, double h, const std::string& file) override
    {
        log.push_back("page-image " + std::to_string(page) + " " + std::to_string(int(w)) + "x" +
                      std::to_string(int(h)) + " " + file);
        // One agreed file name plays the part of a failed write; nothing is written to disk for
        // other names either.
        return file != "unwritable.png";
    }
    void Search(const std::string& word) override { log.push_back("search " + word); }
    void Paginate() override { log.push_back("paginate"); }
    // The index counts steps from 0, not script lines, so comments and blank lines do not move it.
    void AfterStep(size_t index, const CReadStep&) override { log.push_back("after " + std::to_string(index)); }
};

TEST(ReadScriptTest, EveryLineRunsInOrder)
{
    // The script mixes a comment, a CR LF end and a blank line with the steps. Its 21 lines give
    // 19 steps, numbered 0 to 18 in the log.
    const std::string script = "# a turn, a drag, a pinch\n"
                               "tap 300,240\r\n"
                               "\n"
                               "double-tap 10.5,20\n"
                               "long-press 1,2\n"
                               "drag 300,240 20,240 fling\n"
                               "drag 1,1 2,2\n"
                               "pinch 160,240 2.5\n"
                               "wait 0.7\n"
                               "goto page=3,para=2\n"
                               "strategy fixed\n"
                               "bookmark add\n"
                               "bookmark delete -1\n"
                               "update\n"
                               "print\n"
                               "crops 2 10,20,300,400 parity\n"
                               "crops 2 10,20,300,400 5,6,7,8\n"
                               "crops 0\n"
                               "page-image 3 320x480 p3.png\n"
                               "search printer\n"
                               "paginate\n";
    std::vector<CReadStep> steps;
    std::string error;
    ASSERT_TRUE(ParseReadScript(script, steps, error)) << error;
    RecordingHost host;
    ASSERT_TRUE(RunReadScript(steps, host, error)) << error;
    // A single crop rectangle serves odd and even pages alike, two are kept apart, and "crops 0"
    // without any gives zeros for both.
    const std::vector<std::string> expected = {
        "tap 300,240",     "after 0", "double 10,20",          "after 1", "long 1,2",          "after 2",
        "drag 300,240 20,240 fling", "after 3", "drag 1,1 2,2",   "after 4", "pinch 160,240 2.500000", "after 5",
        "wait 0.700000",   "after 6", "goto page=3 para=2",    "after 7", "strategy fixed",    "after 8",
        "bookmark add",    "after 9", "bookmark delete -1",    "after 10", "update",           "after 11",
        "print",           "after 12",
        "crops 2 10,20,300,400 10,20,300,400 parity", "after 13",
        "crops 2 10,20,300,400 5,6,7,8", "after 14",
        "crops 0 0,0,0,0 0,0,0,0", "after 15",
        "page-image 3 320x480 p3.png", "after 16",
        "search printer", "after 17",
        "paginate", "after 18"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(steps[1].line, 4u);
}

// A bad line is refused with its number before anything runs.
TEST(ReadScriptTest, BadLinesNameTheirLine)
{
    // Besides missing and surplus words, the cases cover numbers that parse but make no sense:
    // nan, inf, 1e300 as a coordinate, a negative width and a page 0. The limits are tight:
    // "bookmark delete -1" is accepted in the test above, while -2 is refused here.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"tap 1,2\nswipe 1,2\n", "line 2: unknown step 'swipe'"},
        {"tap 1\n", "line 1: expected tap X,Y"},
        {"tap 1,2 3,4\n", "line 1: expected tap X,Y"},
        {"tap nan,2\n", "line 1: expected tap X,Y"},
        {"tap 1e300,2\n", "line 1: expected tap X,Y"},
        {"drag 1,2 3,4 throw\n", "line 1: expected drag X1,Y1 X2,Y2 [fling]"},
        {"pinch 1,2 0\n", "line 1: expected pinch X,Y SCALE (a scale above 0)"},
        {"pinch 1,2 -2\n", "line 1: expected pinch X,Y SCALE (a scale above 0)"},
        {"wait -1\n", "line 1: expected wait SECONDS"},
        {"wait inf\n", "line 1: expected wait SECONDS"},
        {"goto page\n", "line 1: expected goto KEY=VALUE,..."},
        {"goto =3\n", "line 1: expected goto KEY=VALUE,..."},
        {"strategy curl\n", "line 1: expected strategy fixed|reflow"},
        {"bookmark delete -2\n", "line 1: expected bookmark add, or bookmark delete N"},
        {"bookmark delete 1.5\n", "line 1: expected bookmark add, or bookmark delete N"},
        {"print now\n", "line 1: print takes nothing"},
        {"crops 3\n", "line 1: expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]"},
        {"crops\n", "line 1: expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]"},
        {"crops 2 1,2,3\n", "line 1: expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]"},
        {"crops 2 1,2,3,4,5\n", "line 1: expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]"},
        {"crops 2 1,2,-3,4\n", "line 1: expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]"},
        {"crops 2 1,2,3,4 1,2,3,4 1,2,3,4\n", "line 1: expected crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity]"},
        {"page-image 0 10x10 p.png\n", "line 1: expected page-image N WxH FILE (sizes 1 to 8192)"},
        {"page-image 1 10x p.png\n", "line 1: expected page-image N WxH FILE (sizes 1 to 8192)"},
        {"page-image 1 10x9000 p.png\n", "line 1: expected page-image N WxH FILE (sizes 1 to 8192)"},
        {"page-image 1 10x10\n", "line 1: expected page-image N WxH FILE (sizes 1 to 8192)"},
        {"search\n", "line 1: expected search WORD"},
        {"search two words\n", "line 1: expected search WORD"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier line cannot pass for this one's.
        std::vector<CReadStep> steps;
        std::string error;
        EXPECT_FALSE(ParseReadScript(c.script, steps, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

// A strategy the book lacks stops the script at its line.
TEST(ReadScriptTest, MissingStrategyStopsTheRun)
{
    std::vector<CReadStep> steps;
    std::string error;
    // The parser accepts "reflow" because it knows the word but not the book; only the host can
    // say that the strategy is missing.
    ASSERT_TRUE(ParseReadScript("tap 1,1\nstrategy reflow\ntap 2,2\n", steps, error));
    RecordingHost host;
    EXPECT_FALSE(RunReadScript(steps, host, error));
    EXPECT_EQ(error, "line 2: the book has no reflow strategy");
    EXPECT_EQ(host.log.back(), "strategy reflow");
}

// A page image that cannot be written stops the script at its line.
TEST(ReadScriptTest, UnwrittenPageImageStopsTheRun)
{
    std::vector<CReadStep> steps;
    std::string error;
    // The file name is well formed, so parsing succeeds and the failure comes from PageImage
    // during the run.
    ASSERT_TRUE(ParseReadScript("page-image 2 10x10 unwritable.png\ntap 2,2\n", steps, error));
    RecordingHost host;
    EXPECT_FALSE(RunReadScript(steps, host, error));
    EXPECT_EQ(error, "line 1: no image of page 2 written to unwritable.png");
    // Neither an "after" note nor the second step may follow the failed one.
    EXPECT_EQ(host.log.back(), "page-image 2 10x10 unwritable.png");
}

// The selection steps reach the host; a handle or menu item the host does
// not find stops the run at its line, and bad selection lines are refused.
TEST(ReadScriptTest, SelectionSteps)
{
    // These hosts set why on success too, so the run must go by the returned bool and not by
    // whether a reason was given.
    struct SelectionHost : RecordingHost {
        bool DragHandle(bool end, CReadPoint to, std::string& why) override
        {
            log.push_back(std::string("handle ") + (end ? "end " : "start ") + P(to));
            why = "no selection to take a handle of";
            // Taking the end handle works and taking the start handle fails, which gives the test
            // both outcomes from one host.
            return end;
        }
        bool ChooseMenu(const std::string& key, std::string& why) override
        {
            log.push_back("menu " + key);
            why = "no menu item " + key + " on show";
            // Only the key "<<" counts as not on show.
            return key != "<<";
        }
        void Mark(const std::vector<std::pair<std::string, std::string>>& p) override
        {
            // Reads the first pair without a check; the script below gives exactly one, and a mark
            // without KEY=VALUE is refused by the parser.
            log.push_back("mark " + p[0].first + "=" + p[0].second);
        }
        void PrintSelection() override { log.push_back("print selection"); }
    };
    std::vector<CReadStep> steps;
    std::string error;
    // The fifth line is the one to fail, and the tap after it must not reach the host.
    ASSERT_TRUE(ParseReadScript("handle end 10,20\nmenu STRING_READING_ANNOTATION_TOOL_COPYTEXT\n"
                                "mark page=2\nprint selection\nmenu <<\ntap 1,1\n",
                                steps, error))
        << error;
    SelectionHost host;
    EXPECT_FALSE(RunReadScript(steps, host, error));
    EXPECT_EQ(error, "line 5: no menu item << on show");
    const std::vector<std::string> expected = {"handle end 10,20", "after 0", "menu STRING_READING_ANNOTATION_TOOL_COPYTEXT",
                                               "after 1",          "mark page=2", "after 2",
                                               "print selection",  "after 3", "menu <<"};
    // Four completed steps have their "after" note; the failed menu step has its call alone.
    EXPECT_EQ(host.log, expected);
    ASSERT_TRUE(ParseReadScript("handle start 1,1\n", steps, error));
    EXPECT_FALSE(RunReadScript(steps, host, error));
    EXPECT_EQ(error, "line 1: no selection to take a handle of");

    // "print selections" gets the message of plain print, since only the exact word "selection"
    // makes the other step.
    const struct {
        const char* script;
        const char* error;
    } bad[] = {
        {"handle middle 1,2\n", "line 1: expected handle start|end X,Y"},
        {"handle end\n", "line 1: expected handle start|end X,Y"},
        {"menu\n", "line 1: expected menu KEY"},
        {"menu a b\n", "line 1: expected menu KEY"},
        {"mark page\n", "line 1: expected mark KEY=VALUE,..."},
        {"print selections\n", "line 1: print takes nothing"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseReadScript(c.script, steps, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
    // A host without selection refuses the steps.
    RecordingHost plain;
    // RecordingHost does not override ChooseMenu, so the answer and its reason come from the
    // interface's own default.
    ASSERT_TRUE(ParseReadScript("menu <<\n", steps, error));
    EXPECT_FALSE(RunReadScript(steps, plain, error));
    EXPECT_EQ(error, "line 1: no edit menu");
}

// The annotation steps reach the host with their points, the note's whole
// text and the row to choose; a step the host cannot carry out stops the
// run at its line, and bad lines are refused.
TEST(ReadScriptTest, AnnotationSteps)
{
    // Gives each annotation step a log line of its own and a reason that only a false answer may
    // bring into the error.
    struct AnnotationHost : RecordingHost {
        bool DrawStroke(const std::vector<CReadPoint>& points, std::string& why) override
        {
            std::string line = "draw";
            for (const CReadPoint& p : points)
                line += " " + P(p);
            log.push_back(line);
            why = "no drawing open";
            // A stroke needs two points here. "draw 1,1" passes the parser, so a single point is
            // left for the host to judge.
            return points.size() > 1;
        }
        bool TypeNote(const std::string& text, std::string& why) override
        {
            // The brackets make a space at either end of the note visible in the log.
            log.push_back("note [" + text + "]");
            why = "no note open";
            return true;
        }
        bool PrintAnnotations(int choose, std::string& why) override
        {
            log.push_back("annotations " + std::to_string(choose));
            why = "no annotation 9 in the list";
            // Row 9 stands for one that is not in the list.
            return choose != 9;
        }
        void PrintVideo() override { log.push_back("video"); }
    };
    std::vector<CReadStep> steps;
    std::string error;
    // The note has two spaces between its words and reaches the host with one, while the four
    // UTF-8 bytes of the emoji come through unchanged. "annotations" without a number arrives as
    // 0.
    ASSERT_TRUE(ParseReadScript("draw 1,2 3,4 5,6\nnote two  words \xF0\x9F\x98\x80\nannotations\nannotations 2\nvideo\n"
                                "annotations 9\ndraw 1,1\n",
                                steps, error))
        << error;
    AnnotationHost host;
    EXPECT_FALSE(RunReadScript(steps, host, error));
    EXPECT_EQ(error, "line 6: no annotation 9 in the list");
    const std::vector<std::string> expected = {
        "draw 1,2 3,4 5,6", "after 0", "note [two words \xF0\x9F\x98\x80]", "after 1", "annotations 0", "after 2",
        "annotations 2",    "after 3", "video",                              "after 4", "annotations 9"};
    EXPECT_EQ(host.log, expected);

    // "annotations 0" is refused because 0 already means that no row was chosen; rows to choose
    // count from 1.
    const struct {
        const char* script;
        const char* error;
    } bad[] = {
        {"draw\n", "line 1: expected draw X1,Y1 X2,Y2 ..."},
        {"draw 1,2 x\n", "line 1: expected draw X1,Y1 X2,Y2 ..."},
        {"note\n", "line 1: expected note TEXT"},
        {"annotations 0\n", "line 1: expected annotations [N]"},
        {"annotations 1.5\n", "line 1: expected annotations [N]"},
        {"annotations 1 2\n", "line 1: expected annotations [N]"},
        {"video now\n", "line 1: video takes nothing"},
    };
    // steps and error are carried over from the run above, so each refusal has to overwrite the
    // old message.
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseReadScript(c.script, steps, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
    RecordingHost plain;
    // As with the menu step, the plain host leaves TypeNote to the interface's default, which
    // refuses with its own reason.
    ASSERT_TRUE(ParseReadScript("note x\n", steps, error));
    EXPECT_FALSE(RunReadScript(steps, plain, error));
    EXPECT_EQ(error, "line 1: no note");
}

}  // namespace ORVIA_UNITY_ID
