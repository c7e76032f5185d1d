// The scripts of `orvia read --script`: one step a line, touches on the
// window and calls on the open book. Blank lines and lines starting with '#'
// are skipped. Points are "X,Y" in the view's points; numbers may have a
// fraction.
//
//   tap X,Y                  double-tap X,Y           long-press X,Y
//   drag X1,Y1 X2,Y2 [fling] pinch X,Y S (S: the fingers' distance grows
//   wait S (seconds)           S times)
//   goto KEY=VALUE,...       strategy fixed|reflow    bookmark add
//   bookmark delete N (-1: the one here)               update
//   print (the current position, as the command prints it at its end)
//   crops TYPE [X,Y,W,H [X,Y,W,H]] [parity]  (0 none, 1 each page's crop
//                            box, 2 the rectangles: odd pages', even pages')
//   page-image N WxH FILE    (page N whole, fitted into W x H, as PNG)
//   search WORD              (a line per hit: page, a tab, the hit's text
//                            with the match inside [[ and ]])
//   handle start|end X,Y (drags a handle of the selection there)
//   menu KEY (the item of the edit menu on show with that title key, or <<)
//   mark KEY=VALUE,... (marks a found position, as a search hit)
//   print selection (the selected text, its rectangles in page-view points
//   and the pasteboard)
//   draw X1,Y1 X2,Y2 ... (a stroke on the drawing the draw item opened)
//   note TEXT (typed into the open note, which then closes)
//   annotations [N] (the annotation list, "Page N:" and a line per
//   annotation: kind, time, text; N chooses its N-th row)
//   video (the playing video's rectangle and state)
//
// The application's words (orvia ui): tap-tag TAG (the middle of the view
// with that tag), type TEXT (the rest of the line), alert N and sheet N (a
// button of the alert or action sheet up), rotate 1-4, background,
// foreground, snapshot NAME and dump NAME (files in the snapshot folder;
// names of letters, digits, '.', '-' and '_'), quit, return (the keyboard's
// return key), option N (row N of the general reading options of the open
// book's settings, as the settings root opens it), option-screen CLASS [N]
// (an option screen of a format screen, with caller number N, opened by
// that format screen), format-screen (the open book's format settings
// screen, as the settings root opens it), pick [NAME]
// (the image picker on show takes the picture of that name in its folder,
// the first one without a name), store-list URL (the library store's
// recommended books at URL, listed by title over the open store).
//
// The parser and the runner know nothing of the kit: a host carries the
// steps out. New kinds of lines are added to the table in ReadScript.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct CReadPoint {
    double x = 0, y = 0;
};

struct CReadRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct CReadStep {
    enum class EKind {
        kTap,
        kDoubleTap,
        kLongPress,
        kDrag,
        kPinch,
        kWait,
        kGoto,
        kStrategy,
        kBookmarkAdd,
        kBookmarkDelete,
        kUpdate,
        kPrint,
        kCrops,
        kPageImage,
        kSearch,
        kHandle,
        kMenu,
        kMark,
        kPrintSelection,
        kPaginate,
        // The application's words (orvia ui).
        kTapTag,
        kType,
        kAlert,
        kSheet,
        kRotate,
        kBackground,
        kForeground,
        kSnapshot,
        kDump,
        kQuit,
        kDraw,
        kNote,
        kAnnotations,
        kVideo,
        // The library screen's roads in (orvia ui): a library book opened,
        // a file handed in by another application.
        kOpen,
        kHandin,
        // The keyboard's return key (orvia ui): a search field searches.
        kReturn,
        // The reading settings over the open book (orvia ui): a general
        // option's row of the settings root, and an option screen that a
        // format screen opens, by its class and caller number.
        kOption,
        kOptionScreen,
        // The open book's format settings screen, as the settings root
        // opens it (orvia ui).
        kFormatScreen,
        // The image picker on show (orvia ui): the picture of that name in
        // the picker's folder, or the first one.
        kPick,
        // A store list of the library store at an address, over the open
        // store (orvia ui).
        kStoreList
    };
    EKind kind = EKind::kWait;
    size_t line = 0;
    CReadPoint a, b;
    // Seconds (wait), scale (pinch), index (bookmark delete), crop type
    // or page (page-image).
    double value = 0;
    bool fling = false;
    // Crops: the odd and even pages' rectangles and whether they differ.
    CReadRect odd, even;
    bool parity = false;
    // Page-image: the size fitted into.
    double width = 0, height = 0;
    // The strategy's name, the file (page-image), the word (search), the
    // handle ("start", "end"), the menu key, or the position's KEY=VALUE
    // pairs.
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;
    // Draw: the stroke's points.
    std::vector<CReadPoint> points;
};

