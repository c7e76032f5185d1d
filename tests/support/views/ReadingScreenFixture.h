// The reading screen over a scratch library, the kit's test double and a
// main run loop on a virtual clock: a book file is put into Documents and
// recorded, the screen made as the library screen makes it, its view loaded
// and the clock moved past the deferred open. A host double stands in for
// the library screen and records what the reading screen asks of it.
#pragma once

#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/BookViewer/ReadingViewHost.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Application.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ReadingHostDouble : public IReadingViewHost {
public:
    std::vector<std::string> calls;
    std::u16string searchText;
    int activeKind = -1;

    void setActiveScreen(const std::shared_ptr<ReadingViewController>&, int kind) override
    {
        calls.push_back("setActiveScreen");
        activeKind = kind;
    }
    void dismissReadingScreen(bool) override { calls.push_back("dismissReadingScreen"); }
    std::u16string searchBarText() override { return searchText; }
    void showCurrentGroup() override { calls.push_back("showCurrentGroup"); }
    void searchAgain() override { calls.push_back("searchAgain"); }
    void releaseLibraryViews() override { calls.push_back("releaseLibraryViews"); }
};

class ReadingScreenFixture : public LibraryModelFixture {
protected:
    void SetUp() override
    {
        LibraryModelFixture::SetUp();
        loop = std::make_unique<pf::CRunLoop>(clock);
        pf::SetMainRunLoop(loop.get());
        pf::CApplication::Shared().Reset();
        host = std::make_shared<ReadingHostDouble>();
        SetReadingViewHost(host);
        ORGloble::userDefaults().Set(u"firstLaunch", pf::CValue::Boolean(false));
        Model();
        modelRef = std::shared_ptr<BookSrcData>(std::shared_ptr<void>(), model.get());
    }
    void TearDown() override
    {
        screen.reset();
        Drain();
        SetReadingViewHost({});
        pf::SetMainRunLoop(nullptr);
        loop.reset();
        modelRef.reset();
        pf::CApplication::Shared().Reset();
        LibraryModelFixture::TearDown();
    }

    // A recorded book in Documents.
    std::u16string Book(const std::string& name)
    {
        const std::u16string path = Put("Documents/" + name);
        model->addLocalBook(path);
        return path;
    }

    // The screen for the book, its view loaded and the open run.
    ReadingViewController& Open(const std::u16string& path, std::optional<std::u16string> key = std::nullopt)
    {
        screen = ReadingViewController::initWithNibName("ReadingViewController");
        screen->setBookPath(path);
        screen->setBookTitle(u"Title");
        screen->setUserKey(std::move(key));
        screen->setBookSrcData(modelRef);
        screen->View();
        clock.Advance(ReadingViewController::kOpenDelay);
        Drain();
        return *screen;
    }

    OrviaKitDoubleScene* Scene() { return kit->Double().made.empty() ? nullptr : kit->Double().made.back().get(); }

    // Runs the main loop's posted work until cond holds (or a real second
    // passes): the double's threads post to it and may wait for it.
    bool RunUntil(const std::function<bool()>& cond)
    {
        for (int i = 0; i < 1000; ++i) {
            loop->RunOnce();
            if (cond())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Waits for the scene's catalog and pagination threads, answering what
    // they ask of the main thread meanwhile (a pagination pass first asks
    // whether the screen keeps a list): a bare join would wait for ever.
    void JoinSceneThreads()
    {
        EXPECT_TRUE(RunUntil([&] { return !Scene()->ThreadsBusy(); }));
        Scene()->JoinThreads();
    }
    // Runs posted work until nothing more comes for a few turns.
    void Drain()
    {
        for (int quiet = 0, i = 0; quiet < 5 && i < 500; ++i) {
            loop->RunOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++quiet;
        }
    }

    // A history record for the path, as a save writes it.
    void History(const std::u16string& path, int64_t page, int64_t mode, double scale, float percent = 0.25f)
    {
        BookHistoryInfo history(path);
        history.readingMode = mode;
        history.curPageNo = page;
        history.reflowScale = scale;
        history.fixedScale = 1.0;
        history.reflowStartParaIndex = 3;
        history.reflowStartElemIndex = 4;
        history.readingProcess = percent;
        model->updateHistoryInfo(history);
    }

    pf::CVirtualClock clock;
    std::unique_ptr<pf::CRunLoop> loop;
    std::shared_ptr<ReadingHostDouble> host;
    std::shared_ptr<BookSrcData> modelRef;
    std::shared_ptr<ReadingViewController> screen;
};
