// The option screen of the paragraph spacing of reflowed text: callers 0 VELM, 1 TXT, 2 EPUB; the TXT screen is offered
// no reserved row.
//
// Main thread only.
#pragma once

#include "Classes/Settings/SpacingOptionController.h"

#include <cstdint>
#include <memory>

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

class ParaSpacingController : public CSpacingOptionController {
public:
    void setDelegateDataSourceForVELM(std::weak_ptr<VELMReflowingParaSpacingDelegate> delegate)
    {
        m_dataSourceVELM = std::move(delegate);
    }
    void setDelegateParentControllerForVELM(std::weak_ptr<VELMReflowingParaSpacingDelegate> delegate)
    {
        m_parentVELM = std::move(delegate);
    }
    std::shared_ptr<VELMReflowingParaSpacingDelegate> delegateDataSourceForVELM() const
    {
        return m_dataSourceVELM.lock();
    }
    std::shared_ptr<VELMReflowingParaSpacingDelegate> delegateParentControllerForVELM() const
    {
        return m_parentVELM.lock();
    }
    void setDelegateDataSourceForTXT(std::weak_ptr<TXTParaSpacingDelegate> delegate)
    {
        m_dataSourceTXT = std::move(delegate);
    }
    void setDelegateParentControllerForTXT(std::weak_ptr<TXTParaSpacingDelegate> delegate)
    {
        m_parentTXT = std::move(delegate);
    }
    std::shared_ptr<TXTParaSpacingDelegate> delegateDataSourceForTXT() const { return m_dataSourceTXT.lock(); }
    std::shared_ptr<TXTParaSpacingDelegate> delegateParentControllerForTXT() const { return m_parentTXT.lock(); }
    void setDelegateDataSourceForEPUB(std::weak_ptr<EPUBParaSpacingDelegate> delegate)
    {
        m_dataSourceEPUB = std::move(delegate);
    }
    void setDelegateParentControllerForEPUB(std::weak_ptr<EPUBParaSpacingDelegate> delegate)
    {
        m_parentEPUB = std::move(delegate);
    }
    std::shared_ptr<EPUBParaSpacingDelegate> delegateDataSourceForEPUB() const { return m_dataSourceEPUB.lock(); }
    std::shared_ptr<EPUBParaSpacingDelegate> delegateParentControllerForEPUB() const { return m_parentEPUB.lock(); }

    std::vector<float> RowValues() const override
    {
        std::vector<float> values = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
        if (callerID() != 1)
            values.push_back(kBooksOwnSpacing);
        return values;
    }

    const char* ClassName() const override { return "ParaSpacingController"; }

protected:
    std::vector<std::u16string> RowKeys() const override
    {
        std::vector<std::u16string> keys = {
            u"STRING_SETTING_READING_PARASPACING_0_0", u"STRING_SETTING_READING_PARASPACING_0_5",
            u"STRING_SETTING_READING_PARASPACING_1_0", u"STRING_SETTING_READING_PARASPACING_1_5",
            u"STRING_SETTING_READING_PARASPACING_2_0"};
        if (callerID() != 1)
            keys.push_back(u"STRING_SETTING_READING_RESERVED");
        return keys;
    }
    std::u16string TitleKey() const override { return u"STRING_SETTING_READING_PARASPACING"; }
    std::string CellIdentifier() const override { return "ParaSpacingOptionCell"; }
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

    std::weak_ptr<VELMReflowingParaSpacingDelegate> m_dataSourceVELM;
    std::weak_ptr<VELMReflowingParaSpacingDelegate> m_parentVELM;
    std::weak_ptr<TXTParaSpacingDelegate> m_dataSourceTXT;
    std::weak_ptr<TXTParaSpacingDelegate> m_parentTXT;
    std::weak_ptr<EPUBParaSpacingDelegate> m_dataSourceEPUB;
    std::weak_ptr<EPUBParaSpacingDelegate> m_parentEPUB;
};
