// The wifi transfer screen for the user's fonts: Documents/Resources/Fonts
// (made by the font list, not here), TrueType fonts and collections, the
// page "addfont.html". Opened from the font lists of the reading settings,
// which it asks to read the folder again when it goes.
#pragma once

#include "Classes/Settings/WifiTransferFontsDelegate.h"
#include "Classes/WifiTransfer/WifiTransferViewController.h"

#include <memory>
#include <string>

class WifiTransferFontsViewController : public WifiTransferViewController {
public:
    static constexpr const char* kNibName = "WifiTransferFontsViewController";
    static constexpr const char* kServerFile = "addfont.html";
    // The largest font taken: 256 MiB.
    static constexpr uint64_t kMaxUpload = uint64_t(256) << 20;

    explicit WifiTransferFontsViewController(std::string nibName = kNibName);
    static std::shared_ptr<WifiTransferFontsViewController> initWithNibName(const std::string& nibName = kNibName)
    {
        return std::make_shared<WifiTransferFontsViewController>(nibName);
    }

    // The font list that opened it, not owned.
    void setDelegate(std::weak_ptr<WifiTransferFontsDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<WifiTransferFontsDelegate> delegate() const { return m_delegate.lock(); }

    void ViewDidDisappear(bool animated) override;

    const char* ClassName() const override { return "WifiTransferFontsViewController"; }

protected:
    void ViewDidLoad() override;
    const char16_t* uploadTipKey() const override { return u"STRING_WIFITRANSFER_TIP_UPLOADFONT"; }
    void willClose() override;

private:
    std::weak_ptr<WifiTransferFontsDelegate> m_delegate;
};
