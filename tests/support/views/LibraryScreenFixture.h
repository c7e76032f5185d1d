// The library screen over a scratch container, the kit's test double, a
// library database from the template and a main loop on a virtual clock:
// the screen is made as the application's main interface makes it (shared,
// awoken, the root of a navigation controller in a window) and shown. The
// kit's teardown is counted instead of run.
#pragma once

#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/LastBookRecord.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

class LibraryScreenFixture : public LibraryModelFixture {
protected:
    LibraryScreenFixture() : loop(clock) {}

    void SetUp() override
    {
        LibraryModelFixture::SetUp();
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        pf::CApplication::Shared().Reset();
        ORAppState::reset();
        teardowns = std::make_shared<std::vector<std::string>>();
        auto log = teardowns;
        BookManagerViewController::setKitTeardown([log] { log->push_back("kit"); });
        // A container launched before: a first launch lays the help over the
        // library, which the tests of the first launch ask for themselves.
        ORGloble::userDefaults().Set(u"everLaunched", pf::CValue::Boolean(true));
    }
    void TearDown() override
    {
        Release();
        // Alerts are the process's: one a test leaves open (a failed open's)
        // would stand in front of the next test's.
        for (const auto& alert : pf::CAlertView::VisibleAlerts())
            alert->Dismiss(alert->CancelButtonIndex());
        BookManagerViewController::setKitTeardown({});
        ORAppState::reset();
        pf::CApplication::Shared().Reset();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
        LibraryModelFixture::TearDown();
    }

    // The model the screen is given, on the scratch database.
    std::shared_ptr<BookSrcData> ScreenModel()
    {
        auto data = std::make_shared<BookSrcData>();
        data->setDatabaseOpener([this] {
            shared = std::make_shared<BookDatabase>(DatabaseFile());
            return shared;
        });
        data->initMembers();
        return data;
    }

    // The screen made, awoken and put on a window; shown when asked.
    BookManagerViewController& Screen(bool show = true)
    {
        screen = BookManagerViewController::getCurrentBookManager();
        screen->setBookSrcData(ScreenModel());
        screen->awakeFromNib();
        navigation = pf::CNavigationController::Create(screen);
        const pf::CDeviceFacts device = pf::CurrentDevice();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
        pf::CApplication::Shared().SetKeyWindow(window);
        // The watcher's passes would rescan whenever a test writes into
        // Documents: only the tests of the watcher keep it.
        if (!watchDocuments && screen->documentWatcher())
            screen->documentWatcher()->Stop();
        if (show)
            Show();
        return *screen;
    }
    void Show()
    {
        window->SetRootViewController(navigation);
        navigation->ViewWillAppear(false);
        navigation->ViewDidAppear(false);
    }

    // Waits (on the virtual clock) until no rescan is running.
    bool SettleRescan()
    {
        for (int i = 0; i < 2000; ++i) {
            loop.RunUntil([this] { return screen && !screen->isRescanRunning(); }, 0.01);
            if (!screen || (!screen->isRescanRunning() && screen->bfinishedCheckedBookState()))
                return true;
        }
        return false;
    }

    // The last-book record as the text of a property list.
    void WriteRecordText(const std::string& text)
    {
        std::ofstream(BookSrcData::getOppointedPlistPath(), std::ios::binary | std::ios::trunc) << text;
    }
    static std::string OneEntry(const std::string& entries)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>" + entries +
               "</dict></array></plist>\n";
    }

    // Runs the clock until no file-sharing pass sleeps or runs.
    bool SettleSharing()
    {
        for (int i = 0; i < 2000; ++i) {
            const auto& model = screen ? screen->bookSrcData() : nullptr;
            if (!model || model->sharingPassesRunning() == 0)
                return true;
            clock.Advance(0.25);
            loop.RunOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void Release()
    {
        if (screen) {
            if (screen->documentWatcher())
                screen->documentWatcher()->Stop();
            SettleSharing();
            SettleRescan();
        }
        pf::CApplication::Shared().SetKeyWindow(nullptr);
        window.reset();
        navigation.reset();
        screen.reset();
        BookManagerViewController::releaseCurrentBookManager();
    }

    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<BookManagerViewController> screen;
    std::shared_ptr<pf::CNavigationController> navigation;
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<std::vector<std::string>> teardowns;
    // Whether Screen() keeps the watcher on Documents running.
    bool watchDocuments = false;
};
