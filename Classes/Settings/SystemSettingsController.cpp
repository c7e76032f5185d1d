#include "Classes/Settings/SystemSettingsController.h"

#include <utility>

namespace {

std::function<void(bool)>& OpenRecentBookSink()
{
    static std::function<void(bool)> sink;
    return sink;
}

} // namespace

void SystemSettingsController::setOpenRecentBookSink(std::function<void(bool)> sink)
{
    OpenRecentBookSink() = std::move(sink);
}

void SystemSettingsController::setOpenRecentBook(bool on)
{
    if (const auto& sink = OpenRecentBookSink())
        sink(on);
    m_defaults.Set(kOpenRecentBookKey, pf::CValue::Boolean(on));
    m_defaults.Synchronize();
}
