/*
 * Describes the PDF settings page as one section with a single row, which shows the default font
 * and opens the font list on it.
 */
#include "Classes/Settings/PDFSettingsController.h"

#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/UACellBackgroundView.h"

std::vector<std::vector<CFormatSettingsController::CRow>> PDFSettingsController::Sections()
{
    using D = const BookSettingData&;
    using V = std::optional<std::u16string>;
    using S = std::shared_ptr<pf::CViewController>;
    // Both lambdas read the font from the settings passed at call time; pdfData and defaultFont
    // must be set by then.
    return {{
        {u"STRING_SETTING_PDF_DEFAULT_FONT", "DefaultFontCell", UACellBackgroundView::kPositionSingle,
         ESubtitle::kNever, [](D s) -> V { return FontText(*s.pdfData->defaultFont); }, false,
         [this](D s) -> S { return OpenFontList(FontListController::kPDF, *s.pdfData->defaultFont); }},
    }};
}
