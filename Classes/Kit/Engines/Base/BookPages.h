// A book's pages for a program without views: the kit's engine of the book's
// format opened at a layout (the page and text size of a reflowed book, the
// resolution of fixed pages), its pages numbered from 1 through the book and
// drawn whole into pixels, their text, the hits of a search and the table of
// contents. The front end's render, text, search and toc run on it, so they
// draw and page a book as the reading kit does.
//
// Failures are answered as the sentence the front end prints after
// "orvia COMMAND: ", naming the book as the layout gives it.
#pragma once

#include "Engine/Render/Device/BitmapBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMKDocEngine;
struct CMKBookFormat;

// What a program opens a book's pages for: an open does the work that asks
// for and refuses there what cannot be done for it; a description (what the
// book says of itself) opens whatever of the book opens.
enum class EMKPagesUse { kDraw, kRead, kContents, kDescription };

// What the pages are asked at.
struct CMKPagesLayout {
    // The book as the user named it, for the failures' sentences.
    std::string bookName;
    // A reflowed page in pixels, and the pixels of its text.
    int width = 600;
    int height = 800;
    double fontSize = 16;
    // Fixed pages: pixels an inch; dpiGiven says whether it was asked for
    // (reflowed VELM pages have a resolution of their own otherwise).
    int dpi = 150;
    bool dpiGiven = false;
    // Only the grey of each pixel is kept: a format that can draws grey.
    bool grey = false;
    // A VELM book's story laid out to the page instead of its fixed pages.
    bool reflow = false;
    // One font file for all the text (UTF-32 path); empty: the defaults.
    std::wstring fontFile;
    // The folder of the engines' resources (fonts of the kit's defaults).
    std::string resourceRoot;
    // Drawing pages, reading their text or searching them, the table of
    // contents, or the description.
    EMKPagesUse use = EMKPagesUse::kDraw;
};

// How an open went.
struct CMKPagesOpen {
    // kMKOpened, kMKOpenNeedsPassword (none given, or the one given is
    // refused) or kMKOpenFailed.
    int32_t result = 0;
    // For kMKOpenFailed: the sentence, and the engine's code (0: none).
    std::string failure;
    int code = 0;
};

// What a walk asks of each page.
enum : unsigned { kMKWalkDraw = 1, kMKWalkText = 2 };

// A page a walk hands over.
struct CMKWalkedPage {
    // From 1 through the book.
    int number = 0;
    // Why the page could not be drawn or read ("page 3 cannot be read"):
    // the walk goes on past it; nothing else of the page is set.
    std::string failure;
    // kMKWalkDraw: the pixels, 32 bits a pixel, opaque, valid until the next
    // page.
    __EK_BITMAPBUFFER_DEV pixels{};
    // Set by the visitor when it left every byte of the pixels 0xFF, so that
    // the next page of the same size needs no clear.
    bool whitened = false;
    // kMKWalkText: the page's text as the text command writes it.
    std::wstring text;
    // Where a laid-out page lies: its chapter and its page there (EPUB), its
    // first and last byte (TXT); -1 where the format has none.
    int chapter = -1;
    int chapterPage = -1;
    int64_t firstByte = -1;
    int64_t lastByte = -1;
};

// How a walk ended.
struct CMKWalk {
    // The pages the book has when the walk reached the book's end or the
    // format counts them up front, else the pages up to where it stopped.
    int pages = 0;
    // Whether a page was handed over failed.
    bool pageFailed = false;
    // Why the walk stopped before it was done; empty when it did not. The
    // engine's code of it (0: none).
    std::string failure;
    int code = 0;
};

// A hit of a search.
struct CMKPageHit {
    int page = 0;
    // The rectangles of the match in page points, y up from 0 at the page's
    // top (so downward negative); none where the format gives none.
    struct Rect {
        double left, bottom, right, top;
    };
    std::vector<Rect> rects;
    // The text around the match and where the match lies in it.
    std::wstring context;
    int matchOffset = 0;
    int matchLength = 0;
};

struct CMKSearchRequest {
    std::wstring query;
    bool caseSensitive = false;
    bool wholeWord = false;
    // Several words: each found apart, in order.
    bool splitWords = false;
    // Characters of context on each side.
    int context = 20;
    // The pages searched; last 0: to the end. Formats that search the whole
    // book's text at once take every page.
    int first = 1;
    int last = 0;
};

// One entry of the table of contents: its depth, its title and its
// target columns, TAB-separated ("12", "-", "12\tchapter 3#intro").
struct CMKTocLine {
    int level = 0;
    std::wstring title;
    std::string target;
};

class CMKBookPages {
public:
    virtual ~CMKBookPages();

    // The engine the book is open in, for the format's own information.
    virtual CMKDocEngine& engine() const = 0;

    // Where the pages say what they left out and went on without (a chapter
    // that cannot be laid out): a sentence a call.
    void setNotice(std::function<void(const std::string&)> notice) { m_notice = std::move(notice); }

    // What a page is called in the failures' sentences: "page", or "reflow
    // page" for a story laid out to the page.
    virtual const char* pageNoun() const { return "page"; }

    // The pages the book has when the format counts them without laying
    // the book out; -1 for a book whose pages are known once laid out.
    virtual int countedPages() const { return -1; }

    // Visits pages first to last (last 0: to the end of the book), with what
    // kMKWalkDraw and kMKWalkText ask of each; visit answers false to stop.
    virtual CMKWalk walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit) = 0;

    // Hands every hit of the request to hit, page by page; a page that
    // cannot be read is handed to pageFailed with its sentence. The answer
    // says how the search ended as a walk's would.
    virtual CMKWalk search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                           const std::function<void(const std::string&)>& pageFailed) = 0;

    // The table of contents, an entry a line in reading order. False with
    // the sentence in *failure when it cannot be read.
    virtual bool tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure) = 0;

protected:
    void notice(const std::string& sentence) const
    {
        if (m_notice)
            m_notice(sentence);
    }

private:
    std::function<void(const std::string&)> m_notice;
};

// The book at path opened in its format's engine at the layout, with the
// password when one is given. Null, with the reason in *open, when it does
// not open.
std::unique_ptr<CMKBookPages> CMKOpenBookPages(const CMKBookFormat& format, const std::u16string& path,
                                               const std::optional<std::u16string>& password,
                                               const CMKPagesLayout& layout, CMKPagesOpen* open);
