// A book's row in the library list: the cover (a button), title, author and
// publisher in a container that moves aside while the list is edited, the
// selection mark, the reading-progress badge, and for a store book still
// being downloaded the darkened cover with its progress bar and pause mark.
// A tap on the cover opens the book's details, or pauses and resumes its
// download. Main thread only.
#pragma once

#include "Classes/BookManager/Library/BookInfo.h"
#include "Classes/BookStore/DRMParseDelegate.h"
#include "Classes/BookStore/Screens/BookListReadingProgressView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

// What a row asks of the list.
class BookListViewCellDelegate {
public:
    virtual ~BookListViewCellDelegate() = default;
    virtual void deleteSelectedBookIndex(int row) = 0;
    virtual void finishedDoAnnimation(int row) = 0;
    virtual void showBookInfoDetailFromCell(int row, pf::CView* cover) = 0;
    virtual bool isTheBook(int row, const std::u16string& identifier) = 0;
    // Whether the book is an entry of the download queue.
    virtual bool IsDownloading(const std::shared_ptr<BookInfo>& book) = 0;
    // The book leaves the library (a download that cannot be used).
    virtual void DeleteBookDelegate(const std::shared_ptr<BookInfo>& book) = 0;
};

class BookListViewCell : public pf::CTableViewCell, public DRMParseDelegate {
public:
    static constexpr const char* kReuseIdentifier = "BookListViewCell";
    static constexpr const char16_t* kDeleteBookNotification = u"Notification_BookList_DeleteBook";
    // Row heights and the editing indent.
    static constexpr double kTabletRowHeight = 133;
    static constexpr double kPhoneRowHeight = 75;
    static constexpr double kEditingIndent = 34;

    // The layout files as code ("BookListTableViewCell" on tablets,
    // "BookListTableViewCellForiPhone" on phones), notifications observed.
    static std::shared_ptr<BookListViewCell> loadFromLayout(bool tablet);
    explicit BookListViewCell(bool tablet);
    ~BookListViewCell() override;

    // The cover's frame in its container for a picture of that size; a
    // picture without a positive finite width and height gets the slot's
    // fixed frame.
    static pf::CRect coverFrame(pf::CSize picture, bool tablet);

    std::shared_ptr<pf::CButton> _icon;
    std::shared_ptr<pf::CLabel> _bookName, _bookAuthor, _publisher;
    bool _isSelected = false;
    int _nRow = 0;
    std::weak_ptr<BookListViewCellDelegate> _cellDelegate;
    std::shared_ptr<pf::CImageView> _selectedImageView;
    pf::ViewPtr _animationView;
    std::shared_ptr<pf::CProgressView> _downloadingProcess;
    pf::ViewPtr darkerLayer;
    std::shared_ptr<BookListReadingProgressView> _progressView;
    std::shared_ptr<BookInfo> _bookInfo;
    std::shared_ptr<pf::CImageView> _pauseImageView;

    void initNotification();
    // The cover button, made once and put into the container.
    pf::CButton& makeCoverIfNeeded();
    // The picture placed by the frame rule; bordered for books that are
    // not downloads.
    void setCoverPicture(const pf::CImage& picture, bool bordered);
    void clickBookCover();
    void handleDownloadStatus();
    void doDeleteAnnimation() {}
    void finishDone();
    void finishedTouchDownDeleteAnimation() {}
    void regesterCommand();
    // The container and mark for the editing state (no animation).
    void applyEditing(bool editing);

    // DRMParseDelegate
    void updateDownloadProgress(DRMParse& handler, float progress) override;
    void didDownloadBook(DRMParse& handler, const std::u16string& path) override;
    void downloadError(DRMParse& handler, const std::u16string& name) override;
    void parseError(DRMParse& handler, const std::u16string& error) override;

    const char* ClassName() const override { return "BookListViewCell"; }

protected:
    void LayoutSubviews() override;

private:
    std::shared_ptr<BookListViewCellDelegate> Delegate() const { return _cellDelegate.lock(); }
    std::shared_ptr<DRMParseDelegate> AsDownloadDelegate();
    std::u16string Identifier() const;
    void ShowPauseMark();
    void SetStripes(bool on);

    bool m_tablet;
    pf::CObserverToken m_deleteToken;
};
