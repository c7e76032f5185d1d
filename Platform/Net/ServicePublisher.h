// Publishing a service on the local network, and the addresses of the
// device's interfaces. Nothing publishes for real here (the system's
// service daemon is not reachable headless): the default publisher logs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pf {

class IServicePublisher {
public:
    virtual ~IServicePublisher() = default;
    // type such as "_http._tcp.", name empty for the device's own.
    virtual int Publish(const std::string& type, const std::string& name, uint16_t port) = 0;
    virtual void Unpublish() = 0;
    virtual bool IsPublished() const = 0;
};

class CLoggingPublisher final : public IServicePublisher {
public:
    int Publish(const std::string& type, const std::string& name, uint16_t port) override;
    void Unpublish() override;
    bool IsPublished() const override { return m_published; }

private:
    bool m_published = false;
    std::string m_type;
    uint16_t m_port = 0;
};

// Interface name and IPv4 address, in the system's order.
using InterfaceAddressList = std::vector<std::pair<std::string, std::string>>;
using InterfaceAddressProvider = std::function<InterfaceAddressList()>;

// The system's interfaces (getifaddrs), IPv4 only.
InterfaceAddressList SystemInterfaceAddresses();
// The address of the first interface in names that has one, or empty. A
// name ending in "*" stands for every interface whose name starts with the
// rest ("wlan*"), taken in the system's order; any other name is matched
// whole.
std::string AddressOfInterfaces(const std::vector<std::string>& names,
                                const InterfaceAddressProvider& provider = SystemInterfaceAddresses);

} // namespace pf
