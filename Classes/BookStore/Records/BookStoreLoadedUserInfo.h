// The account in use with a store: the store's address, the user name and
// password as typed, the password's Base64 form and the Cloud store's login
// token. One shared record for the process, filled by the login screens and
// the saved library-store account, read by the store clients; it writes
// nothing to a file. Every field starts as the empty text, never absent, so
// a client reading it before any login sees "" (and leaves an empty token
// out of its requests). Main thread only.
#pragma once

#include <optional>
#include <string>

class BookStoreLoadedUserInfo {
public:
    using Text = std::optional<std::u16string>;

    // The shared record, made on the first call and kept to the end of the
    // process.
    static BookStoreLoadedUserInfo& getCurrentLoadUserInfo();

    const Text& userName() const { return m_userName; }
    const Text& userPwd() const { return m_userPwd; }
    const Text& host() const { return m_host; }
    const Text& token() const { return m_token; }
    const Text& base64EnCodePwd() const { return m_base64EnCodePwd; }
    void setUserName(Text v) { m_userName = std::move(v); }
    void setUserPwd(Text v) { m_userPwd = std::move(v); }
    void setHost(Text v) { m_host = std::move(v); }
    void setToken(Text v) { m_token = std::move(v); }
    void setBase64EnCodePwd(Text v) { m_base64EnCodePwd = std::move(v); }

private:
    BookStoreLoadedUserInfo() = default;

    Text m_userName = std::u16string();
    Text m_userPwd = std::u16string();
    Text m_host = std::u16string();
    Text m_token = std::u16string();
    Text m_base64EnCodePwd = std::u16string();
};
