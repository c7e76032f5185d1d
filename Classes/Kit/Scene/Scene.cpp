/*
 * Opens a book through an engine made for its document type, then builds one controller and up to
 * two reading views, fixed and reflow, in a container with a dimming overlay on top. Calls from
 * the application go down to the controller or the engine, and their events come back up through
 * the public delegate, which is held weakly. A new container frame is written to the shared
 * settings first and then laid out by the controller. A successful open or openwithKey must come
 * first, since the views and the controller do not exist before it. Teardown has a fixed order:
 * queued work is stopped and waited for, and only then is the render lock taken and the book
 * closed.
 */
#include "Classes/Kit/Scene/Scene.h"

#include "Classes/Annotation/Views/AnnotationViewController.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/OrviaKitValues.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Gestures.h"
#include "Platform/Views/ViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The brightness range: the darkest level still shows the page.
constexpr float kDarkestLevel = 0.2f;
// At this level the overlay's alpha is 0, so the page shows undimmed.
constexpr float kBrightestLevel = 1.0f;
// Systems above this one report frames whose origin the kit does not use.
constexpr const char* kOriginVersion = "6.1.4";
constexpr float kPromptAlpha = 0.8f;
constexpr double kPromptCorner = 8;
// The scale a prompt shrinks to while it fades out: the 200 by 50 label ends at 20 by 5.
constexpr double kPromptShrink = 0.1;

// A missing style becomes a null value, which lets releaseScene leave its key out of the
// dictionary.
pf::CValue StyleValue(const std::shared_ptr<OrviaKitAnnObjectStyle>& style)
{
    return style ? pf::CValue::Object(style) : pf::CValue();
}

} // namespace

// The scene has to be owned by a shared_ptr: buildScene calls shared_from_this, and the gesture,
// frame and prompt callbacks hold weak references made from it.
std::shared_ptr<CMKScene> CMKScene::initWithDoc(const std::u16string& path, std::shared_ptr<CMKSettingScene> setting,
                                                int32_t type)
{
    return std::make_shared<CMKScene>(path, std::move(setting), type);
}

// Only stores its arguments. The engine is made in OpenEngine, so setEngineMaker takes effect if
// it is called before the book is opened.
CMKScene::CMKScene(std::u16string path, std::shared_ptr<CMKSettingScene> setting, int32_t type)
    : _bookPath(std::move(path)), _docType(type), _setting(std::move(setting)),
      m_engineMaker(&CMKDocEngine::createEngineWithType)
{
}

CMKScene::~CMKScene()
{
    // The container can outlive the scene, because getView hands out shared ownership of it.
    if (_view)
        _view->SetFrameObserver(nullptr);
    // Drops a prompt dismissal still waiting; presentSheet queues it under this same pointer.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this);
    // A scene dropped without its teardown still stops its queued work and
    // closes its book before the engine goes.
    if (_docEngine || _docController)
        releaseScene();
}

// ---- opening ----

int32_t CMKScene::open() { return OpenEngine(std::nullopt); }

// An empty password still counts as a password: the optional holds a value, so the engine is
// opened through the overload that takes one.
int32_t CMKScene::openwithKey(const std::u16string& password) { return OpenEngine(password); }

// Makes a fresh engine for each attempt and turns its result into the scene's codes. After a
// failure or a request for a password the engine stays in _docEngine, and the views are not built;
// the next attempt closes that engine and starts again with a new one.
int32_t CMKScene::OpenEngine(const std::optional<std::u16string>& password)
{
    // The old engine loses its delegate before it is closed, so that nothing it reports while
    // closing reaches the scene.
    if (_docEngine) {
        _docEngine->setDelegate(nullptr);
        _docEngine->closeBook();
        _docEngine.reset();
    }
    _docEngine = m_engineMaker ? m_engineMaker(_docType) : nullptr;
    if (!_docEngine)
        return kMKSceneNoEngine;
    // Set before the book is opened, so that events raised during the opening already have a
    // receiver.
    _docEngine->setDelegate(this);
    const int32_t result =
        password ? _docEngine->openBookfromPath(_bookPath, password) : _docEngine->openBookfromPath(_bookPath);
    switch (result) {
    case kMKOpenFailed:
        return kMKSceneFailed;
    case kMKOpenNeedsPassword:
        return kMKSceneNeedsPassword;
    case kMKOpened:
        break;
    // A result outside the three known ones is reported in the same way as a missing engine.
    default:
        return kMKSceneNoEngine;
    }
    // Plain-text books make their catalog on request.
    const bool catalog = _docType != kMKDocTXT;
    // The outline's events are passed straight to the public delegate and touch no view, so the
    // work can start before the views exist. With a password it is started after buildScene
    // instead.
    if (catalog && !password)
        _docEngine->performOutlineInBackground();
    buildScene();
    if (catalog && password)
        _docEngine->performOutlineInBackground();
    return kMKSceneOpened;
}

