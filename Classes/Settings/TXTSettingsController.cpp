/*
 * Describes the plain-text settings as data: one section of seven rows, from the font to the
 * hyphenation language. A row pairs a function that reads its present value from the book settings
 * with one that opens the screen for changing it. The spacing, alignment, blank-line and indent
 * screens get the settings root as data source and this controller as parent, whose callbacks in
 * the header reload the rows after a change.
 */
#include "Classes/Settings/TXTSettingsController.h"

#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/UACellBackgroundView.h"

// The value functions capture nothing and read the settings handed to them, so they give the
// present value at each call. The opening functions capture this, so the returned rows must not be
// used after the controller is gone. Hyphenation is read from the settings themselves and not from
// txtData, unlike the other six.
std::vector<std::vector<CFormatSettingsController::CRow>> TXTSettingsController::Sections()
{
    using D = const BookSettingData&;
    using V = std::optional<std::u16string>;
    using S = std::shared_ptr<pf::CViewController>;
    // Positions follow the order of the rows: the first is top, the last bottom, the five between
    // them middle. A row added at either end means changing its neighbour to middle.
    constexpr int32_t kTop = UACellBackgroundView::kPositionTop;
    constexpr int32_t kMiddle = UACellBackgroundView::kPositionMiddle;
    constexpr int32_t kBottom = UACellBackgroundView::kPositionBottom;
    // Tells the two kinds of value apart: the font row gives text to show as it is, the others
    // give a string key.
    constexpr bool kKey = true;
    constexpr bool kText = false;
    constexpr ESubtitle kRight = ESubtitle::kNever;
    return {{
        {u"STRING_SETTING_READING_FONT_CHS", "ChsFontCell", kTop, kRight,
         [](D s) -> V { return FontText(*s.txtData->defaultFont); }, kText,
         [this](D s) -> S { return OpenFontList(FontListController::kTXT, *s.txtData->defaultFont); }},
        {u"STRING_SETTING_READING_ALIGN", "AlignCell", kMiddle, kRight,
         [](D s) -> V { return AlignKey(s.txtData->alignType, false); }, kKey,
         [this](D s) -> S {
             auto screen = std::make_shared<TextAlignOptionController>();
             // With this caller the alignment screen offers four rows instead of five and reports
             // through its TXT delegates.
             screen->setCallerID(TextAlignOptionController::kTXTCaller);
             screen->setDelegateDataSourceForTXT(settingViewController());
             screen->setDelegateParentControllerForTXT(Self<TXTAlignOptionDelegate>());
             // An alignment is stored as its row index, so it marks the row directly: 3 marks the
             // fourth row, justified.
             MarkOption(*screen, u"STRING_SETTING_READING_ALIGN", s.txtData->alignType);
             return screen;
         }},
        {u"STRING_SETTING_READING_LINESPACING", "LineSpacingCell", kMiddle, kRight,
         [](D s) -> V { return LineSpacingKey(s.txtData->lineSpacing, false); }, kKey,
         [this](D s) -> S {
             auto screen = std::make_shared<LineSpacingController>();
             screen->setCallerID(LineSpacingController::kTXTCaller);
             screen->setDelegateDataSourceForTXT(settingViewController());
             screen->setDelegateParentControllerForTXT(Self<TXTLineSpacingDelegate>());
             // Line spacing is stored as an amount and not as a row, so the screen has to look up
             // the matching row. Paragraph spacing below works the same way.
             MarkOption(*screen, u"STRING_SETTING_READING_LINESPACING", screen->RowOfValue(s.txtData->lineSpacing));
             return screen;
         }},
        {u"STRING_SETTING_READING_PARASPACING", "ParaSpacingCell", kMiddle, kRight,
         [](D s) -> V { return ParaSpacingKey(s.txtData->paraSpacing, false); }, kKey,
         [this](D s) -> S {
             auto screen = std::make_shared<ParaSpacingController>();
             screen->setCallerID(ParaSpacingController::kTXTCaller);
             screen->setDelegateDataSourceForTXT(settingViewController());
             screen->setDelegateParentControllerForTXT(Self<TXTParaSpacingDelegate>());
             MarkOption(*screen, u"STRING_SETTING_READING_PARASPACING", screen->RowOfValue(s.txtData->paraSpacing));
             return screen;
         }},
        {u"STRING_SETTING_READING_BLANKLINE_STRATEGY", "BlankLineStrategyCell", kMiddle, kRight,
         [](D s) -> V { return BlankLineKey(s.txtData->blankLineStrategy); }, kKey,
         [this](D s) -> S {
             // This screen takes no caller number, and its delegate setters are not split by
             // format.
             auto screen = std::make_shared<BlankLineStrategyController>();
             screen->setDelegateDataSource(settingViewController());
             screen->setDelegateParentController(Self<TXTBlankLineStrategyDelegate>());
             MarkOption(*screen, u"STRING_SETTING_READING_BLANKLINE_STRATEGY", s.txtData->blankLineStrategy);
             return screen;
         }},
        {u"STRING_SETTING_READING_FIRST_LINE_INDENT", "ParaHeadSpacingCell", kMiddle, kRight,
         [](D s) -> V { return FirstLineIndentKey(s.txtData->firstLineIndentId); }, kKey,
         [this](D s) -> S {
             auto screen = std::make_shared<ParaHeadSpacingController>();
             screen->setCallerID(ParaHeadSpacingController::kTXTCaller);
             screen->setDelegateDataSourceForTXT(settingViewController());
             screen->setDelegateParentControllerForTXT(Self<TXTParaHeadSpacingDelegate>());
             // The stored indent is an id that serves as the row, with no lookup as for the
             // spacings.
             MarkOption(*screen, u"STRING_SETTING_READING_FIRST_LINE_INDENT", s.txtData->firstLineIndentId);
             return screen;
         }},
        {u"STRING_SETTING_READING_HYPHENATION", "HyphenationCell", kBottom, kRight,
         [](D s) -> V { return HyphenationKey(s.hyphenationLanguage); }, kKey,
         [this](D s) -> S { return OpenHyphenation(kHyphenationCallTXT, s); }},
    }};
}
