// The settings of EPUB books: the Chinese and the Latin font, alignment,
// line and paragraph spacing, the first-line indent (the book's own value
// among each) and the hyphenation language.
//
// Main thread only.
#pragma once

#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/FormatSettingsController.h"
#include "Classes/Settings/HyphenationOptionController.h"
#include "Classes/Settings/LineSpacingController.h"
#include "Classes/Settings/ParaHeadSpacingController.h"
#include "Classes/Settings/ParaSpacingController.h"
#include "Classes/Settings/TextAlignOptionController.h"

// Told when Done is tapped on the EPUB settings screen itself. Done on a font list opened from it
// goes to that list's data source instead.
class EPUBSettingsDelegate {
public:
    virtual ~EPUBSettingsDelegate() = default;
    virtual void ePubSettingsDone() = 0;
};

// Carries one interface for each kind of screen its rows open, because those screens report to it
// as their parent. A new row with a screen of its own needs its interface here, a change handler
// that reloads the rows, and an entry in Sections().
class EPubSettingsController : public CFormatSettingsWith<EPUBSettingsDelegate>,
                               public EPUBFontListCnDelegate,
                               public EPUBFontListEnDelegate,
                               public EPUBAlignOptionDelegate,
                               public EPUBLineSpacingDelegate,
                               public EPUBParaSpacingDelegate,
                               public EPUBParaHeadSpacingDelegate,
                               public HyphenationOptionDelegate {
public:
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_EPUB"; }
    void doneButtonClicked() override
    {
        TellParent([](EPUBSettingsDelegate& d) { d.ePubSettingsDone(); });
    }

    // As the parent of the screens it opens: a change shows the rows again;
    // Done is the root's.
    void ePubDefaultFontCnChanged(const std::u16string&, const std::u16string&) override { reloadRows(); }
    // The font list sends this after removing the file and after telling its data source, so the
    // reloaded rows read settings the data source has already dealt with.
    void ePubDefaultFontCnDeleted(const std::u16string&) override { reloadRows(); }
    void ePubDefaultFontCnDone() override {}
    void ePubDefaultFontEnChanged(const std::u16string&, const std::u16string&) override { reloadRows(); }
    void ePubDefaultFontEnDeleted(const std::u16string&) override { reloadRows(); }
    void ePubDefaultFontEnDone() override {}
    void ePubAlignOptionChanged(int32_t) override { reloadRows(); }
    void ePubAlignOptionDone() override {}
    // The new value is ignored: each row's text is read from the settings record again, which
    // therefore has to hold the change before this call.
    void ePubLineSpacingChanged(float) override { reloadRows(); }
    void ePubLineSpacingDone() override {}
    void ePubParaSpacingChanged(float) override { reloadRows(); }
    void ePubParaSpacingDone() override {}
    void ePubParaHeadSpacingChanged(int32_t) override { reloadRows(); }
    void ePubParaHeadSpacingDone() override {}
    void hyphenationOptionChanged(int32_t) override { reloadRows(); }
    void hyphenationOptionDone() override {}

    const char* ClassName() const override { return "EPubSettingsController"; }

protected:
    std::vector<std::vector<CRow>> Sections() override;
    // Only the font group, section 0, has a tip below it; the layout group gets an empty key.
    std::u16string FooterKey(int section) const override
    {
        return section == 0 ? u"STRING_SETTING_VELM_DEFAULT_FONT_TIP" : std::u16string();
    }
};