// Builds the container in stacking order, with the fixed view lowest, the reflow view over it and
// the dimming overlay on top. It then adds the recognisers, picks the view for the engine's
// strategy and does the first layout.
bool CMKScene::buildScene()
{
    // Views, recognisers and the frame observer are made once per scene; opening again replaces
    // the engine alone.
    if (m_built)
        return _docEngine != nullptr;
    m_built = true;
    const auto settings = CMKSettingData::sharedSetting();
    const pf::CRect boundary = settings ? settings->boundryRect() : pf::CRect{};
    if (!_docController) {
        _docController = CMKDocController::init();
        // shared_from_this throws if no shared_ptr owns the scene, so this cannot run on a scene
        // made on the stack.
        _docController->setDelegate(std::static_pointer_cast<CMKDocControllerDelegate>(shared_from_this()));
    }
    _view = pf::CView::Create(boundary);
    _view->SetUserInteractionEnabled(true);
    // Both reading views get the same set-up; the reflow view can pass through here because it
    // derives from the fixed one.
    auto configure = [&](const std::shared_ptr<CMKReadingFixedDocView>& view) {
        view->nDocFormat = _docType;
        view->readingDocDelegate = _docController;
        view->SetDelegate(_docController);
        view->bHorizontalTurnPage = settings && settings->bEnableHorizontalPage();
        view->bVerticalTurnPage = settings && settings->bEnableVerticalPage();
        view->dScale = 1.0;
        view->SetUserInteractionEnabled(true);
        _view->AddSubview(view);
    };
    if (_docEngine && _docEngine->hasFixedStrategy()) {
        _fixedView = CMKReadingFixedDocView::initWithFrame(boundary);
        configure(_fixedView);
    }
    if (_docEngine && _docEngine->hasReflowStrategy()) {
        _reflowView = CMKReadingReflowDocView::initWithFrame(boundary);
        configure(_reflowView);
        // Hidden only when there is a fixed view to show in its place. ShowStrategyView below
        // corrects this if the engine is already in reflow.
        _reflowView->SetHidden(_fixedView != nullptr);
    }
    _backgroundView = pf::CView::Create(boundary);
    _backgroundView->SetBackgroundColor(pf::ClearColor());
    // The overlay covers the reading views, so it must not take touches or the views beneath would
    // get none.
    _backgroundView->SetUserInteractionEnabled(false);
    _view->AddSubview(_backgroundView);
    // The scene owns the container and the container owns this callback: a strong reference here
    // would form a cycle and neither would be freed.
    std::weak_ptr<CMKScene> weak = weak_from_this();
    _view->SetFrameObserver([weak](const pf::CRect&, const pf::CRect& frame) {
        if (const auto self = weak.lock())
            self->FrameChanged(frame);
    });
    AddRecognizers();
    // A plain pointer into one of the two owners, null if the engine offers neither strategy. It
    // has to be cleared whenever those owners are reset.
    _docView = _fixedView ? _fixedView.get() : _reflowView.get();
    // A book whose engine chose reflow (a phone's default for VELM books
    // with a story) shows the reflow view from the start: the fixed view
    // cannot show reflowed pages.
    ShowStrategyView();
    // The views are laid out for the frame the container starts with: an
    // application that sets the same frame again causes no frame change.
    m_laidOut = true;
    FrameChanged(_view->Frame());
    return _docEngine != nullptr;
}

