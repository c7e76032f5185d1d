// The settings screen: the root of the reading settings, which owns one
// settings operation and its model. Other screens read the reading settings
// through one of these (the library screen makes a new one at every
// appearance). Made with the defaults for the device, then the settings
// file's values; each root keeps its own model, and the file holds the one
// saved last.
#pragma once

#include "Classes/Settings/BookSettingData.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Classes/Settings/SettingViewControllerForReadingDelegate.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class SettingViewController : public pf::CViewController {
public:
    SettingViewController();

    // The operation's model; never null.
    const std::shared_ptr<BookSettingData>& settingData() const { return m_operation->settingData(); }
    SettingOptionsDataOperation& operation() const { return *m_operation; }
    // Writes the model to the settings file; a failure leaves the model as
    // it is and is not reported.
    void saveSettings();

    // The reading screen's settings screen: the screen told of each change
    // (kept unretained), who opened it, whether its views are made, the
    // open book's document type and its strategy (0 fixed, 1 reflow).
    void setDelegate(std::weak_ptr<SettingViewControllerForReadingDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<SettingViewControllerForReadingDelegate> delegate() const { return m_delegate.lock(); }
    void setNCallerId(int32_t caller) { m_nCallerId = caller; }
    int32_t nCallerId() const { return m_nCallerId; }
    void setIsCreated(bool created) { m_isCreated = created; }
    bool isCreated() const { return m_isCreated; }
    void setNActiveDocType(int32_t type) { m_nActiveDocType = type; }
    int32_t nActiveDocType() const { return m_nActiveDocType; }
    void setNCurrentStrategry(int32_t strategy) { m_nCurrentStrategry = strategy; }
    int32_t nCurrentStrategry() const { return m_nCurrentStrategry; }

private:
    std::unique_ptr<SettingOptionsDataOperation> m_operation;
    std::weak_ptr<SettingViewControllerForReadingDelegate> m_delegate;
    int32_t m_nCallerId = 0;
    bool m_isCreated = false;
    int32_t m_nActiveDocType = -1;
    int32_t m_nCurrentStrategry = 0;
};
