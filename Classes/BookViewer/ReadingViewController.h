// The reading screen: hosts one open book in a reading-kit scene. It opens
// the book 0.1 s after its view loads, restores crops, position, reading
// mode and the format's settings from the book's history, paginates TXT and
// EPUB books once per text scale and orientation into a JSON cache, saves
// the position every minute, in the background and on leaving, and hands
// the reader back to the library screen.
//
// Threads: the main thread, but for the kit's pagination events, which
// arrive on the kit's pagination thread and are handed to the main thread
// (CReadingSceneEvents); all cache state and views belong to the main thread.
#pragma once

#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/BookManager/Library/BookInfo.h"
#include "Classes/BookManager/Library/PageBreakCache.h"
#include "Classes/BookViewer/CustomChapterInfoView.h"
#include "Classes/BookViewer/ReadingContentsViewController.h"
#include "Classes/BookViewer/SearchTextDelegate.h"
#include "Classes/Settings/BookDisplayAreaViewController.h"
#include "Classes/Settings/BookEnvironmentViewController.h"
#include "Classes/Settings/SettingViewControllerForReadingDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/System/MailComposer.h"
#include "Platform/Views/Popover.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookEnvironmentViewController;
class BookSrcData;
struct BookSettingData;
class SearchViewController;
class WBShareHandler;
class CReadingSceneEvents;
class OrviaKitScene;
class SettingViewController;
namespace pf {
class CActivityIndicatorView;
class CButton;
class CImageView;
class CLabel;
class CNavigationController;
class CProgressView;
class CSlider;
} // namespace pf