// Sets up the order in which gestures give way. A double tap waits for the long press to fail, and
// a single tap waits for both, so a single tap is reported only once a second tap can no longer
// follow.
void CMKScene::AddRecognizers()
{
    std::weak_ptr<CMKScene> weak = weak_from_this();
    auto longPress = std::make_shared<pf::CLongPressGestureRecognizer>();
    auto single = std::make_shared<pf::CTapGestureRecognizer>();
    auto twice = std::make_shared<pf::CTapGestureRecognizer>();
    twice->numberOfTapsRequired = 2;
    twice->RequireToFail(longPress);
    single->RequireToFail(twice);
    single->RequireToFail(longPress);
    longPress->SetAction([weak](pf::CGestureRecognizer& r) {
        // Only the moment the press is recognised.
        const auto self = weak.lock();
        // Later states of the same press are ignored, so one press makes one call. The point is
        // converted to the container's coordinates, which the tap methods expect.
        if (self && r.State() == pf::EGestureState::kBegan)
            self->longPressed(r.View() ? r.View()->ConvertPointTo(r.Location(), self->_view.get()) : r.Location());
    });
    single->SetAction([weak](pf::CGestureRecognizer& r) {
        if (const auto self = weak.lock())
            self->singleTapped(r.View() ? r.View()->ConvertPointTo(r.Location(), self->_view.get()) : r.Location());
    });
    twice->SetAction([weak](pf::CGestureRecognizer& r) {
        if (const auto self = weak.lock())
            self->doubleTapped(r.View() ? r.View()->ConvertPointTo(r.Location(), self->_view.get()) : r.Location());
    });
    for (const std::shared_ptr<pf::CGestureRecognizer>& r :
         {std::static_pointer_cast<pf::CGestureRecognizer>(longPress),
          std::static_pointer_cast<pf::CGestureRecognizer>(single),
          std::static_pointer_cast<pf::CGestureRecognizer>(twice)}) {
        // Despite the name of the flag it asks for, this check holds back all three gestures.
        // Without a controller, as after releaseScene, none of them begins.
        r->SetShouldBegin([weak](pf::CGestureRecognizer&) {
            const auto self = weak.lock();
            return self && self->_docController && !self->_docController->isIngoreSingleTap();
        });
        r->SetShouldReceiveTouch([](pf::CGestureRecognizer&, pf::CPoint) { return true; });
        _view->AddGestureRecognizer(r);
    }
}

// ---- teardown ----

bool CMKScene::releaseScene()
{
    // The styles are handed over first, while the book and the views are still in place. The
    // destructor calls this as well, but only if an engine or a controller is left, so an explicit
    // release is not repeated there.
    const auto settings = CMKSettingData::sharedSetting();
    pf::CValue styles = pf::CValue::Dictionary();
    if (settings) {
        const std::pair<const char16_t*, pf::CValue> kinds[] = {
            {u"Highlight", StyleValue(settings->highlightStyle())},
            {u"DeleteLine", StyleValue(settings->deletelineStyle())},
            {u"UnderLine", StyleValue(settings->underlineStyle())},
            {u"Freehand", StyleValue(settings->freehandStyle())},
        };
        for (const auto& [key, value] : kinds) {
            // Only styles that are set get a key, so the application can tell an absent style from
            // a stored one.
            if (!value.IsNull())
                styles.Set(key, value);
        }
    }
    if (const auto d = sceneToPublicDelegate())
        d->saveAnnData(styles);
    // Queued renders wait for the render lock that the close below holds:
    // they are stopped and waited for first, outside that lock, so that
    // none can run against the closed engine.
    if (_docController)
        _docController->shutDown();
    // Both views are waited for, not just the one on show, since the hidden one may still have
    // work queued. Either entry can be null.
    for (CMKReadingFixedDocView* view : {static_cast<CMKReadingFixedDocView*>(_fixedView.get()),
                                         static_cast<CMKReadingFixedDocView*>(_reflowView.get())}) {
        if (view)
            view->waitingOperation();
    }
    {
        const auto lock = CMKLock::sharedInstance();
        // Held to the end of the block, so that no render taking this lock can see the views, the
        // engine or the controller half removed.
        const std::lock_guard<CMKPlainLock> render(lock->renderPageLock());
        for (CMKReadingFixedDocView* view : {static_cast<CMKReadingFixedDocView*>(_fixedView.get()),
                                             static_cast<CMKReadingFixedDocView*>(_reflowView.get())}) {
            if (view)
                view->clearImageView();
        }
        if (_fixedView)
            _fixedView->RemoveFromSuperview();
        if (_reflowView)
            _reflowView->RemoveFromSuperview();
        _fixedView.reset();
        _reflowView.reset();
        if (_docEngine) {
            _docEngine->closeBook();
            _docEngine->setDelegate(nullptr);
            _docEngine.reset();
        }
        m_responder.reset();
        _setting.reset();
        _docController.reset();
        if (_backgroundView)
            _backgroundView->RemoveFromSuperview();
        _backgroundView.reset();
        // Its target was freed above. The null value is what makes cleanViews and getActiveDocView
        // do nothing from now on.
        _docView = nullptr;
    }
    return true;
}

// ---- strategies and views ----

bool CMKScene::canSwitchStrategy() const { return _docEngine && _docEngine->hasReflowStrategy(); }

