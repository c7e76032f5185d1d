// The option screen of the line spacing of reflowed text: 1.0, 1.25, 1.5,
// 2.0 and, but for the TXT screen, the book's own spacing.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

// Lets the reader pick one of four line spacing factors and reports the pick as a float. Each of
// the three book formats has its own protocol with its own method names, so one object can
// implement several of them without a clash. The controller supplies just the factors, their
// labels and the delegate methods, while the base template it derives from takes the row and does
// the routing.
class VELMReflowingLineSpacingDelegate {
public:
    virtual ~VELMReflowingLineSpacingDelegate() = default;
    virtual void velmReflowingLineSpacingChanged(float value) = 0;
    virtual void velmReflowingLineSpacingDone() = 0;
};
class TXTLineSpacingDelegate {
public:
    virtual ~TXTLineSpacingDelegate() = default;
    virtual void txtLineSpacingChanged(float value) = 0;
    virtual void txtLineSpacingDone() = 0;
};
class EPUBLineSpacingDelegate {
public:
    virtual ~EPUBLineSpacingDelegate() = default;
    virtual void ePubLineSpacingChanged(float value) = 0;
    virtual void ePubLineSpacingDone() = 0;
};

class LineSpacingController : public CFormatSpacingController<VELMReflowingLineSpacingDelegate, TXTLineSpacingDelegate,
                                                              EPUBLineSpacingDelegate> {
public:
    const char* ClassName() const override { return "LineSpacingController"; }

protected:
    // Paired with FactorKeys() by index, so a change to one list needs the same change in the
    // other: index 1 is 1.25 and its key ends in 1_25. The four factors have exact float forms.
    std::vector<float> Factors() const override { return {1.0f, 1.25f, 1.5f, 2.0f}; }
    std::vector<std::u16string> FactorKeys() const override
    {
        return {u"STRING_SETTING_READING_LINESPACING_1_0", u"STRING_SETTING_READING_LINESPACING_1_25",
                u"STRING_SETTING_READING_LINESPACING_1_5", u"STRING_SETTING_READING_LINESPACING_2_0"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_LINESPACING"; }
    std::string CellIdentifier() const override { return "LineSpacingOptionCell"; }
    void SendChanged(int row) override
    {
        // The method pointers stand in the order of the template arguments: VELM, TXT, EPUB.
        Route(row, &VELMReflowingLineSpacingDelegate::velmReflowingLineSpacingChanged,
              &TXTLineSpacingDelegate::txtLineSpacingChanged, &EPUBLineSpacingDelegate::ePubLineSpacingChanged);
    }
    void SendDone() override
    {
        RouteDone(&VELMReflowingLineSpacingDelegate::velmReflowingLineSpacingDone,
                  &TXTLineSpacingDelegate::txtLineSpacingDone, &EPUBLineSpacingDelegate::ePubLineSpacingDone);
    }
};
