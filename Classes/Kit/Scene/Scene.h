// A scene: one open book inside the kit. It makes the engine of the book's
// format, opens the file, builds the document controller and the reading
// views inside one container view, recognises taps, double taps and long
// presses on that view, dims the page for the brightness setting, shows
// short prompts and passes the engine's and the controller's events on to
// the application's delegate.
//
// Main thread only, but for the engine's catalog and pagination events,
// which arrive on the engine's threads and go on to the application's
// delegate on that same thread.
#pragma once

#include "Classes/Kit/Controller/DocControllerDelegate.h"
#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Scene/OrviaKitBackend.h"
#include "Classes/Kit/Scene/SceneToPublicDelegate.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CMKDocController;
class CMKDocView;
class CMKReadingFixedDocView;
class CMKReadingReflowDocView;
class OrviaKitCropsInfo;

namespace pf {
class CGestureRecognizer;
class CView;
class CViewController;
} // namespace pf

// Per-scene settings: none are kept yet; the facade passes none.
class CMKSettingScene {};

// The tag of the prompt label in the container view.
constexpr int kMKPromptTag = 104;

class CMKScene : public IOrviaKitSceneBackend,
                 public CMKDocControllerDelegate,
                 public CMKDocEngineDelegate,
                 public std::enable_shared_from_this<CMKScene> {
public:
    // The engine of a document type; the kit's factory unless a test
    // gives its own.
    using EngineMaker = std::function<std::shared_ptr<CMKDocEngine>(int32_t type)>;

    // The prompt's size, its distance from the bottom and its timing.
    static constexpr double kPromptWidth = 200;
    static constexpr double kPromptHeight = 50;
    static constexpr double kPromptBottom = 74;
    static constexpr double kPromptFade = 0.3;
    static constexpr double kPromptShown = 1.0;

    static std::shared_ptr<CMKScene> initWithDoc(const std::u16string& path, std::shared_ptr<CMKSettingScene> setting,
                                                 int32_t type);
    CMKScene(std::u16string path, std::shared_ptr<CMKSettingScene> setting, int32_t type);
    ~CMKScene() override;
    CMKScene(const CMKScene&) = delete;
    CMKScene& operator=(const CMKScene&) = delete;

    void setEngineMaker(EngineMaker maker) { m_engineMaker = std::move(maker); }

    // ---- called by the facade ----
    int32_t open() override;
    int32_t openwithKey(const std::u16string& password) override;
    // Tears the scene down; true.
    bool releaseScene() override;
    std::shared_ptr<pf::CView> getView() const override { return _view; }
    bool canSwitchStrategy() const override;
    void switchStrategy() override;
    void setDocStrategy(int32_t strategy) override;
    int32_t getDocStrategy() override;
    bool isCurrentPageUnreadable() override;
    void updateViews() override;
    void updateViewWithoutDrawing() override;
    std::shared_ptr<pf::CViewController> getAnnotationViewController() override;
    void cleanViews() override;
    pf::CImage getPageImage(int32_t page, pf::CSize size) override;
    pf::CRect getPageRect(int32_t page, int32_t cropsType) override;
    void setCropsInfo(const OrviaKitCropsInfo* info) override;
    void gotoPosition(const pf::CValue& position) override;
    void highlightPosition(const pf::CValue& position) override;
    void getCurrentPosition(const pf::CValue& position) override;
    void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position) override;
    void getPosfromPercent(float percent, const pf::CValue& position) override;
    void deleteBookMark(int32_t index) override;
    bool addBookMark() override;
    int updateBookMarkTitle(const std::u16string& title, int32_t index) override;
    pf::CValue getBookMarks() const override;
    pf::CValue getCatalogArray() override;
    void startGenerateCatalog() override;
    void cancelGenerateCatalog() override;
    void deleteCatalog() override;
    void startProcessPagesBreak() override;
    void cancelProcessPagesBreak() override;
    void searchingFor(const pf::CValue& search) override;
    void stopSearching() override;
    std::optional<pf::CData> getExtentionData() override;
    bool canPerformAction(const std::string& action) override;
    bool performMenuAction(const std::string& action) override;
    std::optional<std::u16string> getSelectText() override;

    // ---- the controller's and the views' delegate ----
    std::shared_ptr<CMKDocEngine> getDocEngine() override;
    std::shared_ptr<CMKReadingFixedDocView> getActiveDocView() override;
    pf::CRect getInitialFrame() override;
    pf::CView* getSceneView() override { return _view.get(); }
    std::shared_ptr<pf::CViewController> getResponder() const { return m_responder.lock(); }
    void alreadyLastPage() override;
    void alreadyFirstPage() override;
    void presentSheet(const std::u16string& text);
    void presentSheet(const std::u16string& text, double y);
    void setLightDegree(float level) override;
    void saveLightDegree(float level) override;
    void changedStrategy() override;
    void donePageDrawing() override;
    void changedPage() override;
    void popAnnotationViewController() override;
    void didSelectedAnnotationViewController() override;
    void didAnnotated(int kind) override;
    void shareSelectItem(const pf::CValue& item) override;

    // ---- the engine's events (its worker threads) ----
    void generatingProcess(float fraction) override;
    void completedCatalog() override;
    void startingProcessPages() override;
    void processingPages(float fraction) override;
    bool isPageBreakExists(float scale) override;
    void savePagesBreakInfo(const std::vector<int64_t>& pages) override;

    // ---- taps ----
    void singleTapped(const pf::CPoint& point);
    void doubleTapped(const pf::CPoint& point);
    void longPressed(const pf::CPoint& point);
    // The brightness overlay's level, clamped to 0.2..1.0.
    void changeBrightnessWithChangeValue(float level);

    // ---- properties ----
    const std::shared_ptr<CMKDocController>& docController() const { return _docController; }
    CMKReadingFixedDocView* docView() const { return _docView; }
    const std::shared_ptr<CMKReadingFixedDocView>& fixedView() const { return _fixedView; }
    const std::shared_ptr<CMKReadingReflowDocView>& reflowView() const { return _reflowView; }
    const std::shared_ptr<pf::CView>& backgroundView() const { return _backgroundView; }
    const std::shared_ptr<CMKSettingScene>& setting() const { return _setting; }
    int32_t docType() const { return _docType; }
    void setSceneToPublicDelegate(const std::shared_ptr<CMKSceneToPublicDelegate>& delegate) override;
    std::shared_ptr<CMKSceneToPublicDelegate> sceneToPublicDelegate() const;
    void setResponder(const std::shared_ptr<pf::CViewController>& responder) override { m_responder = responder; }

    // Whether the system version compares above the given one, part by
    // part as numbers ("6.10" is above "6.9").
    static bool systemVersionAbove(const std::string& version, const std::string& than);

