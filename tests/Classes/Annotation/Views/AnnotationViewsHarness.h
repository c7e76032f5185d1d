// A test window for the annotation views: a page image (white paper with
// black "glyph" blocks) in a page view over a touch-taking parent, the
// editing controller, and a delegate standing in for the document
// controller that records what it hears. Runs on a virtual clock with the
// main run loop installed; snapshots go to annotation/views/ under the test
// folder.
#pragma once

#include "Classes/Annotation/Views/AnnNoteView.h"
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/EditMenu.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"
#include "support/kit/KitScope.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace annviews {

// Black glyph blocks of the page image, in page view points.
inline const std::vector<pf::CRect>& GlyphBlocks()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid and every includer sees the same blocks.
    static const std::vector<pf::CRect> blocks = {pf::MakeRect(20, 20, 10, 14), pf::MakeRect(40, 20, 10, 14),
                                                  pf::MakeRect(20, 60, 10, 14), pf::MakeRect(40, 60, 10, 14)};
    return blocks;
}

// White paper of the size with the glyph blocks in black, opaque.
inline pf::CImage PageImage(int width, int height)
{
    // The sizes are widened before multiplying so that the product is not computed in int. The
    // buffer has no owner until Adopt takes it below.
    auto* pixels = new uint32_t[size_t(width) * size_t(height)];
    std::fill(pixels, pixels + size_t(width) * size_t(height), 0xFFFFFFFFu);
    for (const pf::CRect& b : GlyphBlocks()) {
        // Clipped at the right and bottom, so a page smaller than the blocks gets only the part
        // that fits. The blocks start at positive coordinates and need no clipping at the top or
        // left.
        for (int y = int(b.origin.y); y < int(b.origin.y + b.size.height) && y < height; ++y)
            for (int x = int(b.origin.x); x < int(b.origin.x + b.size.width) && x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u;
    }
    // The image takes over the buffer. Its deleter casts back to uint32_t because delete[] must
    // see the type that was allocated. Rows are packed without padding, hence width * 4 bytes
    // each.
    return pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), width, height, width * 4,
                             pf::EPixelFormat::kOpaqueXRGB, 1,
                             [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
}

// The document controller's part, recording calls in order.
class CTestAnnDelegate : public CMKAnnotationControllerDelegate {
public:
    // Holds one entry per recorded callback, in order of arrival. Plain questions such as
    // isShowEditMenu, getEditMenuRect and getInitNoteRect leave no entry, so they never disturb a
    // count.
    std::vector<std::string> calls;
    bool crossPage = false;
    bool showMenu = true;
    bool notePlaced = true;
    pf::CPoint noteAnchor = pf::MakePoint(100, 200);
    pf::CRect noteRect = pf::MakeRect(0, 0, 768, 1024);
    pf::CRect openRect = pf::MakeRect(10, 20, 300, 400);
    pf::CRect menuRect = pf::MakeRect(50, 50, 10, 10);
    bool menuDown = true;
    // Not owned. The harness points it at its parent view, which it keeps alive itself.
    pf::CView* menuView = nullptr;
    // The note's text when closingNoteBegin came.
    std::u16string textAtClosing;
    // One entry per call, repeats included. The shared pointers keep the objects alive even after
    // their views are gone.
    std::vector<std::shared_ptr<CMKAnnotationObject>> updated, deleted, done;

    // Matches the whole string, so the cancel calls must be asked for with their suffix:
    // "cancelEditMenu:0" or "cancelEditMenu:1".
    size_t Count(const std::string& call) const { return size_t(std::count(calls.begin(), calls.end(), call)); }

    // The point goes back through the dictionary. With notePlaced false the call is still
    // recorded, but the dictionary is left as it was and the caller gets false.
    bool getNotePosition(const std::shared_ptr<CMKAnnotationObject>&, pf::CView*, const pf::CValue& dictionary) override
    {
        calls.push_back("getNotePosition");
        if (!notePlaced)
            return false;
        dictionary.Set(u"point", pf::CValue::Point({noteAnchor.x, noteAnchor.y}));
        return true;
    }
    pf::CRect getInitNoteRect(pf::CView*) override { return noteRect; }
    void doneAnnOjectWithView(AnnotationView& v) override
    {
        calls.push_back("doneAnnOjectWithView");
        done.push_back(v.dataObject());
    }
    void closingNoteBegin(AnnNoteView& v) override
    {
        calls.push_back("closingNoteBegin");
        // Copies the text at this moment, so later edits do not alter what a test sees. An object
        // that is absent or no simple text leaves textAtClosing unchanged.
        if (auto* note = dynamic_cast<CMKAnnSimpleTextObject*>(v.dataObject().get()))
            textAtClosing = note->strContent();
    }
    pf::CRect openNoteBegin(AnnNoteView&) override
    {
        calls.push_back("openNoteBegin");
        return openRect;
    }
    void openNoteEnd(AnnNoteView&) override { calls.push_back("openNoteEnd"); }
    void deleteNote(AnnNoteView&) override { calls.push_back("deleteNote"); }
    void deleteAnnObject(AnnotationView& v) override
    {
        calls.push_back("deleteAnnObject");
        deleted.push_back(v.dataObject());
    }
    void updateAnnObject(AnnotationView& v) override
    {
        calls.push_back("updateAnnObject");
        updated.push_back(v.dataObject());
    }
    bool isNeedHandleCrossPageAnnot() override { return crossPage; }
    void cancelEditMenu(bool cancel) override { calls.push_back(cancel ? "cancelEditMenu:1" : "cancelEditMenu:0"); }
    bool isShowEditMenu() override { return showMenu; }
    void didShowEditMenu(AnnotationView&) override { calls.push_back("didShowEditMenu"); }
    void touchPencilBegan(AnnPencilView&) override { calls.push_back("touchPencilBegan"); }
    void touchPencilEnd(AnnPencilView&) override { calls.push_back("touchPencilEnd"); }
    void shareMenu(AnnotationView&) override { calls.push_back("shareMenu"); }
    // Ignores the mark's rectangles and answers fixed values, so menu placement is the test's
    // choice. The direction is optional for the caller, hence the null check.
    pf::CRect getEditMenuRect(const std::vector<pf::CRect>&, bool* bDown) override
    {
        if (bDown)
            *bDown = menuDown;
        return menuRect;
    }
    pf::CView* getShowMenuView() override { return menuView; }
};

// A parent that takes touches, as the reading view's page parent does; it
// counts what the annotation views pass on.
class CTouchParent : public pf::CControl {
public:
    using pf::CControl::CControl;
    int began = 0, ended = 0;
    // Counts first and then passes the touch to the base class, so the parent still behaves as an
    // ordinary control.
    void TouchBegan(const pf::CPoint& p) override
    {
        ++began;
        pf::CControl::TouchBegan(p);
    }
    void TouchEnded(const pf::CPoint& p) override
    {
        ++ended;
        pf::CControl::TouchEnded(p);
    }
};

class CAnnotationViewsHarness {
public:
    // The page view's frame in the parent.
    static constexpr float kPageX = 100, kPageY = 100, kPageW = 400, kPageH = 500;

    // The kit must be in place before the body reads the current device, and the clock before the
    // loop is built on it. Members are built in the order they are declared, whatever this list
    // says.
    explicit CAnnotationViewsHarness(pf::EDeviceProfile profile = pf::EDeviceProfile::kTablet)
        : kit(profile), loop(clock)
    {
        // Clock and loop are installed before any view exists, so work the views schedule runs on
        // virtual time from the start.
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        const pf::CDeviceFacts device = pf::CurrentDevice();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
        window->SetBackgroundColor(pf::MakeColor255(128, 128, 128));
        // The parent fills the window from its origin, so window and parent coordinates agree: a
        // mark at (120, 130) can be tapped with the same numbers, and it lies 20 right of and 30
        // below the page's corner.
        parent = std::make_shared<CTouchParent>(window->Bounds());
        window->AddSubview(parent);
        page = std::make_shared<pf::CImageView>(pageRect());
        page->SetImage(PageImage(int(kPageW), int(kPageH)));
        parent->AddSubview(page);
        controller = CMKAnnotationController::Create();
        controller->delegate = owner;
        owner->menuView = parent.get();
        driver = std::make_unique<pf::CTouchDriver>(*window, clock);
    }
    // Undoes the setup in a fixed order. The shared menu and first responder outlive the harness,
    // so they are released first, while the views still exist; then the annotation views, the
    // driver and the window go.
    ~CAnnotationViewsHarness()
    {
        if (pf::CEditMenu::Shared().IsMenuVisible())
            pf::CEditMenu::Shared().SetMenuVisible(false, false);
        if (pf::CView* responder = pf::CView::FirstResponder())
            responder->ResignFirstResponder();
        controller->clearAnnotaionsView();
        driver.reset();
        window.reset();
        // Lets work still queued on the main loop run while loop and clock are installed.
        loop.RunOnce();
        // Both pointers refer to members of this object and would dangle once it is destroyed.
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    // A copy would hold a second clock and loop while the process still pointed at the first ones.
    CAnnotationViewsHarness(const CAnnotationViewsHarness&) = delete;
    CAnnotationViewsHarness& operator=(const CAnnotationViewsHarness&) = delete;

    static pf::CRect pageRect() { return pf::MakeRect(kPageX, kPageY, kPageW, kPageH); }
    // Identifies the page view to the controller; Show uses it unless the test names another key.
    std::string key() const { return page->Description(); }

    // Shows the annotation over the page view as the document controller does.
    std::shared_ptr<AnnotationView> Show(const std::shared_ptr<CMKAnnotationObject>& object, float scale = 1,
                                         const std::string& under = {})
    {
        const size_t before = parent->Subviews().size();
        controller->showAnnotationInView(parent, pf::CPoint{}, page, pageRect(), scale, object,
                                         under.empty() ? key() : under);
        // Finds the view by its object, because the parent also holds the page view and may hold
        // other annotations. The result is null when the controller added no view for the object,
        // so callers should check it before use.
        for (const auto& sub : parent->Subviews()) {
            auto view = std::dynamic_pointer_cast<AnnotationView>(sub);
            if (view && view->dataObject() == object)
                return view;
        }
        (void)before;
        return nullptr;
    }

    pf::CImage Snapshot(const std::string& name)
    {
        // Layout is brought up to date first, so that the image shows the current frames.
        window->LayoutIfNeeded();
        pf::CImage image = pf::SnapshotView(*window);
        std::vector<uint8_t> png;
        // An existing folder is fine here; a folder that cannot be made throws. A failed encoding
        // or file open only skips the PNG, and the image is returned all the same.
        std::filesystem::create_directories("annotation/views");
        if (pf::SnapshotPNG(*window, 1, &png) == 0) {
            if (FILE* f = std::fopen(("annotation/views/" + name + ".png").c_str(), "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        return image;
    }

    // The order of these members matters: kit, clock and loop come first, so they are built before
    // the views and destroyed after them.
    KitScope kit;
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<CTouchParent> parent;
    std::shared_ptr<pf::CImageView> page;
    std::shared_ptr<CTestAnnDelegate> owner = std::make_shared<CTestAnnDelegate>();
    std::shared_ptr<CMKAnnotationController> controller;
    std::unique_ptr<pf::CTouchDriver> driver;
};

// Text-mark objects over rectangles in the parent's coordinates.
template <class T>
std::shared_ptr<T> TextMark(std::vector<pf::CRect> rects, int page = 1, uint32_t id = 1, uint32_t index = 0)
{
    auto object = std::make_shared<T>();
    // Each rectangle is converted to a geometry value through the range constructor, in the given
    // order; an empty list gives an object without areas.
    std::vector<CMKGeometryValue> data(rects.begin(), rects.end());
    object->setDataArray(std::move(data));
    object->setNPageNumber(page);
    object->setNID(id);
    object->setNIndex(index);
    return object;
}

inline std::shared_ptr<CMKAnnPencilObject> Pencil(std::vector<pf::CPoint> points, bool done = true)
{
    auto object = std::make_shared<CMKAnnPencilObject>();
    std::vector<CMKGeometryValue> data(points.begin(), points.end());
    object->setDataArray(std::move(data));
    object->setBDone(done);
    object->setNPageNumber(1);
    return object;
}

// The tolerance is inclusive, so 97 to 103 pass for 100 with the default of 3. Alpha is not
// compared.
inline bool Near(const pf::CColor255& c, int r, int g, int b, int tolerance = 3)
{
    return std::abs(c.red - r) <= tolerance && std::abs(c.green - g) <= tolerance && std::abs(c.blue - b) <= tolerance;
}

} // namespace annviews
