// The settings of plain-text books: the font, alignment, line and paragraph
// spacing, blank lines, the first-line indent and the hyphenation language.
// Plain text has no spacing or alignment of its own to keep.
//
// Main thread only.
#pragma once

#include "Classes/Settings/BlankLineStrategyController.h"
#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/FormatSettingsController.h"
#include "Classes/Settings/HyphenationOptionController.h"
#include "Classes/Settings/LineSpacingController.h"
#include "Classes/Settings/ParaHeadSpacingController.h"
#include "Classes/Settings/ParaSpacingController.h"
#include "Classes/Settings/TextAlignOptionController.h"

class TXTSettingsDelegate {
public:
    virtual ~TXTSettingsDelegate() = default;
    virtual void txtSettingsDone() = 0;
};

class TXTSettingsController : public CFormatSettingsWith<TXTSettingsDelegate>,
                              public TXTFontListDelegate,
                              public TXTAlignOptionDelegate,
                              public TXTLineSpacingDelegate,
                              public TXTParaSpacingDelegate,
                              public TXTBlankLineStrategyDelegate,
                              public TXTParaHeadSpacingDelegate,
                              public HyphenationOptionDelegate {
public:
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_TXT"; }
    void doneButtonClicked() override
    {
        TellParent([](TXTSettingsDelegate& d) { d.txtSettingsDone(); });
    }

    // As the parent of the screens it opens: a change shows the rows again;
    // Done is the root's. The font list tells only the root of a deletion.
    void txtFontChanged(const std::u16string&, const std::u16string&) override { reloadRows(); }
    void txtFontDeleted(const std::u16string&) override { reloadRows(); }
    void txtFontDone() override {}
    void txtAlignOptionChanged(int32_t) override { reloadRows(); }
    void txtAlignOptionDone() override {}
    void txtLineSpacingChanged(float) override { reloadRows(); }
    void txtLineSpacingDone() override {}
    void txtParaSpacingChanged(float) override { reloadRows(); }
    void txtParaSpacingDone() override {}
    void txtBlankLineStrategyChanged(int32_t) override { reloadRows(); }
    void txtBlankLineStrategyDone() override {}
    void txtParaHeadSpacingChanged(int32_t) override { reloadRows(); }
    void txtParaHeadSpacingDone() override {}
    void hyphenationOptionChanged(int32_t) override { reloadRows(); }
    void hyphenationOptionDone() override {}

    const char* ClassName() const override { return "TXTSettingsController"; }

protected:
    std::vector<std::vector<CRow>> Sections() override;
};
