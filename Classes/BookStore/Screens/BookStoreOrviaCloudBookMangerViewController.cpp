/*
 * Keeps one login flag for the whole process, atomic so that threads can set and read it without a
 * data race.
 */
#include "Classes/BookStore/Screens/BookStoreOrviaCloudBookMangerViewController.h"

#include <atomic>

namespace {

std::atomic<bool> g_cloudLoggedIn{false};

} // namespace

bool BookStoreOrviaCloudBookMangerViewController::getLoginState() { return g_cloudLoggedIn.load(); }

void BookStoreOrviaCloudBookMangerViewController::setLoginState(bool loggedIn) { g_cloudLoggedIn.store(loggedIn); }
