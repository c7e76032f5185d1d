// The option screen of the hyphenation language of reflowed text (none, English, German, automatic),
// one setting shared by every format whichever format screen opens it.
// A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>

class HyphenationOptionDelegate {
public:
    virtual ~HyphenationOptionDelegate() = default;
    virtual void hyphenationOptionChanged(int32_t value) = 0;
    virtual void hyphenationOptionDone() = 0;
};

class HyphenationOptionController : public COptionScreenWith<HyphenationOptionDelegate> {
public:
    const char* ClassName() const override { return "HyphenationOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_READING_HYPHENATION_NONE", u"STRING_SETTING_READING_HYPHENATION_ENGLISH",
                u"STRING_SETTING_READING_HYPHENATION_GERMAN", u"STRING_SETTING_READING_HYPHENATION_AUTO"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_HYPHENATION"; }
    std::string CellIdentifier() const override { return "HyphenationOptionCell"; }
    void SendChanged(int row) override
    {
        Tell(true, [row](auto& d) { d.hyphenationOptionChanged(row); });
    }
    void SendDone() override
    {
        TellDataSource([](auto& d) { d.hyphenationOptionDone(); });
    }

public:
    // The opening format screen (0 TXT, 1 VELM, 2 EPUB); nothing reads it.
    void setCallId(int32_t callId) { m_callId = callId; }
    int32_t callId() const { return m_callId; }

private:
    int32_t m_callId = 0;
};
