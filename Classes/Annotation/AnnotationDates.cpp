/*
 * Looks the pattern and the current zone up in a map under a lock. Entries are not removed, so a
 * returned reference stays valid even after the device changes its zone.
 */
#include "Classes/Annotation/AnnotationDates.h"

#include "Platform/Foundation/Device.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

const pf::CDateFormatter& MKDeviceDateFormatter(const char16_t* pattern)
{
    static std::mutex mutex;
    static std::map<std::pair<std::u16string, std::string>, std::unique_ptr<pf::CDateFormatter>> formatters;
    const std::string zone = pf::CurrentDevice().timeZone;
    std::lock_guard<std::mutex> guard(mutex);
    auto& slot = formatters[{pattern, zone}];
    if (!slot) {
        slot = std::make_unique<pf::CDateFormatter>(pattern, zone);
        // Kept under the unknown zone's own key, so the failing zone is not tried again.
        if (!slot->IsValid())
            slot = std::make_unique<pf::CDateFormatter>(pattern, "UTC");
    }
    return *slot;
}
