// Bundles: folders of read-only resources found by name and type. The
// application's bundle is the folder that holds the engine's resource folder
// ("Resource/", with the fonts and the language data), found by the one
// lookup below; the kit's resources are the bundle "OrviaKitResources".
// A bundle's Info.plist holds its version, and "<language>.lproj" folders its
// string tables.
#pragma once

#include "Platform/Foundation/Value.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// ---- the engine's resource folder ----

// A folder counts as the resource folder when it holds the fonts and the
// language data.
bool IsResourceFolder(const std::string& folder);

// The engine's resource root (the folder that holds "Resource/", ending in
// '/') in root; false with a message saying where it was looked for. The
// variable's value (ORVIA_RESOURCE_DIR; null: not set), when given, is the
// only place tried and must name a folder called Resource; otherwise the
// folder is looked for beside the binary, in the binary's parent folder, and
// last at the build's own path (builtIn).
bool FindResourceRoot(const char* variable, const std::string& binaryFolder, const std::string& builtIn,
                      std::string& root, std::string& error);

// The folder of the running binary, from the kernel's link or else from
// argv[0]; empty when neither tells.
std::string BinaryFolder(const char* argv0 = nullptr);

// ---- bundles ----

inline constexpr std::string_view kKitBundleName = "OrviaKitResources";
inline constexpr std::string_view kDefaultStringTable = "Localizable";

class CBundle {
public:
    // A bundle over a folder (trailing slashes dropped); empty for none.
    explicit CBundle(std::string folder = {});

    // The application's bundle: the one installed with SetMain, else the
    // resource root found from ORVIA_RESOURCE_DIR, the binary's folder and
    // the build's resource folder; empty when none is found.
    static CBundle Main();
    // Replaces the application's bundle (an empty bundle restores the lookup).
    static void SetMain(const CBundle& bundle);

    bool IsValid() const { return !m_folder.empty(); }
    const std::string& Path() const { return m_folder; }
    // Where the resources lie: the bundle's own folder.
    const std::string& ResourcePath() const { return m_folder; }

    // The file or folder "<name>.<type>" (just name when type is empty) in
    // the bundle, or in its subfolder; empty when it does not exist. Names
    // that would leave the bundle (absolute, "..") find nothing.
    std::string PathForResource(std::string_view name, std::string_view type, std::string_view subfolder = {}) const;

    // The bundle of the kit's resources: "OrviaKitResources.bundle" in this
    // bundle when there is one, else this bundle itself (the engine's
    // resource folder ships in the application's folder).
    CBundle KitBundle() const;

    // Info.plist as a dictionary (null when missing or damaged), and its
    // "CFBundleVersion" (empty when absent).
    CValue InfoDictionary() const;
    std::u16string Version() const;

    // The text of key in the string table of the first preferred language
    // (the device's), else of "en"; else defaultValue, or the key when that
    // is empty. Tables are "<language>.lproj/<table>.strings", each a
    // property-list dictionary of texts, read once.
    std::u16string LocalizedString(std::u16string_view key, std::u16string_view defaultValue = {},
                                   std::string_view table = kDefaultStringTable) const;
    // The same for a given list of preferred languages.
    std::u16string LocalizedString(std::u16string_view key, std::u16string_view defaultValue, std::string_view table,
                                   const std::vector<std::string>& languages) const;

private:
    struct Tables;
    std::string m_folder;
    // Loaded string tables, shared by the copies of the bundle.
    std::shared_ptr<Tables> m_tables;
};

} // namespace pf
