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

#include "Classes/BookViewer/PageBreakCache.h"
#include "Classes/BookManager/Library/BookInfo.h"
#include "Classes/Settings/SettingViewControllerForReadingDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookSrcData;
struct BookSettingData;
class CReadingSceneEvents;
class OrviaKitScene;
class SettingViewController;
namespace pf {
class CActivityIndicatorView;
class CButton;
class CImageView;
class CLabel;
class CProgressView;
class CSlider;
} // namespace pf

class ReadingViewController : public pf::CViewController, public SettingViewControllerForReadingDelegate {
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
    void writeCurrentBookData();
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

    // ---- calls into the reading controls, the display and the search ----
    void setToolbarStatus() {}
    void setInfoView() {}
    void switchSliderActionButton(bool) {}
    void setReadingThemeType(int32_t) {}
    // Stops a running full-text search of the search screen (EPUB layout
    // and the search share the book).
    void stopSearchingIfRunning() {}

    // ---- state ----
    OrviaKitScene* scene() const { return m_scene.get(); }
    SettingViewController* settingViewController() const { return m_settingViewController.get(); }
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
    bool IsPaginated() const;
    int32_t Strategy() const;
    void CloseScene();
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

    pf::CRunLoopToken m_saveCurrentPageTimer;
    pf::CObserverToken m_rotationObserver;
    pf::CObserverToken m_backgroundObserver;

    std::optional<CPageBreakCache> m_pagesBreakJSONDic;
    std::optional<std::vector<int64_t>> m_pagesBreakInfo;
    int m_pageBreakStatus = kPagesIdle;
};
