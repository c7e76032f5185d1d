/*
 * Opens one book through the reading kit on a virtual clock, runs a script of steps on it and
 * reports the position it ends at. RunRead parses the options and hands them to ReadBook, which
 * identifies the format, plans the opening, reads the script, starts the kit, opens the book,
 * moves to the start and runs the steps through CReader. After each step CReader lets the kit's
 * queues and delays run out, so the next step and any snapshot meet a settled page. Usage errors
 * are found before the kit starts.
 */
#include "tools/read/ReadCommand.h"

#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/OrviaKitSetting.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"
#include "tools/common/ExitStatus.h"
#include "tools/common/KitQueues.h"
#include "tools/common/PngFile.h"
#include "tools/common/ReadScript.h"
#include "tools/read/ReadAnnotations.h"
#include "tools/read/ReadFormats.h"
#include "tools/read/ReadLibrary.h"
#include "tools/read/ReadSelection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// How long the clock runs on after each step: past the sharp redraw that
// follows a full draw (0.6 s), a zoom (0.7 s) and the page turns.
constexpr double kSettleSeconds = 1.0;
// The longest script file read.
constexpr std::streamsize kLongestScript = 1 << 20;

// The whole text must be one finite number: "12" and "1.5" pass, "12px" stops short of the end,
// and "", "inf" and "nan" are refused. value is written even when the result is false.
bool NumberOf(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseSize(const std::string& text, double& w, double& h)
{
    // Splits at the first x: "320x480" gives 320 and 480, while "320x" fails on its empty half. A
    // false result can leave w already changed, so the caller must drop the sizes.
    const size_t x = text.find('x');
    return x != std::string::npos && NumberOf(text.substr(0, x), w) && NumberOf(text.substr(x + 1), h) && w >= 1 &&
           h >= 1 && w <= 4096 && h <= 4096;
}

bool ParseDevice(const std::string& name, pf::EDeviceProfile& profile)
{
    const struct {
        const char* name;
        pf::EDeviceProfile profile;
    } kinds[] = {{"phone", pf::EDeviceProfile::kPhone},
                 {"phone-tall", pf::EDeviceProfile::kPhoneTall},
                 // The tablet readers hold: 768 x 1024 points at scale 2.
                 {"tablet", pf::EDeviceProfile::kTabletRetina},
                 {"tablet-retina", pf::EDeviceProfile::kTabletRetina},
                 // The one profile at scale 1, where points are pixels.
                 {"tablet-1x", pf::EDeviceProfile::kTablet}};
    // The match is exact, case included, and profile is written only on a match.
    for (const auto& k : kinds) {
        if (name == k.name) {
            profile = k.profile;
            return true;
        }
    }
    return false;
}

// False with the reason for a usage error.
bool ParseOptions(const std::vector<std::string>& args, CReadOptions& o, std::string& why)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Steps i onto the option's argument, so a branch must call it exactly once, and only
        // after hasValue was found true.
        auto value = [&]() -> const std::string& { return args[++i]; };
        double number = 0;
        // A word without a leading dash is the book, so it may stand before, between or after the
        // options. An empty word lands here too and, standing alone, ends in "no book given".
        if (a.empty() || a[0] != '-') {
            if (!o.book.empty()) {
                why = "one book only";
                return false;
            }
            o.book = a;
        } else if (!hasValue) {
            // Tested ahead of the option names, so the branches below can count on a following
            // argument. An unknown option in last place is therefore reported as needing a value.
            why = a + " needs a value";
            return false;
        } else if (a == "--password") {
            o.password = value();
            o.hasPassword = true;
        } else if (a == "--device") {
            if (!ParseDevice(value(), o.device)) {
                why = "--device takes phone, phone-tall, tablet, tablet-retina or tablet-1x";
                return false;
            }
        } else if (a == "--size") {
            if (!ParseSize(value(), o.width, o.height)) {
                why = "--size takes WIDTHxHEIGHT in points (1 to 4096)";
                return false;
            }
        } else if (a == "--font-size") {
            if (!NumberOf(value(), o.fontSize) || o.fontSize < 1 || o.fontSize > 512) {
                why = "--font-size takes a number of pixels from 1 to 512";
                return false;
            }
        } else if (a == "--page") {
            // Comparing with floor refuses 2.5, and the upper limit keeps the cast to int in
            // range.
            if (!NumberOf(value(), number) || number != std::floor(number) || number < 1 || number > 1e9) {
                why = "--page takes a page number from 1";
                return false;
            }
            o.page = static_cast<int>(number);
        } else if (a == "--position") {
            if (!ParsePositionPairs(value(), o.position)) {
                why = "--position takes KEY=VALUE,...";
                return false;
            }
        } else if (a == "--strategy") {
            o.strategy = value();
            if (o.strategy != "fixed" && o.strategy != "reflow") {
                why = "--strategy takes fixed or reflow";
                return false;
            }
        } else if (a == "--layout") {
            if (!NumberOf(value(), number) || number != std::floor(number) || number < 0 || number > 3) {
                why = "--layout takes 0 to 3";
                return false;
            }
            o.layout = static_cast<int>(number);
        } else if (a == "--script") {
            o.script = value();
        } else if (a == "--snapshot") {
            o.snapshots = value();
        } else if (a == "-o") {
            o.output = value();
        } else if (a == "--home") {
            o.home = value();
        } else {
            why = "unknown option " + a;
            return false;
        }
    }
    if (o.book.empty()) {
        why = "no book given";
        return false;
    }
    // A page above 0 counts as given, since the option accepts nothing lower.
    if (o.page > 0 && !o.position.empty()) {
        why = "--page and --position exclude each other";
        return false;
    }
    return true;
}

