/*
 * Builds a book's row and keeps its cover in step with the download queue. handleDownloadStatus
 * asks the list and the queue about the book and stores the answers as two flags in _bookInfo;
 * clickBookCover reads those flags to choose between details, pause and resume. The queue is
 * handed the row as a DRMParseDelegate, and those callbacks change the same flags and views. The
 * cover button and the download pieces are made on first need, so the methods test for them before
 * use. _bookInfo, _nRow and _cellDelegate are set from outside.
 */
#include "Classes/BookManager/BookListViewCell.h"

#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/Font.h"

#include <cmath>

using namespace pf;

namespace {

bool RowOnModernSystem() { return CurrentDevice().coreFoundationVersion > 793; }

// The layout file's labels: x, first y, width less than the row, heights.
struct CLabelPlaces {
    double x, titleY, authorY, publisherY, widthLess, titleHeight, lineHeight;
    double titleSize, lineSize;
};
constexpr CLabelPlaces kTabletLabels{130, 22, 58, 86, 300, 28, 22, 20, 15};
constexpr CLabelPlaces kPhoneLabels{64, 8, 32, 51, 90, 22, 18, 15, 12};

std::shared_ptr<CLabel> RowLabel(const CRect& frame, double size, bool bold, const CColor& color)
{
    auto label = CLabel::Create(frame);
    label->SetBackgroundColor(std::nullopt);
    label->SetFont(bold ? CFont::BoldSystemFont(size) : CFont::SystemFont(size));
    label->SetTextColor(color);
    label->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    label->SetUserInteractionEnabled(false);
    return label;
}

} // namespace

// Fits the picture into a slot of 75 by 100 on tablets or 51 by 68 on phones, keeping its
// proportions. A tall picture takes the full height if its width then stays inside the slot; any
// other takes the full width and is centred in the row's height.
CRect BookListViewCell::coverFrame(CSize picture, bool tablet)
{
    const double w = picture.width, h = picture.height;
    // Pictures that cannot be measured take the slot's fixed frame: the
    // rules below divide by both sides.
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0))
        return tablet ? MakeRect(30, 16, 75, 100) : MakeRect(4, 3, 51, 68);
    if (tablet) {
        if (h > w) {
            // A 300 by 600 picture gives 50, so the frame is x 42.5, y 16, 50 by 100, centred on
            // the same 67.5 as the fixed slot.
            const double narrow = w * 100 / h;
            if (narrow < 75)
                return MakeRect((115 - narrow) / 2 + 10, 16, narrow, 100);
        }
        // Reached by wide, square and only slightly tall pictures, so the height never passes 100:
        // 600 by 800 gives 100 at y 16.5, and 400 by 200 gives 37.5 at y 47.75.
        const double low = h * 75 / w;
        return MakeRect(30, (133 - low) / 2, 75, low);
    }
    if (h > w) {
        // The same rule in the phone's slot: 300 by 600 gives a width of 34 at x 13, while 300 by
        // 400 gives exactly 51 and falls through to the full-width case.
        const double narrow = w * 68 / h;
        if (narrow < 51)
            return MakeRect((60 - narrow) / 2, 3, narrow, 68);
    }
    const double low = h * 51 / w;
    return MakeRect(4, (75 - low) / 2, 51, low);
}

std::shared_ptr<BookListViewCell> BookListViewCell::loadFromLayout(bool tablet)
{
    auto cell = std::make_shared<BookListViewCell>(tablet);
    // Observing needs a weak reference to the cell, which exists only once a shared pointer owns
    // it, so this cannot move into the constructor.
    cell->initNotification();
    return cell;
}