// The controller switches first; the view is then chosen from the strategy the engine reports
// afterwards, so the two agree even if the switch did not happen.
void CMKScene::switchStrategy()
{
    if (_docController)
        _docController->switchStrategy();
    ShowStrategyView();
}

// Follows the engine's strategy instead of toggling, so repeated calls are harmless. If the
// strategy has no view of its own, the view on show stays.
void CMKScene::ShowStrategyView()
{
    if (!_docEngine)
        return;
    // Kept so that the layout below runs only when the view on show really changes.
    CMKReadingFixedDocView* shown = _docView;
    if (_docEngine->getCurrentStrategy() == kMKStrategyReflow) {
        if (_reflowView) {
            if (_fixedView)
                _fixedView->SetHidden(true);
            _reflowView->SetHidden(false);
            _docView = _reflowView.get();
        }
    } else if (_fixedView) {
        _fixedView->SetHidden(false);
        if (_reflowView)
            _reflowView->SetHidden(true);
        _docView = _fixedView.get();
    }
    if (_view)
        _view->SetBackgroundColor(pf::ClearColor());
    // Only the view on show is laid out: the one coming up is laid out for
    // the boundary now.
    const auto settings = CMKSettingData::sharedSetting();
    // m_laidOut is still false when buildScene calls this, which leaves the first layout to
    // FrameChanged and avoids doing it twice.
    if (_docView != shown && _docController && settings && m_laidOut) {
        const pf::CRect boundary = settings->boundryRect();
        // The reading views sit inside the container, so only the boundary's size counts: a
        // boundary at (0, 20) of 320 by 460 is laid out as (0, 0, 320, 460).
        _docController->setViewlayout(pf::MakeRect(0, 0, boundary.size.width, boundary.size.height),
                                      settings->viewLayoutType());
    }
}

void CMKScene::setDocStrategy(int32_t strategy)
{
    // Values other than the two strategies are ignored, as is a call without an engine.
    if (!_docEngine || (strategy != kMKStrategyFixed && strategy != kMKStrategyReflow))
        return;
    // The engine's switch turns from the current strategy to the other one
    // (and carries the position over): it runs only when the book is not
    // in the wanted strategy already, and can reach it.
    const bool reachable =
        strategy == kMKStrategyFixed ? _docEngine->hasFixedStrategy() : _docEngine->hasReflowStrategy();
    // Nothing to switch, but the view is still matched to the engine's strategy in case the two
    // differ.
    if (_docEngine->getCurrentStrategy() == strategy || !reachable) {
        ShowStrategyView();
    } else if (!_docController || !_docController->currentDocPageData()) {
        // No page shown yet: no position to carry over.
        _docEngine->setCurrentStrategy(strategy);
        ShowStrategyView();
    } else {
        switchStrategy();
    }
}

bool CMKScene::isCurrentPageUnreadable()
{
    const auto page = _docController ? _docController->currentDocPageData() : nullptr;
    return page && page->bUnreadable();
}

// Answers from the views that exist before asking the engine: with a single view there is no
// choice to report. Without a fixed view the answer is reflow, and that includes a scene not
// opened yet.
int32_t CMKScene::getDocStrategy()
{
    if (!_fixedView)
        return kMKStrategyReflow;
    if (!_reflowView)
        return kMKStrategyFixed;
    return _docEngine ? _docEngine->getCurrentStrategy() : kMKStrategyFixed;
}

void CMKScene::updateViews()
{
    if (!_docController)
        return;
    const auto settings = CMKSettingData::sharedSetting();
    const pf::CRect boundary = settings ? settings->boundryRect() : pf::CRect{};
    _docController->setViewlayout(pf::MakeRect(0, 0, boundary.size.width, boundary.size.height),
                                  settings ? settings->viewLayoutType() : 0);
    // The order matters: the cached page data goes after the new layout and before the drawing, so
    // that the drawing does not pick up pages prepared for the old one.
    _docController->cleanCachePageData();
    _docController->drawPageImage();
}

// Renews only the dimming overlay from the settings; no page is laid out or drawn.
void CMKScene::updateViewWithoutDrawing()
{
    const auto settings = CMKSettingData::sharedSetting();
    changeBrightnessWithChangeValue(settings ? settings->viewDegree() : kBrightestLevel);
}

void CMKScene::cleanViews()
{
    if (_docView)
        _docView->clearCachePages();
}

