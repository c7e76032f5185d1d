// The wifi transfer screen for books: Documents, the four book types, the
// page "addbook.html". Opened by the get-books menu and the library screen,
// whose group it gives back on closing.
#pragma once

#include "Classes/WifiTransfer/WifiTransferViewController.h"

#include "Platform/Views/Navigation.h"

#include <memory>
#include <string>

class WifiTransferBooksDoneDelegate {
public:
    virtual ~WifiTransferBooksDoneDelegate() = default;
    // The library shows again the group it showed when the screen opened.
    virtual void recoverGroupIDWifiClosed() = 0;
    // The library's flag that a transfer screen is open, off on closing.
    virtual void setWifiOpening(bool /*opening*/) {}
};

class WifiTransferBooksViewController : public WifiTransferViewController {
public:
    static constexpr const char* kNibName = "WifiTransferBooksViewController";
    static constexpr const char* kServerFile = "addbook.html";
    // The largest book taken: 4 GiB.
    static constexpr uint64_t kMaxUpload = uint64_t(4) << 30;

    // The books folder of the container's Documents.
    explicit WifiTransferBooksViewController(std::string nibName = kNibName);
    static std::shared_ptr<WifiTransferBooksViewController> initWithNibName(const std::string& nibName = kNibName)
    {
        return std::make_shared<WifiTransferBooksViewController>(nibName);
    }

    // The screen as the get-books menu and the library present it: in a
    // navigation controller (a form sheet on tablets), with the general
    // settings background on phones, the title "STRING_BOOKMANAGER_WIFITRANSFER"
    // and a close button that calls doingDone.
    static std::shared_ptr<pf::CNavigationController>
    hostInNavigation(const std::shared_ptr<WifiTransferBooksViewController>& transfer);

    void setDelegate(std::weak_ptr<WifiTransferBooksDoneDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<WifiTransferBooksDoneDelegate> delegate() const { return m_delegate.lock(); }

    const char* ClassName() const override { return "WifiTransferBooksViewController"; }

protected:
    const char16_t* uploadTipKey() const override { return u"STRING_WIFITRANSFER_TIP_UPLOADBOOK"; }
    void willClose() override;
    void didClose() override;

private:
    std::weak_ptr<WifiTransferBooksDoneDelegate> m_delegate;
};
