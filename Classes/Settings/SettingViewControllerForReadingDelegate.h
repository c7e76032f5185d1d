// What the settings screen tells the reading screen while a book is open:
// each option the reader changes, after the settings screen stored and
// saved it. Every member has a default that does nothing, so a screen takes
// only the options it acts on.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace pf {
class CViewController;
} // namespace pf

class SettingViewControllerForReadingDelegate {
public:
    virtual ~SettingViewControllerForReadingDelegate() = default;

    virtual void setPageAnimation(int32_t) {}
    virtual void setHorizontalGestureMode(int32_t) {}
    virtual void setVerticalGestureMode(int32_t) {}
    virtual void setPressPageLeft(int32_t) {}
    virtual void setPageLayoutMode(int32_t) {}
    virtual void setColumnMode(int32_t) {}
    virtual void setHyphenationLanguage(int32_t) {}
    virtual void screenRemainsLit(int32_t) {}
    virtual void setVELMLineSpacing(float) {}
    virtual void setVELMParaSpacing(float) {}
    virtual void setTXTAlignType(int32_t) {}
    virtual void setTXTLineSpacing(float) {}
    virtual void setTXTParaSpacing(float) {}
    virtual void setTXTFirstLineIndent(int32_t) {}
    virtual void setTXTBlankLineStrategy(int32_t) {}
    virtual void setEPUBAlignType(int32_t) {}
    virtual void setEPUBLineSpacing(float) {}
    virtual void setEPUBParaSpacing(float) {}
    virtual void setEPUBFirstLineIndent(int32_t) {}
    // The brightness option while it moves (0 to 1).
    virtual void setLightDegree(float) {}
    // A default font picked for a format: its name and font file.
    virtual void setVELMDefaultFontCn(const std::u16string& /*name*/, const std::u16string& /*path*/) {}
    virtual void setVELMDefaultFontEn(const std::u16string& /*name*/, const std::u16string& /*path*/) {}
    virtual void setPDFDefaultFont(const std::u16string& /*name*/, const std::u16string& /*path*/) {}
    virtual void setTXTDefaultFont(const std::u16string& /*name*/, const std::u16string& /*path*/) {}
    virtual void setEPUBDefaultFontCn(const std::u16string& /*name*/, const std::u16string& /*path*/) {}
    virtual void setEPUBDefaultFontEn(const std::u16string& /*name*/, const std::u16string& /*path*/) {}
    // The status-bar option.
    virtual void showStatusBar(bool) {}
    virtual void resetSettings() {}
    virtual void clearAllHistory() {}
    // Whether the open book has a history record (the reading screen: NO).
    virtual bool getHasBookHistoryRecord() { return false; }
    // The settings screen closes; its feedback item (the composer is
    // presented by the given screen, the settings on show); its font
    // buttons (the upload presented by the given screen).
    virtual void dismissSettingViewController() {}
    virtual void popMailComposerSheet(pf::CViewController& /*presenter*/) {}
    virtual void popWifiTransferView(pf::CViewController& /*presenter*/) {}
};