// The position's keys as "Name: value" lines.
void PrintPosition(std::FILE* out, OrviaKitScene& facade)
{
    const pf::CValue here = pf::CValue::Dictionary();
    facade.getCurrentPosition(here);
    // The lines come out in the order of this table, and a key the kit did not fill prints no
    // line.
    const struct {
        const char16_t* key;
        const char* name;
    } lines[] = {{u"page", "Page"},
                 {u"percent", "Percent"},
                 {u"chapter", "Chapter"},
                 {u"para", "Para"},
                 {u"elem", "Elem"},
                 {u"catalogInfo", "Catalog info"},
                 {u"currentPageNumber", "Current page number"},
                 {u"totalNumber", "Total number"},
                 {u"flowScale", "Flow scale"},
                 {u"hasBookMark", "Has bookmark"}};
    for (const auto& line : lines) {
        const pf::CValue v = here.Get(line.key);
        if (v.IsNull())
            continue;
        std::string text;
        // The form follows the kind of the value, not its key. A real keeps four significant
        // digits, so 0.123456 prints as 0.1235.
        switch (v.Kind()) {
        case pf::EValueKind::kBoolean:
            text = v.AsBool() ? "yes" : "no";
            break;
        case pf::EValueKind::kReal: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.4g", v.AsReal());
            text = buffer;
            break;
        }
        case pf::EValueKind::kText:
            text = v.AsUTF8();
            break;
        default:
            text = std::to_string(v.AsInteger());
            break;
        }
        std::fprintf(out, "%s: %s\n", line.name, text.c_str());
    }
}

// The hit's text with its match inside [[ and ]] (the match counted in
// UTF-16 units, as the kit counts it).
std::string MarkedHit(const pf::CValue& hit)
{
    const pf::CValue content = hit.Get(u"contentText");
    const std::u16string* text = content.TextValue();
    // A hit without text gives an empty string; its line then shows only the place.
    if (text == nullptr)
        return {};
    // Both numbers are clamped to the text, so a match that runs past the end cannot make substr
    // throw: in a text of 10 units, begin 8 and length 5 become 8 and 2.
    const size_t begin =
        static_cast<size_t>(std::clamp<int64_t>(hit.Get(u"matchbegin").AsInteger(), 0, int64_t(text->size())));
    const size_t length =
        static_cast<size_t>(std::clamp<int64_t>(hit.Get(u"matchlength").AsInteger(), 0, int64_t(text->size() - begin)));
    std::u16string marked =
        text->substr(0, begin) + u"[[" + text->substr(begin, length) + u"]]" + text->substr(begin + length);
    // One hit, one line.
    for (char16_t& c : marked) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return pf::ToUTF8(marked);
}

