// The settings of PDF books: the font that stands in for a font a PDF does
// not carry.
//
// Main thread only.
#pragma once

#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/FormatSettingsController.h"

class PDFSettingsDelegate {
public:
    virtual ~PDFSettingsDelegate() = default;
    virtual void pdfSettingsDone() = 0;
};

class PDFSettingsController : public CFormatSettingsWith<PDFSettingsDelegate>, public PDFFontListDelegate {
public:
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_PDF"; }
    void doneButtonClicked() override
    {
        TellParent([](PDFSettingsDelegate& d) { d.pdfSettingsDone(); });
    }

    // As the parent of the font list: a choice shows the row again; Done is
    // the root's. The font list tells only the root of a deletion.
    void pdfDefaultFontChanged(const std::u16string&, const std::u16string&) override { reloadRows(); }
    void pdfDefaultFontDeleted(const std::u16string&) override { reloadRows(); }
    void pdfDefaultFontDone() override {}

    const char* ClassName() const override { return "PDFSettingsController"; }

protected:
    std::vector<std::vector<CRow>> Sections() override;
    std::u16string FooterKey(int section) const override
    {
        return section == 0 ? u"STRING_SETTING_PDF_DEFAULT_FONT_TIP" : std::u16string();
    }
};
