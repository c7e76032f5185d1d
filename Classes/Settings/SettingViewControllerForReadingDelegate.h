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

// The optional setters, as bits: a screen names the ones it answers, and
// the settings screen sends no other (a member left at its default that
// does nothing is not taken for an answer).
enum class EReadingSetter : uint64_t {
    kPageAnimation = 1ull << 0,
    kHorizontalGestureMode = 1ull << 1,
    kVerticalGestureMode = 1ull << 2,
    kPressPageLeft = 1ull << 3,
    kLightDegree = 1ull << 4,
    kShowStatusBar = 1ull << 5,
    kScreenRemainsLit = 1ull << 6,
    kPageLayoutMode = 1ull << 7,
    kColumnMode = 1ull << 8,
    kHyphenationLanguage = 1ull << 9,
    kVELMDefaultFontCn = 1ull << 10,
    kVELMDefaultFontEn = 1ull << 11,
    kVELMLineSpacing = 1ull << 12,
    kVELMParaSpacing = 1ull << 13,
    kTXTDefaultFont = 1ull << 14,
    kTXTAlignType = 1ull << 15,
    kTXTLineSpacing = 1ull << 16,
    kTXTParaSpacing = 1ull << 17,
    kTXTBlankLineStrategy = 1ull << 18,
    kTXTFirstLineIndent = 1ull << 19,
    kPDFDefaultFont = 1ull << 20,
    kEPUBDefaultFontCn = 1ull << 21,
    kEPUBDefaultFontEn = 1ull << 22,
    kEPUBAlignType = 1ull << 23,
    kEPUBLineSpacing = 1ull << 24,
    kEPUBParaSpacing = 1ull << 25,
    kEPUBFirstLineIndent = 1ull << 26,
    kClearAllHistory = 1ull << 27,
    kResetSettings = 1ull << 28,
};
constexpr uint64_t kAllReadingSetters = (1ull << 29) - 1;

class SettingViewControllerForReadingDelegate {
public:
    virtual ~SettingViewControllerForReadingDelegate() = default;

    // The optional setters this screen answers (EReadingSetter bits).
    virtual uint64_t answeredSetters() const { return 0; }
    bool answers(EReadingSetter setter) const { return (answeredSetters() & uint64_t(setter)) != 0; }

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
    // A tablet's settings leave the screen (the popover closed).
    virtual void resetSettingViewController(pf::CViewController* /*settings*/) {}
    virtual void popMailComposerSheet(pf::CViewController& /*presenter*/) {}
    virtual void popWifiTransferView(pf::CViewController& /*presenter*/) {}
};