// Where a hit is: its page, or the byte offset of a book without pages.
std::string HitPlace(const pf::CValue& hit)
{
    const pf::CValue page = hit.Get(u"page");
    // The page may come as text, printed as it stands, or as a number; only a missing page falls
    // back to the offset.
    if (const std::u16string* text = page.TextValue())
        return pf::ToUTF8(*text);
    if (!page.IsNull())
        return std::to_string(page.AsInteger());
    return std::to_string(hit.Get(u"startOffset").AsInteger());
}

// The facade's search from the book's start until it says "isEnd", a step
// at a time as the application's search screen asks; a line per hit.
void SearchBook(std::FILE* out, OrviaKitScene& facade, const std::string& word)
{
    // One dictionary carries question and answer: the page and offset found in it after a step are
    // where the next step goes on.
    const pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::TextUTF8(word));
    search.Set(u"page", pf::CValue::Integer(1));
    search.Set(u"offset", pf::CValue::Integer(0));
    for (;;) {
        // The place before the step is kept for the test at the end of the loop that the search
        // has moved.
        const int64_t page = search.Get(u"page").AsInteger();
        const int64_t offset = search.Get(u"offset").AsInteger();
        // Removed before each call, so a step that sets no results does not print the hits of the
        // step before again.
        search.Remove(u"searchResultsArray");
        facade.searchingFor(search);
        const pf::CValue hits = search.Get(u"searchResultsArray");
        for (size_t i = 0; i < hits.Count(); ++i) {
            const pf::CValue hit = hits.At(i);
            std::fprintf(out, "%s\t%s\n", HitPlace(hit).c_str(), MarkedHit(hit).c_str());
        }
        // A step that neither moves nor ends would be asked again forever.
        if (search.Get(u"isEnd").AsBool() ||
            (search.Get(u"page").AsInteger() == page && search.Get(u"offset").AsInteger() == offset))
            break;
    }
}

bool WritePng(pf::CWindow& window, float scale, const std::string& path)
{
    std::vector<uint8_t> png;
    // Pending layout is done first, so the image shows the views where they now belong.
    window.LayoutIfNeeded();
    if (pf::SnapshotPNG(window, scale, &png) != 0)
        return false;
    return WriteImageFile(path, png.data(), png.size(), nullptr);
}

// The application's side of a pagination pass: no list is kept for any
// scale, the list the pass sends is kept.
class CPaginateListener : public OrviaKitSceneDelegate {
public:
    bool isPageBreakExists(float) override { return false; }
    void savePagesBreakInfo(const std::vector<int64_t>& pages) override
    {
        // The pass delivers from its own thread while RunPagination polls from the caller's, so
        // the lock covers the list and the flag together.
        const std::lock_guard<std::mutex> hold(m_guard);
        m_pages = pages;
        m_done = true;
    }
    bool Done(std::vector<int64_t>* pages)
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        // The caller's list is written only once the pass has delivered; until then it stays as it
        // was.
        if (m_done)
            *pages = m_pages;
        return m_done;
    }

private:
    std::mutex m_guard;
    std::vector<int64_t> m_pages;
    bool m_done = false;
};

