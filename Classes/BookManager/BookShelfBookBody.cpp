/*
 * Draws one book of the shelf and handles its taps, its selection during editing, its removal and
 * its download. Create makes the body and subscribes it to the command and rotation notifications;
 * with bookinfo and a size set, initBodyImage builds the button and marks, and drawBookCover then
 * adds the picture and any download bar. A tap goes through clickCover, which asks the delegate
 * for the current command before choosing what to do. Download state is shared between the flags
 * in bookinfo and the download queue, which reports back through the delegate methods at the end.
 */
#include "Classes/BookManager/BookShelfBookBody.h"

#include "Classes/BookManager/HandleImage.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Animation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

using namespace pf;

namespace {

// Systems from version 7 on have their own tinted progress view; earlier
// ones show the coloured striped bar.
bool IsModernSystem() { return CurrentDevice().coreFoundationVersion > 793.0; }

// The picture is fitted to the given frame, whatever its own size.
std::shared_ptr<CImageView> PictureView(const char* name, const CRect& frame)
{
    auto view = std::make_shared<CImageView>(frame);
    view->SetImage(CImage::Named(name));
    view->SetBackgroundColor(std::nullopt);
    return view;
}

// The badge speaks the reader's first language when it is simplified Chinese.
const char* NewBookPictureName()
{
    // Only an exact match of the first entry counts; an empty list gives the English badge.
    const auto languages = CurrentDevice().languages;
    return !languages.empty() && languages.front() == "zh-Hans" ? "NewBook.png" : "NewBook_Eng.png";
}

// The shelves are built again on every reload and on every return from a
// book, and each build would decode every cover again: covers are kept by
// file, a few and a few megabytes of them, and read again when their file
// changed (its size, time or identity; covers are replaced by renaming).
// A cover is decoded when it is first drawn: a library screen that a book
// covers at once (a book opened from the last-read record) decodes none. A
// cover file whose header does not read leaves the cover bare.
CImage CoverFromFile(const std::string& path)
{
    struct stat info {};
    // Without file facts there is nothing to compare later, so such an image is not kept.
    if (::stat(path.c_str(), &info) != 0) {
        return CImage::DeferredFromFile(path);
    }
    struct Kept {
        std::string path;
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        CImage image;
        size_t bytes;
    };
    constexpr size_t kKeptCovers = 32;
    constexpr size_t kKeptBytes = size_t(16) << 20;
    static std::mutex mutex;
    static std::deque<Kept> kept;
    static size_t keptBytes = 0;
    // A cover renamed into place differs in inode even when its size and time equal the old one's.
    const auto same = [&](const Kept& k) {
        return k.path == path && k.device == info.st_dev && k.inode == info.st_ino && k.size == info.st_size &&
               k.modified.tv_sec == info.st_mtim.tv_sec && k.modified.tv_nsec == info.st_mtim.tv_nsec;
    };
    {
        // The lock covers the search only, so reading the file's header does not hold up other
        // callers.
        std::lock_guard<std::mutex> hold(mutex);
        if (auto found = std::find_if(kept.begin(), kept.end(), same); found != kept.end()) {
            return found->image;
        }
    }
    CImage image = CImage::DeferredFromFile(path);
    // Four bytes a pixel, multiplied as size_t so that large sides do not overflow int. A cover of
    // 600 by 800 counts as 1,920,000 bytes.
    const size_t bytes = image ? size_t(image.PixelWidth()) * size_t(image.PixelHeight()) * 4 : 0;
    // A picture above the whole budget would empty the list below and still not fit.
    if (!image || bytes > kKeptBytes) {
        return image;
    }
    std::lock_guard<std::mutex> hold(mutex);
    // Removes the entry of an older file under this path, or one another thread added since the
    // search, so a path is held once. keptBytes must stay the sum of the entries' bytes.
    std::erase_if(kept, [&](const Kept& k) {
        const bool stale = k.path == path;
        keptBytes -= stale ? k.bytes : 0;
        return stale;
    });
    // The oldest entry goes first; a hit does not move an entry back. Eight covers of 1,920,000
    // bytes make 15,360,000 and fit in 16,777,216, while a ninth pushes out the first. The loop
    // ends because bytes alone is within the budget.
    while (!kept.empty() && (kept.size() >= kKeptCovers || keptBytes + bytes > kKeptBytes)) {
        keptBytes -= kept.front().bytes;
        kept.pop_front();
    }
    kept.push_back({path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, image, bytes});
    keptBytes += bytes;
    return image;
}

} // namespace

