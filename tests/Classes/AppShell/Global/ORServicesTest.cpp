/*
 * Checks the lookup of service addresses by key, first in the bundle's defaults and then in a file
 * that replaces them. The replacement is all or nothing: a key missing from the own file is empty
 * and does not fall back to the bundle, and a refused file leaves the current one in force.
 */
#include "Classes/AppShell/Global/ORServices.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

class ORServicesTest : public ::testing::Test {
protected:
    // The chosen file is shared by the process. TearDown also runs after a failed assertion, and
    // before the scratch folder is destroyed.
    void TearDown() override { ORServices::setServicesFile(""); }
    ScratchFolder folder;
};

TEST_F(ORServicesTest, TheBundleDefaultsStayUnderTheReservedDomain)
{
    for (const std::u16string_view key :
         {ORServices::kLibraryStoreHost, ORServices::kGuestHost, ORServices::kCloudSiteList, ORServices::kShucangHost,
          ORServices::kShucangAlias, ORServices::kMicroblogAuthorizeHost, ORServices::kMicroblogApiHost,
          ORServices::kMicroblogRedirect, ORServices::kSupportMail}) {
        const std::string value = pf::ToUTF8(ORServices::value(key));
        ASSERT_FALSE(value.empty()) << pf::ToUTF8(key);
        // The host part ends in ".invalid": no default reaches a real site.
        const size_t start = value.find("://") == std::string::npos ? value.find('@') + 1 : value.find("://") + 3;
        const std::string host = value.substr(start, value.find('/', start) - start);
        EXPECT_TRUE(host.size() > 8 && host.compare(host.size() - 8, 8, ".invalid") == 0) << value;
    }
    EXPECT_FALSE(ORServices::value(ORServices::kGuestUser).empty());
    EXPECT_TRUE(ORServices::value(u"NoSuchEntry").empty());
}

TEST_F(ORServicesTest, AFileOfItsOwnReplacesTheBundlesUntilCleared)
{
    const std::string own =
        folder.WriteFile("own.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<plist version=\"1.0\"><dict>"
                                      "<key>LibraryStoreHost</key><string>http://127.0.0.1:8/</string>"
                                      "</dict></plist>");
    // Remembered so that clearing the file can be compared with it.
    const std::string bundleHost = pf::ToUTF8(ORServices::value(ORServices::kLibraryStoreHost));
    ASSERT_TRUE(ORServices::setServicesFile(own));
    EXPECT_EQ(ORServices::value(ORServices::kLibraryStoreHost), u"http://127.0.0.1:8/");
    EXPECT_TRUE(ORServices::value(ORServices::kSupportMail).empty()) << "no mixing with the bundle's";
    // Files that are no dictionary are refused and change nothing.
    const std::string array = folder.WriteFile("array.plist", "<plist version=\"1.0\"><array/></plist>");
    const std::string broken = folder.WriteFile("broken.plist", "<plist><dict><key>");
    for (const std::string& bad : {array, broken, folder.Join("missing.plist")}) {
        std::string error;
        EXPECT_FALSE(ORServices::setServicesFile(bad, &error)) << bad;
        // The message must name the file that was refused.
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_EQ(ORServices::value(ORServices::kLibraryStoreHost), u"http://127.0.0.1:8/");
    }
    ASSERT_TRUE(ORServices::setServicesFile(""));
    EXPECT_EQ(pf::ToUTF8(ORServices::value(ORServices::kLibraryStoreHost)), bundleHost);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
