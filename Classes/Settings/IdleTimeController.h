// The option screen of how long the screen stays lit after the last touch (2, 4 or 6 minutes, or
// never): the index the application window turns into its idle time.
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class IdleTimeOptionDelegate {
public:
    virtual ~IdleTimeOptionDelegate() = default;
    virtual void IdleTimeOptionChanged(int32_t value) = 0;
    virtual void IdleTimeOptionDone() = 0;
};

class IdleTimeController : public COptionScreenWith<IdleTimeOptionDelegate> {
public:
    // The phone's Done button.
    void doneButtonFinished() { SendDone(); }
    const char* ClassName() const override { return "IdleTimeController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_IDLETIME_2", u"STRING_SETTING_IDLETIME_4", u"STRING_SETTING_IDLETIME_6",
                u"STRING_SETTING_IDLETIME_0"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_SCREENREMAINSLIT"; }
    std::string CellIdentifier() const override { return "GestureOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(false, [row](auto& d) { d.IdleTimeOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.IdleTimeOptionDone(); });
    }
};
