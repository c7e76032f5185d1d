#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

// The one record every store screen and client shares: read before any
// login it holds empty texts, not absent ones, and each setter keeps what it
// is given, absent included.
TEST(BookStoreLoadedUserInfoTest, OneSharedRecordOfEmptyTexts)
{
    BookStoreLoadedUserInfo& info = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    EXPECT_EQ(&info, &BookStoreLoadedUserInfo::getCurrentLoadUserInfo());
    for (const auto* field : {&info.userName(), &info.userPwd(), &info.host(), &info.token(), &info.base64EnCodePwd()})
        EXPECT_EQ(*field, std::optional<std::u16string>(u""));

    info.setHost(u"lib.example");
    info.setUserName(u"reader");
    info.setUserPwd(std::nullopt);
    info.setToken(u"t0k");
    info.setBase64EnCodePwd(u"cHc=");
    const BookStoreLoadedUserInfo& again = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    EXPECT_EQ(again.host(), std::optional<std::u16string>(u"lib.example"));
    EXPECT_EQ(again.userName(), std::optional<std::u16string>(u"reader"));
    EXPECT_FALSE(again.userPwd().has_value());
    EXPECT_EQ(again.token(), std::optional<std::u16string>(u"t0k"));
    EXPECT_EQ(again.base64EnCodePwd(), std::optional<std::u16string>(u"cHc="));
    for (auto set : {&BookStoreLoadedUserInfo::setHost, &BookStoreLoadedUserInfo::setUserName,
                     &BookStoreLoadedUserInfo::setUserPwd, &BookStoreLoadedUserInfo::setToken,
                     &BookStoreLoadedUserInfo::setBase64EnCodePwd})
        (info.*set)(u"");
}

}  // namespace ORVIA_UNITY_ID
