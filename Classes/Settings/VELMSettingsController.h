// The settings of reflowed VELM books: the Chinese and the Latin font, line
// and paragraph spacing (the book's own spacing among them) and the
// hyphenation language.
//
// Main thread only.
#pragma once

#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/FormatSettingsController.h"
#include "Classes/Settings/HyphenationOptionController.h"
#include "Classes/Settings/LineSpacingController.h"
#include "Classes/Settings/ParaSpacingController.h"

class VELMSettingsDelegate {
public:
    virtual ~VELMSettingsDelegate() = default;
    virtual void velmSettingsDone() = 0;
};

class VELMSettingsController : public CFormatSettingsWith<VELMSettingsDelegate>,
                               public VELMFontListCnDelegate,
                               public VELMFontListEnDelegate,
                               public VELMReflowingLineSpacingDelegate,
                               public VELMReflowingParaSpacingDelegate,
                               public HyphenationOptionDelegate {
public:
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_VELM"; }
    void doneButtonClicked() override
    {
        TellParent([](VELMSettingsDelegate& d) { d.velmSettingsDone(); });
    }

    // As the parent of the screens it opens: a change shows the rows again;
    // Done is the root's.
    void velmDefaultFontCnChanged(const std::u16string&, const std::u16string&) override { reloadRows(); }
    void velmDefaultFontCnDeleted(const std::u16string&) override { reloadRows(); }
    void velmDefaultFontCnDone() override {}
    void velmDefaultFontEnChanged(const std::u16string&, const std::u16string&) override { reloadRows(); }
    void velmDefaultFontEnDeleted(const std::u16string&) override { reloadRows(); }
    void velmDefaultFontEnDone() override {}
    void velmReflowingLineSpacingChanged(float) override { reloadRows(); }
    void velmReflowingLineSpacingDone() override {}
    void velmReflowingParaSpacingChanged(float) override { reloadRows(); }
    void velmReflowingParaSpacingDone() override {}
    void hyphenationOptionChanged(int32_t) override { reloadRows(); }
    void hyphenationOptionDone() override {}

    const char* ClassName() const override { return "VELMSettingsController"; }

protected:
    std::vector<std::vector<CRow>> Sections() override;
    std::u16string FooterKey(int section) const override
    {
        return section == 0 ? u"STRING_SETTING_VELM_DEFAULT_FONT_TIP" : std::u16string();
    }
};
