// What a book file download handler tells its delegate (normally the
// download's session, which relays it to the screen or cell showing the
// book). Every callback is optional (the default does nothing); the first
// argument is the handler, whose strIdentifier names the book. All arrive on
// the main thread.
#pragma once

#include <string>

class DRMParse;

class DRMParseDelegate {
public:
    virtual ~DRMParseDelegate() = default;
    // The fraction received so far, 0 to 1.
    virtual void updateDownloadProgress(DRMParse& /*handler*/, float /*progress*/) {}
    // The book file is complete at the path.
    virtual void didDownloadBook(DRMParse& /*handler*/, const std::u16string& /*path*/) {}
    // The transfer failed; the destination path ("" when there is none). The
    // temporary file stays for a later resume.
    virtual void downloadError(DRMParse& /*handler*/, const std::u16string& /*path*/) {}
    // The download cannot run; a message for the user.
    virtual void parseError(DRMParse& /*handler*/, const std::u16string& /*message*/) {}
};
