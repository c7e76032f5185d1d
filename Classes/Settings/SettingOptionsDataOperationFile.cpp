// SettingOptionsDataOperation: "setting.plist" read into the model and the
// model written back whole.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingFiles.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/PlistCodec.h"

namespace {

// Elements 0 (the header) to 8 (the custom colours).
constexpr size_t kCustomColorElement = 8;
constexpr size_t kSettingElements = 9;

} // namespace

pf::CValue SettingOptionsDataOperation::settingsArray() const
{
    const pf::CValue settings = pf::CValue::Array();
    const pf::CValue header = pf::CValue::Dictionary();
    header.Set(u"Version", pf::CValue::Integer(kSettingsVersion));
    settings.Append(header);
    for (size_t element = 1; element < kSettingElements; ++element)
        settings.Append(SettingElementOf(*m_settingData, static_cast<int>(element)));
    return settings;
}

bool SettingOptionsDataOperation::readSettingsArray(const pf::CValue& settings)
{
    const size_t count = settings.ArrayItems() ? settings.Count() : 0;
    for (const SettingFileField& field : SettingFileFields()) {
        const size_t index = static_cast<size_t>(field.element);
        if (index == kCustomColorElement && count <= kCustomColorElement)
            continue;
        const pf::CValue element = SettingElement(settings, index);
        if (!element.IsNull())
            ReadSettingField(field, element.Get(field.key), *m_settingData);
    }
    // A file of the layout before the custom colours (exactly eight
    // elements) gets them appended. A shorter one does not: the colours
    // would stand at an index a later read takes for another element.
    if (count != kCustomColorElement)
        return false;
    settings.Append(defaultCustomColorElement());
    return true;
}

const std::shared_ptr<BookSettingData>& SettingOptionsDataOperation::loadSettings()
{
    const std::string path = ORGloble::getSettingPlistFilePath();
    pf::CValue settings;
    if (ReadPrivatePlist(path, settings) && readSettingsArray(settings))
        WritePrivatePlist(path, settings);
    return m_settingData;
}

int SettingOptionsDataOperation::saveSettings()
{
    return WritePrivatePlist(ORGloble::getSettingPlistFilePath(), settingsArray());
}