BookListViewCell::BookListViewCell(bool tablet)
    : CTableViewCell(ETableViewCellStyle::kDefault, kReuseIdentifier), m_tablet(tablet)
{
    const double width = tablet ? 768 : 320;
    const double height = tablet ? kTabletRowHeight : kPhoneRowHeight;
    SetFrame(MakeRect(0, 0, width, height));
    _animationView = CView::Create(MakeRect(0, 0, width, height));
    _animationView->SetBackgroundColor(std::nullopt);
    _animationView->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    AddSubview(_animationView);
    const CLabelPlaces& p = tablet ? kTabletLabels : kPhoneLabels;
    // The width left after the label's own x and the space kept free on the right: 768 - 300 - 130
    // = 338 on tablets, 320 - 90 - 64 = 166 on phones. The flexible width mask carries it to other
    // row widths.
    const double labelWidth = width - p.widthLess - p.x;
    _bookName = RowLabel(MakeRect(p.x, p.titleY, labelWidth, p.titleHeight), p.titleSize, true, BlackColor());
    _bookAuthor =
        RowLabel(MakeRect(p.x, p.authorY, labelWidth, p.lineHeight), p.lineSize, false, MakeColor255(90, 90, 90));
    _publisher =
        RowLabel(MakeRect(p.x, p.publisherY, labelWidth, p.lineHeight), p.lineSize, false, MakeColor255(120, 120, 120));
    for (const auto& label : {_bookName, _bookAuthor, _publisher})
        _animationView->AddSubview(label);
    _selectedImageView = std::make_shared<CImageView>(MakeRect(6, (height - 22) / 2, 22, 22));
    _selectedImageView->SetImage(CImage::Named("NotSelectedBook.png"));
    _selectedImageView->SetUserInteractionEnabled(false);
    _selectedImageView->SetHidden(true);
    // The mark is a child of the row and not of the container, so it stays in place when
    // applyEditing moves the container aside.
    AddSubview(_selectedImageView);
}

BookListViewCell::~BookListViewCell() = default;

// The handler keeps only a weak reference, so observing does not prolong the row's life, and a
// notification arriving after the row is gone does nothing.
void BookListViewCell::initNotification()
{
    std::weak_ptr<CView> weak = weak_from_this();
    m_deleteToken = CNotificationCenter::Default().Observe(
        kDeleteBookNotification, nullptr,
        [weak](const CNotification&) {
            if (auto self = std::static_pointer_cast<BookListViewCell>(weak.lock()))
                self->doDeleteAnnimation();
        },
        weak);
}

// Starts with the fixed slot frame, as there is no picture to measure yet; setCoverPicture refits
// it. The row must already be owned by a shared pointer, or the tap handler would hold an empty
// reference and ignore taps.
CButton& BookListViewCell::makeCoverIfNeeded()
{
    if (!_icon) {
        _icon = CButton::Create(coverFrame(CSize{}, m_tablet));
        _icon->SetBackgroundColor(std::nullopt);
        _icon->SetClipsToBounds(true);
        std::weak_ptr<CView> weak = weak_from_this();
        _icon->AddTarget(weak, kControlEventTouchUpInside, [weak](CControl&) {
            if (auto self = std::static_pointer_cast<BookListViewCell>(weak.lock()))
                self->clickBookCover();
        });
        _animationView->AddSubview(_icon);
    }
    return *_icon;
}

// An empty picture is accepted and gets the slot's fixed frame. The download pieces have frames
// computed from the cover's size, so each one that exists is placed again here.
void BookListViewCell::setCoverPicture(const CImage& picture, bool bordered)
{
    CButton& cover = makeCoverIfNeeded();
    cover.SetFrame(coverFrame(picture ? picture.Size() : CSize{}, m_tablet));
    cover.SetBackgroundImage(picture, kControlStateNormal);
    cover.SetBorderWidth(bordered ? 1 : 0);
    cover.SetBorderColor(MakeColor(0.8, 0.8, 0.8));
    // Pieces of a download sized for another cover follow this one.
    const CSize size = cover.Bounds().size;
    if (darkerLayer)
        darkerLayer->SetFrame(MakeRect(0, 0, size.width, size.height));
    if (_pauseImageView) {
        _pauseImageView->SetFrame(MakeRect(0, 0, size.width / 4, size.height / 4));
        _pauseImageView->SetCenter(MakePoint(size.width / 2, size.height / 2));
    }
    if (_downloadingProcess) {
        // The bar keeps this margin at the left, right and bottom: on a 75 by 100 tablet cover it
        // lies at x 10, y 79, 55 wide and 11 high.
        const double f = m_tablet ? 10 : 9;
        _downloadingProcess->SetFrame(MakeRect(f, size.height - f - 11, size.width - 2 * f, 11));
    }
}

std::u16string BookListViewCell::Identifier() const
{
    return _bookInfo && _bookInfo->identifer() ? *_bookInfo->identifer() : std::u16string();
}

