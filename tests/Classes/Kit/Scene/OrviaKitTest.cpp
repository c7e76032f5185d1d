#include "Classes/Kit/Scene/OrviaKit.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/VELM/VELMDocPageData.h"
#include "Classes/Settings/ZFont.h"
#include "Engine/Base/EngineFolders.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/Layout/LayoutResourceRoot.h"
#include "Engine/PDF/PDFEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Set/EngineSet.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "support/common/ScratchFolder.h"
#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitPdfBooks.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"
#include "support/kit/KitVelmBooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

bool Logged(const pf::CLogCapture& log, const std::string& line)
{
    const std::vector<std::string> lines = log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The file the engines' shared font registry has for a name; empty for none.
std::wstring RegisteredFile(const wchar_t* name)
{
    CFontRegistry* registry = XEKGetFontRegistry();
    if (registry == nullptr)
        return {};
    CWideString path;
    const wchar_t* family = nullptr;
    registry->FindFontFile(name, path, &family);
    return path.GetString();
}

// The three engines as the kit leaves them.
void ExpectEnginesStarted(bool started)
{
    EXPECT_EQ(OrviaKit::isStarted(), started);
    EXPECT_EQ(XEKIsInitialized(), started);
    EXPECT_EQ(DPKIsStarted(), started);
    EXPECT_EQ(EPKResourceDirectory() != nullptr, started);
}

// Each case starts from a stopped kit in a container of its own, as the
// application is at launch.
class OrviaKitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(OrviaKit::isStarted()); }
    void TearDown() override
    {
        while (CMKDocEngine::openDocumentCount() > 0)
            CMKDocEngine::documentClosed();
        OrviaKit::destroy();
    }
    KitScope m_kit;
};

TEST_F(OrviaKitTest, Version) { EXPECT_EQ(OrviaKit::version(), u"OrviaKit v1.0.0"); }

// The front end's start: the build's kit bundle and the container's tmp,
// with both default fonts there and registered under the kit's names.
TEST_F(OrviaKitTest, StartsAndStopsWithBothDefaultFonts)
{
    pf::CLogCapture log;
    ASSERT_TRUE(OrviaKit::initialize());
    EXPECT_FALSE(Logged(log, "ansiFont is not exist"));
    EXPECT_FALSE(Logged(log, "gbFont is not exist"));
    ExpectEnginesStarted(true);
    EXPECT_EQ(std::wstring(XEKGetResourceFolder().GetString()), pf::ToWide(CMKSettingData::kitResourceFolder()));
    ASSERT_NE(EPKWorkingDirectory(), nullptr);
    EXPECT_EQ(std::wstring(EPKWorkingDirectory()), pf::ToWide(pf::FromUTF8(m_kit.Home().Join("tmp/"))));

    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    EXPECT_EQ(RegisteredFile(L"DefaultAnsiFontName"), pf::ToWide(settings->defaultAnsiFontFilePath()));
    EXPECT_EQ(RegisteredFile(L"DefaultGBKFontName"), pf::ToWide(settings->defaultGBFontFilePath()));

    OrviaKit::destroy();
    ExpectEnginesStarted(false);
    EXPECT_FALSE(CMKSettingData::hasSharedSetting());
}

// Both default fonts missing: both lines logged, and start-up goes on.
TEST_F(OrviaKitTest, MissingDefaultFontsAreLoggedAndStartUpGoesOn)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setDefaultAnsiFontFilePath(pf::FromUTF8(m_kit.Home().Join("none/DroidSerif-Regular.ttf")));
    settings->setDefaultGBFontFilePath(pf::FromUTF8(m_kit.Home().Join("none/DroidSansFallback.ttf")));
    pf::CLogCapture log;
    ASSERT_TRUE(OrviaKit::initialize());
    const std::vector<std::string> lines = log.Lines();
    const auto ansi = std::find(lines.begin(), lines.end(), "ansiFont is not exist");
    const auto gb = std::find(lines.begin(), lines.end(), "gbFont is not exist");
    ASSERT_NE(ansi, lines.end());
    ASSERT_NE(gb, lines.end());
    EXPECT_LT(ansi, gb);
    ExpectEnginesStarted(true);
}

