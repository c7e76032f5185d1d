// The input as a book's pagination cache file: its first byte makes the
// book a TXT or an EPUB book (its lowest bit), the rest
// is the file. The reading screen opens the book on the kit's test double,
// reads the cache as it does when a book opens (getPagesBreakInfo), then
// saves a new pagination over it. Whatever the file holds: no crash, only a
// usable list reaches the kit, and the file written afterwards reads back
// with the new breaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"
#include "fuzz/FuzzTarget.h"
#include "tests/support/kit/OrviaKitDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// One container, main loop and kit double for the run.
struct CacheScreenWorld {
    CacheScreenWorld() : loop(clock)
    {
        char name[] = "/tmp/orvia-page-break-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (made == nullptr)
            return;
        home = made;
        ORGloble::setContainerHome(home);
        pf::CFileManager::MakeFolder(home + "/Documents", true);
        pf::SetMainRunLoop(&loop);
        pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
        kit = std::make_unique<OrviaKitDoubleScope>();
        kit->Double().script.reflow = true;
    }
    ~CacheScreenWorld()
    {
        kit.reset();
        pf::SetMainRunLoop(nullptr);
        if (!home.empty())
            pf::CFileManager::Remove(home);
    }
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::string home;
    std::unique_ptr<OrviaKitDoubleScope> kit;
};

CacheScreenWorld& World()
{
    static CacheScreenWorld world;
    return world;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CacheScreenWorld& world = World();
    if (world.home.empty() || size == 0)
        return 0;
    const bool epub = (data[0] & 1) != 0;
    const std::u16string book = pf::FromUTF8(world.home + (epub ? "/Documents/b.epub" : "/Documents/b.txt"));
    auto screen = ReadingViewController::initWithNibName("ReadingViewController");
    screen->setBookPath(book);
    screen->View();
    screen->openBook();
    OrviaKitScene* scene = screen->scene();
    FUZZ_CHECK(scene != nullptr);
    scene->setDocStrategy(1);
    const std::string file = screen->createPageBreakPath();
    FUZZ_CHECK(pf::WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)) == 0);

    CMKSettingData::sharedSetting()->setPagesBreakInfo(std::vector<int64_t>{77});
    if (screen->getPagesBreakInfo()) {
        FuzzGatePassed();
        const auto given = CMKSettingData::sharedSetting()->pagesBreakInfo();
        FUZZ_CHECK(given && CPageBreakCache::IsPaginated(*given));
        for (size_t i = 0; i < given->size(); ++i)
            FUZZ_CHECK((*given)[i] >= 0 && (!epub || i == 0 || (*given)[i] >= (*given)[i - 1]));
    } else {
        FUZZ_CHECK(!CMKSettingData::sharedSetting()->pagesBreakInfo());
    }

    const std::vector<int64_t> fresh{0, 40, 90};
    screen->savePagesBreakInfo(fresh);
    std::string text;
    FUZZ_CHECK(pf::ReadWholeFile(file, 1u << 24, text) == 0);
    const auto back = CPageBreakCache::Parse(text, epub);
    FUZZ_CHECK(back && back->Breaks(*screen->currentPageAction()) == fresh);
    screen->removePageBreakInfo();
    screen.reset();
    world.loop.RunOnce();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
