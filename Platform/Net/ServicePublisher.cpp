/*
 * Logs service announcements and picks an IPv4 address from the interface list. The publisher
 * remembers the last type and port so that withdrawing can name them in the log. Address lookup
 * asks its provider for a fresh list on each call and searches that.
 */
#include "Platform/Net/ServicePublisher.h"

#include "Platform/Foundation/Log.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <string_view>

namespace pf {

int CLoggingPublisher::Publish(const std::string& type, const std::string& name, uint16_t port)
{
    m_published = true;
    m_type = type;
    m_port = port;
    Log(ELogLevel::kInfo, "service publish " + type + " \"" + name + "\" port " + std::to_string(port));
    return 0;
}

void CLoggingPublisher::Unpublish()
{
    // A call before Publish, or a second one in a row, logs nothing.
    if (!m_published)
        return;
    m_published = false;
    Log(ELogLevel::kInfo, "service unpublish " + m_type + " port " + std::to_string(m_port));
}

InterfaceAddressList SystemInterfaceAddresses()
{
    InterfaceAddressList out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // The system may list an interface without an address; one with several IPv4 addresses
        // gives an entry for each.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        out.emplace_back(a->ifa_name, text);
    }
    freeifaddrs(list);
    return out;
}

std::string AddressOfInterfaces(const std::vector<std::string>& names, const InterfaceAddressProvider& provider)
{
    const InterfaceAddressList all = provider ? provider() : InterfaceAddressList{};
    // The order of names outranks the system's: with {"eth0", "wlan*"} an eth0 address wins even
    // when wlan0 is listed first.
    for (const std::string& name : names) {
        const bool prefix = !name.empty() && name.back() == '*';
        const std::string_view stem = prefix ? std::string_view(name).substr(0, name.size() - 1) : name;
        for (const auto& [interfaceName, address] : all) {
            const bool matches = prefix ? interfaceName.rfind(stem, 0) == 0 : interfaceName == name;
            if (matches && !address.empty())
                return address;
        }
    }
    return std::string();
}

} // namespace pf