// The kit's start is one start of the engine set, the one the front end and
// the tests' engine scopes take as well: a second start answers yes and
// touches no engine (the folders stay the first start's), one stop gives
// the kit's start back, and a stop too many gives nothing.
TEST_F(OrviaKitTest, OneStartOfTheSetHeldOnce)
{
    ASSERT_EQ(EngineSetStartCount(), 0);
    ASSERT_TRUE(OrviaKit::initialize());
    EXPECT_EQ(EngineSetStartCount(), 1);
    const std::wstring resources = XEKGetResourceFolder().GetString();
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setDefaultAnsiFontFilePath(u"/nonexistent/a.ttf");
    {
        pf::CLogCapture log;
        EXPECT_TRUE(OrviaKit::initialize());
        EXPECT_TRUE(OrviaKit::initializeXEK(u"/elsewhere/", u"/elsewhere/tmp/"));
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_EQ(EngineSetStartCount(), 1);
    EXPECT_EQ(std::wstring(XEKGetResourceFolder().GetString()), resources);
    {
        const KitVelmEngineScope tests;
        ASSERT_EQ(tests.Started(), 0);
        EXPECT_EQ(EngineSetStartCount(), 2);
    }
    EXPECT_EQ(EngineSetStartCount(), 1);
    OrviaKit::destroyXEK();
    EXPECT_EQ(EngineSetStartCount(), 0);
    ExpectEnginesStarted(false);
    OrviaKit::destroyXEK();
    EXPECT_EQ(EngineSetStartCount(), 0);
    ExpectEnginesStarted(false);
}

// A start the set refuses is logged and holds nothing; the next call starts
// anew.
TEST_F(OrviaKitTest, AFailedStartIsLoggedAndTriedAnew)
{
    {
        // No resource folder, and no current directory to stand for it.
        const GoneCurrentDirectory gone;
        ASSERT_TRUE(gone.Entered());
        pf::CLogCapture log;
        EXPECT_FALSE(OrviaKit::initializeXEK(u"", u""));
        EXPECT_TRUE(Logged(log, "the kit's engines do not start (code 1); no engine is left started"));
    }
    EXPECT_EQ(EngineSetStartCount(), 0);
    ExpectEnginesStarted(false);
    ASSERT_TRUE(OrviaKit::initialize());
    EXPECT_EQ(EngineSetStartCount(), 1);
    ExpectEnginesStarted(true);
}

// The kit's books of every format, written into a folder, and a page of
// each to draw.
struct KitBookCase {
    const char* name;
    int32_t type;
    std::u16string (*write)(const ScratchFolder& folder);
    std::shared_ptr<CMKDocPageData> (*page)(CMKDocEngine& engine);
};

const KitBookCase kKitBooks[] = {
    {"VELM", kMKDocVELM,
     [](const ScratchFolder& folder) {
         const std::string path = folder.Join("book.velm");
         return WriteVelmBook(KitVelmOutlineBook(2, ""), path) == 0 ? pf::FromUTF8(path) : std::u16string();
     },
     [](CMKDocEngine&) {
         auto page = std::make_shared<CMKVELMDocPageData>();
         page->setNPageNumber(1);
         page->setRcPage(pf::MakeRect(0, 0, 148, 210));
         return std::shared_ptr<CMKDocPageData>(page);
     }},
    {"PDF", kMKDocPDF,
     [](const ScratchFolder& folder) {
         return pf::FromUTF8(
             folder.WriteFile("book.pdf", KitPdfBook({PdfTestPage("0 0 1 rg 10 10 60 60 re f BT /F1 18 Tf 10 75 Td "
                                                                  "(Open) Tj ET")})));
     },
     [](CMKDocEngine&) {
         auto page = std::make_shared<CMKDocPageData>();
         page->setNPageNumber(1);
         page->setRcPage(pf::MakeRect(0, 0, 200, 100));
         return page;
     }},
    {"EPUB", kMKDocEPUB,
     [](const ScratchFolder& folder) {
         const std::string path = folder.Join("book.epub");
         return KitEpubEngineScope::Book({3}).WriteTo(path) ? pf::FromUTF8(path) : std::u16string();
     },
     [](CMKDocEngine&) { return std::shared_ptr<CMKDocPageData>(KitEpubEngineScope::Page(1, 1)); }},
    {"TXT", kMKDocTXT,
     [](const ScratchFolder& folder) {
         return pf::FromUTF8(folder.WriteFile("book.txt", "Some words on a page.\nAnd a second line of them.\n"));
     },
     // The first page as laid out from the text's start.
     [](CMKDocEngine& engine) {
         const int32_t start = static_cast<CMKTXTEngine&>(engine).fileStartPos();
         return engine.getDocPageDatafrom(KitTxtPageAt(start).get(), 1);
     }},
};

// An image's pixels, one value.
uint64_t Digest(const pf::CImage& image)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image.PixelHeight(); ++y)
        for (int x = 0; x < image.PixelWidth(); ++x) {
            const pf::CColor255 c = image.PixelAt(x, y);
            for (const int v : {c.red, c.green, c.blue, c.alpha})
                h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
        }
    return h;
}

