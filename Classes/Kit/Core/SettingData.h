// The kit's one settings object: page geometry, paging, reflow text
// settings, colours, brightness, default fonts, annotation styles and the
// open book's page-break table, read by every scene, engine, strategy and
// view. The application writes it through OrviaKitSetting only. It has no
// lock: the main thread writes it, the queues and background threads read
// it (and pagination writes bEnablePagesBreak and pagesBreakInfo).
#pragma once

#include "Classes/Kit/Core/OrviaKitValues.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The folder of the default fonts (DefaultFonts.h) in the kit bundle.
inline constexpr std::string_view kMKDefaultFontFolder = "Resource/DefaultFonts/";

class CMKSettingData {
public:
    // The defaults of a device (tablet or not, screen scale) and the kit
    // bundle of the application's bundle; the catalogue folder is made in
    // the application's Documents folder.
    explicit CMKSettingData(const pf::CDeviceFacts& device);
    CMKSettingData(const CMKSettingData&) = delete;
    CMKSettingData& operator=(const CMKSettingData&) = delete;

    // The one settings object, made on first use (under a lock) for the
    // process's device; later calls answer the same object, whatever the
    // application changed in it.
    static std::shared_ptr<CMKSettingData> sharedSetting();
    // Forgets the shared object: the next sharedSetting makes a new one.
    static void releaseSharedSetting();
    // Whether the shared object exists, without making it.
    static bool hasSharedSetting();

    // The kit's resource folder: the kit bundle's folder with a "/" after it.
    static std::u16string kitResourceFolder();

    // Name under which the default Latin font is registered.
    const std::u16string& defaultAnsiFontFileName() const { return m_defaultAnsiFontFileName; }
    // Name under which the default Chinese font is registered.
    const std::u16string& defaultGBFontFileName() const { return m_defaultGBFontFileName; }
    // The default Latin font's file.
    const std::u16string& defaultAnsiFontFilePath() const { return m_defaultAnsiFontFilePath; }
    // The default Chinese font's file.
    const std::u16string& defaultGBFontFilePath() const { return m_defaultGBFontFilePath; }
    // Resolution handed to the engines' drawing devices.
    int32_t appDPI() const { return m_appDPI; }
    // Scale of reflowed pages.
    float dScale() const { return m_dScale; }
    // Page margins in points, for rendering and reflow.
    int32_t nMarginX() const { return m_nMarginX; }
    int32_t nMarginY() const { return m_nMarginY; }
    // Reflowed text.
    float lineSpace() const { return m_lineSpace; }
    float paraSpace() const { return m_paraSpace; }
    float firstLineIndent() const { return m_firstLineIndent; }
    int32_t textAlign() const { return m_textAlign; }
    int32_t nHyphenationLanguage() const { return m_nHyphenationLanguage; }
    // How blank lines of plain text are treated.
    int32_t blanklineStrategy() const { return m_blanklineStrategy; }
    // The reading view; setBoundryRect leaves pageSize alone (OrviaKitSetting sets both).
    const pf::CRect& boundryRect() const { return m_boundryRect; }
    // One page on screen.
    const pf::CSize& pageSize() const { return m_pageSize; }
    // 2 and 3 show two pages side by side.
    int32_t viewLayoutType() const { return m_viewLayoutType; }
    bool bEnableHorizontalPage() const { return m_bEnableHorizontalPage; }
    bool bEnableVerticalPage() const { return m_bEnableVerticalPage; }
    // Pages run from right to left.
    bool bDirectionReverse() const { return m_bDirectionReverse; }
    // A tap on the left also turns to the next page.
    bool bEnablePageLelf() const { return m_bEnablePageLelf; }
    int32_t animationType() const { return m_animationType; }
    // Brightness, used clamped to 0.2..1.0.
    float viewDegree() const { return m_viewDegree; }
    bool bEnableAjustLightDegreeByGesture() const { return m_bEnableAjustLightDegreeByGesture; }
    // The page background: a colour, else an image tiled or stretched.
    const std::optional<pf::CColor>& backgroundColor() const { return m_backgroundColor; }
    const pf::CImage& backgroundImage() const { return m_backgroundImage; }
    const std::optional<pf::CColor>& textColor() const { return m_textColor; }
    bool bStretch() const { return m_bStretch; }
    bool bNightMode() const { return m_bNightMode; }
    // Stored for the application, read by no part of the kit.
    int32_t mapStyle() const { return m_mapStyle; }
    // Pagination of reflowed books wanted or running.
    bool bEnablePagesBreak() const { return m_bEnablePagesBreak.load(); }
    // The open book's page-break table (first entry -1: none).
    const std::optional<std::vector<int64_t>>& pagesBreakInfo() const { return m_pagesBreakInfo; }
    // Where plain-text catalogues are cached.
    const std::u16string& directoryOfCatalog() const { return m_directoryOfCatalog; }
    // The selection handles' picture.
    const std::u16string& selectTextImagePath() const { return m_selectTextImagePath; }
    // The magnifier's picture.
    const std::u16string& selectMagicGlassImagePath() const { return m_selectMagicGlassImagePath; }
    // Each annotation kind's style.
    const std::shared_ptr<OrviaKitAnnObjectStyle>& highlightStyle() const { return m_highlightStyle; }
    const std::shared_ptr<OrviaKitAnnObjectStyle>& underlineStyle() const { return m_underlineStyle; }
    const std::shared_ptr<OrviaKitAnnObjectStyle>& deletelineStyle() const { return m_deletelineStyle; }
    const std::shared_ptr<OrviaKitAnnObjectStyle>& freehandStyle() const { return m_freehandStyle; }
    // Kept, read by no part of the kit.
    int32_t zoomLevels() const { return m_zoomLevels; }
    float zoomAmount() const { return m_zoomAmount; }
    bool isShowShadows() const { return m_isShowShadows; }
    float contentInset() const { return m_contentInset; }

