// The detail of a store book opened from its list cell: cover, fields,
// abstract and one action button that follows the book from download
// through its progress to read. Every change of the button is mirrored on
// the cell, so list and detail agree; while the detail is open it follows
// the book's download in the queue, and when it goes it hands the download
// back to the cell. The stores' details differ in what they fill in, how
// they start a download and how they close.
#pragma once

#include "Classes/BookStore/BookbodyDelegate.h"
#include "Classes/BookStore/DRMParseDelegate.h"
#include "Classes/BookStore/Net/NetConnection.h"
#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Records/StoreText.h"
#include "Classes/BookStore/Screens/BookListBody.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/TextView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class BookStoreBookDetailViewController : public pf::CViewController,
                                          public RequestSessionDelegate,
                                          public BookbodyDelegate {
public:
    // backStaus: nothing to do on leaving, a download was started, open the
    // book on leaving.
    static constexpr int kBackNone = 0;
    static constexpr int kBackDownloading = 1;
    static constexpr int kBackOpenBook = 2;
    static constexpr const char* kButtonPicture = "bookstorebutton.png";
    static constexpr const char* kDefaultCoverPicture = "bookstore_defaultcover.png";

    BookStoreBookDetailViewController();
    ~BookStoreBookDetailViewController() override;

    // ---- set by the cell that opens it ----
    const std::shared_ptr<BookListBody>& bookBody() const { return m_bookBody; }
    void setBookBody(std::shared_ptr<BookListBody> body) { m_bookBody = std::move(body); }
    const std::u16string& strIdentifier() const { return m_strIdentifier; }
    void setStrIdentifier(std::u16string identifier) { m_strIdentifier = std::move(identifier); }
    int buttonReadShowStatus() const { return m_buttonReadShowStatus; }
    void setButtonReadShowStatus(int state) { m_buttonReadShowStatus = state; }
    int backStaus() const { return m_backStaus; }
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }
    pf::CNavigationController* navController() const { return m_navController; }
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }

    // ---- the views (made with the view) ----
    pf::CLabel* labelTitle() const { return m_labelTitle.get(); }
    pf::CLabel* labelISBN() const { return m_labelISBN.get(); }
    pf::CLabel* labelCreator() const { return m_labelCreator.get(); }
    pf::CLabel* labelPublisher() const { return m_labelPublisher.get(); }
    pf::CLabel* labelPublishDate() const { return m_labelPublishDate.get(); }
    pf::CTextView* textViewAbstract() const { return m_textViewAbstract.get(); }
    pf::CImageView* imageCover() const { return m_imageCover.get(); }
    // The action button (the custom stores' actionButton is the same one).
    pf::CButton* bookButton() const { return m_bookButton.get(); }
    pf::CActivityIndicatorView* activityIndicator() const { return m_activityIndicator.get(); }
    pf::CProgressView* progressDownload() const { return m_progressDownload.get(); }
    NetConnection* netSession() const { return m_netSession.get(); }

    // The store's action for the button's state.
    virtual void onclickButton() {}
    // The cover at the address, unless one is shown already.
    void setCover(const StoreText& address);
    virtual void startDownBookBackShelf() {}
    void doingCancel();
    void doingDone();
    void backToBookStoreList();
    void backToShelf();

    // ---- the cover request; a failure of anything else ----
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;

    // ---- the book's download, while the detail follows it ----
    virtual void updateDownloadProgress(float progress);
    virtual void didDownloadBook(const std::u16string& path);
    virtual void downloadError();
    virtual void parseError();
    // The queue has the book's file in the library: the shown cover (or the
    // default one) is written where the library shows the book's cover.
    void saveCoverImage(const std::u16string& path) override;

    // Opens the book once the detail has gone (backStaus 2).
    void ViewDidDisappear(bool animated) override;
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    const char* ClassName() const override { return "BookStoreBookDetailViewController"; }

    // The button's title for a state ("download", "read"); others keep it.
    static void titleButtonForState(pf::CButton& button, int state);

protected:
    void LoadView() override;
    void ViewDidLoad() override;
    // The queue's running download of the book reports to this detail;
    // false when none runs.
    bool followDownload();
    // The detail's and the cell's buttons and bars: the button shown for
    // the state, or the bar shown while a download runs.
    void showState(int state, bool downloading);
    void mirrorOnCell(int state, bool downloading);
    void setBackStaus(int status) { m_backStaus = status; }
    // The book's download delegate in the queue: it reaches this detail
    // while the detail lives.
    std::shared_ptr<DRMParseDelegate> downloadDelegate();
    // Closes the detail: popped (animated) unless it was presented.
    virtual void closeDetail(bool animated);

    std::shared_ptr<pf::CLabel> m_labelTitle, m_labelISBN, m_labelCreator, m_labelPublisher, m_labelPublishDate;
    std::shared_ptr<pf::CTextView> m_textViewAbstract;
    std::shared_ptr<pf::CImageView> m_imageCover;
    std::shared_ptr<pf::CButton> m_bookButton;
    std::shared_ptr<pf::CActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<pf::CProgressView> m_progressDownload;
    std::shared_ptr<pf::CImageView> m_header;

private:
    class CDownloadRelay;

    std::unique_ptr<NetConnection> m_netSession;
    std::shared_ptr<BookListBody> m_bookBody;
    std::u16string m_strIdentifier;
    int m_buttonReadShowStatus = BookListBody::kStateDownload;
    int m_backStaus = kBackNone;
    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
    pf::CNavigationController* m_navController = nullptr;
    std::shared_ptr<CDownloadRelay> m_relay;
};
