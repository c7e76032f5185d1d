// The option screen of the page layout of fixed pages in landscape (single, fit width, double,
// double with a front page). The reading screen knows it by its class: a switch between fixed pages and reflowed
// text pops it, as its choices belong to the other mode.
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class PageLayoutOptionDelegate {
public:
    virtual ~PageLayoutOptionDelegate() = default;
    virtual void pageLayoutModeChanged(int32_t value) = 0;
    virtual void pageLayoutModeDone() = 0;
};

class PageLayoutOptionController : public COptionScreenWith<PageLayoutOptionDelegate> {
public:
    const char* ClassName() const override { return "PageLayoutOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_SINGLE", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_FITWIDTH",
                u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLE", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLEWITHFRONT"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_LANDSCAPE_PAGELAYOUT"; }
    std::string CellIdentifier() const override { return "PageLayoutOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(false, [row](auto& d) { d.pageLayoutModeChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.pageLayoutModeDone(); });
    }
};
