// The option screen of which page a tap on the page's left side shows (previous, next), with a
// note under its rows.
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class PressPageLeftOptionDelegate {
public:
    virtual ~PressPageLeftOptionDelegate() = default;
    virtual void pressPageLeftOptionChanged(int32_t value) = 0;
    virtual void pressPageLeftOptionDone() = 0;
};

class PressPageLeftOptionController : public COptionScreenWith<PressPageLeftOptionDelegate> {
public:
    const char* ClassName() const override { return "PressPageLeftOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_PRESSPAGELEFT_PREVIOUS", u"STRING_SETTING_PRESSPAGELEFT_NEXT"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_PRESSPAGELEFT"; }
    std::string CellIdentifier() const override { return "PressPageLeftCell"; }
    void SendChanged(int row) override
    {
        Tell(false, [row](auto& d) { d.pressPageLeftOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.pressPageLeftOptionDone(); });
    }

protected:
    std::u16string FooterKey() const override { return u"STRING_SETTING_PRESSPAGELEFT_PROMPT"; }
};
