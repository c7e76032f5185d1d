#include "Platform/Graphics/FontCatalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Base/Charset.h"
#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Platform/Graphics/Font.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/ResourceFontConfig.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

// The build's resource fonts stand for the system's here, as for the other
// tests of the platform's fonts.
const bool kResourceFonts = (UseResourceFontConfig(), true);

std::string Narrow(const CWideString& wide)
{
    std::unique_ptr<char[]> narrow(WideToNarrowPath(wide.GetString(), kCodePageLocale));
    return narrow != nullptr ? std::string(narrow.get()) : std::string();
}

// The PDF and VELM engines started as the kit starts them, with the
// system's fonts listed into their registry.
class SharedFontFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_folder.WidePath() + L"/";
        ASSERT_EQ(XEKInitialize(m_root.c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(DPKInit(m_root.c_str(), nullptr, nullptr), kDPKOk);
        ASSERT_NE(DPKGetFontRegistry(), nullptr);
        m_pdf.InitFreeType();
        ASSERT_TRUE(m_pdf.HasLibrary());
        m_pdf.SetRegistry(DPKGetFontRegistry());
    }
    void TearDown() override
    {
        m_pdf.ReleaseFaces();
        DPKDestroy();
        XEKTerminate();
        EXPECT_EQ(GetSharedFontRegistry(), nullptr);
    }

    // The file each engine draws the name with: the PDF document cache, the
    // layout's font engine over it, and a VELM document's font cache.
    std::wstring PdfFile(const wchar_t* name)
    {
        CWideString path;
        int index = -1;
        return m_pdf.FindFaceOfName(name, path, &index) != 0 ? path.GetString() : L"";
    }
    std::wstring LayoutFile(const wchar_t* name)
    {
        CMPFontEngine layout(kLayoutUnitPixel, 72, &m_pdf);
        if (layout.InitEngine() != 0 || layout.SelectFontByName(name, 12, 400, 0) == 0)
            return L"";
        return layout.GetCurrentPath();
    }
    std::wstring VelmFile(const wchar_t* name)
    {
        std::unique_ptr<CXEKFontCache> cache(CXEKFontCache::Create());
        if (cache == nullptr || cache->Open() != 0)
            return L"";
        int style = 0;
        int key = 0;
        std::wstring path;
        if (cache->FindFaceByName(name, &style, &key) == 0) {
            if (const XEKFaceEntry* face = cache->FindFace(key))
                path = face->filePath.GetString();
        }
        cache->Close();
        return path;
    }

    ScratchFolder m_folder;
    std::wstring m_root;
    CFontCache m_pdf;
};

// Both engines hold the one registry: a font the kit registers through one
// is drawn with the same file by the other.
TEST_F(SharedFontFileTest, EnginesShareOneRegistry)
{
    EXPECT_EQ(XEKGetFontRegistry(), DPKGetFontRegistry());
    EXPECT_EQ(GetSharedFontRegistry(), DPKGetFontRegistry());
    m_folder.WriteFile("kit-face.ttf", testfonts::LatinFont("Kit Face"));
    const std::wstring path = m_folder.WideJoin("kit-face.ttf");
    ASSERT_EQ(XEKRegisterFont(L"Kit Face", path.c_str()), 0);
    EXPECT_EQ(PdfFile(L"Kit Face"), path);
    EXPECT_EQ(LayoutFile(L"Kit Face"), path);
    EXPECT_EQ(VelmFile(L"Kit Face"), path);
    // The system's fonts go in once, whichever engine's kit code asks.
    EXPECT_GT(RegisterSystemFontsShared(), 0);
    EXPECT_EQ(RegisterSystemFontsShared(), 0);
}

// A family of the system's font configuration gives one face file through
// PDF, VELM, the layout and the platform's fonts, and the platform reads
// that face through the engine's font cache.
TEST_F(SharedFontFileTest, OneFamilyNameIsOneFaceFileEverywhere)
{
    ASSERT_GT(RegisterSystemFontsShared(), 0);
    // Families of several files: each name stands for its regular face.
    for (const char* family : {"Nimbus Sans", "Nimbus Roman", "Liberation Serif"}) {
        SCOPED_TRACE(family);
        const std::wstring wide(family, family + std::string(family).size());
        CWideString registered;
        ASSERT_EQ(DPKGetFontRegistry()->FindFontFile(wide.c_str(), registered, nullptr), 1);
        const std::wstring expected = registered.GetString();
        EXPECT_EQ(PdfFile(wide.c_str()), expected);
        EXPECT_EQ(LayoutFile(wide.c_str()), expected);
        EXPECT_EQ(VelmFile(wide.c_str()), expected);
        const pf::CFont font = pf::CFont::Named(family, 12);
        EXPECT_EQ(font.FileName(), Narrow(registered));
        std::unique_ptr<pf::CFontFace> face = pf::CFontFace::Open(font.FileName());
        ASSERT_NE(face, nullptr);
        EXPECT_GT(face->UnitsPerEm(), 0);
    }
}

int g_sourceRuns = 0;

void RegisterVelmLate()
{
    ++g_sourceRuns;
    XEKRegisterFont(L"Velm Late", L"/fonts/velm-late.ttf");
}

void RegisterPdfLate()
{
    ++g_sourceRuns;
    DPKSetSetting(L"Pdf Late", L"/fonts/pdf-late.ttf");
}

// Putting registration off is one mechanism, the shared registry's font
// source, whichever engine's call sets it: a source of one engine is not
// lost when the other sets its own, both are found through either engine,
// and a stop takes back only its own engine's waiting source.
TEST_F(SharedFontFileTest, BothEnginesPutRegistrationOffThroughTheRegistry)
{
    g_sourceRuns = 0;
    CFontRegistry* registry = DPKGetFontRegistry();
    ASSERT_EQ(DPKSetFontSource(&RegisterPdfLate), kDPKOk);
    ASSERT_EQ(XEKDeferFontRegistration(&RegisterVelmLate), 0);
    EXPECT_EQ(g_sourceRuns, 1);
    EXPECT_EQ(registry->IsSourcePending(), 1);
    CWideString path;
    ASSERT_EQ(registry->FindFontFile(L"Velm Late", path, nullptr), 1);
    EXPECT_EQ(g_sourceRuns, 2);
    ASSERT_EQ(XEKGetFontRegistry()->FindFontFile(L"Pdf Late", path, nullptr), 1);
    EXPECT_EQ(std::wstring(path.GetString()), L"/fonts/pdf-late.ttf");

    ASSERT_EQ(XEKDeferFontRegistration(&RegisterVelmLate), 0);
    ASSERT_EQ(DPKDestroy(), kDPKOk);
    EXPECT_EQ(registry->IsSourcePending(), 1);
    ASSERT_EQ(DPKInit(m_root.c_str(), nullptr, nullptr), kDPKOk);
    ASSERT_EQ(DPKSetFontSource(&RegisterPdfLate), kDPKOk);
    EXPECT_EQ(g_sourceRuns, 3);
    ASSERT_EQ(DPKDestroy(), kDPKOk);
    EXPECT_EQ(registry->IsSourcePending(), 0);
    ASSERT_EQ(DPKInit(m_root.c_str(), nullptr, nullptr), kDPKOk);
    registry->FindFontFile(L"Pdf Late", path, nullptr);
    EXPECT_EQ(g_sourceRuns, 3);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
