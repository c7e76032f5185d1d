// The reading settings' files. The input stands as "setting.plist" in a
// container of the scratch folder; the launch's upgrade, a load and a save
// follow, as a start of the application and one change on a settings screen
// do. Afterwards the file is a whole current one (nine elements under
// "Version" 11), and an input that is no array leaves the model at the
// defaults. The same input then stands as the account file "orviaSetting.plist":
// unless it holds exactly one dictionary, loading it leaves the store's login
// record as it was.
#include <string>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingDataUpgrade.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/PlistCodec.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string& Home()
{
    static const std::string home = [] {
        const std::string folder = FuzzScratchPath("settings-home");
        ORGloble::setContainerHome(folder);
        return folder;
    }();
    return home;
}

bool IsArray(const pf::CValue& value) { return value.ArrayItems() != nullptr; }

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    Home();
    pf::CValue input;
    pf::ReadPlist(std::string_view(reinterpret_cast<const char*>(data), size), input);

    const std::string settings = ORGloble::getSettingPlistFilePath();
    if (!WriteFuzzFile(settings, data, size))
        return 0;
    SettingDataUpgrade().upgrade();
    SettingOptionsDataOperation operation;
    operation.loadSettings();
    FUZZ_CHECK(operation.saveSettings() == 0);
    const pf::CValue written = pf::ReadPlistFile(settings);
    FUZZ_CHECK(IsArray(written) && written.Count() == 9);
    FUZZ_CHECK(written.At(0).Get(u"Version") == pf::CValue::Integer(11));
    FUZZ_CHECK(operation.readVersion() == std::optional<std::string>("11"));
    if (!IsArray(input))
        FUZZ_CHECK(written == SettingOptionsDataOperation().settingsArray());
    else if (input.Count() >= 2)
        FuzzGatePassed();

    const std::string account =
        ORGloble::getUserSettingDataPath() + "/" + SettingOptionsDataOperation::kAccountFileName;
    if (!WriteFuzzFile(account, data, size))
        return 0;
    BookStoreLoadedUserInfo& info = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    info.setHost(u"unchanged");
    operation.loadOrviaUerInfo();
    const bool oneDictionary = IsArray(input) && input.Count() == 1 && input.At(0).DictionaryEntries();
    if (!oneDictionary)
        FUZZ_CHECK(info.host() == std::optional<std::u16string>(u"unchanged"));
    return 0;
}

}  // namespace ORVIA_UNITY_ID
