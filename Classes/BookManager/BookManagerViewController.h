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

#include "Classes/BookManager/BookMgrGroupTableViewController.h"
#include "Classes/BookManager/BookMgrNavigationBarView.h"
#include "Classes/BookManager/BookMgrToolBarView.h"
#include "Classes/BookManager/BookShelfViewController.h"
#include "Classes/BookManager/BooksListViewController.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookViewer/ReadingViewHost.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/SwitchElement.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/System/FolderWatcher.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/Popover.h"
#include "Platform/Views/ViewController.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CArchiveSkip;

class BookMgrInfoDetailViewController;
class BookStoreNavigationViewController;
class HelpViewController;

class BookManagerViewController : public pf::CViewController,
                                  public ReadBookDataDelegate,
                                  public SwitchElementDelegate,
                                  public IReadingViewHost,
                                  public pf::IAlertViewDelegate,
                                  public pf::ITextFieldDelegate,
                                  public BookMgrGroupTableViewDelegate {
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
    const std::shared_ptr<std::deque<std::u16string>>& arrBooksOperation() const { return m_arrBooksOperation; }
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
    // The flags as the settings give them at each appearance.
    void setDisplayFileNameFlags(bool velm, bool pdf, bool epub)
    {
        m_displayFileName[0] = velm;
        m_displayFileName[1] = pdf;
        m_displayFileName[2] = epub;
    }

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

    // ---- the other parts' entries ----
    void initPopoverView();
    void launchHelpViewController();

    // ---- opening a book (BookManagerOpen.cpp) ----
    // Alert tag of the document password prompt, and its old-style field's.
    static constexpr int kUserKeyAlertTag = 300;
    static constexpr int kUserKeyFieldTag = 100;
    void openBook(const std::shared_ptr<BookInfo>& book);
    void openBookfromPath(const std::u16string& path);
    void popAlertViewForInputKey();
    void alertViewClickedButtonAtIndex(pf::CAlertView& alert, int index);
    bool textFieldShouldReturn(pf::CTextField& field);
    void openBookfromPSW(pf::CTextField* field);
    // The typed password tried (the prompt of platform 7 has no field view).
    void openBookfromPassword(const std::u16string& password);
    void openBookAfter(const BookInfo& book);
    void createPagesBreakDocument(const BookInfo& book);
    std::u16string getDisplayTitle(const BookInfo& book);
    bool isDownloading(const BookInfo* book);
    bool hasFile(const std::u16string& path);
    void updateUserKeyDoc(const BookInfo& book);
    const std::optional<std::u16string>& userKey() const { return m_userKey; }
    const std::shared_ptr<pf::CAlertView>& alertViewOfUserKey() const { return m_alertViewOfUserKey; }
    bool bRotated() const { return m_bRotated; }
    // Tests and the front end: the alerts the road showed, newest last.
    const std::shared_ptr<pf::CAlertView>& lastOpenAlert() const { return m_lastOpenAlert; }

    // ---- importing and the library's notifications (BookManagerImport.cpp) ----
    // Entries of at most this many bytes are not books.
    static constexpr int64_t kImportThreshold = 200;
    static constexpr double kReopenRetry = 1.0;
    static constexpr double kPollInterval = 3.0;
    // imported: the names given in Documents, when asked; skipped: what did
    // not come in and why (an empty name for the handed-in file itself).
    int openBookfromWebsite(const std::u16string& path, std::vector<std::u16string>* imported = nullptr,
                            std::vector<CArchiveSkip>* skipped = nullptr);
    void handleOpenInBooks(const std::u16string& path);
    static std::vector<std::u16string> checkBookFormat(const std::vector<std::u16string>& entries);
    void opentheOppointedBook();
    void openOppointedBookUntilCheckBookStateDoneByPath(const std::u16string& path);
    void handleAddBook(const pf::CValue& name);
    void handleDeleteBook(const pf::CValue& name);
    void addDownloadBook();
    void addLocalBook();
    void rememberGroupIDWifiOpenning();
    void recoverGroupIDWifiClosed();
    void manageBookByItunes();
    void scanLocalBook();
    // Whether the reopen still waits for its book.
    bool isWaitingForOppointedBook() const { return m_waitingForBook.has_value(); }
    bool isPolling() const { return m_pollTimer.IsValid(); }
    int rescansFinished() const { return m_rescansFinished; }

    // ---- the file-sharing watcher and transfer entry (BookManagerWatch.cpp) ----
    void directoryDidChange();
    // The watcher on Documents, made when the screen awakes; none before.
    pf::CFolderWatcher* documentWatcher() const { return m_documentWatcher.get(); }
    void popWifiTransferView(pf::CViewController& presenter);
    bool popoverControllerShouldDismissPopover() const { return true; }

    // ---- the bars, the list's selection, sorting and title search ----
    // Editing follows the navigation bar's edit button: the selection is
    // dropped, the bar's count reset, the content views told.
    void toggleEdit();
    // The sort menu: a popover on tablets, an action sheet on phones.
    void toggleSort();
    // Moving and deleting the selection; the group, wifi and settings screens.
    void toggleMove();
    void toggleDelete();
    void toggleToGroup();
    void toggleToWifiTransfer();
    void toggleToSetting();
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

    // ---- deleting, moving and the group operations (BookManagerViewControllerDelete.cpp) ----
    // One book deleted completely (CBookDeletion), then the display and the
    // selection updated and "deleteBook" posted.
    void deleteBook(const std::shared_ptr<BookInfo>& book);
    // The deletion confirmation's answer (an alert other than the password
    // prompt): button 0 of the titled alert deletes the selection.
    void deletionAlertClickedButtonAtIndex(pf::CAlertView& alert, int index);
    const std::optional<std::u16string>& lastSearchText() const { return m_lastSearch; }
    // The group screen's delegate (group record chosen, group edits).
    void didSelectGroupTableViewController(const std::shared_ptr<BookGroupInfo>& group) override;
    bool addGroup(const BookGroupInfo& group, int32_t order) override;
    bool updateGroup(const BookGroupInfo& group, int32_t order) override;
    bool isExistGroupByName(const std::u16string& name) override;
    BookGroupList getGroupArrayFromDatabase() override;
    int getNumberOfBooksFromDatabaseWithGroupID(int32_t groupID);
    int32_t getAutoGroupNameID() override;
    void removeGroupByID(int32_t groupID) override;
    // The group screen's edited groups stored in their order; answers the
    // current group's id, which the group screen takes as its own.
    int32_t editDone(BookGroupList& arrGroup);
    void editDone(BookMgrGroupTableViewController& table) override { table.nCurrentGroupID = editDone(table.arrGroup); }
    void resetCustomGroupView() override;
    void dismissGroupTableViewController() override;
    // Tablets: the group popover placed at its button again.
    void resetPopoverRect() override;
    // The settings' answers (SettingViewControllerForBookMgrDelegate).
    void displayFileName(bool on);
    void clearAllHistory();
    bool getHasBookHistoryRecord();

    // ---- presenting the other screens (BookManagerViewControllerPresent.cpp) ----
    static constexpr int kMessageSheetTag = 104;
    static constexpr double kMessageSheetShown = 1.0;
    static constexpr double kMessageSheetAnimation = 0.3;
    // The tablet popover of the settings and the group screen.
    const std::shared_ptr<pf::CPopoverController>& wPopoverController() const { return m_wPopoverController; }
    void showBookInfoDetail(const std::shared_ptr<BookInfo>& book, pf::CView* cover);
    // The detail screen filled from the book's record and history.
    void showDetails(BookMgrInfoDetailViewController& detail);
    void doClickReading(BookMgrInfoDetailViewController& detail);
    void dismissSettingViewController();
    void showGroupViewController();
    void flipsideViewControllerDidFinish(BookStoreNavigationViewController& store);
    void flipsideViewControllerStartLoading(BookStoreNavigationViewController& store);
    void flipsideWifiAndCodeViewControllerDidFinish(bool animated);
    void presentSheetAtMid(const std::u16string& text);
    void presentSheet(const std::u16string& text, double y);
    void performDismiss();
    const std::shared_ptr<HelpViewController>& helpViewcontroller() const { return m_helpViewcontroller; }
    // The detail texts: a stored date ("yyyy-MM-dd HH:mm:ss +0000") as the
    // local time of the zone, without its last 5 characters; a size in
    // bytes, KB or MB.
    static std::u16string detailDateText(const std::u16string& stored, std::string_view zone);
    static std::u16string detailSizeText(int64_t bytes);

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

    // IReadingViewHost: what the reading screen asks of the library screen.
    void setActiveScreen(const std::shared_ptr<ReadingViewController>& screen, int kind) override;
    void dismissReadingScreen(bool animated) override;
    std::u16string searchBarText() override;
    void showCurrentGroup() override;
    void searchAgain() override;
    void releaseLibraryViews() override;
    // pf::IAlertViewDelegate, pf::ITextFieldDelegate: the password prompt.
    void ClickedButtonAtIndex(pf::CAlertView& alert, int index) override
    {
        alertViewClickedButtonAtIndex(alert, index);
    }
    bool ShouldReturn(pf::CTextField& field) override { return textFieldShouldReturn(field); }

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
    // The opening road's failure alert; a rescan after it when asked.
    void ShowOpenFailed(bool rescan);
    void ShowOpenAlert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons);
    std::shared_ptr<IAlertViewDelegate> AlertDelegate();
    // The reopen's wait, one try a second.
    void TryOppointedBook();
    void ShowGroupAfterAdd(int32_t group);

    std::shared_ptr<BookSrcData> m_bookSrcData;
    // The library the download queue records store books in.
    class StoreLibrary;
    std::shared_ptr<StoreLibrary> m_storeLibrary;
    std::shared_ptr<BookShelfViewController> m_shelf;
    std::shared_ptr<BooksListViewController> m_list;
    std::shared_ptr<BookMgrContentBaseViewController> m_front;
    int m_eDisplayType = kDisplayNotChosen;
    int m_eCommandType = kCommandNone;
    int m_eBooksArrayType = 0;
    std::shared_ptr<BookGroupInfo> m_curBookGroupInfo;
    std::shared_ptr<BookInfoList> m_arrBooksDisplay;
    // The selection in the order the books were chosen. Deleting it takes
    // the books out in that order, from the front: a deque lets each go
    // without moving the rest.
    std::shared_ptr<std::deque<std::u16string>> m_arrBooksOperation;
    // Whether a path was added to the selection while already in it. Until
    // then a book leaves the selection by its one entry, found from the
    // front, and the rest is not searched for more.
    bool m_selectionRepeats = false;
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
    // The opening road and the import.
    std::optional<std::u16string> m_userKey;
    std::shared_ptr<pf::CAlertView> m_alertViewOfUserKey;
    std::shared_ptr<pf::CTextField> m_userKeyField;
    std::shared_ptr<pf::CAlertView> m_lastOpenAlert;
    int m_rescansFinished = 0;
    // The path the reopen waits for and the finished rescans when it began.
    std::optional<std::u16string> m_waitingForBook;
    int m_rescansFinishedAtWait = 0;
    int m_rememberedFileCount = -1;
    pf::CRunLoopToken m_pollTimer;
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
    // ---- deleting and presenting ----
    // The group screen's content, made for each showing; none until the
    // group screens are part of the application (then nothing is shown).
    std::shared_ptr<pf::CViewController> makeGroupContentViewController();
    void PresentInPopover(const std::shared_ptr<pf::CViewController>& content, pf::CView* anchor);
    std::shared_ptr<pf::CNavigationController> ModalNavigation(const std::shared_ptr<pf::CViewController>& root);
    void MessageSheetGone();
    // The answers to a popover closed by a tap outside (the sort menu's too).
    std::weak_ptr<pf::IPopoverControllerDelegate> PopoverAnswers();
    class CScreenAnswers;
    std::shared_ptr<CScreenAnswers> ScreenAnswers();
    std::shared_ptr<CScreenAnswers> m_screenAnswers;
    std::shared_ptr<pf::CPopoverController> m_wPopoverController;
    std::shared_ptr<HelpViewController> m_helpViewcontroller;
};
