// The addresses the application talks to (store bases, the guest account,
// the Cloud site list, the Shucang host and its alias, the microblog hosts
// and redirect, the support mail): entries of one property list,
// "Services.plist" in the application bundle, every default under the
// reserved ".invalid" domain. A front end (--services) or a test names
// another file before the first use. Main thread only.
#pragma once

#include <string>
#include <string_view>

class ORServices {
public:
    static constexpr std::u16string_view kLibraryStoreHost = u"LibraryStoreHost";
    static constexpr std::u16string_view kGuestHost = u"GuestHost";
    static constexpr std::u16string_view kGuestUser = u"GuestUser";
    static constexpr std::u16string_view kGuestPassword = u"GuestPassword";
    static constexpr std::u16string_view kCloudSiteList = u"CloudSiteList";
    static constexpr std::u16string_view kShucangHost = u"ShucangHost";
    static constexpr std::u16string_view kShucangAlias = u"ShucangAlias";
    static constexpr std::u16string_view kMicroblogAuthorizeHost = u"MicroblogAuthorizeHost";
    static constexpr std::u16string_view kMicroblogApiHost = u"MicroblogApiHost";
    static constexpr std::u16string_view kMicroblogRedirect = u"MicroblogRedirect";
    static constexpr std::u16string_view kSupportMail = u"SupportMail";

    // Reads this file instead of the bundle's from now on (an empty path
    // goes back to the bundle's); false, with the reason, when it is no
    // readable dictionary, and the entries read before stay.
    static bool setServicesFile(const std::string& path, std::string* error = nullptr);
    // The entry's text; empty when the file lacks it or is unreadable.
    static std::u16string value(std::u16string_view key);
};
