/*
 * Builds the two groups of rows of the VELM settings: the fonts, then spacing and hyphenation.
 * Each row pairs a function that reads its present value from the settings passed in with one that
 * makes the screen to change it. Those screens report back to this controller, which reloads the
 * rows so that the value functions run on the changed settings.
 */
#include "Classes/Settings/VELMSettingsController.h"

#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/UACellBackgroundView.h"

std::vector<std::vector<CFormatSettingsController::CRow>> VELMSettingsController::Sections()
{
    using D = const BookSettingData&;
    using V = std::optional<std::u16string>;
    using S = std::shared_ptr<pf::CViewController>;
    // The positions are given by hand and must match the order of the rows: a row added after the
    // hyphenation row takes kBottom, and that row becomes kMiddle.
    constexpr int32_t kTop = UACellBackgroundView::kPositionTop;
    constexpr int32_t kMiddle = UACellBackgroundView::kPositionMiddle;
    constexpr int32_t kBottom = UACellBackgroundView::kPositionBottom;
    // Tells whether the value function before it gives a string key, as for the spacings, or ready
    // text, as for a font name.
    constexpr bool kKey = true;
    constexpr bool kText = false;
    // The order of the groups matters too: FooterKey puts the font tip under section 0. The
    // functions that open screens capture this, so the rows must not be used after the controller
    // is gone.
    return {
        {
            {u"STRING_SETTING_VELM_DEFAULT_FONTCN", "ChsDefaultFontCell", kTop, ESubtitle::kEnglishOrJapanese,
             [](D s) -> V { return FontText(*s.velmData->defaultFontCn); }, kText,
             [this](D s) -> S { return OpenFontList(FontListController::kVELMCn, *s.velmData->defaultFontCn); }},
            {u"STRING_SETTING_VELM_DEFAULT_FONTEN", "EngDefaultFontCell", kBottom, ESubtitle::kEnglishOrJapanese,
             [](D s) -> V { return FontText(*s.velmData->defaultFontEn); }, kText,
             [this](D s) -> S { return OpenFontList(FontListController::kVELMEn, *s.velmData->defaultFontEn); }},
        },
        {
            {u"STRING_SETTING_READING_REFLOWING_LINESPACING", "LineSpacingCell", kTop, ESubtitle::kEnglish,
             [](D s) -> V { return LineSpacingKey(s.velmData->lineSpacing, true); }, kKey,
             [this](D s) -> S {
                 auto screen = std::make_shared<LineSpacingController>();
                 screen->setCallerID(LineSpacingController::kVELMCaller);
                 screen->setDelegateDataSourceForVELM(settingViewController());
                 screen->setDelegateParentControllerForVELM(Self<VELMReflowingLineSpacingDelegate>());
                 // The screen itself turns the stored spacing into a row, so it has to exist
                 // before its present option can be marked.
                 MarkOption(*screen, u"STRING_SETTING_READING_REFLOWING_LINESPACING",
                            screen->RowOfValue(s.velmData->lineSpacing));
                 return screen;
             }},
            {u"STRING_SETTING_READING_REFLOWING_PARASPACING", "ParaSpacingCell", kMiddle, ESubtitle::kEnglish,
             [](D s) -> V { return ParaSpacingKey(s.velmData->paraSpacing, true); }, kKey,
             [this](D s) -> S {
                 auto screen = std::make_shared<ParaSpacingController>();
                 screen->setCallerID(ParaSpacingController::kVELMCaller);
                 screen->setDelegateDataSourceForVELM(settingViewController());
                 screen->setDelegateParentControllerForVELM(Self<VELMReflowingParaSpacingDelegate>());
                 MarkOption(*screen, u"STRING_SETTING_READING_REFLOWING_PARASPACING",
                            screen->RowOfValue(s.velmData->paraSpacing));
                 return screen;
             }},
            {u"STRING_SETTING_READING_HYPHENATION", "HyphenationCell", kBottom, ESubtitle::kEnglish,
             [](D s) -> V { return HyphenationKey(s.hyphenationLanguage); }, kKey,
             [this](D s) -> S { return OpenHyphenation(kHyphenationCallVELM, s); }},
        },
    };
}
