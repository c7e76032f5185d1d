// The wifi font-upload screen as the library and reading settings open it:
// made from its interface file, told the screen that presented it, and
// closed by its done action. Its server (the upload of fonts over the local
// network) is the wifi transfer's own.
#pragma once

#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class WifiTransferFontsViewController : public pf::CViewController {
public:
    static constexpr const char* kNibName = "WifiTransferFontsViewController";

    explicit WifiTransferFontsViewController(std::string nibName = kNibName) : m_nibName(std::move(nibName)) {}
    static std::shared_ptr<WifiTransferFontsViewController> initWithNibName(const std::string& nibName)
    {
        return std::make_shared<WifiTransferFontsViewController>(nibName);
    }

    const std::string& nibName() const { return m_nibName; }
    // The screen that presented it, not owned.
    void setDelegate(std::weak_ptr<pf::CViewController> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<pf::CViewController> delegate() const { return m_delegate.lock(); }

    // The done action: the screen closes (its navigation controller with it).
    void doingDone();

private:
    std::string m_nibName;
    std::weak_ptr<pf::CViewController> m_delegate;
};
