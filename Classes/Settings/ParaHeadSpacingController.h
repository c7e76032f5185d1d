// The option screen of the first-line indent of paragraphs (two
// characters, or the book's own). It numbers its callers on its own: 0 the
// TXT screen, 1 the EPUB screen. A row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

#include <cstdint>

// Offers two choices for the first-line indent and reports the row index as an integer to the TXT
// or the EPUB delegates. Each format has its own pair of a data source and a parent, held in one
// member per format. The caller id picks the pair at the time of each event, so it must be set
// before the reader can tap; with an id that is neither of the two, nothing is sent.
class TXTParaHeadSpacingDelegate {
public:
    virtual ~TXTParaHeadSpacingDelegate() = default;
    virtual void txtParaHeadSpacingChanged(int32_t value) = 0;
    virtual void txtParaHeadSpacingDone() = 0;
};
class EPUBParaHeadSpacingDelegate {
public:
    virtual ~EPUBParaHeadSpacingDelegate() = default;
    virtual void ePubParaHeadSpacingChanged(int32_t value) = 0;
    virtual void ePubParaHeadSpacingDone() = 0;
};

class ParaHeadSpacingController : public CSpacingOptionController {
public:
    // These ids hold for this screen alone. The paragraph spacing screen counts VELM as 0, so its
    // 1 means TXT, while 1 here means EPUB.
    static constexpr int32_t kTXTCaller = 0;
    static constexpr int32_t kEPUBCaller = 1;

    // The delegates are held weakly: setting one does not keep it alive, and the caller must own
    // it elsewhere.
    void setDelegateDataSourceForTXT(std::weak_ptr<TXTParaHeadSpacingDelegate> d) { m_txt.dataSource = std::move(d); }
    void setDelegateParentControllerForTXT(std::weak_ptr<TXTParaHeadSpacingDelegate> d) { m_txt.parent = std::move(d); }
    void setDelegateDataSourceForEPUB(std::weak_ptr<EPUBParaHeadSpacingDelegate> d)
    {
        m_epub.dataSource = std::move(d);
    }
    void setDelegateParentControllerForEPUB(std::weak_ptr<EPUBParaHeadSpacingDelegate> d)
    {
        m_epub.parent = std::move(d);
    }

    // The getters give null when the delegate was never set or has since been destroyed, so test
    // the result before use.
    std::shared_ptr<TXTParaHeadSpacingDelegate> delegateDataSourceForTXT() const { return m_txt.dataSource.lock(); }
    std::shared_ptr<TXTParaHeadSpacingDelegate> delegateParentControllerForTXT() const { return m_txt.parent.lock(); }
    std::shared_ptr<EPUBParaHeadSpacingDelegate> delegateDataSourceForEPUB() const { return m_epub.dataSource.lock(); }
    std::shared_ptr<EPUBParaHeadSpacingDelegate> delegateParentControllerForEPUB() const
    {
        return m_epub.parent.lock();
    }

    // The values equal the row indices, which is why SendChanged() can send the row itself without
    // a lookup here. Another order or a gap in this list would break that match.
    std::vector<float> RowValues() const override { return {0, 1}; }

    const char* ClassName() const override { return "ParaHeadSpacingController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        // Row 0 is the two-character indent and is sent as 0; row 1 keeps the book's own and is
        // sent as 1.
        return {u"STRING_SETTING_READING_FIRST_LINE_INDENT_TWO", u"STRING_SETTING_READING_RESERVED"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_FIRST_LINE_INDENT"; }
    std::string CellIdentifier() const override { return "LineSpacingOptionCell"; }
    void SendChanged(int row) override
    {
        // Exactly one format hears of a tap. The cast gives the argument the int32_t type of the
        // delegate methods.
        if (callerID() == kTXTCaller)
            m_txt.Changed(&TXTParaHeadSpacingDelegate::txtParaHeadSpacingChanged, int32_t(row));
        else if (callerID() == kEPUBCaller)
            m_epub.Changed(&EPUBParaHeadSpacingDelegate::ePubParaHeadSpacingChanged, int32_t(row));
    }
    void SendDone() override
    {
        // Chosen by the same id as a change, so both events of one screen reach the same format.
        if (callerID() == kTXTCaller)
            m_txt.Done(&TXTParaHeadSpacingDelegate::txtParaHeadSpacingDone);
        else if (callerID() == kEPUBCaller)
            m_epub.Done(&EPUBParaHeadSpacingDelegate::ePubParaHeadSpacingDone);
    }

private:
    CFormatDelegates<TXTParaHeadSpacingDelegate> m_txt;
    CFormatDelegates<EPUBParaHeadSpacingDelegate> m_epub;
};