    void setDefaultAnsiFontFileName(std::u16string v) { m_defaultAnsiFontFileName = std::move(v); }
    void setDefaultGBFontFileName(std::u16string v) { m_defaultGBFontFileName = std::move(v); }
    void setDefaultAnsiFontFilePath(std::u16string v) { m_defaultAnsiFontFilePath = std::move(v); }
    void setDefaultGBFontFilePath(std::u16string v) { m_defaultGBFontFilePath = std::move(v); }
    void setAppDPI(int32_t v) { m_appDPI = v; }
    void setDScale(float v) { m_dScale = v; }
    void setNMarginX(int32_t v) { m_nMarginX = v; }
    void setNMarginY(int32_t v) { m_nMarginY = v; }
    void setLineSpace(float v) { m_lineSpace = v; }
    void setParaSpace(float v) { m_paraSpace = v; }
    void setFirstLineIndent(float v) { m_firstLineIndent = v; }
    void setTextAlign(int32_t v) { m_textAlign = v; }
    void setNHyphenationLanguage(int32_t v) { m_nHyphenationLanguage = v; }
    void setBlanklineStrategy(int32_t v) { m_blanklineStrategy = v; }
    void setBoundryRect(pf::CRect v) { m_boundryRect = std::move(v); }
    void setPageSize(pf::CSize v) { m_pageSize = std::move(v); }
    void setViewLayoutType(int32_t v) { m_viewLayoutType = v; }
    void setBEnableHorizontalPage(bool v) { m_bEnableHorizontalPage = v; }
    void setBEnableVerticalPage(bool v) { m_bEnableVerticalPage = v; }
    void setBDirectionReverse(bool v) { m_bDirectionReverse = v; }
    void setBEnablePageLelf(bool v) { m_bEnablePageLelf = v; }
    void setAnimationType(int32_t v) { m_animationType = v; }
    void setViewDegree(float v) { m_viewDegree = v; }
    void setBEnableAjustLightDegreeByGesture(bool v) { m_bEnableAjustLightDegreeByGesture = v; }
    void setBackgroundColor(std::optional<pf::CColor> v) { m_backgroundColor = std::move(v); }
    void setBackgroundImage(pf::CImage v) { m_backgroundImage = std::move(v); }
    void setTextColor(std::optional<pf::CColor> v) { m_textColor = std::move(v); }
    void setBStretch(bool v) { m_bStretch = v; }
    void setBNightMode(bool v) { m_bNightMode = v; }
    void setMapStyle(int32_t v) { m_mapStyle = v; }
    void setBEnablePagesBreak(bool v) { m_bEnablePagesBreak.store(v); }
    void setPagesBreakInfo(std::optional<std::vector<int64_t>> v) { m_pagesBreakInfo = std::move(v); }
    void setDirectoryOfCatalog(std::u16string v) { m_directoryOfCatalog = std::move(v); }
    void setSelectTextImagePath(std::u16string v) { m_selectTextImagePath = std::move(v); }
    void setSelectMagicGlassImagePath(std::u16string v) { m_selectMagicGlassImagePath = std::move(v); }
    void setHighlightStyle(std::shared_ptr<OrviaKitAnnObjectStyle> v) { m_highlightStyle = std::move(v); }
    void setUnderlineStyle(std::shared_ptr<OrviaKitAnnObjectStyle> v) { m_underlineStyle = std::move(v); }
    void setDeletelineStyle(std::shared_ptr<OrviaKitAnnObjectStyle> v) { m_deletelineStyle = std::move(v); }
    void setFreehandStyle(std::shared_ptr<OrviaKitAnnObjectStyle> v) { m_freehandStyle = std::move(v); }
    void setZoomLevels(int32_t v) { m_zoomLevels = v; }
    void setZoomAmount(float v) { m_zoomAmount = v; }
    void setIsShowShadows(bool v) { m_isShowShadows = v; }
    void setContentInset(float v) { m_contentInset = v; }

private:
    std::u16string m_defaultAnsiFontFileName;
    std::u16string m_defaultGBFontFileName;
    std::u16string m_defaultAnsiFontFilePath;
    std::u16string m_defaultGBFontFilePath;
    int32_t m_appDPI = 0;
    float m_dScale = 1.0f;
    int32_t m_nMarginX = 0;
    int32_t m_nMarginY = 0;
    float m_lineSpace = 0;
    float m_paraSpace = 0;
    float m_firstLineIndent = 0;
    int32_t m_textAlign = 0;
    int32_t m_nHyphenationLanguage = 0;
    int32_t m_blanklineStrategy = 0;
    pf::CRect m_boundryRect;
    pf::CSize m_pageSize;
    int32_t m_viewLayoutType = 0;
    bool m_bEnableHorizontalPage = true;
    bool m_bEnableVerticalPage = false;
    bool m_bDirectionReverse = false;
    bool m_bEnablePageLelf = false;
    int32_t m_animationType = 0;
    float m_viewDegree = 0;
    bool m_bEnableAjustLightDegreeByGesture = false;
    std::optional<pf::CColor> m_backgroundColor;
    pf::CImage m_backgroundImage;
    std::optional<pf::CColor> m_textColor;
    bool m_bStretch = false;
    bool m_bNightMode = false;
    int32_t m_mapStyle = 0;
    // Cleared on the main thread while a pagination pass reads it.
    std::atomic<bool> m_bEnablePagesBreak{false};
    std::optional<std::vector<int64_t>> m_pagesBreakInfo;
    std::u16string m_directoryOfCatalog;
    std::u16string m_selectTextImagePath;
    std::u16string m_selectMagicGlassImagePath;
    std::shared_ptr<OrviaKitAnnObjectStyle> m_highlightStyle;
    std::shared_ptr<OrviaKitAnnObjectStyle> m_underlineStyle;
    std::shared_ptr<OrviaKitAnnObjectStyle> m_deletelineStyle;
    std::shared_ptr<OrviaKitAnnObjectStyle> m_freehandStyle;
    int32_t m_zoomLevels = 0;
    float m_zoomAmount = 0;
    bool m_isShowShadows = false;
    float m_contentInset = 0;
};
