// The option screen of the page-turn animation (none, flip, slide).
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

// Offers the page-turn animations and reports the tapped row's index as the setting's value. The
// base screen keeps the mark and calls SendChanged() or SendDone(), which pass the event to the
// data source alone.
class PageAnimationOptionDelegate {
public:
    virtual ~PageAnimationOptionDelegate() = default;
    virtual void pageAnimationOptionChanged(int32_t value) = 0;
    virtual void pageAnimationOptionDone() = 0;
};

class PageAnimationOptionController : public COptionScreenWith<PageAnimationOptionDelegate> {
public:
    const char* ClassName() const override { return "PageAnimationOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        // The order is part of the setting: flip is index 1 and is sent as 1, so moving a key
        // changes what a stored value means.
        return {u"STRING_SETTING_PAGEANIMATION_NONE", u"STRING_SETTING_PAGEANIMATION_FLIP",
                u"STRING_SETTING_PAGEANIMATION_SLIDE"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_PAGECURL"; }
    std::string CellIdentifier() const override { return "PageAnimationCell"; }
    void SendChanged(int row) override
    {
        // False leaves the parent out, even when one is set.
        Tell(false, [row](auto& d) { d.pageAnimationOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.pageAnimationOptionDone(); });
    }
};