std::shared_ptr<BookShelfBookBody> BookShelfBookBody::Create()
{
    auto body = std::make_shared<BookShelfBookBody>();
    // Observe needs shared_from_this, which throws inside the constructor because no shared_ptr
    // owns the body yet. Bodies made without Create hear no notifications.
    body->Observe();
    return body;
}

BookShelfBookBody::BookShelfBookBody()
{
    SetBackgroundColor(std::nullopt);
    // No delegate yet: the command type starts as none.
    eCommandType = kCommandNone;
}

// The queue holds its delegates weakly: once this body is gone its slot
// reads empty, and a newer body that took the same download over keeps it.
BookShelfBookBody::~BookShelfBookBody()
{
    _commandToken.Remove();
    _rotationToken.Remove();
    if (processView) {
        processView->RemoveFromSuperview();
    }
}

void BookShelfBookBody::Observe()
{
    // The handlers hold the body weakly, so a subscription does not keep a removed book alive.
    std::weak_ptr<BookShelfBookBody> weak = std::static_pointer_cast<BookShelfBookBody>(shared_from_this());
    CNotificationCenter& center = CNotificationCenter::Default();
    _commandToken = center.Observe(kCommandNotification, nullptr, [weak](const CNotification& n) {
        if (auto self = weak.lock()) {
            self->handleBookMgrCommandChanges(n);
        }
    });
    _rotationToken = center.Observe(kRotationNotification, nullptr, [weak](const CNotification&) {
        if (auto self = weak.lock()) {
            self->rotateAnimation();
        }
    });
}

std::shared_ptr<DRMParseDelegate> BookShelfBookBody::AsDownloadDelegate()
{
    // The result shares the body's ownership count, so holding it keeps the whole view alive.
    return std::shared_ptr<DRMParseDelegate>(shared_from_this(), static_cast<DRMParseDelegate*>(this));
}

std::u16string BookShelfBookBody::Identifier() const
{
    return bookinfo && bookinfo->identifer() ? *bookinfo->identifer() : std::u16string();
}

void BookShelfBookBody::setFrame(const CRect& frame)
{
    SetFrame(frame);
    // Brings back a body that rotateAnimation faded out. After a rotation notification the shelf
    // has to call this, or the book stays invisible.
    AnimateWithDuration(kFadeDuration, 0, [this] { SetAlpha(1); });
}

// May be called again: the subviews are built once, and later calls only bring the marks up to
// date. The body needs its size before the first call, because the cover button takes its frame
// from the bounds then.
void BookShelfBookBody::initBodyImage()
{
    if (!_coverButton) {
        MakeCoverButton();
        const CRect cover = _coverButton->Frame();
        // The marks are centred on the cover's top right corner, so half of each one's width lies
        // beyond the cover.
        const CPoint corner = MakePoint(MaxX(cover), cover.origin.y);
        _unselectedImageView = CImageView::Create(CImage::Named("BookUnselected.png"));
        _selectedImageView = CImageView::Create(CImage::Named("BookSelected.png"));
        for (const auto& mark : {_unselectedImageView, _selectedImageView}) {
            mark->SetBackgroundColor(std::nullopt);
            mark->SetCenter(corner);
        }
        imageNewBook = CImageView::Create(CImage::Named(NewBookPictureName()));
        imageNewBook->SetBackgroundColor(std::nullopt);
        imageNewBook->SetHidden(true);
        CPoint origin = MakePoint(-7, -5);
        if (ScreenScale() > 1) {
            origin = CurrentDevice().IsTablet() ? MakePoint(-6.5, -3.5) : MakePoint(-7, -4);
        }
        const CSize badge = imageNewBook->Frame().size;
        imageNewBook->SetFrame(MakeRect(origin.x, origin.y, badge.width, badge.height));
        for (const ViewPtr& view :
             std::vector<ViewPtr>{_coverButton, _unselectedImageView, _selectedImageView, imageNewBook}) {
            AddSubview(view);
        }
        SetUserInteractionEnabled(true);
    }
    const auto delegate = Delegate();
    eCommandType = delegate ? delegate->getOperationState() : kCommandNone;
    if (eCommandType == kCommandNone) {
        _unselectedImageView->SetHidden(true);
        _selectedImageView->SetHidden(true);
    } else {
        _unselectedImageView->SetHidden(false);
        // The tick lies over the empty mark and shows only for a book in the delegate's operation
        // array.
        _selectedImageView->SetHidden(!(bookinfo && delegate && delegate->InOperationArray(bookinfo)));
    }
}