// The steps of a script, or false with "line N: why" in error.
bool ParseReadScript(const std::string& text, std::vector<CReadStep>& steps, std::string& error);
// "KEY=VALUE,..." as pairs; false for an empty key or a missing '='.
bool ParsePositionPairs(const std::string& text, std::vector<std::pair<std::string, std::string>>& pairs);

// What carries the steps out.
class IReadScriptHost {
public:
    virtual ~IReadScriptHost() = default;
    virtual void Tap(CReadPoint point) = 0;
    virtual void DoubleTap(CReadPoint point) = 0;
    virtual void LongPress(CReadPoint point) = 0;
    virtual void Drag(CReadPoint from, CReadPoint to, bool fling) = 0;
    virtual void Pinch(CReadPoint centre, double scale) = 0;
    virtual void Wait(double seconds) = 0;
    virtual void Goto(const std::vector<std::pair<std::string, std::string>>& position) = 0;
    // False for a strategy the book does not have.
    virtual bool Strategy(const std::string& name) = 0;
    virtual void AddBookmark() = 0;
    virtual void DeleteBookmark(int index) = 0;
    virtual void Update() = 0;
    virtual void Print() = 0;
    virtual void Crops(int type, CReadRect odd, CReadRect even, bool parity) = 0;
    // False when no image came or it could not be written.
    virtual bool PageImage(int page, double width, double height, const std::string& file) = 0;
    virtual void Search(const std::string& word) = 0;
    // Text selection: false (with the reason) when there is no such handle
    // or menu item on show.
    virtual bool DragHandle(bool end, CReadPoint to, std::string& why)
    {
        (void)end;
        (void)to;
        why = "no selection";
        return false;
    }
    virtual bool ChooseMenu(const std::string& key, std::string& why)
    {
        (void)key;
        why = "no edit menu";
        return false;
    }
    virtual void Mark(const std::vector<std::pair<std::string, std::string>>& position) { (void)position; }
    virtual void PrintSelection() {}
    // Annotations: a stroke on the open drawing, text into the open note
    // (false with the reason when none is open), the list printed and a
    // row chosen (0: none), the video printed.
    virtual bool DrawStroke(const std::vector<CReadPoint>& points, std::string& why)
    {
        (void)points;
        why = "no drawing";
        return false;
    }
    virtual bool TypeNote(const std::string& text, std::string& why)
    {
        (void)text;
        why = "no note";
        return false;
    }
    virtual bool PrintAnnotations(int choose, std::string& why)
    {
        (void)choose;
        why = "no annotation list";
        return false;
    }
    virtual void PrintVideo() {}
    // The pagination pass run to its end as the application would run it,
    // its list handed back to the kit; the page counts printed.
    virtual void Paginate() = 0;
    // After every step: the queues run idle, a snapshot may be taken.
    virtual void AfterStep(size_t index, const CReadStep& step) = 0;
    // Whether the host carries this kind of step out at all (why not, when
    // not): a host without an open book refuses the book's steps.
    virtual bool Accepts(const CReadStep& step, std::string& why)
    {
        (void)step;
        (void)why;
        return true;
    }
    // The application's words; false (with the reason) when the step found
    // nothing to act on.
    virtual bool AppStep(const CReadStep& step, std::string& why)
    {
        (void)step;
        why = "not a step of this command";
        return false;
    }
};

// Runs the steps in order; false with "line N: why" when a step cannot be
// carried out.
bool RunReadScript(const std::vector<CReadStep>& steps, IReadScriptHost& host, std::string& error);
