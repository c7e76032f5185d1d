// The option screen of how a plain-text book's blank lines are laid out (as they stand, a run as one,
// all dropped).
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class TXTBlankLineStrategyDelegate {
public:
    virtual ~TXTBlankLineStrategyDelegate() = default;
    virtual void txtBlankLineStrategyChanged(int32_t value) = 0;
    virtual void txtBlankLineStrategyDone() = 0;
};

class BlankLineStrategyController : public COptionScreenWith<TXTBlankLineStrategyDelegate> {
public:
    const char* ClassName() const override { return "BlankLineStrategyController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_READING_BLANKLINE_STRATEGY_COPY", u"STRING_SETTING_READING_BLANKLINE_STRATEGY_SINGLE",
                u"STRING_SETTING_READING_BLANKLINE_STRATEGY_IGNOREALL"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_BLANKLINE_STRATEGY"; }
    std::string CellIdentifier() const override { return "BlankLineStrategyOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(true, [row](auto& d) { d.txtBlankLineStrategyChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.txtBlankLineStrategyDone(); });
    }
};
