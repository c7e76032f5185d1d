/*
 * Checks two parts of service publishing: a publisher that logs instead of announcing, and the
 * choice of a local address from an ordered list of interface names. A provider lambda stands in
 * for the system's interface list, so the expected addresses stay fixed.
 */
#include "Platform/Net/ServicePublisher.h"
#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(ServicePublisherTest, TheLoggingPublisherLogsWhatItWouldPublish)
{
    CLogCapture capture;
    CLoggingPublisher publisher;
    EXPECT_EQ(publisher.Publish("_http._tcp.", "", 8080), 0);
    EXPECT_TRUE(publisher.IsPublished());
    publisher.Unpublish();
    publisher.Unpublish();
    EXPECT_FALSE(publisher.IsPublished());
    const std::vector<std::string> lines = capture.Lines();
    // Three calls after construction leave two lines, so the repeated Unpublish adds none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("_http._tcp. \"\" port 8080"), std::string::npos);
}

TEST(ServicePublisherTest, TheFirstNamedInterfaceWithAnAddressWins)
{
    const InterfaceAddressProvider provider = [] {
        return InterfaceAddressList{{"lo", "127.0.0.1"}, {"en1", "192.168.1.9"}, {"en0", "10.0.0.5"}};
    };
    // The caller's order decides: "en0" wins although "en1" stands earlier in the provider's list.
    EXPECT_EQ(AddressOfInterfaces({"en0", "en1"}, provider), "10.0.0.5");
    EXPECT_EQ(AddressOfInterfaces({"wlan0", "en1"}, provider), "192.168.1.9");
    EXPECT_EQ(AddressOfInterfaces({"wlan0"}, provider), "");
    // Patterns: the first interface of the system's order that starts so.
    const InterfaceAddressProvider linux = [] {
        return InterfaceAddressList{
            {"lo", "127.0.0.1"}, {"eth0", "10.1.1.1"}, {"wlp3s0", "192.168.7.2"}, {"wlan1", ""}};
    };
    // "wlan*" matches wlan1, but its address is empty, so the search moves on to "wlp*".
    EXPECT_EQ(AddressOfInterfaces({"wlan*", "wlp*", "eth*"}, linux), "192.168.7.2");
    EXPECT_EQ(AddressOfInterfaces({"wlan*", "eth*"}, linux), "10.1.1.1");
    // Without a star the whole name must match, so "eth" does not find eth0.
    EXPECT_EQ(AddressOfInterfaces({"eth"}, linux), "");
    EXPECT_EQ(AddressOfInterfaces({"*"}, linux), "127.0.0.1");
    // The machine's own list has its loopback interface.
    EXPECT_EQ(AddressOfInterfaces({"lo"}), "127.0.0.1");
}

} // namespace

} // namespace ORVIA_UNITY_ID