// Brings the settings, the overlay and the controller in line with the container's frame. The
// boundary and the page size are stored before setViewlayout is called, so code that reads the
// shared settings during the layout finds the new values.
void CMKScene::FrameChanged(const pf::CRect& frame)
{
    const auto settings = CMKSettingData::sharedSetting();
    if (!settings)
        return;
    // The comparison is strict, so 6.1.4 itself keeps the frame as it is. On 7.0 a frame of (0,
    // 20, 320, 460) becomes (0, 0, 320, 460).
    const pf::CRect boundary = systemVersionAbove(pf::CurrentDevice().systemVersion, kOriginVersion)
                                   ? pf::MakeRect(0, 0, frame.size.width, frame.size.height)
                                   : frame;
    settings->setBoundryRect(boundary);
    if (_backgroundView)
        _backgroundView->SetFrame(boundary);
    changeBrightnessWithChangeValue(settings->viewDegree());
    const int32_t layout = settings->viewLayoutType();
    // These two layouts place two pages side by side, so a page gets half the width: a frame of
    // 1024 by 768 gives pages of 512 by 768.
    const bool spread = layout == 2 || layout == 3;
    settings->setPageSize(pf::MakeSize(spread ? frame.size.width / 2 : frame.size.width, frame.size.height));
    if (_docController)
        _docController->setViewlayout(pf::MakeRect(0, 0, boundary.size.width, boundary.size.height), layout);
}

// Compares part by part from the left and stops at the first difference. For "6.10" and "6.9" the
// first parts are equal, then 10 is above 9 and the result is true; compared as text the result
// would be the opposite.
bool CMKScene::systemVersionAbove(const std::string& version, const std::string& than)
{
    size_t a = 0, b = 0;
    // Runs until both texts are used up, so "6.1" against "6.1.4" ends by comparing 0 with 4 and
    // gives false.
    while (a < version.size() || b < than.size()) {
        // Each dotted part as a number; a missing part counts as 0.
        auto part = [](const std::string& text, size_t& at) {
            unsigned long long value = 0;
            while (at < text.size() && text[at] != '.') {
                // Characters other than digits are skipped, so "1b2" reads as 12. Digits are also
                // dropped once the value reaches 1000000000, which keeps it to ten digits and far
                // from overflow.
                if (text[at] >= '0' && text[at] <= '9' && value < 1000000000ULL)
                    value = value * 10 + static_cast<unsigned>(text[at] - '0');
                ++at;
            }
            // Steps over the dot, so that the next call starts at the following part.
            if (at < text.size())
                ++at;
            return value;
        };
        const unsigned long long x = part(version, a), y = part(than, b);
        if (x != y)
            return x > y;
    }
    // Equal versions are not above each other.
    return false;
}

// Dims by putting black over the page with an alpha of 1 minus the level. A level of 0.7 gives an
// alpha of about 0.3; a level of 0.05 is raised to 0.2 and gives about 0.8. The finite check is
// needed because clamp would let a NaN through.
void CMKScene::changeBrightnessWithChangeValue(float level)
{
    // A level that is no number leaves the page undimmed.
    const float clamped = std::isfinite(level) ? std::clamp(level, kDarkestLevel, kBrightestLevel) : kBrightestLevel;
    if (_backgroundView)
        _backgroundView->SetBackgroundColor(pf::CColor{0, 0, 0, 1.0f - clamped});
}

// ---- prompts ----

void CMKScene::alreadyLastPage()
{
    presentSheet(pf::CBundle::Main().LocalizedString(u"STRING_GOTOPAGE_PROMPT_LASTPAGE"));
}

void CMKScene::alreadyFirstPage()
{
    presentSheet(pf::CBundle::Main().LocalizedString(u"STRING_GOTOPAGE_PROMPT_FISTPAGE"));
}

void CMKScene::presentSheet(const std::u16string& text)
{
    // The label's top lies 74 above the bottom edge and the label is 50 high, so 24 stay free
    // beneath it.
    if (_view)
        presentSheet(text, _view->Bounds().size.height - kPromptBottom);
}