const CImage& BookShelfBookBody::coverPicture()
{
    // The flag is set before the read, so a cover that fails is not tried again. Without a book or
    // a cover path it stays false, and a later call can still read.
    if (!_coverRead && bookinfo && bookinfo->coverPath()) {
        _coverRead = true;
        _coverPicture = CoverFromFile(ToUTF8(*bookinfo->coverPath()));
    }
    return _coverPicture;
}

void BookShelfBookBody::setBookCoverImage(const CImage& image)
{
    // An empty image leaves the cover without paper edge, shadow and highlight.
    if (!image || !_coverButton) {
        return;
    }
    _coverButton->SetBackgroundImage(image, kControlStateNormal);
    // For a body of 90 by 120 the paper edge starts at x = 90 and is 113 high, its lower corner
    // sits at y = 116.5 and the shadow at x = 94. These parts lie outside the bounds, so the body
    // must not clip its subviews.
    const CSize size = Bounds().size;
    const double w = size.width, h = size.height;
    _bookCoverHighlight = PictureView("BookBodyHighlight2.0.png", MakeRect(-2, -2, w + 2, h + 4));
    _bookPly = PictureView("BookPly2.0.png", MakeRect(w, 3.5, 4, h - 7));
    _bookPly->SetImage(_bookPly->Image().Stretchable(0, 7));
    _bookPlyTop = PictureView("BookPlyConner2.0.png", MakeRect(w, 0, 4, 3.5));
    _bookPlyBottom = PictureView("BookPlyConner2.0.png", MakeRect(w, h - 3.5, 4, 3.5));
    // The lower corner is the upper corner's picture turned over.
    _bookPlyBottom->SetImage(HandleImage::rotateImage(_bookPlyBottom->Image(), HandleImage::kDownMirrored));
    _bookShadow = PictureView("BookBodyShadow2.0.png", MakeRect(w + 4, 0, 5.5, h - 2));
    _bookShadow->SetAlpha(0.5);
    // Back to front over the cover: paper edge, its corners, shadow,
    // highlight; the marks and the badge stay on top. None takes touches, so
    // a tap anywhere on the book reaches the cover.
    const CView* below = _coverButton.get();
    for (const auto& view : {_bookPly, _bookPlyTop, _bookPlyBottom, _bookShadow, _bookCoverHighlight}) {
        view->SetUserInteractionEnabled(false);
        InsertSubviewAbove(view, below);
        below = view.get();
    }
    SetUserInteractionEnabled(true);
}

// The cover takes taps and long presses from the start, also when its
// picture cannot be read.
void BookShelfBookBody::MakeCoverButton()
{
    const CRect bounds = Bounds();
    _coverButton = CButton::Create(MakeRect(0, 0, bounds.size.width, bounds.size.height));
    _coverButton->SetBackgroundColor(std::nullopt);
    // Aspect fill lets a picture of other proportions run past the button, and clipping cuts that
    // off. The paper edge and shadow belong to the body and are not cut.
    _coverButton->SetClipsToBounds(true);
    _coverButton->SetContentMode(EContentMode::kScaleAspectFill);
    // The button and the recognizer belong to this body; strong captures would form a cycle.
    std::weak_ptr<BookShelfBookBody> weak = std::static_pointer_cast<BookShelfBookBody>(shared_from_this());
    _coverButton->AddTarget(weak_from_this(), kControlEventTouchUpInside, [weak](CControl&) {
        if (auto self = weak.lock()) {
            self->clickCover();
        }
    });
    _longPress = std::make_shared<CLongPressGestureRecognizer>();
    _longPress->minimumPressDuration = kLongPressDuration;
    _longPress->SetAction([weak](CGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->ShowBookDetailInfo(recognizer);
        }
    });
    _coverButton->AddGestureRecognizer(_longPress);
}

