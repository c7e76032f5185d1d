// The option screen of what a vertical swipe does (nothing, the brightness, a page turn).
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class VerticalGestureOptionDelegate {
public:
    virtual ~VerticalGestureOptionDelegate() = default;
    virtual void verticalGestureOptionChanged(int32_t value) = 0;
    virtual void verticalGestureOptionDone() = 0;
};

class VerticalGestureController : public COptionScreenWith<VerticalGestureOptionDelegate> {
public:
    const char* ClassName() const override { return "VerticalGestureController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_GESTURE_IGNORE", u"STRING_SETTING_GESTURE_ADJUSTLIGHT",
                u"STRING_SETTING_GESTURE_TURNPAGE"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_VERTICAL_GESTURE"; }
    std::string CellIdentifier() const override { return "GestureOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(false, [row](auto& d) { d.verticalGestureOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.verticalGestureOptionDone(); });
    }
};