std::shared_ptr<DRMParseDelegate> BookListViewCell::AsDownloadDelegate()
{
    auto self = shared_from_this();
    // Shares the row's existing ownership count while pointing at its delegate base. A fresh
    // shared pointer made from this would start a second count and destroy the row twice.
    return std::shared_ptr<DRMParseDelegate>(self, static_cast<DRMParseDelegate*>(this));
}

// Makes the mark on first use, a quarter of the cover's width and height and centred: 18.75 by 25
// on a 75 by 100 cover. Later calls only show it again.
void BookListViewCell::ShowPauseMark()
{
    CButton& cover = makeCoverIfNeeded();
    if (!_pauseImageView) {
        const CSize size = cover.Bounds().size;
        _pauseImageView = std::make_shared<CImageView>(MakeRect(0, 0, size.width / 4, size.height / 4));
        _pauseImageView->SetImage(CImage::Named("BookShelf_pause.png"));
        _pauseImageView->SetUserInteractionEnabled(false);
        _pauseImageView->SetCenter(MakePoint(size.width / 2, size.height / 2));
        cover.AddSubview(_pauseImageView);
    }
    _pauseImageView->SetHidden(false);
}

void BookListViewCell::SetStripes(bool on)
{
    // The test matches the one that chose the bar's style in handleDownloadStatus, so stripes are
    // asked only of bars made in the kBar style.
    if (_downloadingProcess && !RowOnModernSystem())
        _downloadingProcess->SetStripesAnimating(on);
}

// Needs _bookInfo and does nothing without it. Both flags are worked out anew on each call, so the
// row can be brought up to date at any time; without a list delegate the book counts as not
// downloading.
void BookListViewCell::handleDownloadStatus()
{
    if (!_bookInfo)
        return;
    const auto delegate = Delegate();
    _bookInfo->setIsDownloadFile(delegate && delegate->IsDownloading(_bookInfo));
    CButton& cover = makeCoverIfNeeded();
    if (_bookInfo->isDownloadFile()) {
        BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
        // Being in the queue and actually loading are separate states: an entry that is not
        // loading is a paused download.
        _bookInfo->setIsDownloading(queue.isLoading(Identifier()));
        const CSize size = cover.Bounds().size;
        if (!_downloadingProcess) {
            const double f = m_tablet ? 10 : 9;
            const CRect bar = MakeRect(f, size.height - f - 11, size.width - 2 * f, 11);
            if (RowOnModernSystem()) {
                _downloadingProcess = std::make_shared<CProgressView>(EProgressViewStyle::kDefault, bar);
                _downloadingProcess->SetProgressTintColor(MakeColor255(255, 128, 0));
            } else {
                _downloadingProcess = std::make_shared<CProgressView>(EProgressViewStyle::kBar, bar);
                _downloadingProcess->SetProgressBarMode(1);
            }
            _downloadingProcess->SetProgress(0);
            _downloadingProcess->SetUserInteractionEnabled(false);
            cover.AddSubview(_downloadingProcess);
        }
        if (!darkerLayer) {
            darkerLayer = CView::Create(MakeRect(0, 0, size.width, size.height));
            darkerLayer->SetBackgroundColor(MakeColor(0, 0, 0, 0.5));
            darkerLayer->SetUserInteractionEnabled(false);
        }
        // Index 0 puts the darkening beneath the cover's other subviews, so the bar and the pause
        // mark stay bright above it.
        if (!darkerLayer->Superview())
            cover.InsertSubviewAt(darkerLayer, 0);
        darkerLayer->SetHidden(false);
        if (!queue.setDelegate(Identifier(), AsDownloadDelegate()) && !_pauseImageView)
            ShowPauseMark();
        if (!_bookInfo->isDownloading()) {
            ShowPauseMark();
            cover.BringSubviewToFront(_pauseImageView.get());
        } else if (_pauseImageView) {
            _pauseImageView->SetHidden(true);
        }
        cover.BringSubviewToFront(_downloadingProcess.get());
        SetStripes(_bookInfo->isDownloading());
        return;
    }
    // Releasing the darkening lets the null test above build it again for a later download, while
    // the pause mark is kept hidden for ShowPauseMark to reveal.
    if (darkerLayer) {
        darkerLayer->RemoveFromSuperview();
        darkerLayer.reset();
    }
    if (_pauseImageView)
        _pauseImageView->SetHidden(true);
    if (_downloadingProcess)
        _downloadingProcess->SetHidden(true);
}

