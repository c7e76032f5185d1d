// What a download entry tells the screen or cell that shows it. Every
// callback is optional (the default does nothing) and comes on the thread
// that reported the event.
#pragma once

#include <string>

class BookStoreDownloadSession;

class DRMParseDelegate {
public:
    virtual ~DRMParseDelegate() = default;
    // The fraction done, 0 to 1, while data arrives.
    virtual void updateDownloadProgress(BookStoreDownloadSession& /*session*/, float /*progress*/) {}
    // The book file is complete at the path.
    virtual void didDownloadBook(BookStoreDownloadSession& /*session*/, const std::u16string& /*path*/) {}
    // The transfer failed; the content file's name.
    virtual void downloadError(BookStoreDownloadSession& /*session*/, const std::u16string& /*name*/) {}
    // The downloaded file is unusable.
    virtual void parseError(BookStoreDownloadSession& /*session*/, const std::u16string& /*error*/) {}
};