void CMKScene::presentSheet(const std::u16string& text, double y)
{
    // One prompt at a time: while a label with this tag is in the container, a new text is
    // dropped, not queued. The label keeps its tag through the fade, so this lasts for about 1.0
    // plus 0.3 seconds.
    if (!_view || _view->ViewWithTag(kMKPromptTag) != nullptr)
        return;
    // Centred: a container 320 wide puts the label at 60.
    const double x = (_view->Bounds().size.width - kPromptWidth) / 2;
    auto label = pf::CLabel::Create(pf::MakeRect(x, y, kPromptWidth, kPromptHeight));
    label->SetTag(kMKPromptTag);
    label->SetAlpha(kPromptAlpha);
    label->SetCornerRadius(kPromptCorner);
    label->SetClipsToBounds(true);
    label->SetBackgroundColor(pf::BlackColor());
    label->SetTextColor(pf::WhiteColor());
    label->SetTextAlignment(pf::ETextAlignment::kCenter);
    // Both side margins may stretch, which keeps the label centred when the container's width
    // changes.
    label->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    label->SetText(text);
    _view->AddSubview(label);
    pf::AnimateWithDuration(kPromptFade, 0, [label] { label->SetTransform(pf::IdentityTransform()); });
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        std::weak_ptr<CMKScene> weak = weak_from_this();
        // Queued under this pointer so that the destructor can cancel it; the callback itself
        // holds only a weak reference and does not keep the scene alive.
        loop->PerformAfter(
            kPromptShown, this, "performDismiss",
            [weak] {
                if (const auto self = weak.lock())
                    self->performDismiss();
            },
            weak_from_this());
    }
}

void CMKScene::performDismiss()
{
    pf::CView* found = _view ? _view->ViewWithTag(kMKPromptTag) : nullptr;
    if (!found)
        return;
    // Shared ownership is taken here because the container may let go of the label before the
    // animation ends; the callbacks keep it alive until then.
    const std::shared_ptr<pf::CView> label = found->shared_from_this();
    pf::AnimateWithDuration(
        kPromptFade, 0,
        [label] {
            label->SetTransform(pf::MakeScale(kPromptShrink, kPromptShrink));
            label->SetAlpha(0);
        },
        [label](bool) { label->RemoveFromSuperview(); });
}

// ---- taps ----

int CMKScene::TapArea(const pf::CPoint& p, bool* fixedOnly) const
{
    // The page-turning direction is tested first and so wins the corners. With horizontal turning
    // in a view of 400 by 600, x below 100 gives 0 and x above 300 gives 1. Between them y above
    // 450 gives 3 and y below 150 gives 2, both with fixedOnly set, and the centre gives -1.
    const auto settings = CMKSettingData::sharedSetting();
    const double w = _view ? _view->Bounds().size.width : 0, h = _view ? _view->Bounds().size.height : 0;
    // Vertical zones apply only when vertical turning is enabled and horizontal is not; with both,
    // neither or no settings the horizontal zones are used.
    const bool horizontal = !settings || settings->bEnableHorizontalPage() || !settings->bEnableVerticalPage();
    *fixedOnly = false;
    if (horizontal) {
        if (p.x < w / 4)
            return 0;
        if (p.x > 3 * w / 4)
            return 1;
        *fixedOnly = true;
        if (p.y > 3 * h / 4)
            return 3;
        if (p.y < h / 4)
            return 2;
    } else {
        if (p.y < h / 4)
            return 2;
        if (p.y > 3 * h / 4)
            return 3;
        *fixedOnly = true;
        if (p.x < w / 4)
            return 0;
        if (p.x > 3 * w / 4)
            return 1;
    }
    *fixedOnly = false;
    return -1;
}

// Offers the tap to one receiver after another: an open edit menu, an object on the page, the
// text, the page-turning zones and last the application. The first to take it ends the chain.
void CMKScene::singleTapped(const pf::CPoint& point)
{
    if (!_docController)
        return;
    if (_docController->isControllerIgnoreTap()) {
        // The tap only closes the edit menu.
        _docController->setControllerIgnoreTap();
        return;
    }
    // The controller finds the page under the point itself: it takes the
    // point in this view.
    if (_docController->hitTestDocPageObject(point))
        return;
    if (_docController->hitOnText(point))
        return;
    bool fixedOnly = false;
    const int area = TapArea(point, &fixedOnly);
    bool applicationTap = area < 0;
    if (!applicationTap && _docView) {
        // A tap while a scroll is still under way is dropped.
        if (_docView->getOffsestCount() != 0)
            return;
        // Over the reflow view the zones across the turning direction do nothing, and the tap does
        // not reach the application either.
        if (fixedOnly && _docView == _reflowView.get())
            return;
        const bool idle = _docView->scrollViewByArea(area);
        // In the main zones the tap ends here whatever the view answered. In the fixed-only zones
        // a true answer passes it on to the application.
        if (!fixedOnly)
            return;
        applicationTap = idle;
    } else if (!applicationTap) {
        // A tap in a zone with no reading view to scroll is dropped.
        return;
    }
    if (!applicationTap)
        return;
    if (const auto d = sceneToPublicDelegate())
        d->singleTap(point);
    _docController->pausePlayVideo();
}

