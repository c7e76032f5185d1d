/*
 * Lookups are answered from a property list that is read once and then kept. A file named through
 * setServicesFile is read at once and replaces the kept entries only when it holds a dictionary;
 * an empty path drops them, and the next lookup reads the bundle's file again.
 */
#include "Classes/AppShell/Global/ORServices.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Value.h"

#include <optional>

namespace {

struct ServicesState {
    std::string path; // empty: the bundle's
    std::optional<pf::CValue> entries;
};

ServicesState& Services()
{
    static ServicesState state;
    return state;
}

bool ReadServices(const std::string& path, pf::CValue& out, std::string* error)
{
    pf::CValue read;
    if (path.empty() || pf::ReadPlistFile(path, read) != 0 || !read.DictionaryEntries()) {
        if (error)
            *error = path.empty() ? "no services file" : path + ": no readable property list dictionary";
        return false;
    }
    out = std::move(read);
    return true;
}

} // namespace

bool ORServices::setServicesFile(const std::string& path, std::string* error)
{
    ServicesState& state = Services();
    if (path.empty()) {
        state.path.clear();
        state.entries.reset();
        return true;
    }
    pf::CValue read;
    if (!ReadServices(path, read, error))
        return false;
    state.path = path;
    state.entries = std::move(read);
    return true;
}

std::u16string ORServices::value(std::u16string_view key)
{
    ServicesState& state = Services();
    // A named file was loaded when it was set, so entries are missing only while none is named,
    // and the bundle's file is the right one to read. A failed read keeps nothing, so the next
    // lookup tries again.
    if (!state.entries) {
        pf::CValue read;
        if (ReadServices(pf::CBundle::Main().PathForResource("Services", "plist"), read, nullptr))
            state.entries = std::move(read);
        else
            return std::u16string();
    }
    const pf::CValue entry = state.entries->Get(key);
    const std::u16string* text = entry.TextValue();
    return text ? *text : std::u16string();
}
