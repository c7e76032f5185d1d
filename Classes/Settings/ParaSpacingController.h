// The option screen of the paragraph spacing of reflowed text: 0.0 to 2.0
// in steps of 0.5 and, but for the TXT screen, the book's own spacing.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

// Lets the reader pick a paragraph spacing from five factors and reports the pick as a float.
// There is one protocol for each book format, with method names that differ, so a single object
// can implement more than one. The controller gives the base template the factors, their labels
// and the methods to call; the row is passed on as it is and the base does the routing.
class VELMReflowingParaSpacingDelegate {
public:
    virtual ~VELMReflowingParaSpacingDelegate() = default;
    virtual void velmReflowingParaSpacingChanged(float value) = 0;
    virtual void velmReflowingParaSpacingDone() = 0;
};
class TXTParaSpacingDelegate {
public:
    virtual ~TXTParaSpacingDelegate() = default;
    virtual void txtParaSpacingChanged(float value) = 0;
    virtual void txtParaSpacingDone() = 0;
};
class EPUBParaSpacingDelegate {
public:
    virtual ~EPUBParaSpacingDelegate() = default;
    virtual void ePubParaSpacingChanged(float value) = 0;
    virtual void ePubParaSpacingDone() = 0;
};

class ParaSpacingController : public CFormatSpacingController<VELMReflowingParaSpacingDelegate, TXTParaSpacingDelegate,
                                                              EPUBParaSpacingDelegate> {
public:
    const char* ClassName() const override { return "ParaSpacingController"; }

protected:
    // Index for index the partner of FactorKeys(): index 3 is 1.5 and its key ends in 1_5. A
    // factor added to one list alone would shift or lose a label. Multiples of 0.5 have exact
    // float forms, so comparing them for equality is reliable.
    std::vector<float> Factors() const override { return {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}; }
    std::vector<std::u16string> FactorKeys() const override
    {
        return {u"STRING_SETTING_READING_PARASPACING_0_0", u"STRING_SETTING_READING_PARASPACING_0_5",
                u"STRING_SETTING_READING_PARASPACING_1_0", u"STRING_SETTING_READING_PARASPACING_1_5",
                u"STRING_SETTING_READING_PARASPACING_2_0"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_PARASPACING"; }
    std::string CellIdentifier() const override { return "ParaSpacingOptionCell"; }
    void SendChanged(int row) override
    {
        // The methods follow the order of the template arguments, VELM, TXT, EPUB; RouteDone()
        // below takes its own in the same order.
        Route(row, &VELMReflowingParaSpacingDelegate::velmReflowingParaSpacingChanged,
              &TXTParaSpacingDelegate::txtParaSpacingChanged, &EPUBParaSpacingDelegate::ePubParaSpacingChanged);
    }
    void SendDone() override
    {
        RouteDone(&VELMReflowingParaSpacingDelegate::velmReflowingParaSpacingDone,
                  &TXTParaSpacingDelegate::txtParaSpacingDone, &EPUBParaSpacingDelegate::ePubParaSpacingDone);
    }
};
