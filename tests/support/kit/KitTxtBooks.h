// The reading kit's TXT engine on the test fonts: the VELM engine started
// on the resource folder, the CJK test font registered as the kit's default
// font and the Latin one for the other characters, books written as bytes
// into a scratch folder, and the book's text made in any of its codings.
#pragma once

#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

#include <cmath>
#include <memory>
#include <string>

class KitTxtEngineScope {
public:
    KitTxtEngineScope()
        : m_started(XEKInitialize((std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../").c_str(), nullptr, nullptr))
    {
        if (m_started != 0)
            return;
        m_fonts = m_cjk.Write(testfonts::CjkTestFont().Build()) && m_latin.Write(testfonts::LatinTestFont().Build());
        XEKRegisterFont(L"DefaultGBKFontName", m_cjk.WidePath().c_str());
        XEKRegisterFont(L"Test Latin", m_latin.WidePath().c_str());
    }
    ~KitTxtEngineScope()
    {
        if (m_started == 0)
            XEKTerminate();
    }
    KitTxtEngineScope(const KitTxtEngineScope&) = delete;
    KitTxtEngineScope& operator=(const KitTxtEngineScope&) = delete;

    bool Ready() const { return m_started == 0 && m_fonts; }
    const ScratchFolder& Folder() const { return m_folder; }

    std::u16string Write(const std::string& name, const std::string& bytes) const
    {
        return pf::FromUTF8(m_folder.WriteFile(name, bytes));
    }

    // The book opened by a new engine with its settings pushed (as the
    // controller does before it draws): the open's result in *result.
    std::unique_ptr<CMKTXTEngine> Open(const std::string& bytes, int32_t* result, const std::string& name = "book.txt")
    {
        auto engine = std::make_unique<CMKTXTEngine>();
        engine->setDocType(kMKDocTXT);
        *result = engine->openBookfromPath(Write(name, bytes));
        if (*result == kMKOpened) {
            engine->updateBookSettings();
            // Letters from the Latin face, ideographs from the kit's default.
            engine->setAnsiFont(u"Test Latin");
        }
        return engine;
    }

private:
    ScratchFolder m_folder;
    ScratchFile m_cjk;
    ScratchFile m_latin;
    int m_started;
    bool m_fonts = false;
};

// Text in the bytes of a coding: UTF-8, GB 18030, UTF-16 either way (with
// the mark) or UTF-8 with the mark.
inline std::string KitTxtBytes(const std::u16string& text, int32_t coding)
{
    switch (coding) {
    case kMKTxtUTF16LE:
        return "\xFF\xFE" + pf::Encode(text, pf::kEncodingUTF16LE).value_or("");
    case kMKTxtUTF16BE:
        return "\xFE\xFF" + pf::Encode(text, pf::kEncodingUTF16BE).value_or("");
    case kMKTxtGB18030:
        return pf::Encode(text, pf::kEncodingGB18030).value_or("");
    case kMKTxtUTF8Mark:
        return "\xEF\xBB\xBF" + pf::ToUTF8(text);
    default:
        return pf::ToUTF8(text);
    }
}

// The kit's zoom (a float) that gives a font size in pixels on a screen of
// scale 1, never a hair below it.
inline float KitTxtZoom(double pixels)
{
    float zoom = static_cast<float>(pixels / CMKTXTEngine::kBaseFontSize);
    if (CMKTXTEngine::kBaseFontSize * zoom < pixels)
        zoom = std::nextafter(zoom, 2 * zoom);
    return zoom;
}

// A page descriptor of a size in points that starts (and ends) at offset.
inline std::shared_ptr<CMKTXTDocPageData> KitTxtPageAt(int32_t offset, double width = 320, double height = 480)
{
    auto page = std::make_shared<CMKTXTDocPageData>();
    page->setRcPage(pf::MakeRect(0, 0, width, height));
    page->setStartOffset(offset);
    page->setCurrentOffset(offset);
    page->setNPageNumber(offset);
    return page;
}
