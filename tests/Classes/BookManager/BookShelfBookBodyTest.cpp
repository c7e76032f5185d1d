/*
 * Stands shelf books in a window and checks what they draw and what they tell their delegate.
 * Standing makes the cover, the book and its body; the fixture's delegate supplies the command
 * state, the selection and the downloading paths, and records calls as a word and a path. Commands
 * reach the body as notifications, touches come through the window, and download events come
 * through a test transfer in the queue. A transfer and the delegate's downloading entry have to
 * exist before Standing, because the body sets up its download look while it is built.
 */
#include "Classes/BookManager/BookShelfBookBody.h"

#include "Platform/Views/Animation.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/ShelfFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

using Calls = std::vector<std::string>;

class BookShelfBookBodyTest : public ShelfFixture {
protected:
    // A body of a book with a 80 x 160 cover standing in a window.
    std::shared_ptr<BookShelfBookBody> Standing(const std::string& name = "a.velm")
    {
        // The book field is replaced on every call, so Open and the expected paths speak of the
        // latest book. The cover is as large as the body, and the body covers 100 to 180 across
        // and 100 to 260 down, which is why the tests tap its middle at (140, 180).
        book = Book(name, Cover(name + ".png", 80, 160));
        auto body = Body(book, MakeRect(100, 100, 80, 160));
        window->AddSubview(body);
        return body;
    }
    std::string Open() const { return "open " + ToUTF8(book->path()); }
    void Post(int command)
    {
        CNotification n;
        n.name = BookShelfBookBody::kCommandNotification;
        n.object = CValue::Integer(command);
        CNotificationCenter::Default().Post(n);
    }
    std::vector<std::string> Order(const BookShelfBookBody& body)
    {
        std::vector<std::string> names;
        // Subviews run from back to front, so the list gives the drawing order. Views are told
        // apart by address, and those that match none of the accessors asked here are called
        // pieces.
        for (const ViewPtr& view : body.Subviews()) {
            names.push_back(view.get() == body.coverButton()      ? "cover"
                            : view.get() == body.highlight()      ? "highlight"
                            : view.get() == body.unselectedMark() ? "empty mark"
                            : view.get() == body.selectedMark()   ? "ticked mark"
                            : view.get() == body.newBookBadge()   ? "badge"
                            : view.get() == body.progressView()   ? "progress"
                                                                  : "piece");
        }
        return names;
    }

    std::shared_ptr<CWindow> window = CWindow::Create();
    // Has to be declared after the window: members are built in the order they are declared, and
    // this one takes a reference to the window.
    CTouchDriver touches{*window, clock};
    std::shared_ptr<BookInfo> book;
};

} // namespace

TEST_F(BookShelfBookBodyTest, CoverStandsUnderItsDecorationsAndMarks)
{
    auto body = Standing();
    ASSERT_NE(body->coverButton(), nullptr);
    EXPECT_TRUE(body->coverButton()->BackgroundImage(kControlStateNormal));
    EXPECT_EQ(body->coverButton()->Frame(), MakeRect(0, 0, 80, 160));
    EXPECT_EQ(Order(*body), (std::vector<std::string>{"cover", "piece", "piece", "piece", "piece", "highlight",
                                                      "empty mark", "ticked mark", "badge"}));
    // Two points beyond the cover on the left, top and bottom, but level with it on the right: -2
    // + 82 = 80 and -2 + 164 = 162.
    EXPECT_EQ(body->highlight()->Frame(), MakeRect(-2, -2, 82, 164));
    const auto& views = body->Subviews();
    // The order checked above gives these indices their meaning. The edge and its corners fill the
    // cover's height between them: 3.5 + 153 + 3.5 = 160.
    EXPECT_EQ(views[1]->Frame(), MakeRect(80, 3.5, 4, 153));   // paper edge
    EXPECT_EQ(views[2]->Frame(), MakeRect(80, 0, 4, 3.5));     // its top corner
    EXPECT_EQ(views[3]->Frame(), MakeRect(80, 156.5, 4, 3.5)); // its bottom corner
    EXPECT_EQ(views[4]->Frame(), MakeRect(84, 0, 5.5, 158));   // shadow
    EXPECT_FLOAT_EQ(views[4]->Alpha(), 0.5f);
    // Both marks centred on the cover's top right corner.
    EXPECT_EQ(body->unselectedMark()->Center(), MakePoint(80, 0));
    EXPECT_EQ(body->selectedMark()->Center(), MakePoint(80, 0));
    // Building again keeps the one cover and its decorations.
    body->initBodyImage();
    // A body may be laid out more than once, so both calls must find what is already there; a
    // second set of pieces would raise the count above nine.
    body->drawBookCover();
    EXPECT_EQ(body->Subviews().size(), 9u);
}

