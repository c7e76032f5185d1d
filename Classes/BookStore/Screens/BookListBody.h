// One book of a store list row (tablets show two side by side): its cover
// fetched from the store, title, author and a third line, and one action
// button whose state says what the user can do: download the book, read it
// because the library has it, or buy it. While the book downloads a progress
// bar stands in the button's place; the body follows the download through
// the queue, so a body laid out again for a book that is downloading takes
// the download over. Each store kind is a subclass that fills the texts and
// starts its own download. What a tap on the body opens is supplied by the
// store screens (a maker per body kind).
//
// The host makes the body once per table cell, then for every row sets the
// record, the state and its links and calls initLayout. Main thread only.
#pragma once

#include "Classes/BookStore/BookbodyDelegate.h"
#include "Classes/BookStore/DRMParseDelegate.h"
#include "Classes/BookStore/Net/NetConnection.h"
#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/SearchInfo.h"
#include "Classes/BookStore/Records/StoreText.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BookStoreNavigationViewControllerBackDelegate;
namespace pf {
class CFont;
}

namespace pf {
class CActivityIndicatorView;
class CButton;
class CImageView;
class CLabel;
class CNavigationController;
class CProgressView;
class CViewController;
} // namespace pf

class BookListBody : public pf::CView, public RequestSessionDelegate, public DRMParseDelegate, public BookbodyDelegate {
public:
    // The subviews' tags, by which a body laid out again finds them.
    static constexpr int kTagCover = 1;
    static constexpr int kTagTitle = 2;
    static constexpr int kTagAuthor = 3;
    static constexpr int kTagPublish = 4;
    static constexpr int kTagCoverHighlight = 5;
    static constexpr int kTagWaitting = 6;
    static constexpr int kTagClick = 7;
    static constexpr int kTagProgress = 8;
    static constexpr int kTagAction = 9;
    // buttonReadShowStatus: a library-store book not in the library (its
    // button has no action: that store is browsed only), download, read,
    // buy (Cloud).
    static constexpr int kStateNotInLibrary = 0;
    static constexpr int kStateDownload = 1;
    static constexpr int kStateRead = 2;
    static constexpr int kStateBuy = 3;
    // A cover answer larger than this is no cover: it is neither decoded
    // nor kept.
    static constexpr uint64_t kMaxCoverBytes = 8ull * 1024 * 1024;
    static constexpr const char* kDefaultCoverName = "bookstore_defaultcover.png";

    // The store kinds whose detail screens a tap opens.
    enum class EDetailKind { kOrvia, kCloud, kOPDS, kShucang };
    // Makes the detail screen of the body's book, ready to be shown (null:
    // nothing opens).
    using DetailScreenMaker = std::function<std::shared_ptr<pf::CViewController>(BookListBody&)>;
    static void setDetailScreenMaker(EDetailKind kind, DetailScreenMaker maker);

    explicit BookListBody(const pf::CRect& frame);
    ~BookListBody() override;
    BookListBody(const BookListBody&) = delete;
    BookListBody& operator=(const BookListBody&) = delete;

