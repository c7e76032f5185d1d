// The wifi transfer screen for books as the library screen opens it: made
// from its interface file, told the library screen, and closed by its done
// action, after which the library gets its group back and learns the
// transfer is over. Its server (uploads from a browser on the local
// network, announced by "AddBook" and "DeleteBook" with the file's name) is
// the wifi transfer's own and joins it later. Main thread only.
#pragma once

#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class WifiTransferBooksViewControllerDelegate {
public:
    virtual ~WifiTransferBooksViewControllerDelegate() = default;
    virtual void recoverGroupIDWifiClosed() = 0;
    virtual void setWifiOpening(bool opening) = 0;
};

class WifiTransferBooksViewController : public pf::CViewController {
public:
    static constexpr const char* kNibName = "WifiTransferBooksViewController";
    // What the server posts, with the file's name (relative to the books
    // folder) as object.
    static constexpr const char16_t* kAddBookNotification = u"AddBook";
    static constexpr const char16_t* kDeleteBookNotification = u"DeleteBook";

    explicit WifiTransferBooksViewController(std::string nibName = kNibName) : m_nibName(std::move(nibName)) {}
    static std::shared_ptr<WifiTransferBooksViewController> initWithNibName(const std::string& nibName = kNibName)
    {
        return std::make_shared<WifiTransferBooksViewController>(nibName);
    }

    const std::string& nibName() const { return m_nibName; }
    void setDelegate(std::weak_ptr<WifiTransferBooksViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<WifiTransferBooksViewControllerDelegate> delegate() const { return m_delegate.lock(); }

    // The done action: the screen closes (its navigation controller with
    // it), the library recovers its group and its wifi flag goes off. Only
    // the first call acts.
    void doingDone();

    const char* ClassName() const override { return "WifiTransferBooksViewController"; }

private:
    std::string m_nibName;
    std::weak_ptr<WifiTransferBooksViewControllerDelegate> m_delegate;
    bool m_closed = false;
};
