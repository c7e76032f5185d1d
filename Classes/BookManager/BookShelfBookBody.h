// One book standing on the bookshelf: the cover with its paper edge,
// highlight and shadow, the new-book badge, the selection marks while the
// library is edited, the progress and pause sign of a store book still being
// downloaded, and the delete animation. Taps and long presses on the cover go
// to the shelf, which hands them to the library screen. Main thread only.
#pragma once

#include "Classes/BookManager/Library/BookInfo.h"
#include "Classes/BookStore/DRMParseDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Gestures.h"
#include "Platform/Views/View.h"

#include <memory>
#include <string>

// What the bodies ask of the shelf (and through it of the library screen).
class BookShelfOpenBookDelegate {
public:
    virtual ~BookShelfOpenBookDelegate() = default;
    // cover: the view the book is opened from, or none.
    virtual void OpenBookFromBookShelf(const std::shared_ptr<BookInfo>& book, pf::CView* cover) = 0;
    virtual void ShowBookInfoDetail(const std::shared_ptr<BookInfo>& book, pf::CView* cover) = 0;
    virtual void DeleteBookDelegate(const std::shared_ptr<BookInfo>& book) = 0;
    virtual void AddToOperationArray(const std::shared_ptr<BookInfo>& book) = 0;
    virtual void RemoveFromOperationArray(const std::shared_ptr<BookInfo>& book) = 0;
    // The library screen's command type (see BookShelfBookBody::ECommand).
    virtual int getOperationState() = 0;
    // Whether the book's path is among the selected ones.
    virtual bool InOperationArray(const std::shared_ptr<BookInfo>& book) = 0;
    // A store book whose file is not there yet.
    virtual bool IsDownloading(const std::shared_ptr<BookInfo>& book) = 0;
    // Whether the library screen shows this delegate's view in front (the
    // list may be there instead).
    virtual bool IsCurrentContentView() = 0;
    // The book's reading record; none when it was never opened.
    virtual std::shared_ptr<BookHistoryInfo> BookHistory(const std::u16string& path) = 0;
};

class BookShelfBookBody : public pf::CView, public DRMParseDelegate {
public:
    // The library screen's command types.
    enum ECommand : int {
        kCommandNone = 0,
        kCommandEditing = 1,
        kCommandMoving = 2,
        kCommandDeleting = 3,
        kCommandSorting = 4
    };
    static constexpr const char16_t* kCommandNotification = u"BookMgrCommandNotification";
    static constexpr const char16_t* kRotationNotification = u"directionChangePostByBookMgr";
    static constexpr double kLongPressDuration = 0.9;
    static constexpr double kFadeDuration = 0.1;
    static constexpr double kShrinkDuration = 0.3;
    static constexpr double kRestoreDuration = 0.25;
    static constexpr const char* kDeleteAnimationName = "TouchDownAnimation";

    // Observes the command and rotation notifications (hence made shared).
    static std::shared_ptr<BookShelfBookBody> Create();
    BookShelfBookBody();
    ~BookShelfBookBody() override;

    std::shared_ptr<BookInfo> bookinfo;
    std::weak_ptr<BookShelfOpenBookDelegate> bookShelfDelegate;
    int eCommandType = kCommandNone;
    bool bNewBook = false;

    // Sets the frame and fades the body in.
    void setFrame(const pf::CRect& frame);
    // The cover button and badges once; the selection marks every time.
    void initBodyImage();
    // The cover picture once, and the download display.
    void drawBookCover();
    void setBookCoverImage(const pf::CImage& image);
    void setBookChecked(bool checked);
    void setNewBook(bool isNew);
    void clickCover();
    void ShowBookDetailInfo(pf::CGestureRecognizer& recognizer);
    void handleBookMgrCommandChanges(const pf::CNotification& notification);
    void rotateAnimation();
    void doDeleteBookAction();

    // The picture at the book's cover path, read once and kept (empty when
    // it cannot be read); the shelf sizes the body by it.
    const pf::CImage& coverPicture();

    // DRMParseDelegate
    void updateDownloadProgress(DRMParse& handler, float progress) override;
    void didDownloadBook(DRMParse& handler, const std::u16string& path) override;
    void downloadError(DRMParse& handler, const std::u16string& name) override;
    void parseError(DRMParse& handler, const std::u16string& error) override;

    // The parts, for the shelf and for tests; null until made.
    pf::CButton* coverButton() const { return _coverButton.get(); }
    pf::CImageView* unselectedMark() const { return _unselectedImageView.get(); }
    pf::CImageView* selectedMark() const { return _selectedImageView.get(); }
    pf::CImageView* newBookBadge() const { return imageNewBook.get(); }
    pf::CImageView* pauseSign() const { return _pauseImageView.get(); }
    pf::CImageView* highlight() const { return _bookCoverHighlight.get(); }
    pf::CProgressView* progressView() const { return processView.get(); }
    pf::CView* darkerLayer() const { return _darkerLayer.get(); }

    const char* ClassName() const override { return "BookShelfBookBody"; }

private:
    void Observe();
    void MakeCoverButton();
    std::shared_ptr<BookShelfOpenBookDelegate> Delegate() const { return bookShelfDelegate.lock(); }
    std::shared_ptr<DRMParseDelegate> AsDownloadDelegate();
    std::u16string Identifier() const;
    void ShowPauseSign();
    void SetProgressAnimating(bool on);
    void finishedTouchDownDeleteAnimation();

    std::shared_ptr<pf::CButton> _coverButton;
    std::shared_ptr<pf::CImageView> _bookCoverHighlight, _bookPly, _bookPlyTop, _bookPlyBottom, _bookShadow;
    std::shared_ptr<pf::CImageView> _unselectedImageView, _selectedImageView, imageNewBook, _pauseImageView;
    std::shared_ptr<pf::CProgressView> processView;
    pf::ViewPtr _darkerLayer;
    std::shared_ptr<pf::CLongPressGestureRecognizer> _longPress;
    pf::CImage _coverPicture;
    bool _coverRead = false;
    pf::CObserverToken _commandToken, _rotationToken;
};
