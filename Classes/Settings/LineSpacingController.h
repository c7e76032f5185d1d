// The option screen of the line spacing of reflowed text: callers 0 VELM, 1 TXT, 2 EPUB; the TXT screen is offered no
// reserved row.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

#include <cstdint>
#include <memory>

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

class LineSpacingController : public CSpacingOptionController {
public:
    void setDelegateDataSourceForVELM(std::weak_ptr<VELMReflowingLineSpacingDelegate> delegate)
    {
        m_dataSourceVELM = std::move(delegate);
    }
    void setDelegateParentControllerForVELM(std::weak_ptr<VELMReflowingLineSpacingDelegate> delegate)
    {
        m_parentVELM = std::move(delegate);
    }
    std::shared_ptr<VELMReflowingLineSpacingDelegate> delegateDataSourceForVELM() const
    {
        return m_dataSourceVELM.lock();
    }
    std::shared_ptr<VELMReflowingLineSpacingDelegate> delegateParentControllerForVELM() const
    {
        return m_parentVELM.lock();
    }
    void setDelegateDataSourceForTXT(std::weak_ptr<TXTLineSpacingDelegate> delegate)
    {
        m_dataSourceTXT = std::move(delegate);
    }
    void setDelegateParentControllerForTXT(std::weak_ptr<TXTLineSpacingDelegate> delegate)
    {
        m_parentTXT = std::move(delegate);
    }
    std::shared_ptr<TXTLineSpacingDelegate> delegateDataSourceForTXT() const { return m_dataSourceTXT.lock(); }
    std::shared_ptr<TXTLineSpacingDelegate> delegateParentControllerForTXT() const { return m_parentTXT.lock(); }
    void setDelegateDataSourceForEPUB(std::weak_ptr<EPUBLineSpacingDelegate> delegate)
    {
        m_dataSourceEPUB = std::move(delegate);
    }
    void setDelegateParentControllerForEPUB(std::weak_ptr<EPUBLineSpacingDelegate> delegate)
    {
        m_parentEPUB = std::move(delegate);
    }
    std::shared_ptr<EPUBLineSpacingDelegate> delegateDataSourceForEPUB() const { return m_dataSourceEPUB.lock(); }
    std::shared_ptr<EPUBLineSpacingDelegate> delegateParentControllerForEPUB() const { return m_parentEPUB.lock(); }

    std::vector<float> RowValues() const override
    {
        std::vector<float> values = {1.0f, 1.25f, 1.5f, 2.0f};
        if (callerID() != 1)
            values.push_back(kBooksOwnSpacing);
        return values;
    }

    const char* ClassName() const override { return "LineSpacingController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        std::vector<std::u16string> keys = {
            u"STRING_SETTING_READING_LINESPACING_1_0", u"STRING_SETTING_READING_LINESPACING_1_25",
            u"STRING_SETTING_READING_LINESPACING_1_5", u"STRING_SETTING_READING_LINESPACING_2_0"};
        if (callerID() != 1)
            keys.push_back(u"STRING_SETTING_READING_RESERVED");
        return keys;
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_LINESPACING"; }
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

    std::weak_ptr<VELMReflowingLineSpacingDelegate> m_dataSourceVELM;
    std::weak_ptr<VELMReflowingLineSpacingDelegate> m_parentVELM;
    std::weak_ptr<TXTLineSpacingDelegate> m_dataSourceTXT;
    std::weak_ptr<TXTLineSpacingDelegate> m_parentTXT;
    std::weak_ptr<EPUBLineSpacingDelegate> m_dataSourceEPUB;
    std::weak_ptr<EPUBLineSpacingDelegate> m_parentEPUB;
};
