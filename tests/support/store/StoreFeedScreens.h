// The feed screens' tests: an opened store (the container's navigation
// controller in a window, the store's tab bar pushed on it) over a
// StoreSite, a library that knows the books it is told of, and helpers that
// find the screens on show.
#pragma once

#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/BookStoreLibrary.h"
#include "Classes/BookStore/Screens/BookStoreVisitViewController.h"
#include "Platform/Views/Window.h"
#include "support/store/FeedPages.h"
#include "support/store/StoreScreensFixture.h"

#include <map>
#include <memory>
#include <string>

// Knows a path for the identifiers it is given (in normalizeFileName form).
class KnownBooksLibrary final : public IBookStoreLibrary {
public:
    bool addDownloadBook(const std::u16string& path) override
    {
        added.push_back(path);
        return true;
    }
    void didSelectGroupTableViewController(int32_t, const std::u16string&) override {}
    std::u16string getDownloadBook(const std::u16string& identifier) override
    {
        const auto found = paths.find(identifier);
        return found == paths.end() ? std::u16string() : found->second;
    }

    std::map<std::u16string, std::u16string> paths;
    std::vector<std::u16string> added;
};

class StoreFeedScreensFixture : public StoreScreensFixture {
protected:
    void SetUp() override
    {
        StoreScreensFixture::SetUp();
        library = std::make_shared<KnownBooksLibrary>();
        BookStoreDownloadingSessions::getCurrentDownloadSessions().setLibrary(library);
    }
    void TearDown() override
    {
        visit.reset();
        container.reset();
        window.reset();
        BookStoreDownloadingSessions::getCurrentDownloadSessions().setLibrary(nullptr);
        StoreScreensFixture::TearDown();
    }
    // The store of the kind opened from the store list, on screen.
    void OpenStore(int kind, const std::u16string& title = u"")
    {
        const pf::CDeviceFacts device = pf::CurrentDevice();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
        container = pf::CNavigationController::Create(std::make_shared<pf::CViewController>());
        container->SetNavigationBarHidden(true);
        window->SetRootViewController(container);
        container->ViewWillAppear(false);
        container->ViewDidAppear(false);
        visit = BookStoreVisitViewController::init();
        visit->setShoptype(kind);
        visit->setNavController(container.get());
        if (!title.empty())
            visit->SetTitle(title);
        visit->addSubView();
        container->Push(visit, false);
        Settle();
    }
    // The navigation controller of the selected tab.
    pf::CNavigationController* Tab() const
    {
        return visit ? dynamic_cast<pf::CNavigationController*>(visit->SelectedViewController()) : nullptr;
    }
    // The screen on top of the selected tab, as the type asked for.
    template <class T>
    T* Top() const
    {
        pf::CNavigationController* tab = Tab();
        return tab ? dynamic_cast<T*>(tab->TopViewController()) : nullptr;
    }
    // Runs the loop until every request sent has its answer.
    void Answered()
    {
        RunUntil([] { return pf::CHttpClient::Shared().RunningCount() == 0; });
        Settle();
    }

    std::shared_ptr<KnownBooksLibrary> library;
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<pf::CNavigationController> container;
    std::shared_ptr<BookStoreVisitViewController> visit;
};