// Trusts the flags left by the last handleDownloadStatus or tap. A book that is no download opens
// its details through the list; otherwise each tap switches between paused and loading, and the
// flag is changed along with the queue so that the next tap does the opposite.
void BookListViewCell::clickBookCover()
{
    if (!_bookInfo)
        return;
    if (!_bookInfo->isDownloadFile()) {
        if (_icon)
            _icon->BecomeFirstResponder();
        if (const auto delegate = Delegate())
            delegate->showBookInfoDetailFromCell(_nRow, _icon.get());
        return;
    }
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    if (_bookInfo->isDownloading()) {
        ShowPauseMark();
        queue.removeDownLoadSession(Identifier());
        _bookInfo->setIsDownloading(false);
    } else {
        if (_pauseImageView)
            _pauseImageView->SetHidden(true);
        queue.startDownloadingFormFile(Identifier(), AsDownloadDelegate());
        _bookInfo->setIsDownloading(true);
    }
    SetStripes(_bookInfo->isDownloading());
}

void BookListViewCell::finishDone()
{
    if (const auto delegate = Delegate())
        delegate->finishedDoAnnimation(_nRow);
}

// Clears only the flag; the mark's picture follows at the next applyEditing.
void BookListViewCell::regesterCommand()
{
    _isSelected = false;
    Log(ELogLevel::kInfo, "regester command at row : " + std::to_string(_nRow));
}

void BookListViewCell::applyEditing(bool editing)
{
    const CRect f = _animationView->Frame();
    const double width = Bounds().size.width;
    // Pulls the container in by the indent on both sides: a 320 wide row gives x 34 and width 252.
    // The mark spans x 6 to 28 and so fits in the freed strip. Both cases start from the row's
    // bounds and not the current width, so repeated calls do not shrink it further.
    _animationView->SetFrame(editing ? MakeRect(kEditingIndent, f.origin.y, width - 2 * kEditingIndent, f.size.height)
                                     : MakeRect(0, f.origin.y, width, f.size.height));
    _selectedImageView->SetHidden(!editing);
    _selectedImageView->SetImage(CImage::Named(_isSelected ? "SelectedBook.png" : "NotSelectedBook.png"));
    selectionStyle = editing ? kSelectionStyleNone : kSelectionStyleBlue;
}

void BookListViewCell::LayoutSubviews()
{
    CTableViewCell::LayoutSubviews();
    if (!_progressView)
        return;
    const double width = Bounds().size.width;
    // Measured from the right edge so the badge follows the row's width: x 608 in a 768 wide
    // tablet row, x 250 in a 320 wide phone row.
    _progressView->SetFrame(m_tablet ? MakeRect(width - 160, 30, 70, 70) : MakeRect(width - 70, 10, 70, 70));
}

void BookListViewCell::updateDownloadProgress(DRMParse&, float progress)
{
    // Progress may arrive when the row has no bar, and is then dropped.
    if (_downloadingProcess)
        _downloadingProcess->SetProgress(progress);
}

// Takes the bar and the darkening off the cover and clears both flags, so the next tap opens the
// book's details instead of going to the queue.
void BookListViewCell::didDownloadBook(DRMParse&, const std::u16string&)
{
    if (_downloadingProcess) {
        _downloadingProcess->RemoveFromSuperview();
        _downloadingProcess.reset();
    }
    if (darkerLayer) {
        darkerLayer->RemoveFromSuperview();
        darkerLayer.reset();
    }
    if (_bookInfo) {
        _bookInfo->setIsDownloadFile(false);
        _bookInfo->setIsDownloading(false);
    }
}

// Reuses the tap: while the book is flagged as downloading this pauses it, showing the mark and
// removing the session, and a later tap starts it again. The result depends on the flags, so they
// must not be cleared before this call.
void BookListViewCell::downloadError(DRMParse&, const std::u16string&) { clickBookCover(); }

// Leaves the row's own views alone and hands the book to the list, which decides what happens to
// the row.
void BookListViewCell::parseError(DRMParse&, const std::u16string&)
{
    if (const auto delegate = Delegate())
        delegate->DeleteBookDelegate(_bookInfo);
}
