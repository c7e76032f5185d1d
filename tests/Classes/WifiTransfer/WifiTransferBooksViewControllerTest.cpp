// The wifi transfer screen for books: made from its interface file's name,
// closed by its done action, the library told once.
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"

#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Stands in for the library and keeps its two calls in order, so a call made twice shows up as a
// longer list.
struct CLibrary : WifiTransferBooksDoneDelegate {
    std::vector<std::string> calls;
    void recoverGroupIDWifiClosed() override { calls.push_back("recover"); }
    void setWifiOpening(bool on) override { calls.push_back(on ? "opening" : "closed"); }
};

} // namespace

// The screens' servers listen on the loopback only, on any free port.
struct CLoopbackListening {
    // The setting is static and so shared by the screens. Each test declares this object first, so
    // it is in force before a screen is made and, as locals are destroyed in reverse, is put back
    // after the screen's own variable has gone.
    CLoopbackListening()
    {
        WifiTransferListening loopback;
        loopback.address = "127.0.0.1";
        loopback.port = 0;
        WifiTransferViewController::setListening(loopback);
    }
    // An empty value puts the default listening back for the tests that follow.
    ~CLoopbackListening() { WifiTransferViewController::setListening({}); }
};

TEST(WifiTransferBooksViewController, DoneClosesTheStackAndTellsTheLibraryOnce)
{
    CLoopbackListening loopback;
    auto presenter = std::make_shared<pf::CViewController>();
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
    window->SetRootViewController(presenter);
    auto transfer = WifiTransferBooksViewController::initWithNibName();
    EXPECT_EQ(transfer->nibName(), "WifiTransferBooksViewController");
    auto library = std::make_shared<CLibrary>();
    transfer->setDelegate(library);
    auto navigation = pf::CNavigationController::Create(transfer);
    presenter->PresentViewController(navigation, false);
    ASSERT_EQ(presenter->PresentedViewController(), navigation.get());
    // Two taps can arrive before the screen has gone. The second call must change nothing, so the
    // library hears one recover and one closed, not two of each.
    transfer->doingDone();
    transfer->doingDone();
    EXPECT_EQ(presenter->PresentedViewController(), nullptr);
    EXPECT_EQ(library->calls, (std::vector<std::string>{"recover", "closed"}));
}

TEST(WifiTransferBooksViewController, WithoutALibraryItStillCloses)
{
    CLoopbackListening loopback;
    auto presenter = std::make_shared<pf::CViewController>();
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
    window->SetRootViewController(presenter);
    auto transfer = WifiTransferBooksViewController::initWithNibName();
    // Here the screen is presented on its own, without a navigation controller around it and with
    // no delegate set, and doingDone must still dismiss it.
    presenter->PresentViewController(transfer, false);
    transfer->doingDone();
    EXPECT_EQ(presenter->PresentedViewController(), nullptr);
}

} // namespace ORVIA_UNITY_ID
