/*
 * Plays a reading script against the live window of the reading screen, on a virtual clock instead
 * of real time. RunLibraryReadScript loads and parses the script, makes the output folder, then
 * hands the steps to a host object that RunReadScript drives. The host turns gestures into touches
 * on the window, sends bookmark steps to the screen's scene, and writes snapshots and view dumps
 * into the folder. Window, clock and run loop are shared by reference, so what one step changes is
 * what the next one meets.
 */
#include "tools/library/LibraryReadScript.h"

#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "tools/common/KitQueues.h"
#include "tools/common/ReadScript.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// In bytes, 1,048,576; it sizes the read buffer, and anything beyond it in the file is not read.
constexpr std::streamsize kLongestScript = 1 << 20;
// Virtual time each step is given: a presentation's slide, the queued
// jumps of the undo and redo buttons and the page drawn after them.
constexpr double kStepSeconds = 0.6;

// Stream formatting keeps six significant digits and drops trailing zeros, so 320.0 prints as 320
// and 0.5 as 0.5, where std::to_string would give 320.000000.
std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Writes one line per view, parent before children, with depth telling the nesting: a child of the
// root starts with 1. Hidden views are listed too, marked shown=no, and the text part is left out
// when empty.
void Dump(pf::CView& view, int depth, std::string& out)
{
    const pf::CRect f = view.Frame();
    std::u16string text;
    if (auto* label = dynamic_cast<pf::CLabel*>(&view))
        text = label->Text();
    else if (auto* field = dynamic_cast<pf::CTextField*>(&view))
        text = field->Text();
    else if (auto* button = dynamic_cast<pf::CButton*>(&view))
        text = button->CurrentTitle();
    out += std::to_string(depth) + " " + view.ClassName() + " tag=" + std::to_string(view.Tag()) +
           " frame=" + Number(f.origin.x) + "," + Number(f.origin.y) + "," + Number(f.size.width) + "," +
           Number(f.size.height) + " shown=" + (view.IsHidden() ? "no" : "yes") +
           (text.empty() ? "" : " text=\"" + pf::ToUTF8(text) + "\"") + "\n";
    for (const auto& sub : view.Subviews())
        Dump(*sub, depth + 1, out);
}

class CReadScriptHost : public IReadScriptHost {
public:
    CReadScriptHost(std::string folder, pf::CWindow& window, ReadingViewController& screen, pf::CVirtualClock& clock,
                    pf::CRunLoop& loop, float scale)
        : m_folder(std::move(folder)), m_window(window), m_screen(screen), m_clock(clock), m_loop(loop), m_scale(scale)
    {
    }

    void Tap(CReadPoint p) override { Fingers().Tap(Point(p)); }
    void DoubleTap(CReadPoint p) override { Fingers().DoubleTap(Point(p)); }
    void LongPress(CReadPoint p) override { Fingers().LongPress(Point(p), 1.0); }
    void Drag(CReadPoint a, CReadPoint b, bool fling) override
    {
        if (fling)
            Fingers().Fling(Point(a), Point(b), 0.2);
        else
            Fingers().Drag(Point(a), Point(b), 0.4);
    }
    // The two distances keep the ratio asked for: a scale of 1.5 passes 100 and 150.
    void Pinch(CReadPoint c, double scale) override { Fingers().Pinch(Point(c), 100, 100 * scale, 0.4); }
    // Moves virtual time only; the process does not sleep.
    void Wait(double seconds) override { m_clock.Advance(seconds); }
    // This and the other empty overrides only satisfy the interface, since Accepts admits just the
    // kinds it lists.
    void Goto(const std::vector<std::pair<std::string, std::string>>&) override {}
    bool Strategy(const std::string&) override { return false; }
    void AddBookmark() override
    {
        // Without a scene the step does nothing and reports no error.
        if (OrviaKitScene* scene = m_screen.scene())
            scene->addBookMark();
    }
    void DeleteBookmark(int index) override
    {
        if (OrviaKitScene* scene = m_screen.scene())
            scene->deleteBookMark(index);
    }
    void Update() override {}
    void Print() override {}
    void Crops(int, CReadRect, CReadRect, bool) override {}
    bool PageImage(int, double, double, const std::string&) override { return false; }
    void Search(const std::string&) override {}
    void Paginate() override {}

    // The last four kinds it admits are the ones AppStep carries out, so a new step of that sort
    // needs a case in both switches.
    bool Accepts(const CReadStep& step, std::string& why) override
    {
        using K = CReadStep::EKind;
        switch (step.kind) {
        case K::kTap:
        case K::kDoubleTap:
        case K::kLongPress:
        case K::kDrag:
        case K::kPinch:
        case K::kWait:
        case K::kBookmarkAdd:
        case K::kBookmarkDelete:
        case K::kTapTag:
        case K::kType:
        case K::kSnapshot:
        case K::kDump:
            return true;
        default:
            why = "not a step of orvia library read";
            return false;
        }
    }

