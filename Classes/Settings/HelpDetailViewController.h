// One page of the help: a picture for a page index and an orientation, and
// an invisible close area over the picture's close mark.
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class HelpViewController;

class HelpDetailViewController : public pf::CViewController {
public:
    static constexpr double kPictureAlpha = 0.8;
    static constexpr double kTurnFade = 0.6;

    explicit HelpDetailViewController(int pageNumber) : _pageIndex(pageNumber), m_pageNumber(pageNumber) {}
    static std::shared_ptr<HelpDetailViewController> initWithPageNumber(int pageNumber)
    {
        return std::make_shared<HelpDetailViewController>(pageNumber);
    }

    // The help screen whose close a tap on the close area asks for.
    void setHelp(std::weak_ptr<HelpViewController> help) { m_help = std::move(help); }

    // Shows picture n for the orientation; none: the page's first display.
    void updateHelpViewDetail(int n, std::optional<pf::EInterfaceOrientation> orientation);
    void resizeViewFrameWithOrientation(pf::EInterfaceOrientation orientation);
    void addCloseButtonWithOrientation(std::optional<pf::EInterfaceOrientation> orientation);
    void closeHelp();

    int pageNumber() const { return m_pageNumber; }
    int _pageIndex;
    pf::CImageView* helpView() const { return m_helpView.get(); }
    // The picture's name as last set ("" before).
    const std::string& pictureName() const { return m_pictureName; }
    // The close area of the current orientation; null for pages without.
    pf::CButton* closeButton() const { return m_closeButton.get(); }

    // The picture's name for a page index, device, orientation and screen.
    static std::string PictureName(int n, std::optional<pf::EInterfaceOrientation> orientation);
    // The close area's frame for a page index and orientation on this
    // device; none for pages past the pictures.
    static std::optional<pf::CRect> CloseAreaFrame(int n, std::optional<pf::EInterfaceOrientation> orientation);

    const char* ClassName() const override { return "HelpDetailViewController"; }

protected:
    void ViewDidLoad() override;

private:
    int m_pageNumber;
    std::weak_ptr<HelpViewController> m_help;
    std::shared_ptr<pf::CImageView> m_helpView;
    std::shared_ptr<pf::CButton> m_closeButton;
    std::string m_pictureName;
};