    // ---- set by the host for every row ----
    int buttonReadShowStatus = kStateDownload;
    std::u16string strBookPath;
    std::shared_ptr<SearchInfo> currentSearchInfo;
    bool bgcolorDefault = false;
    bool iphoneBody = false;
    bool lastView = false;
    int curColumnsNum = 0;
    int buttonStatus = 0;
    pf::CNavigationController* navController() const { return m_navController; }
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }

    // ---- the subviews (null before the first layout) ----
    pf::CImageView* bookCover() const { return m_bookCover.get(); }
    pf::CLabel* bookTitle() const { return m_bookTitle.get(); }
    pf::CLabel* bookAuthor() const { return m_bookAuthor.get(); }
    pf::CLabel* bookPublish() const { return m_bookPublish.get(); }
    pf::CImageView* bookCoverHighlight() const { return m_bookCoverHighlight.get(); }
    pf::CActivityIndicatorView* waittingView() const { return m_waittingView.get(); }
    pf::CButton* clickView() const { return m_clickView.get(); }
    pf::CProgressView* progressView() const { return m_progressView.get(); }
    pf::CButton* actionButton() const { return m_actionButton.get(); }
    // The running cover request.
    NetConnection* connection() const { return m_connection.get(); }

    // Builds or finds the subviews, sets the button for the state, then
    // initContent.
    void initLayout();
    // Hooks of the store bodies.
    virtual void initContent() {}
    virtual void customShowText() {}
    // A download of this book is running; the body then follows it.
    virtual bool showProgressBar() { return false; }
    virtual void changeToRead() {}
    virtual void onClickButton();
    virtual void actionDetail() {}
    virtual void startDownBookBackShelf() {}

    // Loads the cover of the URL, or shows the default one.
    void setCover(const StoreText& url);
    // Writes the shown cover (or the application's default) as the JPEG the
    // library shows for the book file.
    void saveCoverImage(const std::u16string& path) override;
    // The folder of the library's per-book files for a book path.
    static std::u16string getPlistPathfromBookPath(const std::u16string& path);
    // The text after the last "/" (the whole path without one).
    static std::u16string getFileNameByExt(const std::u16string& path);

    // ---- the cover request ----
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;

    // ---- the book's download ----
    void updateDownloadProgress(DRMParse& handler, float progress) override;
    void didDownloadBook(DRMParse& handler, const std::u16string& path) override;
    void downloadError(DRMParse& handler, const std::u16string& path) override;
    void parseError(DRMParse& handler, const std::u16string& message) override;

    // The cover picture of an answer: the decoded image, or none for one
    // that is no picture, larger than kMaxCoverBytes or beyond the
    // platform's pixel bound.
    static pf::CImage CoverFromAnswer(const std::string& body);

    const char* ClassName() const override { return "BookListBody"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

    // ---- what the store bodies say of their record ----
    virtual StoreText recordIdentifier() const { return std::nullopt; }
    // The address the cover is asked at.
    virtual StoreText recordCoverUrl() const { return std::nullopt; }
    virtual std::shared_ptr<pf::CImage> recordCover() const { return nullptr; }
    virtual void setRecordCover(std::shared_ptr<pf::CImage> /*image*/) {}
    virtual void setRecordProgress(float /*progress*/) {}
    virtual void setRecordBookPath(const std::u16string& /*path*/) {}

    // The body as the download's delegate, for the queue.
    std::shared_ptr<DRMParseDelegate> AsDownloadDelegate();
    // Asks the queue to report the running download of the record's book to
    // this body: true when there is one.
    bool FollowRunningDownload();
    // The button hidden and the progress bar shown, before a download is
    // queued.
    void ShowDownloading();
    // The read state after a finished download, or the download state after
    // a failed one.
    void ShowButtonState(int state);
    // The handler's book is the record's.
    bool IsOwnDownload(const DRMParse& handler) const;
    // The record's cover: shown when held, else asked at the record's URL.
    void ShowRecordCoverOrFetch();
    // Shows the default cover and the frame; the indicator stops.
    void ShowDefaultCover();
    // The record is looked up in the library; its path becomes the
    // record's and the body's.
    void TakeLibraryPath();
    // Opens the screen the maker of the kind gives: pushed on the
    // navigation controller, or, when presented, in a navigation controller
    // of its own presented as a form sheet.
    void ShowDetail(EDetailKind kind, bool presentOnTablet, const std::u16string& phoneTitle,
                    const pf::CColor* tabletBarTint);

    // The label's whole text in its own font and colour (no marked run);
    // cut at the tail and left aligned when truncate is set.
    static void SetLineText(pf::CLabel& label, const StoreText& text, const pf::CFont& font,
                            const std::optional<pf::CColor>& color, bool truncate);
    // Colours the first occurrence of the words in the label's text orange;
    // without one the text stays plain.
    static void MarkFirstOccurrence(pf::CLabel& label, const StoreText& words);
    // The search marks of the library store and Cloud rows: the field the
    // search type names (all three for the search of every field), or the
    // plain lines for the abstract search.
    void MarkBookSearch();
    // The button's title colours and the orange of download and buy.
    static pf::CColor OrangeTitleColor();
    static pf::CColor ReadTitleColor();

private:
    template <class T>
    std::shared_ptr<T> FindOrMake(int tag, const std::function<std::shared_ptr<T>()>& make);
    void ApplyState(int state);

    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
    pf::CNavigationController* m_navController = nullptr;
    std::shared_ptr<pf::CImageView> m_bookCover;
    std::shared_ptr<pf::CLabel> m_bookTitle;
    std::shared_ptr<pf::CLabel> m_bookAuthor;
    std::shared_ptr<pf::CLabel> m_bookPublish;
    std::shared_ptr<pf::CImageView> m_bookCoverHighlight;
    std::shared_ptr<pf::CActivityIndicatorView> m_waittingView;
    std::shared_ptr<pf::CButton> m_clickView;
    std::shared_ptr<pf::CProgressView> m_progressView;
    std::shared_ptr<pf::CButton> m_actionButton;
    std::unique_ptr<NetConnection> m_connection;
    // The record's cover URL the running cover request was made for.
    std::u16string m_coverRequestUrl;
};

// A store body over its kind of record (library store and Cloud books, OPDS
// and Shucang entries): the record's identifier, cover, progress and path,
// and the following of its running download.
template <class Record>
class BookListBodyOf : public BookListBody {
public:
    using BookListBody::BookListBody;

    const std::shared_ptr<Record>& bookInfo() const { return m_bookInfo; }
    void setBookInfo(std::shared_ptr<Record> record) { m_bookInfo = std::move(record); }

    bool showProgressBar() override { return FollowRunningDownload(); }

protected:
    StoreText recordIdentifier() const override { return m_bookInfo ? m_bookInfo->strIdentifier : StoreText(); }
    StoreText recordCoverUrl() const override { return m_bookInfo ? m_bookInfo->strCoverUrl : StoreText(); }
    std::shared_ptr<pf::CImage> recordCover() const override { return m_bookInfo ? m_bookInfo->imageCover : nullptr; }
    void setRecordCover(std::shared_ptr<pf::CImage> image) override
    {
        if (m_bookInfo)
            m_bookInfo->imageCover = std::move(image);
    }
    void setRecordProgress(float progress) override
    {
        if (m_bookInfo)
            m_bookInfo->progress = progress;
    }
    void setRecordBookPath(const std::u16string& path) override
    {
        if (m_bookInfo)
            m_bookInfo->strBookPath = path;
    }

    std::shared_ptr<Record> m_bookInfo;
};
