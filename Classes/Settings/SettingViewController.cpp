#include "Classes/Settings/SettingViewController.h"

SettingViewController::SettingViewController() : m_operation(std::make_unique<SettingOptionsDataOperation>())
{
    m_operation->initSettings();
    m_operation->loadSettings();
}

void SettingViewController::saveSettings() { m_operation->saveSettings(); }
