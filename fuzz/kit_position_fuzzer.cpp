// Positions and page-break lists as the application's history files keep
// them, read as a property list and handed to an open book's scene: the
// "position" entry to gotoPosition (also as a bookmark record when it says
// so), the "percent" entry to getPosfromPercent and the "pages" entry to
// getPosfromPagesInfo. The book is a small VELM book opened once through the
// public scene, as the application opens it; every value may be of any type
// (NaN, 2^31, negative pages, lists out of order).
//
// No crash; after every jump some page of the book is current.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Window.h"
#include "fuzz/FuzzTarget.h"
#include "support/kit/KitVelmBooks.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kBookPages = 5;

// The book, its scene and the clock, made once per process.
struct CPositionBook {
    pf::CVirtualClock clock;
    pf::CRunLoop loop{clock};
    std::unique_ptr<OrviaKitScene> facade;
    std::shared_ptr<pf::CWindow> window;

    CPositionBook()
    {
        const std::string folder =
            std::filesystem::temp_directory_path().string() + "/orvia-kit-position-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(folder + "/home");
        setenv("ORVIA_HOME", (folder + "/home").c_str(), 1);
        XEKInitialize(L"/nonexistent-resources/", nullptr, nullptr);
        CMKVELMEngine::setStrategyMakers({[](IXEKVELMFile*, IXEKDoc*, IXEKStructureDoc*, int32_t) {
                                              return std::make_shared<KitUnitPageFixed>();
                                          },
                                          {}});
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        const std::string path = folder + "/book.velm";
        if (WriteVelmBook(KitVelmOutlineBook(kBookPages, ""), path) != 0)
            return;
        CMKSettingData::sharedSetting()->setBoundryRect(pf::MakeRect(0, 0, 148, 210));
        facade = OrviaKitScene::create();
        if (facade->open(pf::FromUTF8(path), 0) != 0) {
            facade.reset();
            return;
        }
        // The builder's books have a story, which a phone reads reflowed;
        // the fixed pages are the ones the kit can number here.
        facade->setDocStrategy(0);
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 148, 210));
        window->AddSubview(facade->getOrviaKitView());
        facade->setOrviaKitViewFrame(pf::MakeRect(0, 0, 148, 210));
        // Opened at its first page, as the application opens a book with
        // no history: every input starts from a page shown.
        pf::CValue first = pf::CValue::Dictionary();
        first.Set(u"page", pf::CValue::Integer(1));
        facade->gotoPosition(first);
        loop.RunOnce();
    }

    int CurrentPage() const
    {
        const auto scene = CMKDirector::sharedDirector()->getActiveScene();
        const auto controller = scene ? scene->docController() : nullptr;
        const auto data = controller ? controller->currentDocPageData() : nullptr;
        return data ? data->nPageNumber() : 0;
    }
};

CPositionBook& Book()
{
    static CPositionBook book;
    return book;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPositionBook& book = Book();
    if (!book.facade)
        return 0;
    pf::CValue root;
    pf::CPlistLimits limits;
    if (pf::ReadPlist(std::string_view(reinterpret_cast<const char*>(data), size), root, limits) != 0)
        return 0;
    FuzzGatePassed();
    const pf::CValue position = root.Kind() == pf::EValueKind::kDictionary ? root.Get(u"position") : root;
    const pf::CValue pages = root.Kind() == pf::EValueKind::kDictionary ? root.Get(u"pages") : pf::CValue();
    book.facade->gotoPosition(position);
    book.loop.RunOnce();
    const int shown = book.CurrentPage();
    FUZZ_CHECK(shown >= 1 && shown <= kBookPages);

    const pf::CValue out = pf::CValue::Dictionary();
    const pf::CValue percent = root.Kind() == pf::EValueKind::kDictionary ? root.Get(u"percent") : pf::CValue();
    book.facade->getPosfromPercent(static_cast<float>(percent.AsReal()), out);
    if (!out.Get(u"page").IsNull()) {
        const int64_t page = out.Get(u"page").AsInteger();
        FUZZ_CHECK(page >= 1 && page <= kBookPages);
        book.facade->gotoPosition(out);
        FUZZ_CHECK(book.CurrentPage() == page);
    }
    const pf::CValue fromPages = pf::CValue::Dictionary();
    book.facade->getPosfromPagesInfo(pages, fromPages);
    book.facade->gotoPosition(fromPages);
    const int after = book.CurrentPage();
    FUZZ_CHECK(after >= 1 && after <= kBookPages);
    pf::CValue here = pf::CValue::Dictionary();
    book.facade->getCurrentPosition(here);
    FUZZ_CHECK(here.Get(u"page").AsInteger() == after);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