// A book of the kit still open when the kit stops: the stop goes through,
// the book draws on as before, and the engines stop once it is destroyed.
TEST_F(OrviaKitTest, StopUnderAnOpenBookWaitsForTheBook)
{
    for (const KitBookCase& c : kKitBooks) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OrviaKit::initialize());
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setPageSize(pf::MakeSize(KitEpubEngineScope::kPageWidth, KitEpubEngineScope::kPageHeight));
        settings->setNMarginX(0);
        settings->setNMarginY(0);
        ScratchFolder folder;
        const std::u16string path = c.write(folder);
        ASSERT_FALSE(path.empty());
        std::shared_ptr<CMKDocEngine> engine = CMKDocEngine::createEngineWithType(c.type);
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->openBookfromPath(path), kMKOpened);
        engine->updateBookSettings();
        const std::shared_ptr<CMKDocPageData> page = c.page(*engine);
        ASSERT_NE(page, nullptr);
        const pf::CImage before = engine->getPageImage(page.get());
        ASSERT_TRUE(before.IsValid());

        OrviaKit::destroyXEK();
        EXPECT_FALSE(OrviaKit::isStarted());
        EXPECT_FALSE(EngineSetIsStarted());
        EXPECT_NE(EngineResourceRoot(), nullptr) << "the open book's engine keeps its set-up";
        const pf::CImage after = engine->getPageImage(c.page(*engine).get());
        ASSERT_TRUE(after.IsValid()) << "the open book draws after the stop";
        EXPECT_EQ(Digest(after), Digest(before));

        EXPECT_TRUE(engine->closeBook());
        engine.reset();
        ExpectEnginesStarted(false);
        EXPECT_EQ(GetLayoutResourceRoot(), nullptr);
        EXPECT_EQ(EngineResourceRoot(), nullptr);
    }
}

// When a book first looks a font up, the interface families are registered
// with their files under the names their name tables give: a name only
// that registration makes (no family's nor PostScript name) finds its file.
TEST_F(OrviaKitTest, InterfaceFontsUnderTheirDisplayNames)
{
    ASSERT_TRUE(OrviaKit::initialize());
    const pf::CFontCatalog& catalogue = pf::CFontCatalog::Shared();
    int checked = 0;
    for (const std::string& family : catalogue.FamilyNames()) {
        const pf::CFont font = pf::CFont::Named(family, pf::CFont::kSystemFontSize);
        const auto file = catalogue.Names().find(font.PostScriptName());
        if (!font.IsKnownName() || file == catalogue.Names().end())
            continue;
        const std::shared_ptr<ZFont> record = ZFont::fontWithUIFont(&font, pf::FromUTF8(file->second));
        if (!record || record->isSymbol() || !(record->hasChnFontInfo() || record->hasEngFontInfo()) ||
            !record->displayName())
            continue;
        const std::string name = pf::ToUTF8(*record->displayName());
        if (catalogue.HasFamily(name) || catalogue.FindFont(name) != nullptr)
            continue;
        EXPECT_EQ(RegisteredFile(pf::ToWide(*record->displayName()).c_str()), pf::ToWide(pf::FromUTF8(file->second)))
            << family << " as " << name;
        ++checked;
    }
    // WenQuanYi Zen Hei (a Chinese full name) is a dependency of the build.
    EXPECT_GT(checked, 0);
}

// After destroy the kit starts afresh, with new shared settings.
TEST_F(OrviaKitTest, StartsAgainAfterDestroy)
{
    ASSERT_TRUE(OrviaKit::initialize());
    CMKSettingData::sharedSetting()->setNMarginX(99);
    OrviaKit::destroy();
    ExpectEnginesStarted(false);
    ASSERT_TRUE(OrviaKit::initialize());
    ExpectEnginesStarted(true);
    EXPECT_EQ(CMKSettingData::sharedSetting()->nMarginX(), 10);
}

}  // namespace ORVIA_UNITY_ID
