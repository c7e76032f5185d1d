/*
 * Fills the kit's settings with defaults for a device and manages the one shared instance. The
 * constructor takes font and picture paths from the kit bundle, picks resolution, margins and
 * spacing by device kind, and sets up the catalogue folder. The shared instance sits in a slot
 * behind a mutex, which covers making, releasing and testing for the object but not access to its
 * fields afterwards.
 */
#include "Classes/Kit/Core/SettingData.h"

#include "Classes/Kit/Core/DefaultFonts.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <cmath>
#include <mutex>

namespace {

// Dots per inch of the two screen kinds at scale 1, and their margins and
// spacing.
constexpr double kTabletDPI = 132;
constexpr double kPhoneDPI = 163;
constexpr int32_t kTabletMarginX = 40;
constexpr int32_t kTabletMarginY = 50;
constexpr int32_t kPhoneMarginX = 10;
constexpr int32_t kPhoneMarginY = 15;
constexpr float kTabletLineSpace = 1.5f;
constexpr float kTabletParaSpace = 1.0f;
constexpr float kPhoneLineSpace = 1.0f;
constexpr float kPhoneParaSpace = 0.5f;

std::mutex& SharedSettingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Does no locking itself: a caller must hold SharedSettingMutex for as long as it uses the
// returned reference.
std::shared_ptr<CMKSettingData>& SharedSettingSlot()
{
    static std::shared_ptr<CMKSettingData> slot;
    return slot;
}

pf::CBundle KitBundle() { return pf::CBundle::Main().KitBundle(); }

// A folder made when missing; a failure is logged and the path kept, so that
// the catalogue is simply not cached.
void MakeFolder(const std::string& folder)
{
    if (pf::CFileManager::Exists(folder))
        return;
    std::string error;
    if (pf::CFileManager::MakeFolder(folder, true, &error) != 0)
        pf::Log(pf::ELogLevel::kWarning, "the kit cannot make " + folder + ": " + error);
}

} // namespace

std::u16string CMKSettingData::kitResourceFolder()
{
    const pf::CBundle bundle = KitBundle();
    return pf::FromUTF8(bundle.ResourcePath() + "/");
}

CMKSettingData::CMKSettingData(const pf::CDeviceFacts& device)
{
    // Paths are joined by plain concatenation, so the slash that kitResourceFolder adds and the
    // one that ends kMKDefaultFontFolder are both needed.
    const std::u16string fonts = kitResourceFolder() + pf::FromUTF8(kMKDefaultFontFolder);
    const ResourceFontRow& ansi = kMKDefaultFontRows[kMKDefaultAnsiFontRow];
    const ResourceFontRow& gb = kMKDefaultFontRows[kMKDefaultGBFontRow];
    m_defaultAnsiFontFilePath = fonts + pf::FromWide(ansi.file);
    m_defaultGBFontFilePath = fonts + pf::FromWide(gb.file);
    m_defaultAnsiFontFileName = pf::FromWide(ansi.name);
    m_defaultGBFontFileName = pf::FromWide(gb.name);

    const pf::CBundle bundle = KitBundle();
    m_selectTextImagePath = pf::FromUTF8(bundle.PathForResource("BookView_ChangeSelectText", "png"));
    m_selectMagicGlassImagePath = pf::FromUTF8(bundle.PathForResource("BookView_Glass", "png"));

    // Members not assigned in this constructor keep their initialisers from the class; the four
    // annotation styles, for example, stay null until their setters are called.
    m_dScale = 1.0f;
    m_zoomLevels = 4;
    m_zoomAmount = 0.5f;
    m_isShowShadows = true;
    m_bEnableHorizontalPage = true;
    m_bEnableVerticalPage = false;
    m_bEnableAjustLightDegreeByGesture = false;
    m_contentInset = 4.0f;
    m_textAlign = 3;
    m_nHyphenationLanguage = 1;
    m_firstLineIndent = 2.0f;

    // A scale of zero or less counts as 1, so the resolution cannot come out as 0 or negative.
    // Scale 2 gives 264 on a tablet and 326 on a phone; scale 1.5 on a phone gives 244.5, cut to
    // 244.
    const double scale = device.screenScale > 0 ? device.screenScale : 1;
    if (device.IsTablet()) {
        m_appDPI = static_cast<int32_t>(std::trunc(scale * kTabletDPI));
        m_nMarginX = kTabletMarginX;
        m_nMarginY = kTabletMarginY;
        m_lineSpace = kTabletLineSpace;
        m_paraSpace = kTabletParaSpace;
    } else {
        m_appDPI = static_cast<int32_t>(std::trunc(scale * kPhoneDPI));
        m_nMarginX = kPhoneMarginX;
        m_nMarginY = kPhoneMarginY;
        m_lineSpace = kPhoneLineSpace;
        m_paraSpace = kPhoneParaSpace;
    }

    // The catalogue cache is the reader's own data: Documents holds only
    // the user's files.
    const std::string userData = pf::CAppContainer::ResolveHome({}) + "/Library/UserData";
    MakeFolder(userData);
    const std::string outlines = userData + "/Outlines";
    MakeFolder(outlines);
    m_directoryOfCatalog = pf::FromUTF8(outlines);
}

std::shared_ptr<CMKSettingData> CMKSettingData::sharedSetting()
{
    std::lock_guard<std::mutex> guard(SharedSettingMutex());
    std::shared_ptr<CMKSettingData>& slot = SharedSettingSlot();
    // The test and the creation share one lock, so two threads arriving first cannot make two
    // objects. The constructor runs with the mutex held and must not call sharedSetting, which
    // would lock it a second time.
    if (!slot)
        slot = std::make_shared<CMKSettingData>(pf::CurrentDevice());
    return slot;
}

void CMKSettingData::releaseSharedSetting()
{
    // Declared before the guard and so destroyed after it: if this was the last reference, the
    // settings object is destroyed with the mutex already free. Anyone still holding the old
    // pointer keeps the old object, separate from the next shared one.
    std::shared_ptr<CMKSettingData> released;
    std::lock_guard<std::mutex> guard(SharedSettingMutex());
    released.swap(SharedSettingSlot());
}

bool CMKSettingData::hasSharedSetting()
{
    std::lock_guard<std::mutex> guard(SharedSettingMutex());
    return SharedSettingSlot() != nullptr;
}