TEST_F(BookShelfBookBodyTest, BottomCornerOfThePaperEdgeIsTheTopOneFlipped)
{
    auto body = Standing();
    // Indices 2 and 3 are the two corners in the order CoverStandsUnderItsDecorationsAndMarks
    // checks, and the unchecked casts rely on them being image views.
    const auto& top = static_cast<CImageView&>(*body->Subviews()[2]).Image();
    const auto& bottom = static_cast<CImageView&>(*body->Subviews()[3]).Image();
    ASSERT_TRUE(top);
    ASSERT_TRUE(bottom);
    ASSERT_EQ(top.PixelWidth(), bottom.PixelWidth());
    ASSERT_EQ(top.PixelHeight(), bottom.PixelHeight());
    const int w = top.PixelWidth(), h = top.PixelHeight();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(bottom.PixelAt(x, y), top.PixelAt(x, h - 1 - y)) << x << "," << y;
        }
    }
}

TEST_F(BookShelfBookBodyTest, TapDoesWhatTheCommandStateAsks)
{
    // State 0 opens the book on each tap, 1 and 4 turn its selection on and off, and 2 and 3
    // ignore taps.
    const struct {
        int state;
        Calls afterTwoTaps;
    } cases[] = {
        {0, {"open", "open"}}, {1, {"add", "remove"}}, {2, {}}, {3, {}}, {4, {"add", "remove"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        auto body = Standing("s" + std::to_string(c.state) + ".velm");
        delegate->calls.clear();
        delegate->state = c.state;
        body->initBodyImage();
        touches.Tap(MakePoint(140, 180));
        const bool tickedAfterOne = !body->selectedMark()->IsHidden();
        touches.Tap(MakePoint(140, 180));
        Calls expected;
        for (const std::string& call : c.afterTwoTaps) {
            expected.push_back(call + " " + ToUTF8(book->path()));
        }
        EXPECT_EQ(delegate->calls, expected);
        EXPECT_EQ(tickedAfterOne, c.state == 1 || c.state == 4);
        // True for every state: the second tap undoes the first in 1 and 4, and the others do not
        // tick the book.
        EXPECT_TRUE(body->selectedMark()->IsHidden());
        body->RemoveFromSuperview();
    }
}

TEST_F(BookShelfBookBodyTest, LongPressReportsOnceWhenItBeginsAndAShortOneIsATap)
{
    auto body = Standing();
    // A press of 0.85 seconds still opens the book and one of 2.5 asks for its details, so the
    // limit lies between them. Releasing the long press must not add an open.
    touches.LongPress(MakePoint(140, 180), 0.85);
    EXPECT_EQ(delegate->calls, Calls{Open()});
    delegate->calls.clear();
    touches.LongPress(MakePoint(140, 180), 2.5);
    EXPECT_EQ(delegate->calls, Calls{"detail " + ToUTF8(book->path())});
}

TEST_F(BookShelfBookBodyTest, BadgeShowsForABookNeverReadInTheReadersLanguage)
{
    // Among these languages NewBook.png goes with zh-Hans alone; zh-Hant gets the English picture,
    // so matching the first two letters would not be enough.
    const struct {
        std::string language;
        bool read;
        const char* picture;
    } cases[] = {
        {"zh-Hans", false, "NewBook.png"},
        {"en", false, "NewBook_Eng.png"},
        {"zh-Hant", false, "NewBook_Eng.png"},
        {"en", true, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        CDeviceFacts facts = DeviceProfile(EDeviceProfile::kTablet);
        facts.languages = {c.language, "en"};
        SetCurrentDevice(facts);
        const std::string name = "b" + std::to_string(n++) + ".velm";
        const auto path = FromUTF8(folder.Join(name));
        auto record = std::make_shared<BookHistoryInfo>(path);
        if (c.read) {
            record->date = u"2026-12-01 10:00:00 +0000";
        }
        delegate->history[path] = record; // a record without a date was never read
        auto body = Standing(name);
        EXPECT_EQ(body->bNewBook, c.picture != nullptr);
        EXPECT_EQ(body->newBookBadge()->IsHidden(), c.picture == nullptr);
        if (c.picture) {
            const CImage& shown = body->newBookBadge()->Image();
            const CImage wanted = CImage::Named(c.picture);
            ASSERT_TRUE(shown);
            // Compared at one point, a third across and a sixth down, with the picture loaded by
            // name.
            EXPECT_EQ(shown.PixelAt(shown.PixelWidth() / 3, shown.PixelHeight() / 6),
                      wanted.PixelAt(wanted.PixelWidth() / 3, wanted.PixelHeight() / 6));
        }
    }
}

TEST_F(BookShelfBookBodyTest, MarksFollowTheCommandState)
{
    auto body = Standing();
    EXPECT_TRUE(body->unselectedMark()->IsHidden());
    EXPECT_TRUE(body->selectedMark()->IsHidden());
    // Editing: the empty mark at once, the ticked one for a selected book
    // when the shelf lays the body out again.
    Post(BookShelfBookBody::kCommandEditing);
    // The delegate still answers 0 here, so the mark comes from the number in the notification.
    EXPECT_FALSE(body->unselectedMark()->IsHidden());
    delegate->state = 1;
    delegate->selected.insert(book->path());
    body->initBodyImage();
    EXPECT_FALSE(body->selectedMark()->IsHidden());
    // Back to none: the ticked mark goes at once, the empty one with the
    // next layout.
    delegate->state = 0;
    Post(BookShelfBookBody::kCommandNone);
    EXPECT_TRUE(body->selectedMark()->IsHidden());
    EXPECT_FALSE(body->unselectedMark()->IsHidden());
    body->initBodyImage();
    EXPECT_TRUE(body->unselectedMark()->IsHidden());
    // A notification without a number changes nothing.
    CNotificationCenter::Default().Post(BookShelfBookBody::kCommandNotification);
    EXPECT_EQ(body->eCommandType, 0);
}

TEST_F(BookShelfBookBodyTest, ConfirmedDeletionShrinksTheSelectedBookThenDeletesIt)
{
    auto body = Standing();
    delegate->selected.insert(book->path());
    Post(BookShelfBookBody::kCommandDeleting);
    // The transform already holds its final value although the clock has not moved; the deletion
    // is what waits for the animation's end.
    const CAffineTransform shrunk = body->Transform();
    EXPECT_DOUBLE_EQ(shrunk.a, 0.01);
    EXPECT_DOUBLE_EQ(shrunk.d, 0.01);
    // The book sinks as it shrinks, by three tenths of its height: 0.3 x 160 = 48 points.
    EXPECT_DOUBLE_EQ(shrunk.ty, 0.3 * 160);
    EXPECT_TRUE(delegate->calls.empty());
    // 0.29 is just short of the animation's end and 0.31 just past it, so the deletion is tied to
    // about 0.3 seconds.
    clock.Advance(0.29);
    EXPECT_TRUE(delegate->calls.empty());
    clock.Advance(0.02);
    EXPECT_EQ(delegate->calls, Calls{"delete " + ToUTF8(book->path())});
    EXPECT_TRUE(IsIdentity(body->Transform()));
    clock.Advance(1);
    EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(BookShelfBookBodyTest, DeletionSparesBooksNotSelectedAndTheShelfBehindTheList)
{
    auto body = Standing();
    Post(BookShelfBookBody::kCommandDeleting);
    EXPECT_EQ(body->eCommandType, 1) << "not selected: back to editing";
    delegate->selected.insert(book->path());
    // The book is selected now, so what holds the deletion back is that its shelf is not in front.
    delegate->inFront = false;
    Post(BookShelfBookBody::kCommandDeleting);
    clock.Advance(1);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(IsIdentity(body->Transform()));
}

TEST_F(BookShelfBookBodyTest, FadesOutWhileTurningAndInWhenPlaced)
{
    auto body = Standing();
    CNotificationCenter::Default().Post(BookShelfBookBody::kRotationNotification);
    EXPECT_FLOAT_EQ(body->Alpha(), 0);
    // Placing the body is what brings it back, so a shelf that posts the rotation has to lay its
    // books out again afterwards.
    body->setFrame(MakeRect(10, 10, 80, 160));
    EXPECT_FLOAT_EQ(body->Alpha(), 1);
}

// A cover file that is no picture at all leaves the cover bare. One cut
// short after its header is a cover of the header's size whose pixels that
// do not decode are transparent (covers are decoded when first drawn). The
// cover takes taps either way.
TEST_F(BookShelfBookBodyTest, UnreadableOrEmptyCoverLeavesABareCoverThatStillTakesTaps)
{
    struct Case {
        std::string name;
        bool bare;
    };
    const Case cases[] = {
        {"missing.png", true}, {"empty.png", true}, {"words.png", true}, {"header-cut.png", true}, {"cut.png", false}};
    folder.WriteFile("empty.png", std::string());
    folder.WriteFile("words.png", std::string("not a picture, only words in a file"));
    {
        const std::u16string whole = Cover("whole.png", 40, 40);
        const std::string bytes = ScratchFolder::ReadFile(ToUTF8(whole));
        // A PNG begins with an eight byte signature and a four byte chunk length, so 12 bytes end
        // before the width and height, and no size can be read. Half the file keeps them and loses
        // later pixel data.
        folder.WriteFile("header-cut.png", bytes.substr(0, 12));
        folder.WriteFile("cut.png", bytes.substr(0, bytes.size() / 2));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book = Book(c.name + ".velm", FromUTF8(folder.Join(c.name)));
        auto body = Body(book, MakeRect(100, 100, 120, 160));
        window->AddSubview(body);
        ASSERT_NE(body->coverButton(), nullptr);
        const CImage cover = body->coverButton()->BackgroundImage(kControlStateNormal);
        EXPECT_EQ(bool(cover), !c.bare);
        // A bare cover gets no highlight, so code that uses the highlight has to allow for null.
        EXPECT_EQ(body->highlight() == nullptr, c.bare);
        if (cover) {
            EXPECT_EQ(cover.PixelWidth(), 40);
            EXPECT_EQ(cover.PixelAt(20, 39).alpha, 0);
        }
        delegate->calls.clear();
        touches.Tap(MakePoint(160, 180));
        EXPECT_EQ(delegate->calls, Calls{Open()});
        body->RemoveFromSuperview();
    }
}

// The shelf is built again on every reload: a cover file is decoded once and
// its picture shared by the next builds, until the file is replaced (as
// covers are, a new file renamed over the old) or removed.
TEST_F(BookShelfBookBodyTest, CoverIsDecodedOncePerFile)
{
    const std::u16string path = Cover("kept.png", 40, 60, MakeColor(0, 0, 1));
    book = Book("kept.velm", path);
    // Each call builds a body and lets it go, so a picture shared between calls must be kept
    // outside the bodies.
    const auto cover = [this] {
        auto body = Body(book, MakeRect(0, 0, 40, 60));
        return body->coverButton()->BackgroundImage(kControlStateNormal);
    };
    const CImage first = cover();
    ASSERT_TRUE(first);
    EXPECT_EQ(cover().PixelsKey(), first.PixelsKey());
    // The same size in another colour, put in place by renaming.
    const std::u16string fresh = Cover("fresh.png", 40, 60, MakeColor(1, 0, 0));
    // Path and pixel size stay the same, so the change has to be noticed from the file itself.
    ASSERT_EQ(std::rename(ToUTF8(fresh).c_str(), ToUTF8(path).c_str()), 0);
    const CImage replaced = cover();
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced.PixelsKey(), first.PixelsKey());
    EXPECT_EQ(replaced.PixelAt(20, 30), (CColor255{255, 0, 0, 255}));
    EXPECT_EQ(first.PixelAt(20, 30), (CColor255{0, 0, 255, 255}));
    ASSERT_EQ(std::remove(ToUTF8(path).c_str()), 0);
    // A picture kept from before must not be handed out once its file is gone.
    EXPECT_FALSE(cover());
}

namespace {
// What a downloading body shows, in one line.
std::string DownloadLook(const BookShelfBookBody& body)
{
    // The bar and the dimming show by existing at all, the pause sign by existing and not being
    // hidden; a sign that was not made reads as running.
    std::string look = body.progressView() ? "bar" : "no bar";
    look += body.darkerLayer() ? ", dimmed" : ", clear";
    look += body.pauseSign() && !body.pauseSign()->IsHidden() ? ", paused" : ", running";
    return look;
}
} // namespace

TEST_F(BookShelfBookBodyTest, DownloadShowsItsProgressAndPausesAndResumesOnTaps)
{
    const std::string name = "store.velm";
    const auto id = FromUTF8("id-" + name);
    // The queue knows the transfer and the delegate lists the path before the body is built, which
    // is how it starts out as a running download.
    const CTestDownload download = CTestDownload::Add(queue, id, 1, nullptr);
    const auto& session = download.session;
    delegate->downloading.insert(FromUTF8(folder.Join(name)));
    auto body = Standing(name);
    EXPECT_TRUE(book->isDownloadFile());
    EXPECT_TRUE(book->isDownloading());
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, running");
    // Tablet margins of 15 over the 80 x 160 cover.
    EXPECT_EQ(body->progressView()->Frame(), MakeRect(15, 160 - 9 - 15, 50, 11));
    EXPECT_EQ(body->darkerLayer()->Superview(), body->coverButton());
    EXPECT_EQ(body->progressView()->ProgressBarMode(), 0);
    EXPECT_EQ(session->delegate().get(), static_cast<DRMParseDelegate*>(body.get()));
    download.Progress(0.4f);
    EXPECT_FLOAT_EQ(body->progressView()->Progress(), 0.4f);

    // The state is still 0, which would open an ordinary book; for a download the tap stops the
    // transfer instead.
    touches.Tap(MakePoint(140, 180));
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, paused");
    EXPECT_FALSE(book->isDownloading());
    EXPECT_EQ(queue.notStartedIdentifiers(), std::vector<std::u16string>{id});
    EXPECT_EQ(body->pauseSign()->Superview(), body->highlight());
    EXPECT_EQ(body->pauseSign()->Frame().size, MakeSize(82.0 / 4, 164.0 / 4));

    touches.Tap(MakePoint(140, 180));
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, running");
    EXPECT_TRUE(book->isDownloading());
    EXPECT_EQ(queue.startedIdentifiers(), std::vector<std::u16string>{id});
    EXPECT_TRUE(delegate->calls.empty()) << "a downloading book is never opened";

    // A failed transfer pauses; a tap resumes it.
    download.Failed(u"store.velm");
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, paused");
    EXPECT_EQ(queue.notStartedIdentifiers(), std::vector<std::u16string>{id});
    touches.Tap(MakePoint(140, 180));
    EXPECT_EQ(queue.startedIdentifiers(), std::vector<std::u16string>{id});

    // Done: the bar and the dimming go.
    delegate->downloading.clear();
    // The delegate's entry is cleared first, so it no longer calls the book a download when the
    // body hears of the end.
    download.Finished(FromUTF8(folder.Join(name)));
    EXPECT_EQ(body->progressView(), nullptr);
    EXPECT_EQ(body->darkerLayer(), nullptr);
    EXPECT_FALSE(book->isDownloadFile());
    EXPECT_FALSE(book->isDownloading());
}

TEST_F(BookShelfBookBodyTest, EditingSelectsADownloadingBookInsteadOfPausingIt)
{
    const std::string name = "store.velm";
    CTestDownload::Add(queue, FromUTF8("id-" + name), 1, nullptr);
    delegate->downloading.insert(FromUTF8(folder.Join(name)));
    auto body = Standing(name);
    // Set without a notification or a new layout, so the tap itself has to ask the delegate.
    // Selecting comes before pausing.
    delegate->state = 1;
    touches.Tap(MakePoint(140, 180));
    EXPECT_EQ(delegate->calls, Calls{"add " + ToUTF8(book->path())});
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, running");
}

TEST_F(BookShelfBookBodyTest, DownloadWithoutATransferAfterARestartShowsPausedAndResumesOnATap)
{
    const std::string name = "saved.velm";
    const auto id = FromUTF8("id-" + name);
    CTestDownload::Add(queue, id, 1, nullptr);
    // The queue loses the session but can still start the identifier, as the tap shows: a download
    // that has no transfer behind it yet.
    queue.removeDownLoadSession(id);
    delegate->downloading.insert(FromUTF8(folder.Join(name)));
    auto body = Standing(name);
    EXPECT_FALSE(book->isDownloading());
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, paused");
    touches.Tap(MakePoint(140, 180));
    EXPECT_EQ(DownloadLook(*body), "bar, dimmed, running");
    EXPECT_EQ(queue.startedIdentifiers(), std::vector<std::u16string>{id});
}

TEST_F(BookShelfBookBodyTest, OlderSystemsShowTheColouredBarStripedOnlyWhileRunning)
{
    // The device is chosen before the body is built, since the bar's mode and margins depend on
    // it.
    UseDevice(EDeviceProfile::kPhone, 700);
    const std::string name = "old.velm";
    CTestDownload::Add(queue, FromUTF8("id-" + name), 1, nullptr);
    delegate->downloading.insert(FromUTF8(folder.Join(name)));
    auto body = Standing(name);
    ASSERT_NE(body->progressView(), nullptr);
    EXPECT_EQ(body->progressView()->ProgressBarMode(), 1);
    EXPECT_EQ(body->progressView()->Frame(), MakeRect(9, 160 - 9 - 9, 80 - 18, 11)); // phone margins
    EXPECT_TRUE(body->progressView()->StripesAnimating());
    touches.Tap(MakePoint(140, 180));
    EXPECT_FALSE(body->progressView()->StripesAnimating());
    touches.Tap(MakePoint(140, 180));
    EXPECT_TRUE(body->progressView()->StripesAnimating());
}

TEST_F(BookShelfBookBodyTest, UnusableDownloadDeletesTheBook)
{
    const std::string name = "bad.velm";
    const CTestDownload download = CTestDownload::Add(queue, FromUTF8("id-" + name), 1, nullptr);
    delegate->downloading.insert(FromUTF8(folder.Join(name)));
    // The returned pointer is dropped; the window keeps the body alive to hear of the damage.
    Standing(name);
    download.Unusable(u"damaged");
    EXPECT_EQ(delegate->calls, Calls{"delete " + ToUTF8(book->path())});
}

TEST_F(BookShelfBookBodyTest, DestroyedBodyLeavesTheDownloadWithoutADelegateAndSparesItsSuccessor)
{
    const std::string name = "gone.velm";
    const CTestDownload download = CTestDownload::Add(queue, FromUTF8("id-" + name), 1, nullptr);
    const auto& session = download.session;
    delegate->downloading.insert(FromUTF8(folder.Join(name)));
    {
        auto body = Standing(name);
        EXPECT_NE(session->delegate(), nullptr);
        // The window owns the body too, so both this removal and the end of the block are needed
        // to destroy it.
        body->RemoveFromSuperview();
    }
    EXPECT_EQ(session->delegate(), nullptr);
    download.Progress(0.5f); // reaches no dead view
    // The library rebuilds its bodies: the new one takes the download over
    // before the old one goes, and keeps it.
    auto older = Standing(name);
    // Built while the older body still stands, so the transfer's delegate changes hands here.
    auto newer = Standing(name);
    older->RemoveFromSuperview();
    // On its way out a body may give up the transfer only if it is still the delegate; otherwise
    // this would silence the newer one.
    older.reset();
    download.Progress(0.7f);
    EXPECT_FLOAT_EQ(newer->progressView()->Progress(), 0.7f);
}

} // namespace ORVIA_UNITY_ID
