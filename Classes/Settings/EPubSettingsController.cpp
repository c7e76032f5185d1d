/*
 * Builds the rows of the EPUB settings list in two groups: the two default fonts, then five layout
 * choices ending with hyphenation. Each row pairs a function that reads its shown value from the
 * settings record with one that makes the screen opened for it. A layout screen gets its caller
 * ID, the settings root as data source and this controller as parent, and then the row to mark.
 * The openers hold a bare pointer to this controller, so the returned rows must not be used after
 * it is gone.
 */
#include "Classes/Settings/EPubSettingsController.h"

#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/UACellBackgroundView.h"

std::vector<std::vector<CFormatSettingsController::CRow>> EPubSettingsController::Sections()
{
    using D = const BookSettingData&;
    using V = std::optional<std::u16string>;
    using S = std::shared_ptr<pf::CViewController>;
    // The position follows a row's place in its group, so adding or moving a first or last row
    // means changing its neighbour's position too.
    constexpr int32_t kTop = UACellBackgroundView::kPositionTop;
    constexpr int32_t kMiddle = UACellBackgroundView::kPositionMiddle;
    constexpr int32_t kBottom = UACellBackgroundView::kPositionBottom;
    // Says what a row's value function returns: kText goes with the font rows, whose text is a
    // font's name, and kKey with the rows that return the key of a string.
    constexpr bool kKey = true;
    constexpr bool kText = false;
    return {
        {
            {u"STRING_SETTING_VELM_DEFAULT_FONTCN", "ChsDefaultFontCell", kTop, ESubtitle::kEnglishOrJapanese,
             [](D s) -> V { return FontText(*s.epubData->defaultFontCn); }, kText,
             [this](D s) -> S { return OpenFontList(FontListController::kEPUBCn, *s.epubData->defaultFontCn); }},
            {u"STRING_SETTING_VELM_DEFAULT_FONTEN", "EngDefaultFontCell", kBottom, ESubtitle::kEnglishOrJapanese,
             [](D s) -> V { return FontText(*s.epubData->defaultFontEn); }, kText,
             [this](D s) -> S { return OpenFontList(FontListController::kEPUBEn, *s.epubData->defaultFontEn); }},
        },
        {
            {u"STRING_SETTING_READING_ALIGN", "AlignCell", kTop, ESubtitle::kNever,
             [](D s) -> V { return AlignKey(s.epubData->alignType, true); }, kKey,
             [this](D s) -> S {
                 // The caller ID and the two EPUB receivers belong together: the same screen class
                 // serves other formats as well, and the ID names the one it is opened for.
                 auto screen = std::make_shared<TextAlignOptionController>();
                 screen->setCallerID(TextAlignOptionController::kEPUBCaller);
                 screen->setDelegateDataSourceForEPUB(settingViewController());
                 screen->setDelegateParentControllerForEPUB(Self<EPUBAlignOptionDelegate>());
                 // The alignment's stored number is used directly as the row to mark.
                 MarkOption(*screen, u"STRING_SETTING_READING_ALIGN", s.epubData->alignType);
                 return screen;
             }},
            {u"STRING_SETTING_READING_LINESPACING", "LineSpacingCell", kMiddle, ESubtitle::kNever,
             [](D s) -> V { return LineSpacingKey(s.epubData->lineSpacing, true); }, kKey,
             [this](D s) -> S {
                 auto screen = std::make_shared<LineSpacingController>();
                 screen->setCallerID(LineSpacingController::kEPUBCaller);
                 screen->setDelegateDataSourceForEPUB(settingViewController());
                 screen->setDelegateParentControllerForEPUB(Self<EPUBLineSpacingDelegate>());
                 // The stored line spacing is a measure and not a row number, so the screen itself
                 // finds the row that stands for it.
                 MarkOption(*screen, u"STRING_SETTING_READING_LINESPACING",
                            screen->RowOfValue(s.epubData->lineSpacing));
                 return screen;
             }},
            {u"STRING_SETTING_READING_PARASPACING", "ParaSpacingCell", kMiddle, ESubtitle::kNever,
             [](D s) -> V { return ParaSpacingKey(s.epubData->paraSpacing, true); }, kKey,
             [this](D s) -> S {
                 auto screen = std::make_shared<ParaSpacingController>();
                 screen->setCallerID(ParaSpacingController::kEPUBCaller);
                 screen->setDelegateDataSourceForEPUB(settingViewController());
                 screen->setDelegateParentControllerForEPUB(Self<EPUBParaSpacingDelegate>());
                 // As with line spacing, the value has to be turned into a row before it can be
                 // marked.
                 MarkOption(*screen, u"STRING_SETTING_READING_PARASPACING",
                            screen->RowOfValue(s.epubData->paraSpacing));
                 return screen;
             }},
            {u"STRING_SETTING_READING_FIRST_LINE_INDENT", "ParaHeadSpacingCell", kMiddle, ESubtitle::kNever,
             [](D s) -> V { return FirstLineIndentKey(s.epubData->firstLineIndentId); }, kKey,
             [this](D s) -> S {
                 auto screen = std::make_shared<ParaHeadSpacingController>();
                 screen->setCallerID(ParaHeadSpacingController::kEPUBCaller);
                 screen->setDelegateDataSourceForEPUB(settingViewController());
                 screen->setDelegateParentControllerForEPUB(Self<EPUBParaHeadSpacingDelegate>());
                 // The indent is stored as an id that is also its row, so it needs no RowOfValue.
                 MarkOption(*screen, u"STRING_SETTING_READING_FIRST_LINE_INDENT", s.epubData->firstLineIndentId);
                 return screen;
             }},
            {u"STRING_SETTING_READING_HYPHENATION", "HyphenationCell", kBottom, ESubtitle::kNever,
             [](D s) -> V { return HyphenationKey(s.hyphenationLanguage); }, kKey,
             [this](D s) -> S { return OpenHyphenation(kHyphenationCallEPUB, s); }},
        },
    };
}