void BookShelfBookBody::drawBookCover()
{
    // Once the cover has a picture, further calls end here. A cover without one passes each time,
    // so the code below must cope with a bar that already exists.
    if (!bookinfo || !_coverButton || _coverButton->BackgroundImage(kControlStateNormal)) {
        return;
    }
    // Comes before the download part because ShowPauseSign places its sign in the highlight made
    // here.
    setBookCoverImage(coverPicture());
    const auto delegate = Delegate();
    if (delegate && delegate->IsDownloading(bookinfo)) {
        BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
        const std::u16string identifier = Identifier();
        bookinfo->setIsDownloadFile(true);
        // The queue is asked, not the old flag, since the download may have started or stopped
        // while no body showed this book.
        bookinfo->setIsDownloading(queue.isLoading(identifier));
        if (processView) {
            _darkerLayer->SetBackgroundColor(MakeColor(0, 0, 0, 0.5));
        } else {
            const double margin = CurrentDevice().IsTablet() ? 15 : 9;
            const CRect cover = _coverButton->Frame();
            // On a tablet with a cover of 100 by 140 the bar lies at x = 15, y = 140 - 9 - 15 =
            // 116 and is 70 wide; on a phone it lies at x = 9, y = 122 and is 82 wide.
            const CRect bar =
                MakeRect(cover.origin.x + margin, MaxY(cover) - 9 - margin, cover.size.width - 2 * margin, 11);
            if (IsModernSystem()) {
                processView = std::make_shared<CProgressView>(EProgressViewStyle::kDefault, bar);
                processView->SetProgressTintColor(MakeColor255(255, 128, 0));
            } else {
                processView = std::make_shared<CProgressView>(EProgressViewStyle::kBar, bar);
                processView->SetProgressBarMode(1);
            }
            processView->SetProgress(0);
            AddSubview(processView);
            _darkerLayer = CView::Create(MakeRect(0, 0, cover.size.width, cover.size.height));
            _darkerLayer->SetBackgroundColor(MakeColor(0, 0, 0, 0.5));
            // The layer covers the button that holds it, so it must let taps through to pause and
            // resume.
            _darkerLayer->SetUserInteractionEnabled(false);
            _coverButton->AddSubview(_darkerLayer);
            // Progress reaches this body only after the queue has accepted it as delegate. A
            // refusal is shown as a paused download.
            if (!queue.setDelegate(identifier, AsDownloadDelegate()) && !_pauseImageView) {
                ShowPauseSign();
            }
            SetProgressAnimating(bookinfo->isDownloading());
        }
    }
    const std::shared_ptr<BookHistoryInfo> history = delegate ? delegate->BookHistory(bookinfo->path()) : nullptr;
    // A book counts as new until its history has a date; a missing delegate counts as no history.
    // This only switches the badge on.
    if (!history || !history->date) {
        setNewBook(true);
    }
}

// The sign sits in the highlight, a quarter of its size, over the cover's
// middle; a cover without picture has no highlight, so the body holds it.
void BookShelfBookBody::ShowPauseSign()
{
    if (!_pauseImageView) {
        // For a body of 90 by 120 the highlight measures 92 by 124, which makes the sign 23 by 31.
        CView* holder = _bookCoverHighlight ? static_cast<CView*>(_bookCoverHighlight.get()) : this;
        const CSize size = holder->Bounds().size;
        _pauseImageView = PictureView("BookShelf_pause.png", MakeRect(0, 0, size.width / 4, size.height / 4));
        _pauseImageView->SetUserInteractionEnabled(false);
        _pauseImageView->SetCenter(_coverButton ? _coverButton->Center() : Center());
        holder->AddSubview(_pauseImageView);
    }
    _pauseImageView->SetHidden(false);
}

void BookShelfBookBody::SetProgressAnimating(bool on)
{
    // Modern systems' bars have no stripes to move.
    if (processView && !IsModernSystem()) {
        processView->SetStripesAnimating(on);
    }
}

void BookShelfBookBody::setBookChecked(bool checked)
{
    if (_selectedImageView) {
        _selectedImageView->SetHidden(!(checked && bookinfo));
    }
}

void BookShelfBookBody::setNewBook(bool isNew)
{
    // A body without a book is never new, whatever the caller passes.
    bNewBook = isNew && bookinfo;
    if (imageNewBook) {
        imageNewBook->SetHidden(!bNewBook);
    }
}

void BookShelfBookBody::clickCover()
{
    const auto delegate = Delegate();
    // The command is read afresh, because the value kept from the last notification may be out of
    // date.
    eCommandType = delegate ? delegate->getOperationState() : kCommandNone;
    if (!bookinfo) {
        return;
    }
    // Comes before the other cases so that a tap on an unfinished book pauses or resumes it and
    // does not open it. While a command is active the book can still be selected like the others.
    if (bookinfo->isDownloadFile() && eCommandType == kCommandNone) {
        BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
        if (bookinfo->isDownloading()) {
            ShowPauseSign();
            // Pausing takes the session out of the queue; resuming starts it again by identifier
            // with this body as delegate.
            queue.removeDownLoadSession(Identifier());
            bookinfo->setIsDownloading(false);
            SetProgressAnimating(false);
        } else {
            if (_pauseImageView) {
                _pauseImageView->SetHidden(true);
            }
            queue.startDownloadingFormFile(Identifier(), AsDownloadDelegate());
            bookinfo->setIsDownloading(true);
            SetProgressAnimating(true);
        }
        return;
    }
    if (eCommandType == kCommandEditing || eCommandType == kCommandSorting) {
        // The visible tick is the selection state: hidden means the tap adds the book, shown means
        // it removes it. Array and tick have to change together.
        const bool wasHidden = !_selectedImageView || _selectedImageView->IsHidden();
        if (delegate) {
            if (wasHidden) {
                delegate->AddToOperationArray(bookinfo);
            } else {
                delegate->RemoveFromOperationArray(bookinfo);
            }
        }
        setBookChecked(wasHidden);
    } else if (eCommandType == kCommandNone && delegate) {
        delegate->OpenBookFromBookShelf(bookinfo, nullptr);
    }
}