void CMKScene::doubleTapped(const pf::CPoint& point)
{
    // Double taps act only in the fixed strategy; in reflow they are ignored.
    if (!_docController || !_docEngine || _docEngine->getCurrentStrategy() == kMKStrategyReflow)
        return;
    _docController->doubleTap(point);
}

void CMKScene::longPressed(const pf::CPoint& point)
{
    if (_docController)
        _docController->longTap(point);
}

// ---- pass-through ----

pf::CImage CMKScene::getPageImage(int32_t page, pf::CSize size)
{
    // A negative page or a scene without a controller gives an empty image.
    if (page < 0 || !_docController)
        return {};
    return _docController->getPageImage(page, size);
}

pf::CRect CMKScene::getPageRect(int32_t page, int32_t cropsType)
{
    if (page < 0 || !_docController)
        return {};
    return _docController->getPageRect(page, cropsType);
}

// Null takes the crops away from the controller. Otherwise the fields are copied into an object
// the scene owns, so the caller's info need not outlive the call.
void CMKScene::setCropsInfo(const OrviaKitCropsInfo* info)
{
    if (!_docController)
        return;
    if (!info) {
        _docController->setCropsInfo(nullptr);
        return;
    }
    m_crops = std::make_unique<CMKBookCropsInfo>();
    m_crops->setECropsType(info->eCropsType());
    m_crops->setIsParityEnabled(info->isParityEnabled());
    m_crops->setRcCropsOdd(info->rcCropsOdd());
    m_crops->setRcCropsEven(info->rcCropsEven());
    _docController->setCropsInfo(m_crops.get());
}

void CMKScene::gotoPosition(const pf::CValue& position)
{
    // An empty position still opens the first page of a book showing none.
    if (_docController && (position.Count() > 0 || !_docController->currentDocPageData()))
        _docController->gotoPosition(position);
}

void CMKScene::highlightPosition(const pf::CValue& position)
{
    // Unlike gotoPosition, an empty position has no use here and is ignored.
    if (_docController && position.Count() > 0)
        _docController->highlightPosition(position);
}

void CMKScene::getCurrentPosition(const pf::CValue& position)
{
    // The result can come back only through the position passed in, so a null value is refused;
    // the two getPosfrom methods below follow the same rule.
    if (_docController && !position.IsNull())
        _docController->getCurrentPosition(position);
}

void CMKScene::getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position)
{
    if (_docController && !position.IsNull())
        _docController->getPosfromPagesInfo(pages, position);
}

void CMKScene::getPosfromPercent(float percent, const pf::CValue& position)
{
    if (_docController && !position.IsNull())
        _docController->getPosfromPercent(percent, position);
}

void CMKScene::deleteBookMark(int32_t index)
{
    if (_docController)
        _docController->deleteBookMark(index);
}

bool CMKScene::addBookMark() { return _docController && _docController->addBookMarkWhenReading(); }

int CMKScene::updateBookMarkTitle(const std::u16string& title, int32_t index)
{
    // The sign is checked before the cast, since -1 as a size_t would become a huge index. 0 is
    // returned here without asking the engine.
    if (!_docEngine || index < 0)
        return 0;
    return _docEngine->updateBookMarkTitle(title, static_cast<size_t>(index));
}

pf::CValue CMKScene::getBookMarks() const { return _docEngine ? _docEngine->getBookMark() : pf::CValue(); }

pf::CValue CMKScene::getCatalogArray() { return _docEngine ? _docEngine->getOutline() : pf::CValue(); }

// The way to get a catalog for a plain-text book, for which OpenEngine starts none.
void CMKScene::startGenerateCatalog()
{
    if (_docEngine)
        _docEngine->performOutlineInBackground();
}

void CMKScene::cancelGenerateCatalog()
{
    if (_docEngine)
        _docEngine->cancelGenerateOutline();
}

void CMKScene::deleteCatalog()
{
    if (_docEngine)
        _docEngine->deleteCatalog();
}

void CMKScene::startProcessPagesBreak()
{
    if (_docController)
        _docController->startProcessPagesBreak();
}

// Goes straight to the engine, while the start goes through the controller.
void CMKScene::cancelProcessPagesBreak()
{
    if (_docEngine)
        _docEngine->cancelProcessPagesBreak();
}

void CMKScene::searchingFor(const pf::CValue& search)
{
    if (_docEngine)
        _docEngine->searchingFor(search);
}

void CMKScene::stopSearching()
{
    if (_docEngine)
        _docEngine->stopSearching();
}

bool CMKScene::canPerformAction(const std::string& action)
{
    return _docController && _docController->canPerformAction(action);
}

bool CMKScene::performMenuAction(const std::string& action)
{
    return _docController && _docController->performMenuAction(action);
}

