// An application container in a scratch folder for the reading settings'
// tests: the settings folder's files read and written raw, the device kind
// chosen per test and given back afterwards.
#pragma once

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORGloble::setContainerHome(folder.Path());
        UseDevice(pf::EDeviceProfile::kPhone);
    }
    void TearDown() override
    {
        ORGloble::setContainerHome({});
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    }

public:
    static void UseDevice(pf::EDeviceProfile profile) { pf::SetCurrentDevice(pf::DeviceProfile(profile)); }

    static std::string SettingsFile() { return ORGloble::getSettingPlistFilePath(); }
    static std::string AccountFile()
    {
        return ORGloble::getUserSettingDataPath() + "/" + SettingOptionsDataOperation::kAccountFileName;
    }
    static std::string Documents() { return ORGloble::getDocumentsPath(); }

    // The file's value; null when it is missing or damaged.
    static pf::CValue ReadValue(const std::string& path) { return pf::ReadPlistFile(path); }
    static void WriteValue(const std::string& path, const pf::CValue& value)
    {
        ASSERT_EQ(pf::WritePlistFile(value, path), 0);
    }
    static std::string Bytes(const std::string& path) { return ScratchFolder::ReadFile(path); }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        ORGloble::getUserSettingDataPath();
        ASSERT_EQ(pf::WriteFileAtomically(path, bytes), 0);
    }
    // The permission bits, or -1 for a missing file.
    static int Mode(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // A dictionary of the given keys and values.
    static pf::CValue Dict(std::initializer_list<std::pair<std::u16string, pf::CValue>> entries)
    {
        const pf::CValue dict = pf::CValue::Dictionary();
        for (const auto& entry : entries)
            dict.Set(entry.first, entry.second);
        return dict;
    }

    // A model fresh from the defaults of the current device, then the file.
    static std::shared_ptr<BookSettingData> Loaded()
    {
        SettingOptionsDataOperation operation;
        return operation.loadSettings();
    }
    // Every stored field of a model, a line each ("general.PageAnimation=1"),
    // font paths in their stored form: two models that store alike print
    // alike.
    static std::string Describe(const BookSettingData& data)
    {
        std::string text;
        for (const SettingFileField& field : SettingFileFields())
            text += std::string(SettingElementName(field.element)) + "." + pf::ToUTF8(std::u16string(field.key)) + "=" +
                    SettingFieldText(field, data) + "\n";
        return text;
    }
    // A model holding the defaults of the current device.
    static std::shared_ptr<BookSettingData> Defaults() { return SettingOptionsDataOperation().settingData(); }

protected:
    ScratchFolder folder;
};
