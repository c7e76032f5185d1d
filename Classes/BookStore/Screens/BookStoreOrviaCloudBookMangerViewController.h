// The Cloud store's screen keeps whether the user is logged in to the Cloud
// store: one flag for the process, off at launch, set by the Cloud login and
// read by every Cloud screen and row before it orders a book.
#pragma once

class BookStoreOrviaCloudBookMangerViewController {
public:
    static bool getLoginState();
    static void setLoginState(bool loggedIn);
};
