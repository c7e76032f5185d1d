// The library screen: the application's root screen and hub, one for the
// life of the process. It owns the library model, the shelf and the list
// that show the current group's books, the bars, and the settings screen
// through which other screens read the reading settings. It restores the
// last display type and group at its first appearance, rescans the book
// folders in the background (one rescan at a time), answers the library's
// notifications and shows groups on the shelf, the list and the tablet's
// group strip. Main thread only, but for the rescan's own thread.
//
// Opening and importing books, editing and sorting, the other screens and
// the file-sharing watcher come with their own parts: their calls are made
// here and do nothing until then.
#pragma once

#include "Classes/BookManager/BookMgrNavigationBarView.h"
#include "Classes/BookManager/BookMgrToolBarView.h"
#include "Classes/BookManager/BookShelfViewController.h"
#include "Classes/BookManager/BooksListViewController.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/SwitchElement.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/System/FolderWatcher.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/Popover.h"
#include "Platform/Views/ViewController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookManagerViewController : public pf::CViewController,
                                  public ReadBookDataDelegate,
                                  public SwitchElementDelegate {
public:
    // Display types; 2 before the first appearance.
    static constexpr int kDisplayShelf = 0;
    static constexpr int kDisplayList = 1;
    static constexpr int kDisplayNotChosen = 2;
    // Command types.
    static constexpr int kCommandNone = 0;
    static constexpr int kCommandEditing = 1;
    static constexpr int kCommandMoving = 2;
    static constexpr int kCommandDeleteConfirmed = 3;
    static constexpr int kCommandSorting = 4;
    // The navigation bar's tags: a bar tagged 6001 is laid out 61 high.
    static constexpr int kTabletNavigationBarTag = 6001;
    static constexpr int kPhoneNavigationBarTag = 6002;
    static constexpr int kIndicatorTag = 755694;
    // Groups per page of the tablet's strip.
    static constexpr int kGroupsPerPage = 5;
    static constexpr const char16_t* kReturnToMgrNotification = u"BookMgrReturnToMgrFromReadingViewNotification";
    static constexpr const char16_t* kAddBookNotification = u"AddBook";
    static constexpr const char16_t* kDeleteBookNotification = u"DeleteBook";

    // The shared library screen, made (and kept) when there is none.
    static std::shared_ptr<BookManagerViewController> getCurrentBookManager();
    // The shared one without making one; null when none.
    static std::shared_ptr<BookManagerViewController> currentBookManager();
    // Lets the shared one go (the end of the process, a test).
    static void releaseCurrentBookManager();
    // What tears the reading kit down when a library screen goes; the kit's
    // own destroy unless replaced (a test watches the order).
    static void setKitTeardown(std::function<void()> teardown);

    BookManagerViewController();
    ~BookManagerViewController() override;

    // The main interface file's part: the screen as the application's
    // window shows it (defaults, search bar, switches, folder watcher).
    void awakeFromNib();

    // ---- accessors for other screens ----
    const std::shared_ptr<BookSrcData>& bookSrcData() const { return m_bookSrcData; }
    // A model given before the view loads is used instead of a new one.
    void setBookSrcData(std::shared_ptr<BookSrcData> model) { m_bookSrcData = std::move(model); }
    const std::shared_ptr<SettingViewController>& settingViewController() const { return m_settingViewController; }
    const std::shared_ptr<pf::CViewController>& readingController() const { return m_readingController; }
    void setReadingController(std::shared_ptr<pf::CViewController> screen) { m_readingController = std::move(screen); }
    const std::shared_ptr<BookGroupInfo>& curBookGroupInfo() const { return m_curBookGroupInfo; }
    const std::shared_ptr<pf::CSearchBar>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<BookMgrNavigationBarView>& bookMgrNaviViewController() const { return m_naviBar; }
    const std::shared_ptr<BookMgrToolBarView>& bookMgrToolBarViewController() const { return m_toolBar; }
    const std::shared_ptr<SwitchElement>& switchBettweenShelfAndList() const { return m_switchShelfList; }
    const std::shared_ptr<SwitchElement>& switchBettweenTimeAndABC() const { return m_switchTimeABC; }
    const std::shared_ptr<std::vector<std::u16string>>& arrBooksOperation() const { return m_arrBooksOperation; }
    int eCommandType() const { return m_eCommandType; }
    void setECommandType(int type) { m_eCommandType = type; }
    int eDisplayType() const { return m_eDisplayType; }
    int eBooksArrayType() const { return m_eBooksArrayType; }
    void setEBooksArrayType(int type) { m_eBooksArrayType = type; }
    int sortType() const { return m_sortType; }
    bool bInitToolbar() const { return m_bInitToolbar; }
    void setBInitToolbar(bool on) { m_bInitToolbar = on; }
    bool isShowingHelpview() const { return m_isShowingHelpview; }
    void setIsShowingHelpview(bool on) { m_isShowingHelpview = on; }
    bool wifiOpening() const { return m_wifiOpening; }
    void setWifiOpening(bool on) { m_wifiOpening = on; }
    bool isPrivateGroup() const { return m_isPrivateGroup; }
    bool bfinishedCheckedBookState() const { return m_bfinishedCheckedBookState; }
    int nGroupCountFromIndex() const { return m_nGroupCountFromIndex; }
    void setNGroupCountFromIndex(int index) { m_nGroupCountFromIndex = index; }
    int nShowBookIndex() const { return m_nShowBookIndex; }
    int nGroupIDWifiOpenning() const { return m_nGroupIDWifiOpenning; }
    const std::shared_ptr<BookInfoList>& arrBooksDisplay() const { return m_arrBooksDisplay; }
    const std::optional<std::u16string>& curBookInfoPath() const { return m_curBookInfoPath; }
    void setCurBookInfoPath(std::optional<std::u16string> path) { m_curBookInfoPath = std::move(path); }
    const std::shared_ptr<BookShelfViewController>& bookShelfViewController() const { return m_shelf; }
    const std::shared_ptr<BooksListViewController>& booksListViewController() const { return m_list; }
    const std::shared_ptr<BookMgrContentBaseViewController>& curBookMgrContententViewController() const
    {
        return m_front;
    }
    // The display-file-name flags of VELM, PDF and EPUB books.
    bool displayVELMFileName() const { return m_displayFileName[0]; }
    bool displayPDFFileName() const { return m_displayFileName[1]; }
    bool displayEPUBFileName() const { return m_displayFileName[2]; }

    // ---- for the application delegate ----
    std::u16string getCurrentBookPath() const { return m_curBookInfoPath.value_or(std::u16string()); }
    int getCurrentBookMode() const { return m_front ? m_front->eDisplayType() : kDisplayShelf; }
    int32_t getCurrentBookGroupID() const { return m_curBookGroupInfo ? m_curBookGroupInfo->groupID() : kLocalGroupID; }

    // ---- the rescan ----
    // A rescan on a thread of its own unless one runs (then dropped).
    void checkBookState();
    // The rescan itself, on its thread.
    void checkBookStatePool();
    void startWaitingForLoading();
    void stopWaitingForLoading();
    // Tests: the rescan's thread has handed everything to the main thread.
    bool isRescanRunning() const { return m_rescanRunning.load(); }
    // How many rescans have started.
    int rescansStarted() const { return m_rescansStarted; }

    // ---- state ----
    void initBookMgrState();

    // ---- groups on the shelf and the list ----
    void setCurrentBookGroupByID(int32_t groupID);
    void displayBooksByGroupID(int32_t groupID);
    void getBooksFromGroupIDThread(int32_t groupID);
    // r: none, NO or YES; only YES reloads the front view's table.
    void reloadBooksToMgr(std::optional<bool> reloadTable);
    void reAddSubView();
    void initBookShelfViewController();
    void initBooksListViewController();
    void toggleBookShelforBookList(int displayType);
    void afterGroupChanged();
    void setCustomGroupStatus();
    void gotoPrevGroupPage();
    void gotoNextGroupPage();
    void groupChangedFromCustomView(const pf::CValue& groupID);
    void handlecloseBook();
    void setShelfPageString(const std::u16string& text);
    pf::CRect getBookShelfViewBounds() const;
    void resetNavigationController();
    void viewDidLayoutSubviews();

    // ---- the other parts' entries (empty until those parts land) ----
    void opentheOppointedBook() {}
    void openBookfromWebsite(const std::u16string& path) { (void)path; }
    void handleOpenInBooks(const std::u16string& path) { (void)path; }
    void directoryDidChange() {}
    void initPopoverView() {}
    void launchHelpViewController() {}
    void handleAddBook(const pf::CValue&) {}
    void handleDeleteBook(const pf::CValue&) {}
    void addDownloadBook() {}
    void addLocalBook() {}

    // ---- the bars, the list's selection, sorting and title search ----
    // Editing follows the navigation bar's edit button: the selection is
    // dropped, the bar's count reset, the content views told.
    void toggleEdit();
    // The sort menu: a popover on tablets, an action sheet on phones.
    void toggleSort();
    // Moving, deleting and the other screens come with their own parts.
    void toggleMove() {}
    void toggleDelete() {}
    void toggleToGroup() {}
    void toggleToWifiTransfer() {}
    void toggleToSetting() {}
    // The store, the one kept from before when there is one.
    void presentStore();
    const std::shared_ptr<class BookStoreNavigationViewController>& currentNavgationViewController() const
    {
        return m_store;
    }
    std::vector<std::u16string> getSortingStringArray() const;
    // A sort menu index: 0 by date added, anything else by title (by file
    // name while VELM books show theirs); the recent-books group keeps it raw.
    void didSelectSortingType(int index);
    void setSortType(int type);
    void addBooksToOperationArray(const std::shared_ptr<BookInfo>& book);
    void removeBooksFromOperationArray(const std::shared_ptr<BookInfo>& book);
    bool inOperationArray(const std::shared_ptr<BookInfo>& book) const;
    int getOperationState() const { return m_eCommandType; }
    void deleteBookSelection() {}
    void searchBarResignFirstResponder();
    // The title search as the text changes; blank text shows the group.
    void searchBarTextDidChange(const std::u16string& text);
    bool isSearching() const { return m_eBooksArrayType == 1; }
    std::weak_ptr<pf::ISearchBarDelegate> searchBarDelegate();
    std::weak_ptr<class WifiAndCodeNavigationViewControllerDelegate> wifiAndCodeDelegate();
    const std::shared_ptr<pf::CPopoverController>& popoverController() const { return m_popoverController; }
    void rememberGroupIDWifiOpenning();
    void recoverGroupIDWifiClosed();

    // ---- platform ----
    int preferredStatusBarStyle() const { return 1; }
    bool prefersStatusBarHidden() const { return false; }
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    bool ShouldAutorotate() override { return m_bRotated; }
    void WillRotateToInterfaceOrientation(pf::EInterfaceOrientation, double) override {}
    void DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from) override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    // Stops observing (the observations of the view's life).
    void viewDidUnload();

    // ReadBookDataDelegate: the title, or the file name for a format whose
    // flag asks for it.
    std::u16string getBookDisplayTitle(const BookInfo& book) override;
    // SwitchElementDelegate: the shelf/list switch switches the display.
    void statusHasBeenChanged(SwitchElement& element) override;