private:
    int32_t OpenEngine(const std::optional<std::u16string>& password);
    bool buildScene();
    void AddRecognizers();
    void FrameChanged(const pf::CRect& frame);
    // The tap zone's area (0 left, 1 right, 2 top, 3 bottom), -1 for the
    // application's tap, -2 for a tap dropped; fixedOnly tells a row that
    // acts only over the fixed view.
    int TapArea(const pf::CPoint& point, bool* fixedOnly) const;
    void performDismiss();
    // Shows the reading view of the engine's current strategy.
    void ShowStrategyView();
    std::weak_ptr<void> Life() { return weak_from_this(); }

    std::u16string _bookPath;
    int32_t _docType = 0;
    std::shared_ptr<CMKDocEngine> _docEngine;
    std::shared_ptr<CMKDocController> _docController;
    std::shared_ptr<pf::CView> _view;
    std::shared_ptr<CMKReadingFixedDocView> _fixedView;
    std::shared_ptr<CMKReadingReflowDocView> _reflowView;
    CMKReadingFixedDocView* _docView = nullptr;
    std::shared_ptr<pf::CView> _backgroundView;
    std::shared_ptr<CMKSettingScene> _setting;
    std::weak_ptr<pf::CViewController> m_responder;
    // Set on the main thread, read on the engine's threads.
    mutable std::mutex m_delegateGuard;
    std::weak_ptr<CMKSceneToPublicDelegate> m_publicDelegate;
    EngineMaker m_engineMaker;
    // The engine keeps a pointer to the crops: they live as long as the
    // scene.
    std::unique_ptr<CMKBookCropsInfo> m_crops;
    bool m_built = false;
    // The views have been laid out for a frame.
    bool m_laidOut = false;
};
