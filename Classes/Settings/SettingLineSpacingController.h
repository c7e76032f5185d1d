// A line-spacing screen of three factors (1.0, 1.5, 2.0) reporting to one
// delegate, with a note above its rows; complete, though no screen opens
// it. Its Done button first leaves the screen, then tells the delegate.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <memory>

class LineSpacingDelegate {
public:
    virtual ~LineSpacingDelegate() = default;
    virtual void lineSpacingChanged(float value) = 0;
    virtual void lineSpacingDone() = 0;
};

class SettingLineSpacingController : public COptionScreenController {
public:
    void setDelegate(std::weak_ptr<LineSpacingDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<LineSpacingDelegate> delegate() const { return m_delegate.lock(); }
    static std::vector<float> RowValues() { return {1.0f, 1.5f, 2.0f}; }

    void doneButtonClicked() override;

    const char* ClassName() const override { return "SettingLineSpacingController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_READING_LINESPACING_1_0", u"STRING_SETTING_READING_LINESPACING_1_5",
                u"STRING_SETTING_READING_LINESPACING_2_0"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_LINESPACING"; }
    std::string CellIdentifier() const override { return "LineSpacingOptionCell"; }
    std::u16string HeaderKey() const override { return u"STRING_SETTING_READING_LINESPACING_HEADER"; }
    void SendChanged(int row) override;
    void SendDone() override;

private:
    std::weak_ptr<LineSpacingDelegate> m_delegate;
};
