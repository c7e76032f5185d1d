// The option screen of the first-line indent of paragraphs (two characters, or the book's own): its callers are
// numbered on their own: 0 TXT, 1 EPUB; a row's value is its index.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

#include <cstdint>
#include <memory>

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
    void setDelegateDataSourceForTXT(std::weak_ptr<TXTParaHeadSpacingDelegate> delegate)
    {
        m_dataSourceTXT = std::move(delegate);
    }
    void setDelegateParentControllerForTXT(std::weak_ptr<TXTParaHeadSpacingDelegate> delegate)
    {
        m_parentTXT = std::move(delegate);
    }
    std::shared_ptr<TXTParaHeadSpacingDelegate> delegateDataSourceForTXT() const { return m_dataSourceTXT.lock(); }
    std::shared_ptr<TXTParaHeadSpacingDelegate> delegateParentControllerForTXT() const { return m_parentTXT.lock(); }
    void setDelegateDataSourceForEPUB(std::weak_ptr<EPUBParaHeadSpacingDelegate> delegate)
    {
        m_dataSourceEPUB = std::move(delegate);
    }
    void setDelegateParentControllerForEPUB(std::weak_ptr<EPUBParaHeadSpacingDelegate> delegate)
    {
        m_parentEPUB = std::move(delegate);
    }
    std::shared_ptr<EPUBParaHeadSpacingDelegate> delegateDataSourceForEPUB() const { return m_dataSourceEPUB.lock(); }
    std::shared_ptr<EPUBParaHeadSpacingDelegate> delegateParentControllerForEPUB() const { return m_parentEPUB.lock(); }

    std::vector<float> RowValues() const override { return {0, 1}; }

    const char* ClassName() const override { return "ParaHeadSpacingController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        return {u"STRING_SETTING_READING_FIRST_LINE_INDENT_TWO", u"STRING_SETTING_READING_RESERVED"};
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_FIRST_LINE_INDENT"; }
    std::string CellIdentifier() const override { return "LineSpacingOptionCell"; }
    void SendChanged(int row) override;
    void SendDone() override;

private:
    template <class D, class Call>
    static void Tell(const std::weak_ptr<D>& dataSource, const std::weak_ptr<D>& parent, Call&& call)
    {
        if (auto d = dataSource.lock())
            call(*d);
        if (auto p = parent.lock())
            call(*p);
    }

    std::weak_ptr<TXTParaHeadSpacingDelegate> m_dataSourceTXT;
    std::weak_ptr<TXTParaHeadSpacingDelegate> m_parentTXT;
    std::weak_ptr<EPUBParaHeadSpacingDelegate> m_dataSourceEPUB;
    std::weak_ptr<EPUBParaHeadSpacingDelegate> m_parentEPUB;
};
