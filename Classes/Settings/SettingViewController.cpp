#include "Classes/Settings/SettingViewController.h"

SettingViewController::SettingViewController() : m_operation(std::make_unique<SettingOptionsDataOperation>())
{
    m_operation->initSettings();
}

void SettingViewController::saveSettings() {}