// Runs the pass to its end on its thread, hands the list back through the
// settings and prints "Pages:" and, for EPUB books, the pages of each
// chapter (the list holds the running count after each chapter).
std::vector<int64_t> RunPagination(OrviaKitScene& facade)
{
    auto listener = std::make_shared<CPaginateListener>();
    // The listener must be in place before the pass starts, or the list would have no receiver.
    facade.setDelegate(listener);
    OrviaKitSetting::setPagesBreakEnable(true);
    facade.startProcessPagesBreak();
    std::vector<int64_t> pages;
    // Real time: the kit's clock is the command's virtual one.
    for (int waited = 0; !listener->Done(&pages) && waited < 600000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Taken back before the listener goes out of scope here, so a later pass does not report to
    // it.
    facade.setDelegate(nullptr);
    // An empty list or a negative first entry means the pass gave no page counts, so nothing is
    // stored. PaginateBook and ReadBook make the same test on the returned list.
    if (!pages.empty() && pages.front() >= 0)
        OrviaKitSetting::setPagesBreakInfo(pages);
    return pages;
}

void PaginateBook(std::FILE* out, OrviaKitScene& facade, bool epub)
{
    const std::vector<int64_t> pages = RunPagination(facade);
    if (pages.empty() || pages.front() < 0) {
        // A negative first entry is printed as it came, and an empty list as 0.
        std::fprintf(out, "Pages: none (%lld)\n", pages.empty() ? 0LL : static_cast<long long>(pages.front()));
        return;
    }
    // The counts run on from chapter to chapter, so the last one is the total: 4, 9, 15 means 15
    // pages, and the loop below takes differences to print 4, 5 and 6.
    std::fprintf(out, "Pages: %lld\n", static_cast<long long>(pages.back()));
    for (size_t i = 0; epub && i < pages.size(); ++i)
        std::fprintf(out, "Chapter %zu pages: %lld\n", i + 1,
                     static_cast<long long>(pages[i] - (i > 0 ? pages[i - 1] : 0)));
}

// The open book on the virtual clock: the script's host.
class CReader : public IReadScriptHost {
public:
    // Clock, loop, window and facade are held by reference and must outlive the reader. The
    // gestures run on the same clock as the kit, so their timing is virtual as well.
    CReader(pf::CVirtualClock& clock, pf::CRunLoop& loop, pf::CWindow& window, OrviaKitScene& facade, std::FILE* out,
            float scale)
        : m_clock(clock), m_loop(loop), m_window(window), m_facade(facade), m_fingers(window, clock), m_out(out),
          m_scale(scale)
    {
    }

    // Empty for no snapshots; otherwise a folder that must exist already, since AfterStep only
    // adds a file name to it.
    std::string snapshots;
    // Once set it stays set: the script runs on to its end and ReadBook reports the failure
    // afterwards.
    bool writeFailed = false;
    // Whether paginate prints a line per chapter.
    bool epub = false;

    // Runs the loop until the kit's queues are idle, then lets the clock
    // pass the settle delays and runs them idle again.
    void Settle()
    {
        for (int pass = 0; pass < 2; ++pass) {
            // The queues and the loop can feed each other, so waiting and running alternate until
            // neither has work. The limit of 16 rounds ends this even if work keeps coming.
            for (int round = 0; round < 16; ++round) {
                const bool busy = WaitQueues();
                m_loop.RunOnce();
                // The second wait is made only when the first found nothing; it catches work that
                // RunOnce has just queued.
                if (!busy && !WaitQueues())
                    break;
            }
            if (pass == 0)
                m_clock.Advance(kSettleSeconds);
        }
    }

    void Tap(CReadPoint p) override { m_fingers.Tap(pf::MakePoint(p.x, p.y)); }
    void DoubleTap(CReadPoint p) override { m_fingers.DoubleTap(pf::MakePoint(p.x, p.y)); }
    void LongPress(CReadPoint p) override { m_fingers.LongPress(pf::MakePoint(p.x, p.y), 0.8); }
    void Drag(CReadPoint a, CReadPoint b, bool fling) override
    {
        if (fling)
            m_fingers.Fling(pf::MakePoint(a.x, a.y), pf::MakePoint(b.x, b.y), 0.15);
        else
            m_fingers.Drag(pf::MakePoint(a.x, a.y), pf::MakePoint(b.x, b.y), 0.4);
    }
    void Pinch(CReadPoint c, double scale) override
    {
        // The spread starts at 100 points and ends at 100 times the scale: 2 opens it to 200, 0.5
        // closes it to 50.
        const double from = 100;
        m_fingers.Pinch(pf::MakePoint(c.x, c.y), from, from * scale, 0.4);
    }
    // Only the virtual clock moves, so a wait of 5 does not hold the command up for five real
    // seconds.
    void Wait(double seconds) override { m_clock.Advance(seconds); }
    void Goto(const std::vector<std::pair<std::string, std::string>>& position) override
    {
        m_facade.gotoPosition(PositionValue(position));
    }
    bool Strategy(const std::string& name) override
    {
        // Any name other than "reflow" means fixed.
        const int32_t wanted = name == "reflow" ? 1 : 0;
        // Reflow is refused only when the book cannot switch and is not in reflow already, so a
        // book that is always reflowed accepts the step.
        if (wanted == 1 && !m_facade.canSwitchStrategy() && m_facade.getDocStrategy() != 1)
            return false;
        m_facade.setDocStrategy(wanted);
        // Read back from the kit, so a strategy it did not take up makes the step fail.
        return m_facade.getDocStrategy() == wanted;
    }
    void AddBookmark() override { m_facade.addBookMark(); }
    void DeleteBookmark(int index) override { m_facade.deleteBookMark(index); }
    void Update() override { m_facade.updateView(); }
    void Print() override { PrintPosition(m_out, m_facade); }
    void Crops(int type, CReadRect odd, CReadRect even, bool parity) override
    {
        OrviaKitCropsInfo crops;
        crops.setECropsType(type);
        crops.setIsParityEnabled(parity);
        crops.setRcCropsOdd(pf::MakeRect(odd.x, odd.y, odd.width, odd.height));
        crops.setRcCropsEven(pf::MakeRect(even.x, even.y, even.width, even.height));
        // The view is updated right after, so new crops show without an update step in the script.
        m_facade.setCropsInfo(&crops);
        m_facade.updateView();
    }
    bool PageImage(int page, double width, double height, const std::string& file) override
    {
        const pf::CImage image = m_facade.getPageImage(page, pf::MakeSize(width, height));
        std::vector<uint8_t> png;
        // The chain stops at the first failure: without an image nothing is encoded, and without
        // an encoding no file is written.
        return image && pf::EncodePNG(image, &png) == 0 && WriteImageFile(file, png.data(), png.size(), nullptr);
    }
    void Search(const std::string& word) override { SearchBook(m_out, m_facade, word); }
    // ---- text selection ----
    bool DragHandle(bool end, CReadPoint to, std::string& why) override
    {
        return ReadDragHandle(m_fingers, m_window, end, pf::MakePoint(to.x, to.y), why);
    }
    bool ChooseMenu(const std::string& key, std::string& why) override { return ReadChooseMenu(m_fingers, key, why); }
    void Mark(const std::vector<std::pair<std::string, std::string>>& position) override
    {
        m_facade.highlightPosition(PositionValue(position));
    }
    void PrintSelection() override { ReadPrintSelection(m_out); }
    // ---- annotations and video ----
    bool DrawStroke(const std::vector<CReadPoint>& points, std::string& why) override
    {
        std::vector<pf::CPoint> stroke;
        for (const CReadPoint& p : points)
            stroke.push_back(pf::MakePoint(p.x, p.y));
        return ReadDrawStroke(m_window, stroke, why);
    }
    bool TypeNote(const std::string& text, std::string& why) override { return ReadTypeNote(text, why); }
    bool PrintAnnotations(int choose, std::string& why) override { return ReadPrintAnnotations(m_out, choose, why); }
    void PrintVideo() override { ReadPrintVideo(m_out); }
    void Paginate() override { PaginateBook(m_out, m_facade, epub); }
    void AfterStep(size_t index, const CReadStep&) override
    {
        // Settles even when no snapshots are wanted, because the next step must find the kit idle.
        Settle();
        if (snapshots.empty())
            return;
        char name[32];
        // The index counts from 0 and the files from 1, so the first step gives "/001.png". Three
        // digits are the least width: index 999 gives "/1000.png".
        std::snprintf(name, sizeof name, "/%03zu.png", index + 1);
        // WritePng stands to the left of || so that it runs for this step even after an earlier
        // failure.
        writeFailed = !WritePng(m_window, m_scale, snapshots + name) || writeFailed;
    }

private:
    // Waits for what the kit's queues hold; true when anything was there.
    bool WaitQueues() { return WaitKitQueues(); }

    pf::CVirtualClock& m_clock;
    pf::CRunLoop& m_loop;
    pf::CWindow& m_window;
    OrviaKitScene& m_facade;
    pf::CTouchDriver m_fingers;
    std::FILE* m_out;
    float m_scale;
};

// The kit, its clock and loop, and a home for its files, for one run.
class CKitRun {
public:
    CKitRun() : m_loop(m_clock)
    {
        // The user's library keeps real dates; the virtual time only paces.
        m_clock.SetWallDates(true);
        // Clock and loop are installed for the whole process by pointer, so the kit must be
        // started after this constructor and only one CKitRun may live at a time.
        pf::SetProcessClock(&m_clock);
        pf::SetMainRunLoop(&m_loop);
    }
    ~CKitRun()
    {
        // The order matters: work still queued runs while the kit exists, then the kit goes, and
        // only then are the loop and the clock its closing may use withdrawn.
        m_loop.RunOnce();
        OrviaKit::destroy();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    // A copy's destructor would destroy the kit and withdraw the clock a second time.
    CKitRun(const CKitRun&) = delete;
    CKitRun& operator=(const CKitRun&) = delete;
    pf::CVirtualClock& Clock() { return m_clock; }
    pf::CRunLoop& Loop() { return m_loop; }

private:
    // Must stay declared ahead of m_loop, which is built on it; members are built in the order of
    // declaration.
    pf::CVirtualClock m_clock;
    pf::CRunLoop m_loop;
};

// Returns the status along with printing, so a caller can report and leave in one statement.
int Fail(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "orvia read: %s\n", message.c_str());
    return kExitFailed;
}

int ReadBook(const CReadOptions& o, std::FILE* out, std::FILE* err)
{
    std::ifstream book(o.book, std::ios::binary);
    if (!book)
        return Fail(err, o.book + ": cannot be opened");
    // Only the bytes really read are passed on, so a file shorter than the head is judged by what
    // it has.
    uint8_t head[kMKBookHeadBytes] = {};
    book.read(reinterpret_cast<char*>(head), sizeof head);
    std::string kind;
    const CMKBookFormat* format = CMKIdentifyBook(head, static_cast<size_t>(book.gcount()), o.book, &kind);
    // When no format matches, kind says what the file was taken for, and the message names it.
    if (format == nullptr)
        return Fail(err, o.book + ": " + kind + ", not a book");
    const std::string formatName = format->name;
    CReadPlan plan;
    std::string refused;
    // The plan fits the options to this format; an option the format refuses is a usage error, not
    // a failed read.
    if (!PlanRead(*format, o, plan, refused)) {
        std::fprintf(err, "orvia read: %s: %s\n", o.book.c_str(), refused.c_str());
        return kExitUsage;
    }

    // Without a script the list stays empty, and the book is just opened, settled and reported.
    std::vector<CReadStep> steps;
    if (!o.script.empty()) {
        std::ifstream file(o.script);
        if (!file)
            return Fail(err, o.script + ": cannot be read");
        // The buffer is made at the limit and then cut to what was read: a script of 200 bytes
        // leaves a string of 200.
        std::string text(static_cast<size_t>(kLongestScript), '\0');
        file.read(text.data(), kLongestScript);
        text.resize(static_cast<size_t>(file.gcount()));
        std::string why;
        if (!ParseReadScript(text, steps, why)) {
            std::fprintf(err, "orvia read: %s: %s\n", o.script.c_str(), why.c_str());
            return kExitUsage;
        }
    }
    if (!o.snapshots.empty()) {
        std::error_code ec;
        // Makes missing parent folders too, and a folder that already exists is no error. Done
        // before the kit starts, so a bad path costs no opening of the book.
        std::filesystem::create_directories(o.snapshots, ec);
        if (ec)
            return Fail(err, o.snapshots + ": cannot be made");
    }

    pf::CDeviceFacts device = pf::DeviceProfile(o.device);
    // --size changes only the window: the device set below keeps its own screen size and scale,
    // and snapshots use that scale.
    const double w = o.width > 0 ? o.width : device.screenWidth;
    const double h = o.height > 0 ? o.height : device.screenHeight;
    pf::SetCurrentDevice(device);
    // Made before the kit's run and let go after it: the kit's close writes
    // the book's annotations back from the library database.
    CReadLibrary library;
    std::string containerWhy;
    if (!library.OpenContainer(o.home, containerWhy))
        return Fail(err, containerWhy);
    CKitRun run;
    if (!OrviaKit::initialize())
        return Fail(err, "the reading kit does not start (resource folder?)");
    library.HandToKit(err);
    const pf::CRect frame = pf::MakeRect(0, 0, w, h);
    // The settings go in before the book is opened, so its first layout already has this frame,
    // layout and font size.
    OrviaKitSetting::setViewBoundryRect(frame);
    OrviaKitSetting::setViewLayout(o.layout);
    // The application hands the kit the reader's brightness; the kit's own
    // start value (0) is its darkest.
    OrviaKitSetting::setViewDegree(1.0f);
    ApplyFontSize(o, plan);

    auto facade = OrviaKitScene::create();
    const std::u16string path = pf::FromUTF8(o.book);
    // The choice follows hasPassword, not the text, so an empty password given on the command line
    // is still handed over as one.
    const int32_t opened =
        o.hasPassword ? facade->open(path, pf::FromUTF8(o.password), plan.docType) : facade->open(path, plan.docType);
    switch (opened) {
    case kMKSceneOpened:
        break;
    case kMKSceneNeedsPassword:
        std::fprintf(err, "orvia read: %s: the book needs a password (--password)\n", o.book.c_str());
        return kExitPassword;
    case kMKSceneFailed:
        // With a password given, this result does not tell a wrong password from a damaged book,
        // so the message names both and the status is the password one.
        if (o.hasPassword) {
            std::fprintf(err, "orvia read: %s: the password given is refused or the %s book cannot be read\n",
                         o.book.c_str(), formatName.c_str());
            return kExitPassword;
        }
        return Fail(err, o.book + ": the " + formatName + " book cannot be read");
    default:
        return Fail(err, o.book + ": this build has no reading kit engine for " + formatName + " books");
    }

    auto window = pf::CWindow::Create(frame);
    if (const auto view = facade->getOrviaKitView())
        window->AddSubview(view);
    facade->setOrviaKitViewFrame(frame);
    // Chosen before the move, so the start position is looked up in the strategy that will be
    // shown.
    if (!o.strategy.empty())
        facade->setDocStrategy(o.strategy == "reflow" ? 1 : 0);
    facade->gotoPosition(plan.start);
    // Above 0 when the page can be found only after the pages have been counted; the position
    // found here then replaces the start just set.
    if (plan.pageAfterPass > 0) {
        // The page of the list the pass makes, as the reading screen's
        // slider finds it; a page past the end shows the last one.
        const std::vector<int64_t> pages = RunPagination(*facade);
        if (pages.empty() || pages.front() < 0 || pages.back() < 1) {
            // Each return after a successful open closes the facade first, while the kit and the
            // library are still there.
            facade->close();
            return Fail(err, o.book + ": the book's pages cannot be counted for --page");
        }
        const int64_t total = pages.back();
        const int64_t page = std::min(plan.pageAfterPass, total);
        const pf::CValue list = pf::CValue::Array();
        for (const int64_t entry : pages)
            list.Append(pf::CValue::Integer(entry));
        const pf::CValue target = pf::CValue::Dictionary();
        target.Set(u"page", pf::CValue::Integer(page));
        // The share of the book before the page: page 5 of 20 gives 4 / 20 = 0.2, and page 1 gives
        // 0. The test above ensures that total is at least 1.
        target.Set(u"percent", pf::CValue::Real(double(page - 1) / double(total)));
        // target is question and answer at once: it goes in with page and percent and comes back
        // as the position to move to.
        facade->getPosfromPagesInfo(list, target);
        facade->gotoPosition(target);
    }

    const float scale = static_cast<float>(device.screenScale);
    CReader reader(run.Clock(), run.Loop(), *window, *facade, out, scale);
    reader.snapshots = o.snapshots;
    reader.epub = format->docType == kMKDocEPUB;
    // AfterStep settles only after a step, so the first step, or a run without a script, needs
    // this one to meet the opened page.
    reader.Settle();
    std::string why;
    const bool ran = RunReadScript(steps, reader, why);
    // A failed step ends the command here: neither the -o image nor the closing report is written.
    if (!ran) {
        facade->close();
        return Fail(err, o.script + ": " + why);
    }
    // From here on a failure only sets the status, so a snapshot that cannot be written does not
    // keep the format, strategy and position from being printed.
    int status = kExitDone;
    if (reader.writeFailed)
        status = Fail(err, o.snapshots + ": a snapshot cannot be written");
    if (!o.output.empty() && !WritePng(*window, scale, o.output))
        status = Fail(err, o.output + ": cannot be written");
    std::fprintf(out, "Format: %s\n", formatName.c_str());
    std::fprintf(out, "Strategy: %s\n", facade->getDocStrategy() == 1 ? "reflow" : "fixed");
    PrintPosition(out, *facade);
    // A page that could not be drawn is not a page read.
    if (facade->isCurrentPageUnreadable()) {
        // The position is read again just for the page number in the message.
        const pf::CValue here = pf::CValue::Dictionary();
        facade->getCurrentPosition(here);
        status = Fail(err, o.book + ": page " + std::to_string(here.Get(u"page").AsInteger()) + " cannot be read");
    }
    facade->close();
    return status;
}

} // namespace

