// The option screen of what a horizontal swipe does (nothing, a page turn); complete, though no
// screen opens it.
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class HorizontalGestureOptionDelegate {
public:
    virtual ~HorizontalGestureOptionDelegate() = default;
    virtual void horizontalGestureOptionChanged(int32_t value) = 0;
    virtual void horizontalGestureOptionDone() = 0;
};

class HorizontalGestureController : public COptionScreenWith<HorizontalGestureOptionDelegate> {
public:
    const char* ClassName() const override { return "HorizontalGestureController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_GESTURE_IGNORE", u"STRING_SETTING_GESTURE_TURNPAGE"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_HORIZONTAL_GESTURE"; }
    std::string CellIdentifier() const override { return "GestureOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(true, [row](auto& d) { d.horizontalGestureOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.horizontalGestureOptionDone(); });
    }
};