protected:
    void ViewDidLoad() override;

private:
    void initMembers();
    void ObserveNotifications();
    void BuildBars();
    void RestoreFromRecord(const struct LastBookRecord& record);
    void RestoreDefaults();
    void RestoreGroup(int64_t groupID);
    void TellRecent(bool recent);
    void MakeFront(const std::shared_ptr<BookMgrContentBaseViewController>& view);
    void DropLists();
    void ReadFirstLaunchFlags();
    // The rescan's results taken over on the main thread.
    void RescanChanged();
    void RescanFinished();
    bool IsTablet() const;

    std::shared_ptr<BookSrcData> m_bookSrcData;
    std::shared_ptr<BookShelfViewController> m_shelf;
    std::shared_ptr<BooksListViewController> m_list;
    std::shared_ptr<BookMgrContentBaseViewController> m_front;
    int m_eDisplayType = kDisplayNotChosen;
    int m_eCommandType = kCommandNone;
    int m_eBooksArrayType = 0;
    std::shared_ptr<BookGroupInfo> m_curBookGroupInfo;
    std::shared_ptr<BookInfoList> m_arrBooksDisplay;
    std::shared_ptr<std::vector<std::u16string>> m_arrBooksOperation;
    int m_sortType = 0;
    std::u16string m_lastSearchText;
    int m_nGroupCountFromIndex = 0;
    int m_nShowBookIndex = 0;
    int m_nGroupIDWifiOpenning = -1;
    bool m_bInitToolbar = false;
    bool m_bfinishedCheckedBookState = true;
    bool m_isShowingHelpview = false;
    bool m_isPrivateGroup = false;
    bool m_bRotated = true;
    bool m_wifiOpening = false;
    bool m_displayFileName[3] = {false, false, false};
    std::optional<std::u16string> m_curBookInfoPath;
    std::shared_ptr<pf::CSearchBar> m_searchBar;
    std::shared_ptr<SwitchElement> m_switchShelfList;
    std::shared_ptr<SwitchElement> m_switchTimeABC;
    std::shared_ptr<BookMgrNavigationBarView> m_naviBar;
    std::shared_ptr<BookMgrToolBarView> m_toolBar;
    std::shared_ptr<SettingViewController> m_settingViewController;
    std::shared_ptr<pf::CViewController> m_readingController;
    std::shared_ptr<pf::CActivityIndicatorView> m_activityIndicator;
    std::unique_ptr<pf::CFolderWatcher> m_documentWatcher;
    std::vector<pf::CObserverToken> m_observers;
    std::atomic<bool> m_rescanRunning{false};
    // Held from a rescan's start until the main thread takes its end over.
    std::shared_ptr<pf::CViewController> m_rescanKeepAlive;
    int m_rescansStarted = 0;
    // ---- the bars, sorting and search ----
    void BringBarsToFront();
    void PlaceToolBar();
    void ClearShelfOfTheBar();
    class CLibraryAnswers;
    std::shared_ptr<CLibraryAnswers> Answers();
    std::shared_ptr<CLibraryAnswers> m_answers;
    std::shared_ptr<class BookStoreNavigationViewController> m_store;
    std::shared_ptr<pf::CPopoverController> m_popoverController;
    std::optional<std::u16string> m_lastSearch;
};