void BookShelfBookBody::ShowBookDetailInfo(CGestureRecognizer& recognizer)
{
    // A long press reports several states; acting on the first alone shows the details once for
    // each press.
    if (recognizer.State() != EGestureState::kBegan) {
        return;
    }
    if (const auto delegate = Delegate()) {
        delegate->ShowBookInfoDetail(bookinfo, _coverButton.get());
    }
}

void BookShelfBookBody::handleBookMgrCommandChanges(const CNotification& notification)
{
    // The notification's object carries the command number; one without it changes nothing.
    if (notification.object.IsNull()) {
        return;
    }
    eCommandType = static_cast<int>(notification.object.AsInteger());
    if (eCommandType == kCommandDeleting) {
        const auto delegate = Delegate();
        // Only the shelf in front deletes. There, books in the operation array go, and the rest
        // return to editing, ready for another selection.
        if (delegate && bookinfo && delegate->IsCurrentContentView()) {
            if (delegate->InOperationArray(bookinfo)) {
                doDeleteBookAction();
            } else {
                eCommandType = kCommandEditing;
            }
        }
    } else if (eCommandType == kCommandEditing) {
        if (_unselectedImageView) {
            _unselectedImageView->SetHidden(false);
        }
    } else if (eCommandType == kCommandNone) {
        // Clears the tick alone; the empty mark is hidden when initBodyImage runs again.
        setBookChecked(false);
    }
}

void BookShelfBookBody::rotateAnimation()
{
    AnimateWithDuration(kFadeDuration, 0, [this] { SetAlpha(0); });
}

void BookShelfBookBody::doDeleteBookAction()
{
    std::weak_ptr<BookShelfBookBody> weak = std::static_pointer_cast<BookShelfBookBody>(shared_from_this());
    const double height = Bounds().size.height;
    // The book shrinks to a hundredth and moves down by 0.3 of its height, 36 points for a height
    // of 120. The delegate hears of the deletion only when this ends, and not at all if the body
    // is gone by then.
    AnimateWithDuration(
        kShrinkDuration, 0,
        [this, height] { SetTransform(Concat(MakeScale(0.01, 0.01), MakeTranslation(0, 0.3 * height))); },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->finishedTouchDownDeleteAnimation();
            }
        });
}

void BookShelfBookBody::finishedTouchDownDeleteAnimation()
{
    // Undoes the shrinking, so a body that stays in use is not left at a hundredth of its size.
    AnimateWithDuration(kRestoreDuration, 0, [this] { SetTransform(IdentityTransform()); });
    if (const auto delegate = Delegate()) {
        delegate->DeleteBookDelegate(bookinfo);
    }
}

void BookShelfBookBody::updateDownloadProgress(DRMParse&, float progress)
{
    // Progress that arrives before drawBookCover has made the bar is ignored.
    if (processView) {
        processView->SetProgress(progress);
    }
}

void BookShelfBookBody::didDownloadBook(DRMParse&, const std::u16string&)
{
    if (_darkerLayer) {
        _darkerLayer->RemoveFromSuperview();
        // The pointers are cleared as well as the views, so that a later download builds a new bar
        // and layer.
        _darkerLayer.reset();
    }
    if (processView) {
        processView->RemoveFromSuperview();
        processView.reset();
    }
    drawBookCover();
    if (bookinfo) {
        // Cleared after drawBookCover, which can set the flags again while the delegate still
        // counts the book as downloading.
        bookinfo->setIsDownloadFile(false);
        bookinfo->setIsDownloading(false);
    }
}

// With no command active and the book marked as downloading, this takes the pause path: the sign
// appears, the session is removed, and the next tap tries again.
void BookShelfBookBody::downloadError(DRMParse&, const std::u16string&) { clickCover(); }

void BookShelfBookBody::parseError(DRMParse&, const std::u16string&)
{
    if (const auto delegate = Delegate()) {
        // A book whose file cannot be parsed is removed at once, without the shrinking animation
        // or a selection.
        delegate->DeleteBookDelegate(bookinfo);
    }
}
