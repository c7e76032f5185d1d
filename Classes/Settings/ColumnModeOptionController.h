// The option screen of the column mode of reflowed pages in landscape (one or two columns). The
// reading screen knows it by its class: a switch between fixed pages and reflowed text pops it, as its choices
// belong to the other mode.
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class ColumnModeOptionDelegate {
public:
    virtual ~ColumnModeOptionDelegate() = default;
    virtual void columnModeOptionChanged(int32_t value) = 0;
    virtual void columnModeOptionDone() = 0;
};

class ColumnModeOptionController : public COptionScreenWith<ColumnModeOptionDelegate> {
public:
    const char* ClassName() const override { return "ColumnModeOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_COLUMNMODE_SINGLE", u"STRING_SETTING_COLUMNMODE_DOUBLE"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_COLUMNMODE"; }
    std::string CellIdentifier() const override { return "ColumnModeOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(false, [row](auto& d) { d.columnModeOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.columnModeOptionDone(); });
    }
};
