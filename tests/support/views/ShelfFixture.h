// The bookshelf's tests: a device profile, the main run loop on a virtual
// clock, a scratch container for covers and the download queue's state, and
// a shelf delegate that records what the books ask of it.
#pragma once

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookShelfBookBody.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/ImageCodec.h"
#include "support/store/TestDownload.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Answers as the library screen would and notes each call as a line.
class RecordingShelfDelegate : public BookShelfOpenBookDelegate {
public:
    // Lines are in call order, the call's name, a space and the book's path. Only the calls that
    // go through Note appear here; the queries below answer without leaving a trace.
    std::vector<std::string> calls;
    int state = 0;
    bool inFront = true;
    std::set<std::u16string> selected;    // paths
    std::set<std::u16string> downloading; // paths
    std::map<std::u16string, std::shared_ptr<BookHistoryInfo>> history;

    void OpenBookFromBookShelf(const std::shared_ptr<BookInfo>& book, pf::CView*) override { Note("open", book); }
    void ShowBookInfoDetail(const std::shared_ptr<BookInfo>& book, pf::CView* cover) override
    {
        // A detail request without a cover view gets its own wording, so a test can tell from the
        // line alone whether a view was passed.
        Note(cover ? "detail" : "detail without cover", book);
    }
    void DeleteBookDelegate(const std::shared_ptr<BookInfo>& book) override { Note("delete", book); }
    void AddToOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        Note("add", book);
        // The set changes as well as the log, so a later InOperationArray for the same path
        // answers true, as it would after a real selection. The book must not be null here,
        // although Note itself would accept one.
        selected.insert(book->path());
    }
    void RemoveFromOperationArray(const std::shared_ptr<BookInfo>& book) override
    {
        Note("remove", book);
        selected.erase(book->path());
    }
    int getOperationState() override { return state; }
    bool InOperationArray(const std::shared_ptr<BookInfo>& book) override { return selected.count(book->path()) > 0; }
    bool IsDownloading(const std::shared_ptr<BookInfo>& book) override { return downloading.count(book->path()) > 0; }
    bool IsCurrentContentView() override { return inFront; }
    std::shared_ptr<BookHistoryInfo> BookHistory(const std::u16string& path) override
    {
        // Looked up with find, since operator[] would insert a null record for an unknown path and
        // change the map a test has filled. An unknown path answers null.
        const auto found = history.find(path);
        return found == history.end() ? nullptr : found->second;
    }

private:
    void Note(const char* what, const std::shared_ptr<BookInfo>& book)
    {
        calls.push_back(std::string(what) + " " + (book ? pf::ToUTF8(book->path()) : std::string("none")));
    }
};

class ShelfFixture : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the process-wide clock and loop can
    // point at them. The container home is set before the queue is cleared, so the clearing
    // happens with the scratch folder in place.
    ShelfFixture() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
        ORGloble::setContainerHome(folder.Path());
        queue.clearAll();
    }
    // The globals are let go here, while the clock, loop and folder still exist, because members
    // die only after this body. Leaving either pointer set would make the next test use a
    // destroyed object.
    ~ShelfFixture() override
    {
        queue.clearAll();
        ORGloble::setContainerHome({});
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }

    void UseDevice(pf::EDeviceProfile profile, double coreFoundation = 847.2)
    {
        // The profile's facts are copied and only the version number is replaced, so a test can
        // vary the two independently. The destructor puts the phone profile back.
        pf::CDeviceFacts facts = pf::DeviceProfile(profile);
        facts.coreFoundationVersion = coreFoundation;
        pf::SetCurrentDevice(facts);
    }

    // A PNG cover of one colour in the scratch folder; its path.
    std::u16string Cover(const std::string& name, int width, int height, pf::CColor color = pf::MakeColor(0, 0, 1))
    {
        std::vector<uint8_t> png;
        if (pf::BeginImageContext(pf::MakeSize(width, height), true, 1)) {
            pf::CurrentContext()->SetFillColor(color);
            pf::CurrentContext()->FillRect(pf::MakeRect(0, 0, width, height));
            pf::EncodePNG(pf::ImageFromCurrentImageContext(), &png);
            pf::EndImageContext();
        }
        // The file is written even if no image context could be started; it is then empty, and the
        // path is still returned.
        return pf::FromUTF8(folder.WriteFile(name, png));
    }

    std::shared_ptr<BookInfo> Book(const std::string& name, const std::u16string& cover)
    {
        // Only the path is formed; no book file is created. The identifier follows from the name,
        // so "a" gives "id-a", and books that must be distinct need different names.
        auto book = std::make_shared<BookInfoDownloaded>(pf::FromUTF8(folder.Join(name)));
        book->setCoverPath(cover);
        book->setIdentifer(pf::FromUTF8("id-" + name));
        return book;
    }

    std::shared_ptr<BookShelfBookBody> Body(const std::shared_ptr<BookInfo>& book, const pf::CRect& frame)
    {
        // The book, the delegate and the frame are set before the images are built and the cover
        // is drawn, so both steps find them in place.
        auto body = BookShelfBookBody::Create();
        body->bookinfo = book;
        body->bookShelfDelegate = delegate;
        body->setFrame(frame);
        body->initBodyImage();
        body->drawBookCover();
        return body;
    }

    // Must stay declared above the loop, which is constructed from it; destruction runs the other
    // way, so the loop goes first.
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    ScratchFolder folder;
    // A reference to the one shared queue, not a queue per test, which is why it is cleared at
    // both ends of the fixture.
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<RecordingShelfDelegate> delegate = std::make_shared<RecordingShelfDelegate>();
};