// Printed on out for --help and on err after a usage error. It repeats names and defaults that
// other code sets, such as the profiles in ParseDevice, so both must change together.
std::string ReadUsage()
{
    return "usage: orvia read BOOK [--home DIR] [--password PW] [--device PROFILE]\n"
           "       [--size WxH] [--font-size PX] [--page N | --position KEY=VALUE,...]\n"
           "       [--strategy fixed|reflow] [--layout 0-3] [--script FILE] [--snapshot DIR] [-o PNG]\n"
           "Opens the book through the reading kit as the application does (phone 320 x 480 at scale 2\n"
           "unless --device or --size say otherwise: phone-tall 320 x 568, tablet and tablet-retina\n"
           "768 x 1024 at scale 2, tablet-1x at scale 1; reflowed text at --font-size pixels of the\n"
           "page image), runs the script's steps, writes the window's\n"
           "snapshot to -o (and one per step, DIR/NNN.png, with --snapshot) and prints the format,\n"
           "the strategy and the current position.\n"
           "Script lines: tap X,Y; double-tap X,Y; long-press X,Y; drag X1,Y1 X2,Y2 [fling];\n"
           "pinch X,Y S; wait S; goto KEY=VALUE,...; strategy fixed|reflow; bookmark add;\n"
           "bookmark delete N; update; print; crops 0|1|2 [X,Y,W,H [X,Y,W,H]] [parity];\n"
           "page-image N WxH FILE; search WORD; paginate (the page-break pass run to its end, its\n"
           "list kept for the book: \"Pages:\" and, for EPUB books, \"Chapter N pages:\" lines);\n"
           "text selection: handle start|end X,Y; menu KEY; mark KEY=VALUE,...; print selection;\n"
           "annotations: menu KEY; draw X1,Y1 X2,Y2 ...; note TEXT; annotations [N]; and video.\n"
           "TXT books open at a byte offset: --position startOffset=N.\n"
           "--home names the application's container (else ORVIA_HOME, else the default place), whose\n"
           "library database keeps the annotations of the book being read; one reading at a time.\n";
}

int RunRead(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    // Help counts only as the first argument and needs no book; further along, "-h" is handled by
    // ParseOptions like any other option.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(ReadUsage().c_str(), out);
        return kExitDone;
    }
    CReadOptions options;
    std::string why;
    if (!ParseOptions(args, options, why)) {
        std::fprintf(err, "orvia read: %s\n%s", why.c_str(), ReadUsage().c_str());
        return kExitUsage;
    }
    // When memory runs out, ReadBook's objects are unwound before the message is printed, so the
    // kit is taken down first and the library after it, as on a normal return.
    try {
        return ReadBook(options, out, err);
    } catch (const std::bad_alloc&) {
        return Fail(err, "out of memory");
    }
}
