// What the spacing option screens share: a caller number (callerID) that
// says which format screen opened the screen, and so which pair of
// delegates and which callbacks it uses. The caller must be set before the
// view loads, since the rows may follow it too. A caller the screen does
// not know still moves the mark but sends nothing.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One format's pair of delegates: the settings root (data source) and the
// screen that opened the option screen (parent). Neither is kept alive.
template <class Delegate>
struct CFormatDelegates {
    std::weak_ptr<Delegate> dataSource;
    std::weak_ptr<Delegate> parent;

    // The Changed callback to the data source, then to the parent.
    template <class Value>
    void Changed(void (Delegate::*callback)(Value), Value value) const
    {
        if (auto d = dataSource.lock())
            ((*d).*callback)(value);
        if (auto p = parent.lock())
            ((*p).*callback)(value);
    }
    // The Done callback, to the data source only.
    void Done(void (Delegate::*callback)()) const
    {
        if (auto d = dataSource.lock())
            ((*d).*callback)();
    }
};

class CSpacingOptionController : public COptionScreenController {
public:
    // The factor of the reserved row: the book's own spacing stays.
    static constexpr float kBooksOwnSpacing = 100.0f;

    void setCallerID(int32_t caller) { m_callerID = caller; }
    int32_t callerID() const { return m_callerID; }

    // The values of the rows offered to the current caller.
    virtual std::vector<float> RowValues() const = 0;
    // The row an opener marks for a stored value: the first row whose value
    // equals it exactly; none for any other value (NaN included).
    std::optional<int> RowOfValue(float stored) const;

private:
    int32_t m_callerID = -1;
};

// The line and paragraph spacing screens that the VELM, TXT and EPUB
// screens open (callers 0, 1 and 2): rows that stand for factors, with a
// reserved row of the book's own spacing for every caller but the TXT
// screen, and a delegate pair per format.
template <class VELM, class TXT, class EPUB>
class CFormatSpacingController : public CSpacingOptionController {
public:
    static constexpr int32_t kVELMCaller = 0;
    static constexpr int32_t kTXTCaller = 1;
    static constexpr int32_t kEPUBCaller = 2;

    void setDelegateDataSourceForVELM(std::weak_ptr<VELM> delegate) { m_velm.dataSource = std::move(delegate); }
    void setDelegateParentControllerForVELM(std::weak_ptr<VELM> delegate) { m_velm.parent = std::move(delegate); }
    void setDelegateDataSourceForTXT(std::weak_ptr<TXT> delegate) { m_txt.dataSource = std::move(delegate); }
    void setDelegateParentControllerForTXT(std::weak_ptr<TXT> delegate) { m_txt.parent = std::move(delegate); }
    void setDelegateDataSourceForEPUB(std::weak_ptr<EPUB> delegate) { m_epub.dataSource = std::move(delegate); }
    void setDelegateParentControllerForEPUB(std::weak_ptr<EPUB> delegate) { m_epub.parent = std::move(delegate); }
    std::shared_ptr<VELM> delegateDataSourceForVELM() const { return m_velm.dataSource.lock(); }
    std::shared_ptr<VELM> delegateParentControllerForVELM() const { return m_velm.parent.lock(); }
    std::shared_ptr<TXT> delegateDataSourceForTXT() const { return m_txt.dataSource.lock(); }
    std::shared_ptr<TXT> delegateParentControllerForTXT() const { return m_txt.parent.lock(); }
    std::shared_ptr<EPUB> delegateDataSourceForEPUB() const { return m_epub.dataSource.lock(); }
    std::shared_ptr<EPUB> delegateParentControllerForEPUB() const { return m_epub.parent.lock(); }

    std::vector<float> RowValues() const override
    {
        std::vector<float> values = Factors();
        if (callerID() != kTXTCaller)
            values.push_back(kBooksOwnSpacing);
        return values;
    }

protected:
    // The factors and their label keys, without the reserved row.
    virtual std::vector<float> Factors() const = 0;
    virtual std::vector<std::u16string> FactorKeys() const = 0;

    std::vector<std::u16string> RowKeys() const override
    {
        std::vector<std::u16string> keys = FactorKeys();
        if (callerID() != kTXTCaller)
            keys.push_back(u"STRING_SETTING_READING_RESERVED");
        return keys;
    }
    // The caller's format's Changed callback with the row's factor.
    void Route(int row, void (VELM::*velm)(float), void (TXT::*txt)(float), void (EPUB::*epub)(float)) const
    {
        const std::vector<float> values = RowValues();
        if (row < 0 || size_t(row) >= values.size())
            return;
        const float value = values[size_t(row)];
        switch (callerID()) {
        case kVELMCaller:
            m_velm.Changed(velm, value);
            break;
        case kTXTCaller:
            m_txt.Changed(txt, value);
            break;
        case kEPUBCaller:
            m_epub.Changed(epub, value);
            break;
        default:
            break;
        }
    }
    void RouteDone(void (VELM::*velm)(), void (TXT::*txt)(), void (EPUB::*epub)()) const
    {
        switch (callerID()) {
        case kVELMCaller:
            m_velm.Done(velm);
            break;
        case kTXTCaller:
            m_txt.Done(txt);
            break;
        case kEPUBCaller:
            m_epub.Done(epub);
            break;
        default:
            break;
        }
    }

private:
    CFormatDelegates<VELM> m_velm;
    CFormatDelegates<TXT> m_txt;
    CFormatDelegates<EPUB> m_epub;
};