std::optional<std::u16string> CMKScene::getSelectText()
{
    const std::shared_ptr<std::u16string> text = _docController ? _docController->getSelectText() : nullptr;
    // The text is copied out, so the caller does not share the controller's string. No value means
    // there was no text object at all, which differs from an empty text.
    return text ? std::optional<std::u16string>(*text) : std::nullopt;
}

std::optional<pf::CData> CMKScene::getExtentionData()
{
    return _docEngine ? _docEngine->getExtentionData() : std::nullopt;
}

// ---- delegate roles ----

std::shared_ptr<CMKDocEngine> CMKScene::getDocEngine() { return _docEngine; }

std::shared_ptr<CMKReadingFixedDocView> CMKScene::getActiveDocView()
{
    if (!_docView)
        return nullptr;
    // Turns the plain pointer back into shared ownership by finding which of the two owners it
    // belongs to, so the view stays alive while the caller uses it.
    return _docView == _fixedView.get() ? _fixedView : std::static_pointer_cast<CMKReadingFixedDocView>(_reflowView);
}

pf::CRect CMKScene::getInitialFrame() { return _view ? _view->Frame() : pf::CRect{}; }

// Changes the overlay but not the stored setting, so the next frame change or
// updateViewWithoutDrawing brings back the level held in the settings.
void CMKScene::setLightDegree(float level) { changeBrightnessWithChangeValue(level); }

void CMKScene::saveLightDegree(float level)
{
    if (const auto d = sceneToPublicDelegate())
        d->saveLightDegree(level);
}

void CMKScene::changedStrategy()
{
    if (const auto d = sceneToPublicDelegate())
        d->changedStrategy();
}

void CMKScene::donePageDrawing()
{
    if (const auto d = sceneToPublicDelegate())
        d->donePageDrawing();
}

void CMKScene::changedPage()
{
    if (const auto d = sceneToPublicDelegate())
        d->changedPage();
}

void CMKScene::popAnnotationViewController()
{
    if (const auto d = sceneToPublicDelegate())
        d->popAnnotationViewController();
}

void CMKScene::didSelectedAnnotationViewController()
{
    if (const auto d = sceneToPublicDelegate())
        d->didSelectedAnnotationViewController();
}

void CMKScene::didAnnotated(int kind)
{
    if (const auto d = sceneToPublicDelegate())
        d->didAnnotated(kind);
}

void CMKScene::shareSelectItem(const pf::CValue& item)
{
    if (const auto d = sceneToPublicDelegate())
        d->selectShareItem(item);
}

void CMKScene::setSceneToPublicDelegate(const std::shared_ptr<CMKSceneToPublicDelegate>& delegate)
{
    // The engine's threads may be reading the delegate at this moment, and a weak_ptr must not be
    // assigned while another thread copies from it.
    const std::lock_guard<std::mutex> hold(m_delegateGuard);
    m_publicDelegate = delegate;
}

std::shared_ptr<CMKSceneToPublicDelegate> CMKScene::sceneToPublicDelegate() const
{
    const std::lock_guard<std::mutex> hold(m_delegateGuard);
    // Returns a strong reference and releases the mutex before the caller uses it. The delegate
    // therefore lives through the call, and it may set a new delegate from inside that call
    // without a deadlock.
    return m_publicDelegate.lock();
}

// Runs on the engine's thread, as do the other engine events below, so it uses only the guarded
// delegate and touches no view.
void CMKScene::generatingProcess(float fraction)
{
    if (const auto d = sceneToPublicDelegate())
        d->processingCatalog(fraction);
}

void CMKScene::completedCatalog()
{
    if (const auto d = sceneToPublicDelegate())
        d->completedCatalog();
}

void CMKScene::startingProcessPages()
{
    if (const auto d = sceneToPublicDelegate())
        d->startingProcessPages();
}

void CMKScene::processingPages(float fraction)
{
    if (const auto d = sceneToPublicDelegate())
        d->processingPages(fraction);
}

bool CMKScene::isPageBreakExists(float scale)
{
    const auto d = sceneToPublicDelegate();
    // Without a delegate the answer is false: no stored page breaks are reported.
    return d && d->isPageBreakExists(scale);
}

void CMKScene::savePagesBreakInfo(const std::vector<int64_t>& pages)
{
    if (const auto d = sceneToPublicDelegate())
        d->savePagesBreakInfo(pages);
}

std::shared_ptr<pf::CViewController> CMKScene::getAnnotationViewController()
{
    return _docController ? _docController->getAnnotationViewController() : nullptr;
}