class ReadingViewController : public pf::CViewController,
                              public SettingViewControllerForReadingDelegate,
                              public CustomChapterInfoDelegate,
                              public ReadingContentsDelegate,
                              public SearchTextDelegate,
                              public BookEnvironmentViewDelegate,
                              public SettingDisplayAreaDeleagte,
                              public pf::IPopoverControllerDelegate,
                              public pf::IMailComposeDelegate,
                              public IActiveScreenBookData {
public:
    // The status-bar strip's tag in overlay mode, and its height.
    static constexpr int kStatusBarStripTag = 101;
    static constexpr double kStatusBarInset = 20;
    // Delays of the open and of the failure alert, the save interval.
    static constexpr double kOpenDelay = 0.1;
    static constexpr double kFailedAlertDelay = 1.0;
    static constexpr double kSaveInterval = 60;
    // The pagination restart after a layout change.
    static constexpr double kPaginationDelay = 0.3;
    // Pagination states.
    static constexpr int kPagesIdle = 0;
    static constexpr int kPagesRunning = 1;
    static constexpr int kPagesDone = 2;
    static constexpr const char16_t* kChangeIdleTimeNotification = u"changeIdleTimeNotification";
    static constexpr const char16_t* kOrientationNotification = u"READINGVIEWORIENTATIONCHANGNOTIFICATION";
    static constexpr const char16_t* kDirectionChangeNotification = u"directionChange";

    // The interface file's name: "ReadingViewController" on phones,
    // "ReadingViewControllerForiPad" on tablets.
    explicit ReadingViewController(std::string nibName = {});
    ~ReadingViewController() override;
    static std::shared_ptr<ReadingViewController> initWithNibName(const std::string& nibName);

    // ---- given by the library screen ----
    void setBookPath(std::u16string path) { m_bookPath = std::move(path); }
    const std::u16string& bookPath() const { return m_bookPath; }
    void setBookTitle(std::u16string title) { m_bookTitle = std::move(title); }
    const std::u16string& bookTitle() const { return m_bookTitle; }
    void setUserKey(std::optional<std::u16string> key) { m_userKey = std::move(key); }
    const std::optional<std::u16string>& userKey() const { return m_userKey; }
    void setBookSrcData(std::shared_ptr<BookSrcData> model) { m_bookSrcData = std::move(model); }
    const std::shared_ptr<BookSrcData>& bookSrcData() const { return m_bookSrcData; }
    void setCurrentOrientation(int orientation) { m_currentOrientation = orientation; }
    int currentOrientation() const { return m_currentOrientation; }

    // ---- opening and restoring ----
    void openBook();
    static int32_t getDocTypefromPath(std::u16string_view path);
    void openBookForHistory();
    void updateBookView();
    void openFailedAfter();
    void setbookCropsInfo();
    void setBookCropsInfo(std::shared_ptr<BookCropsInfo> crops) { m_bookCropsInfo = std::move(crops); }
    const std::shared_ptr<BookCropsInfo>& bookCropsInfo() const { return m_bookCropsInfo; }
    void cancelHelpView();
    void createWaitingView();
    void startWaitingForLoading();
    void stopWaitingForLoading();
    bool getHasBookHistoryRecord() override { return false; }

    // ---- saving and leaving ----
    // Also what the application asks of the screen in front as it resigns
    // active.
    void writeCurrentBookData() override;
    void backToBookMgr();
    void didReceiveMemoryWarning();
    void viewDidUnload();

    // ---- settings pushed to the kit ----
    void loadBookSettings(int32_t docType);
    void loadAnnSettings();
    void saveAnnData(const pf::CValue& styles);
    // The same into the given settings screen's model (the scene closes
    // also while this screen is being released).
    static void SaveAnnStyles(SettingViewController& settings, const pf::CValue& styles);
    void getVerticalGestureMode(int32_t mode);
    // Every setter of the settings screen but the library's two.
    uint64_t answeredSetters() const override
    {
        return kAllReadingSetters &
               ~(uint64_t(EReadingSetter::kClearAllHistory) | uint64_t(EReadingSetter::kResetSettings));
    }
    void setVerticalGestureMode(int32_t mode) override { getVerticalGestureMode(mode); }
    void setPageAnimation(int32_t animation) override;
    void setHorizontalGestureMode(int32_t mode) override;
    void setPressPageLeft(int32_t value) override;
    void setPageLayoutMode(int32_t mode) override;
    void setColumnMode(int32_t mode) override;
    void setHyphenationLanguage(int32_t language) override;
    void screenRemainsLit(int32_t index) override;
    void setVELMLineSpacing(float spacing) override;
    void setVELMParaSpacing(float spacing) override;
    void setTXTAlignType(int32_t type) override;
    void setTXTLineSpacing(float spacing) override;
    void setTXTParaSpacing(float spacing) override;
    void setTXTFirstLineIndent(int32_t indent) override;
    void setTXTBlankLineStrategy(int32_t strategy) override;
    void setEPUBAlignType(int32_t type) override;
    void setEPUBLineSpacing(float spacing) override;
    void setEPUBParaSpacing(float spacing) override;
    void setEPUBFirstLineIndent(int32_t indent) override;

    // ---- the pagination cache ----
    std::string createPageBreakPath();
    void createPageBreakJSON();
    bool savePageBreakJSON(const std::vector<int64_t>& breaks, const std::optional<std::u16string>& key);
    bool isPagesBreakExist();
    bool getPagesBreakInfo();
    void updateBookViewForPageBreak();
    void removePageBreakInfo();
    void updateSliderView();
    void updatePagesScreen(bool paginating);
    // A reason (the cancel button, "CANCEL" on failure) stays stopped; none
    // restarts once the kit confirms the stop.
    void cancelPageBreak(const std::optional<std::u16string>& reason);
    void processingPagesOnMainThread(float progress);
    // The kit's events, handed here on the main thread.
    bool isPageBreakExists(float scale);
    void startingProcessPages();
    void processingPages(float progress);
    void savePagesBreakInfo(const std::vector<int64_t>& result);
    void donePageDrawing();
    // The page box, the slider and the percent follow every page shown.
    void changedPage();

    // ---- the reading controls (ReadingViewControllerControls.cpp) ----
    // Tags of the slider bar's buttons.
    static constexpr int kCancelButtonTag = 90001;
    static constexpr int kUndoButtonTag = 90002;
    static constexpr int kRedoButtonTag = 90003;
    // The last jump: "redo" the place before it, "undo" its target.
    static constexpr int kSliderNoJump = 0;
    static constexpr int kSliderWentBack = 1;
    static constexpr int kSliderJumped = 2;
    void setToolbarStatus();
    void initNavigationView();
    void initBottomView();
    void initSliderView();
    void initCurrentInfoView();
    // Shows the controls when hidden, hides them when shown.
    void toolBarAnimition();
    void endAnimation();
    // The chapter line, the slider and the bookmark button from the
    // current position.
    void setInfoView();
    // The slider's events: its value changed while dragging; released.
    void changingSlider(pf::CSlider& slider);
    void didChangedSlider(pf::CSlider& slider);
    void undoAction();
    void redoAction();
    void switchSliderActionButton(bool hideBoth);
    // Remembered jumps: a catalog entry or bookmark; a search hit.
    void didSelectPage(const pf::CValue& entry) override;
    void didSelectResult(const pf::CValue& hit) override;
    bool prefersStatusBarHidden() const;
    int PreferredStatusBarStyle() const override { return 1; }
    void setBookViewFrame();
    static pf::CImage getProgressImage(const pf::CImage& image, pf::CSize size);
    // The slider's target for a value: a new position dictionary, and the
    // page the chapter line shows for it.
    pf::CValue SliderTarget(float value, int64_t* shownPage);
    void clickCustomChapterInfoView() override;
    // The scene's events on the main thread.
    void singleTap(const pf::CPoint& point);
    void changedStrategy();
    // Stops a running full-text search of the search screen (EPUB layout
    // and the search share the book).
    void stopSearchingIfRunning();

    // ---- the catalog and the contents box (ReadingViewControllerContents.cpp) ----
    pf::CValue getOutline() override;
    std::optional<std::u16string> getCurrentCatalogTitle() override;
    void generateOutline() override;
    void deleteOutline() override;
    // Catalog events, handed here on the main thread: they post
    // "PROCESSINGCATALOGNOTIFICATION" and "COMPLETINGCATALOGNOTIFICATION".
    void processingCatalog(float progress);
    void completedCatalog();
    std::shared_ptr<pf::CViewController> getAnnotationTableViewController() override;
    pf::CValue getBookMarks() override;
    void deleteBookMark(int32_t index) override;
    void editingBookMarkOldTitle(const std::u16string& title, int32_t index) override;
    void dismissReadingContents() override;
    // While the box is the open popover: anchored above the catalog button
    // clear of the keyboard (80 points up in portrait, 150 in landscape),
    // or 8 up once it goes; arrow down, not animated.
    void placeContentsPopoverForKeyboard(bool keyboardShown) override;
    // The catalog button: the contents box, made on first use.
    void showReadingContents() { showCatalog(); }
    const std::shared_ptr<ReadingContentsViewController>& readingContents() const { return m_readingContents; }
    pf::CPopoverController* contentsPopover() const { return m_wPopoverController.get(); }

    // ---- panels and popovers (ReadingViewControllerPanels.cpp) ----
    // Which popover is up.
    static constexpr int kPopNone = 0;
    static constexpr int kPopContents = 1;
    static constexpr int kPopSearch = 2;
    static constexpr int kPopSettings = 3;
    static constexpr int kPopEnvironment = 4;
    static constexpr const char16_t* kDismissViewNotification = u"DISSMISSVIEWNOTIFICATION";
    // The bar buttons: contents, search (with a text to search at once),
    // settings and the reading environment.
    void showCatalog();
    void searching(const std::optional<std::u16string>& text = std::nullopt);
    void showSetting();
    void setBackground();
    // The popover's look for a panel (kPop...).
    static pf::CPopoverAppearance initPopoverView(int panel);
    bool ShouldDismissPopover(pf::CPopoverController&) override { return true; }
    void DidDismissPopover(pf::CPopoverController&) override { m_currentPopView = kPopNone; }
    void dismissSettingViewController() override;
    void resetSettingViewController(pf::CViewController*) override {}
    // The font upload asked for by the settings screen, presented by it.
    void popWifiTransferView(pf::CViewController& presenter) override;
    // The scene's annotation list chose or opened an annotation.
    void popAnnotationViewController();
    void didSelectedAnnotationViewController();
    // Phones: a full-screen panel closed; the user's rotation lock back.
    void handleReadingViewRotationForiPhone();
    // The search screen's delegate.
    void searchingFor(const pf::CValue& params) override;
    void stopSearch() override;
    pf::CPopoverController* popoverController() const { return m_wPopoverController.get(); }
    const std::shared_ptr<SearchViewController>& searchViewController() const { return m_searchViewController; }
    const std::shared_ptr<BookEnvironmentViewController>& bookEnvironmentController() const
    {
        return m_bookEnvironmentController;
    }
    pf::CNavigationController* settingNavigationController() const { return m_settingNavigationController.get(); }
    pf::CButton* searchButton() const { return m_searchButton.get(); }
    pf::CButton* settingButton() const { return m_settingButton.get(); }
    pf::CButton* backgroundSettingButton() const { return m_backgroundSetttingButton.get(); }

    // ---- the selection menu, sharing and feedback (ReadingViewControllerMenu.cpp) ----
    bool canBecomeFirstResponder() const { return true; }
    // The scene's answer for the edit menu's action.
    bool canPerformAction(const std::string& action);
    // An edit-menu action reaching the screen: the kit's items go back to
    // the scene, share and search are the screen's; false for others.
    bool performMenuAction(const std::string& action);
    // The text given, or else the scene's selection, to the sharing handler.
    void selectShareItem(const std::optional<std::u16string>& text);
    void selectSearchItem();
    void popMailComposerSheet(pf::CViewController& presenter) override;
    void MailComposeDidFinish(pf::CMailComposeViewController& controller, pf::EMailComposeResult result) override;
    // The feedback mail's subject for a bundle version, and its recipient.
    static std::string FeedbackSubject(const std::u16string& version);
    // The support address of the application's services list.
    static std::string FeedbackRecipient();
    const std::shared_ptr<WBShareHandler>& sharedHandler() const { return m_sharedHandler; }
    const std::u16string& searchString() const { return m_searchString; }
    pf::CMailComposeViewController* mailComposer() const { return m_mailComposer.get(); }

    // ---- crops, bookmark, switch, lock, rotation and themes (ReadingViewControllerDisplay.cpp) ----
    static constexpr const char16_t* kRefreshBookmarkNotification = u"REFRESHBOOKMARK";
    // How long the lock's notice stays before the position shows again.
    static constexpr double kLockNoticeDelay = 1.3;
    // "directionChange" after a rotation begins.
    static constexpr double kDirectionChangeDelay = 0.1;
    // Usage events: a bookmark, the fixed/reflow switch, the lock, a PDF and
    // a VELM annotation.
    static constexpr int kBookmarkEvent = 10;
    static constexpr int kSwitchEvent = 21;
    static constexpr int kLockEvent = 6;
    static constexpr int kPdfAnnotationEvent = 17;
    static constexpr int kVelmAnnotationEvent = 20;
    // The crops button: the page-crop screen over the current page.
    void showCrops();
    void showContentBox();
    void saveBookCrops(const CDisplayAreaCrops& crops) override;
    const std::shared_ptr<BookDisplayAreaViewController>& displayAreaViewController() const
    {
        return m_displayAreaViewController;
    }
    // The bar buttons: bookmark, fixed/reflow, lock.
    void addBookMark();
    void changeFixedFlow();
    void lockScreen();
    // The kit's annotation events (VELM and PDF books).
    void didAnnotated(int kind);
    // Rotation: all four orientations, turning unless locked.
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    bool ShouldAutorotate() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation);
    void WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration) override;
    void WillAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration) override;
    void handleViewRotation(int orientation);
    // A full-screen video: the lock forced on while it plays.
    void moviePlayerWillEnterFullscreen();
    void moviePlayerWillExitFullscreen();
    // Raised by a change of the status-bar option.
    bool isNeededRefreshView() const { return m_isNeededRefreshView; }
    // Themes: the background of the type handed to the kit (nothing drawn).
    void setReadingThemeType(int32_t type);
    // Hue, saturation and brightness (each 0 to 1) of a colour's red,
    // green and blue.
    static void getHue(float* hue, float* saturation, float* brightness, const pf::CColor& color);
    // The environment panel and its colour wheel.
    void readingThemeOptionChanged(int32_t type) override;
    void readingThemeOptionChangedByColorWheel(const CustomReadingColorData& wheel) override;
    void popupTheme(const std::shared_ptr<pf::CViewController>& screen) override;
    void dismissTheme() override;
    void lockScreenForColorWheel() override { ForceLockForPanel(true); }
    void dismissEnvironmentPopover() override;
    // Brightness: while it moves (panel, settings, the kit's swipe), the
    // panel's release, the end of a swipe.
    void setLightDegree(float degree) override;
    void lightSelectedDone() override;
    void saveLightDegree(float degree);
    // Fonts picked in the settings.
    void setVELMDefaultFontCn(const std::u16string& name, const std::u16string& path) override;
    void setVELMDefaultFontEn(const std::u16string& name, const std::u16string& path) override;
    void setPDFDefaultFont(const std::u16string& name, const std::u16string& path) override;
    void setTXTDefaultFont(const std::u16string& name, const std::u16string& path) override;
    void setEPUBDefaultFontCn(const std::u16string& name, const std::u16string& path) override;
    void setEPUBDefaultFontEn(const std::u16string& name, const std::u16string& path) override;
    // The deferred steps: a dictionary of "name" and "path".
    void setGBKFont(const pf::CValue& font);
    void setAnsiFont(const pf::CValue& font);
    void showStatusBar(bool shown) override;
    pf::CButton* lockScreenButton() const { return m_lockScreenButton.get(); }

    // ---- state ----
    OrviaKitScene* scene() const { return m_scene.get(); }
    SettingViewController* settingViewController() const override { return m_settingViewController.get(); }
    BookSettingData& settingData() const;
    float fCurrentSacle() const { return m_fCurrentSacle; }
    int pageBreakStatus() const { return m_pageBreakStatus; }
    const std::optional<std::vector<int64_t>>& pagesBreakInfo() const { return m_pagesBreakInfo; }
    const std::optional<CPageBreakCache>& pagesBreakJSONDic() const { return m_pagesBreakJSONDic; }
    bool isClose() const { return m_isClose; }
    const std::string& nibName() const { return m_nibName; }
    // Kept for the reading controls and panels.
    bool isSearching() const { return m_isSearching; }
    int currentPopView() const { return m_currentPopView; }
    int currentSliderAction() const { return m_currentSliderAction; }
    bool isNeedLockScreen() const { return m_isNeedLockScreen; }
    bool isDrawingPage() const { return m_isDrawingPage; }
    void setIsDrawingPage(bool drawing) { m_isDrawingPage = drawing; }
    bool hasSaveTimer() const { return m_saveCurrentPageTimer.IsValid(); }
    pf::CImageView* helpImageView() const { return m_helpImageView.get(); }
    // The help picture's file name, empty while none was shown.
    const std::string& helpImageName() const { return m_helpImageName; }
    pf::CActivityIndicatorView* activityIndicator() const { return m_activityIndicator.get(); }
    pf::CLabel* bookTitleLabel() const { return m_bookTitleLabel.get(); }
    pf::CSlider* slider() const { return m_slider.get(); }
    pf::CProgressView* progressView() const { return m_progressView.get(); }
    pf::CButton* cancelButton() const { return m_cancelButton.get(); }
    pf::CButton* undoButton() const { return m_undoButton.get(); }
    pf::CButton* redoButton() const { return m_redoButton.get(); }
    pf::CView* navigationView() const { return m_navigationView.get(); }
    pf::CView* bottomView() const { return m_bottomView.get(); }
    pf::CView* sliderView() const { return m_sliderView.get(); }
    CustomChapterInfoView* currentInfoView() const { return m_currentInfoView.get(); }
    pf::CButton* catalogButton() const { return m_catalogButton.get(); }
    pf::CButton* fixedFlowButton() const { return m_fixedFlowButton.get(); }
    pf::CButton* cropsButton() const { return m_cropsButton.get(); }
    pf::CButton* bookMarkButton() const { return m_bookMarkButton.get(); }
    const pf::CValue& sliderControlDic() const { return m_sliderControlDic; }
    // The status-bar inset: 20 in overlay mode with the status bar shown.
    double statusBarInset() const;
    // The view narrower than high.
    bool isPortrait();
    // The pagination cache key of the current orientation; none unless the
    // strategy is reflow.
    std::optional<std::u16string> currentPageAction();

    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    int32_t DocType() const { return getDocTypefromPath(m_bookPath); }
    // The pages of the list in force, when the book is paginated.
    std::optional<int64_t> PaginatedPageCount() const;
    // The paginated count into the book's record when it differs.
    void RecordPageCount();
    bool IsPaginated() const;
    int32_t Strategy() const;
    void CloseScene();
    // The interface file's controls: the bars and their buttons, the
    // slider bar and the chapter line, placed in the view.
    void LayOutControls(pf::CView& view);
    // A remembered jump: the place now under "redo", what go returns under
    // "undo", the redo button offered.
    void RememberJump(const std::function<pf::CValue()>& go);
    // The undo and redo buttons: the place under key, when the last action
    // is required, after the current event; the action then becomes after.
    void RunRememberedJump(const char16_t* key, int required, int after);
    // Down: the screen below the status bar the controls bring (the strip
    // over that bar); up: back at the top.
    void ShiftBelowStatusBar(bool down);
    void StartPaginationLater(double delay);
    std::string PageBreakFolder();
    void ApplyFixedLayoutPaging();
    int32_t ColumnLayoutValue();
    void ShowHelpPicture();
    void ApplyBrightness();

    std::string m_nibName;
    std::u16string m_bookPath;
    std::u16string m_bookTitle;
    std::optional<std::u16string> m_userKey;
    std::shared_ptr<BookSrcData> m_bookSrcData;
    std::unique_ptr<OrviaKitScene> m_scene;
    std::shared_ptr<CReadingSceneEvents> m_events;
    std::shared_ptr<BookCropsInfo> m_bookCropsInfo;
    std::shared_ptr<SettingViewController> m_settingViewController;
    float m_fCurrentSacle = 1.0f;
    int m_currentOrientation = 1;
    bool m_isClose = false;
    bool m_isSearching = false;
    bool m_isNeedLockScreen = false;
    int m_currentPopView = 0;
    int m_currentSliderAction = 0;
    bool m_isDrawingPage = false;

    std::shared_ptr<pf::CActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<pf::CImageView> m_helpImageView;
    std::string m_helpImageName;
    std::shared_ptr<pf::CLabel> m_bookTitleLabel;
    std::shared_ptr<pf::CSlider> m_slider;
    std::shared_ptr<pf::CProgressView> m_progressView;
    std::shared_ptr<pf::CButton> m_cancelButton;
    // The reading controls: the bars, their buttons and the chapter line.
    pf::ViewPtr m_navigationView;
    pf::ViewPtr m_bottomView;
    pf::ViewPtr m_sliderView;
    std::shared_ptr<CustomChapterInfoView> m_currentInfoView;
    std::shared_ptr<pf::CButton> m_backToShelfButton, m_searchButton, m_bookMarkButton;
    std::shared_ptr<pf::CButton> m_catalogButton, m_fixedFlowButton, m_lockScreenButton, m_cropsButton,
        m_backgroundSetttingButton, m_settingButton;
    std::shared_ptr<pf::CButton> m_undoButton, m_redoButton;
    bool m_toolbarBuilt = false;
    pf::CValue m_sliderControlDic;
    std::shared_ptr<ReadingContentsViewController> m_readingContents;
    // The panels: the popover up (a new one each time), the search screen,
    // the settings' (tablets) or the search's (phones) navigation
    // controller, the environment panel, the sharing handler, the last
    // search from a selection and the feedback composer.
    std::shared_ptr<pf::CPopoverController> m_wPopoverController;
    std::shared_ptr<SearchViewController> m_searchViewController;
    std::shared_ptr<pf::CNavigationController> m_settingNavigationController;
    std::shared_ptr<BookEnvironmentViewController> m_bookEnvironmentController;
    std::shared_ptr<WBShareHandler> m_sharedHandler;
    std::u16string m_searchString;
    std::shared_ptr<pf::CMailComposeViewController> m_mailComposer;
    // Phones: the lock forced on and the status bar set for a full-screen
    // panel.
    void ForceLockForPanel(bool animated);
    // Closes the popover that is up, animated.
    void DismissPopover();
    // A new popover with the content, anchored as the panel's.
    void PresentPopover(const std::shared_ptr<pf::CViewController>& content, pf::CSize size, int panel);
    void ConnectPanelButtons();

    // The display: the crop screen, the lock notice's timer, the status-bar
    // refresh flag and the full-screen video's observations.
    std::shared_ptr<BookDisplayAreaViewController> m_displayAreaViewController;
    pf::CRunLoopToken m_lockNoticeTimer;
    mutable bool m_isNeededRefreshView = false;
    pf::CObserverToken m_movieEnterObserver;
    pf::CObserverToken m_movieExitObserver;
    // The kit's layout for the strategy and orientation after a rotation.
    void ApplyFixedLayout(bool portrait);
    void ApplyRotationLayout(bool portrait);
    void ApplyPaginationAfterLayout();
    // A usable crops record, as the kit takes it (damaged type-2 rectangles
    // go as the whole page).
    void HandCropsToKit();
    void RestoreBarsAfterCrops();
    void UpdateStatusBarAppearance();
    void ObserveMovies();
    // The status-bar part of an appearance.
    void AppearWithStatusBar();

    pf::CRunLoopToken m_saveCurrentPageTimer;
    pf::CObserverToken m_rotationObserver;
    pf::CObserverToken m_backgroundObserver;

    std::optional<CPageBreakCache> m_pagesBreakJSONDic;
    std::optional<std::vector<int64_t>> m_pagesBreakInfo;
    int m_pageBreakStatus = kPagesIdle;
};