    bool AppStep(const CReadStep& step, std::string& why) override
    {
        switch (step.kind) {
        case CReadStep::EKind::kTapTag: {
            // The view is aimed at where it will be drawn, not where it was.
            m_window.LayoutIfNeeded();
            pf::CView* view = m_window.ViewWithTag(int(step.value));
            // The window itself does not count as a match, so a tag that resolves to it fails like
            // a missing or hidden view.
            if (!view || view == &m_window || view->IsHidden()) {
                why = "no view shown tagged " + std::to_string(int(step.value));
                return false;
            }
            // The tap lands on the view's centre, converted from its own coordinates to the
            // window's: bounds of 80 by 40 at the origin give 40,20 before conversion.
            const pf::CRect b = view->Bounds();
            Fingers().Tap(view->ConvertPointTo(pf::MakePoint(pf::MidX(b), pf::MidY(b)), &m_window));
            return true;
        }
        case CReadStep::EKind::kType:
            if (!Fingers().Type(pf::FromUTF8(step.text))) {
                why = "nothing takes typing";
                return false;
            }
            return true;
        case CReadStep::EKind::kSnapshot: {
            std::vector<uint8_t> png;
            m_window.LayoutIfNeeded();
            // The write is tried only once rendering has returned 0; either failure gives the same
            // message.
            if (pf::SnapshotPNG(m_window, m_scale, &png) != 0 ||
                !Write(step.text + ".png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
                why = "the snapshot " + step.text + ".png cannot be written";
                return false;
            }
            return true;
        }
        case CReadStep::EKind::kDump: {
            std::string text;
            m_window.LayoutIfNeeded();
            Dump(m_window, 0, text);
            if (!Write(step.text + ".txt", text)) {
                why = "the dump " + step.text + ".txt cannot be written";
                return false;
            }
            return true;
        }
        default:
            why = "not a step of orvia library read";
            return false;
        }
    }

    // Lets a step's effects settle: the loop runs what is queued, the clock moves 0.6 s, then the
    // loop turns again for as long as WaitKitQueues returns true. The limit of 16 rounds keeps
    // work that requeues itself from hanging the script.
    void AfterStep(size_t, const CReadStep&) override
    {
        m_loop.RunOnce();
        m_clock.Advance(kStepSeconds);
        for (int round = 0; round < 16 && WaitKitQueues(); ++round)
            m_loop.RunOnce();
        m_loop.RunOnce();
    }

private:
    static pf::CPoint Point(CReadPoint p) { return {float(p.x), float(p.y)}; }
    pf::CTouchDriver& Fingers()
    {
        // Each call replaces the driver, so a returned reference holds only until the next call.
        m_fingers = std::make_unique<pf::CTouchDriver>(m_window, m_clock);
        return *m_fingers;
    }
    bool Write(const std::string& name, std::string_view bytes)
    {
        return pf::WriteFileAtomically(m_folder + "/" + name, bytes) == 0;
    }

    std::string m_folder;
    pf::CWindow& m_window;
    ReadingViewController& m_screen;
    pf::CVirtualClock& m_clock;
    pf::CRunLoop& m_loop;
    float m_scale;
    std::unique_ptr<pf::CTouchDriver> m_fingers;
};

} // namespace

bool RunLibraryReadScript(const std::string& script, const std::string& folder, pf::CWindow& window,
                          ReadingViewController& screen, pf::CVirtualClock& clock, pf::CRunLoop& loop, float scale,
                          std::string& why, bool& unreadable)
{
    // Set only when the script cannot be opened or the folder cannot be made; parse and step
    // failures return false with it still clear, so the caller can tell the two apart.
    unreadable = false;
    std::ifstream file(script);
    if (!file) {
        unreadable = true;
        why = script + ": cannot be read";
        return false;
    }
    std::string text(size_t(kLongestScript), '\0');
    file.read(text.data(), kLongestScript);
    // A short file ends the read early, so the buffer is cut to the bytes that arrived, or its
    // zero padding would reach the parser.
    text.resize(size_t(file.gcount()));
    std::vector<CReadStep> steps;
    if (!ParseReadScript(text, steps, why)) {
        why = script + ": " + why;
        return false;
    }
    std::error_code ec;
    // Comes after parsing, so a malformed script leaves no folder behind. A folder that already
    // exists is not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        unreadable = true;
        why = folder + ": cannot be made";
        return false;
    }
    CReadScriptHost host(folder, window, screen, clock, loop, scale);
    if (!RunReadScript(steps, host, why)) {
        why = script + ": " + why;
        return false;
    }
    return true;
}
