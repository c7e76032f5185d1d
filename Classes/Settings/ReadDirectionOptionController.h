// The option screen of the side from which a book begins (left, right);
// complete, though no screen opens it. It builds its view its own way: a
// system Done button on its navigation item, on a phone only the table, on
// a tablet its own header over the popover background. A row's value is its
// index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class ReadDirectionOptionDelegate {
public:
    virtual ~ReadDirectionOptionDelegate() = default;
    virtual void readDirectionOptionChanged(int32_t value) = 0;
    virtual void readDirectionOptionDone() = 0;
};

class ReadDirectionOptionController : public COptionScreenWith<ReadDirectionOptionDelegate> {
public:
    // The navigation item's Done button.
    void doneButtonClicked() override { SendDone(); }

    const char* ClassName() const override { return "ReadDirectionOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_READ_DIRECTION_LEFTBEGIN", u"STRING_SETTING_READ_DIRECTION_RIGHTBEGIN"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READ_DIRECTION"; }
    std::string CellIdentifier() const override { return "ReadDirectionCell"; }
    void SendChanged(int row) override
    {
        Tell(true, [row](auto& d) { d.readDirectionOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.readDirectionOptionDone(); });
    }
    bool StylesCellsFully() const override { return false; }
    void ViewDidLoad() override;
};
