// The reading kit's TXT engine opened for the TXT pairs as the reader opens a
// book (CMKTXTBookPages): the faces given by registered name, the wide one
// as the default GB font with its file and the narrow one as the ANSI font,
// justified text with the first line of a paragraph indented, no
// hyphenation, no added line or paragraph spacing; on a phone of scale 1
// without margins, so the layout box is the page, 600 x 800 pixels, at
// 16 px. The faces are the reference's: DejaVu Sans for everything but wide
// characters, WenQuanYi Zen Hei (fonts-wqy-zenhei) for those.
#pragma once

#include <memory>
#include <string>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/VELM/Document/IXEKTextRenderer.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

constexpr char16_t kBenchTxtNarrowName[] = u"DejaVu Sans";
constexpr char16_t kBenchTxtWideName[] = u"WenQuanYi Zen Hei";
constexpr char kBenchTxtNarrowFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kBenchTxtWideFile[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr double kBenchTxtSize = 16;
constexpr double kBenchTxtWidth = 600;
constexpr double kBenchTxtHeight = 800;
// The reader's paragraph indent (the kit's setting 0): two characters.
constexpr double kBenchTxtIndent = 2 * kBenchTxtSize;

// The engine on the book, or null with why it failed: the book does not
// open, or a face is not taken (the renderer keeps a default font only
// once its face opens, so a failed face shows there).
inline std::shared_ptr<CMKTXTEngine> BenchOpenKitTxt(const std::string& path, std::string* why)
{
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.idiom = pf::EDeviceIdiom::kPhone;
    device.screenScale = 1;
    pf::SetCurrentDevice(device);
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setNMarginX(0);
    settings->setNMarginY(0);
    settings->setTextAlign(3);
    settings->setFirstLineIndent(0);
    settings->setNHyphenationLanguage(0);
    settings->setLineSpace(0);
    settings->setParaSpace(0);
    const std::wstring wideFile = pf::ToWide(pf::FromUTF8(kBenchTxtWideFile));
    const std::wstring narrowFile = pf::ToWide(pf::FromUTF8(kBenchTxtNarrowFile));
    if (XEKRegisterFont(pf::ToWide(CMKTXTEngine::kDefaultFontName).c_str(), wideFile.c_str()) != 0 ||
        XEKRegisterFont(pf::ToWide(kBenchTxtNarrowName).c_str(), narrowFile.c_str()) != 0) {
        *why = "the faces cannot be registered";
        return nullptr;
    }
    settings->setDefaultGBFontFileName(kBenchTxtWideName);
    settings->setDefaultGBFontFilePath(pf::FromUTF8(kBenchTxtWideFile));
    auto engine = std::make_shared<CMKTXTEngine>();
    engine->setDocType(kMKDocTXT);
    if (engine->openBookfromPath(pf::FromUTF8(path)) != kMKOpened) {
        *why = "the book does not open";
        return nullptr;
    }
    engine->txtFlow()->setDScale(static_cast<float>(kBenchTxtSize / CMKTXTEngine::kBaseFontSize));
    engine->updateBookSettings();
    engine->setAnsiFont(kBenchTxtNarrowName);
    IXEKTextRenderer* renderer = engine->textRenderer();
    for (const auto& [charset, name] : {std::pair{CMKTXTEngine::kGBCharset, kBenchTxtWideName},
                                        std::pair{CMKTXTEngine::kAnsiCharset, kBenchTxtNarrowName}}) {
        const wchar_t* taken = renderer != nullptr ? renderer->GetDefaultFontName(charset) : nullptr;
        if (taken == nullptr || pf::ToWide(name) != taken) {
            *why = "the face " + pf::ToUTF8(name) + " is not taken";
            return nullptr;
        }
    }
    return engine;
}
