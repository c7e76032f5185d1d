// The option screen of the text alignment of reflowed text that the TXT
// and EPUB screens open (callers 0 and 1): left, centred, right, justified
// and, for the EPUB screen only, the book's own alignment. A row's value is
// its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

#include <cstdint>

// The value sent is the index of the chosen row, 0 to 3 for this caller.
class TXTAlignOptionDelegate {
public:
    virtual ~TXTAlignOptionDelegate() = default;
    virtual void txtAlignOptionChanged(int32_t value) = 0;
    virtual void txtAlignOptionDone() = 0;
};
// Same shape as the TXT interface but with its own method names, so one class can implement both
// and still tell which format changed. Its values run to 4, the book's own alignment.
class EPUBAlignOptionDelegate {
public:
    virtual ~EPUBAlignOptionDelegate() = default;
    virtual void ePubAlignOptionChanged(int32_t value) = 0;
    virtual void ePubAlignOptionDone() = 0;
};

// One screen serves two formats. The caller number decides how many rows there are and which pair
// of delegates hears of a change, so it has to be set before the rows are asked for.
class TextAlignOptionController : public CSpacingOptionController {
public:
    static constexpr int32_t kTXTCaller = 0;
    static constexpr int32_t kEPUBCaller = 1;

    // The delegates are kept weakly; the getters below return null once the object behind them is
    // gone.
    void setDelegateDataSourceForTXT(std::weak_ptr<TXTAlignOptionDelegate> d) { m_txt.dataSource = std::move(d); }
    void setDelegateParentControllerForTXT(std::weak_ptr<TXTAlignOptionDelegate> d) { m_txt.parent = std::move(d); }
    void setDelegateDataSourceForEPUB(std::weak_ptr<EPUBAlignOptionDelegate> d) { m_epub.dataSource = std::move(d); }
    void setDelegateParentControllerForEPUB(std::weak_ptr<EPUBAlignOptionDelegate> d) { m_epub.parent = std::move(d); }
    std::shared_ptr<TXTAlignOptionDelegate> delegateDataSourceForTXT() const { return m_txt.dataSource.lock(); }
    std::shared_ptr<TXTAlignOptionDelegate> delegateParentControllerForTXT() const { return m_txt.parent.lock(); }
    std::shared_ptr<EPUBAlignOptionDelegate> delegateDataSourceForEPUB() const { return m_epub.dataSource.lock(); }
    std::shared_ptr<EPUBAlignOptionDelegate> delegateParentControllerForEPUB() const { return m_epub.parent.lock(); }

    // Must match RowKeys in length and order, since a row is described by the entry at the same
    // index in both.
    std::vector<float> RowValues() const override
    {
        if (callerID() == kTXTCaller)
            return {0, 1, 2, 3};
        return {0, 1, 2, 3, 4};
    }

    const char* ClassName() const override { return "TextAlignOptionController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        std::vector<std::u16string> keys = {
            u"STRING_SETTING_READING_ALIGN_LEFT", u"STRING_SETTING_READING_ALIGN_CENTER",
            u"STRING_SETTING_READING_ALIGN_RIGHT", u"STRING_SETTING_READING_ALIGN_JUSTIFY"};
        // The same test as in RowValues, so the fifth key appears exactly when the fifth value
        // does.
        if (callerID() != kTXTCaller)
            keys.push_back(u"STRING_SETTING_READING_RESERVED");
        return keys;
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_ALIGN"; }
    std::string CellIdentifier() const override { return "AlignOptionCell"; }
    // The row number can be sent as the value because RowValues maps each index to itself;
    // reordering the values would break this. A caller that is neither TXT nor EPUB reaches no
    // delegate.
    void SendChanged(int row) override
    {
        if (callerID() == kTXTCaller)
            m_txt.Changed(&TXTAlignOptionDelegate::txtAlignOptionChanged, int32_t(row));
        else if (callerID() == kEPUBCaller)
            m_epub.Changed(&EPUBAlignOptionDelegate::ePubAlignOptionChanged, int32_t(row));
    }
    // Picks the delegates by caller just as SendChanged does, so a new caller needs a branch in
    // both.
    void SendDone() override
    {
        if (callerID() == kTXTCaller)
            m_txt.Done(&TXTAlignOptionDelegate::txtAlignOptionDone);
        else if (callerID() == kEPUBCaller)
            m_epub.Done(&EPUBAlignOptionDelegate::ePubAlignOptionDone);
    }

private:
    CFormatDelegates<TXTAlignOptionDelegate> m_txt;
    CFormatDelegates<EPUBAlignOptionDelegate> m_epub;
};
