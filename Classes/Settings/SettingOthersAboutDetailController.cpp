#include "Classes/Settings/SettingOthersAboutDetailController.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

namespace {

// The platform is told by its Core Foundation number: above 793.0 counts as platform 7 or later,
// and 793.0 itself does not.
bool AboutModernPlatform() { return pf::CurrentDevice().coreFoundationVersion > 793.0; }

// From platform 7 on a row is clear, with a white card 2 points narrower
// than the row behind its texts.
void AboutCard(pf::CTableViewCell& cell, double height)
{
    if (!AboutModernPlatform())
        return;
    cell.SetBackgroundColor(pf::ClearColor());
    // The width comes from the cell's present frame, so the cell must have its size before this
    // call: a 300 point row gets a card from x 1 that is 298 wide. The flexible width keeps the 1
    // point margins when the table stretches the row.
    auto card = pf::CView::Create(pf::MakeRect(1, 0, double(cell.Frame().size.width) - 2, height));
    card->SetBackgroundColor(pf::WhiteColor());
    card->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    // The labels were added in the cell's constructor, so the card has to go in at index 0; added
    // on top, it would cover the texts.
    cell.InsertSubviewAt(card, 0);
}

} // namespace

SettingOthersAboutVersionCell::SettingOthersAboutVersionCell()
    : pf::CTableViewCell(pf::ETableViewCellStyle::kDefault, "SettingOthersAboutVersionCell")
{
    SetFrame(pf::MakeRect(0, 0, 300, SettingOthersAboutDetailController::kVersionRowHeight));
    // The two labels meet at x 160 and end at 290, leaving 10 points on each side of the 300 point
    // row. 11 above, 22 of label and 11 below make up the 44 point height.
    labelTitle = std::make_shared<pf::CLabel>(pf::MakeRect(10, 11, 150, 22));
    labelTitle->SetFont(pf::CFont::BoldSystemFont(16));
    labelTitle->SetBackgroundColor(pf::ClearColor());
    labelVersion = std::make_shared<pf::CLabel>(pf::MakeRect(160, 11, 130, 22));
    labelVersion->SetFont(pf::CFont::SystemFont(16));
    labelVersion->SetTextAlignment(pf::ETextAlignment::kRight);
    labelVersion->SetBackgroundColor(pf::ClearColor());
    AddSubview(labelTitle);
    AddSubview(labelVersion);
}

SettingOthersAboutCopyrightCell::SettingOthersAboutCopyrightCell()
    : pf::CTableViewCell(pf::ETableViewCellStyle::kDefault, "SettingOthersAboutCopyrightCell")
{
    SetFrame(pf::MakeRect(0, 0, 300, SettingOthersAboutDetailController::kCopyrightRowHeight));
    // Margins of 10 at the sides and 5 above and below fill the 300 by 99 row.
    labelCopyrightInfo = std::make_shared<pf::CLabel>(pf::MakeRect(10, 5, 280, 89));
    labelCopyrightInfo->SetFont(pf::CFont::SystemFont(14));
    // Zero lifts the limit on lines, so the text can wrap within the label.
    labelCopyrightInfo->SetNumberOfLines(0);
    labelCopyrightInfo->SetTextAlignment(pf::ETextAlignment::kCenter);
    labelCopyrightInfo->SetBackgroundColor(pf::ClearColor());
    AddSubview(labelCopyrightInfo);
}

void SettingOthersAboutDetailController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    const pf::ViewPtr& view = View();
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (AboutModernPlatform()) {
        const std::shared_ptr<pf::CView> background =
            SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
        // On a phone the pictures inside the background move up by 20 points, so one at y 0 ends
        // at -20; the background view itself stays in place.
        if (!device.IsTablet())
            for (const pf::ViewPtr& sub : background->Subviews()) {
                pf::CRect frame = sub->Frame();
                frame.origin.y -= 20;
                sub->SetFrame(frame);
            }
        background->SetBackgroundColor(pf::ClearColor());
        view->SetBackgroundColor(pf::ClearColor());
        view->AddSubview(background);
        view->SendSubviewToBack(background.get());
    }
    m_tableView = pf::CTableView::Create(view->Bounds(), pf::ETableViewStyle::kGrouped);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from its constructor or from an object on the stack.
    const auto self = std::static_pointer_cast<SettingOthersAboutDetailController>(shared_from_this());
    m_tableView->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_tableView->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    m_tableView->SetBackgroundColor(pf::ClearColor());
    // Set on a tablet only; on a phone contentSizeForViewInPopover returns the size as it was
    // default-constructed.
    if (device.IsTablet())
        m_popoverSize = pf::MakeSize(320, 344);
    // Replaces the bounds the table was created with by a fixed place below the header.
    m_tableView->SetFrame(pf::MakeRect(0, device.IsTablet() ? 46 : 45, 320, 460));
    view->AddSubview(m_tableView);
    m_backButton = SettingUtilities::sharedInstance().getBackButton();
    m_backButton->SetTitle(SettingUtilities::localized(u"STRING_BACK"), pf::kControlStateNormal);
    // The lambda holds a plain this, so the weak reference passed beside it is what ties the
    // action to the controller's lifetime.
    m_backButton->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside,
                            [this](pf::CControl&) { backToPrevious(); });
    view->AddSubview(m_backButton);
    m_titleLabel = SettingUtilities::getWhiteTitleLabel(SettingUtilities::localized(u"STRING_SETTING_OTHERS_ABOUT"));
    view->AddSubview(m_titleLabel);
}

void SettingOthersAboutDetailController::backToPrevious()
{
    // Outside a navigation stack there is nothing to pop, and the tap does nothing.
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

std::u16string SettingOthersAboutDetailController::TitleForHeader(pf::CTableView&, int section)
{
    return section == 0 ? SettingUtilities::localized(u"STRING_PRODUCT_NAME") : std::u16string();
}

double SettingOthersAboutDetailController::HeightForRow(pf::CTableView&, const pf::CIndexPath& path)
{
    return path.section == 1 ? kCopyrightRowHeight : kVersionRowHeight;
}

std::shared_ptr<pf::CTableViewCell> SettingOthersAboutDetailController::CellForRow(pf::CTableView&,
                                                                                   const pf::CIndexPath& path)
{
    if (path.section == 0 && path.row == 0) {
        auto cell = std::make_shared<SettingOthersAboutVersionCell>();
        cell->labelTitle->SetText(SettingUtilities::localized(u"STRING_SETTING_OTHERS_ABOUT_VERSIONLABEL"));
        // An information list without a version shows an empty text.
        cell->labelVersion->SetText(pf::CBundle::Main().Version());
        // The card must get the same height HeightForRow returns for this section, or it would not
        // match the row.
        AboutCard(*cell, kVersionRowHeight);
        return cell;
    }
    if (path.section == 1 && path.row == 0) {
        auto cell = std::make_shared<SettingOthersAboutCopyrightCell>();
        cell->labelCopyrightInfo->SetText(SettingUtilities::localized(u"STRING_SETTING_OTHERS_ABOUT_COPYRIGHT"));
        AboutCard(*cell, kCopyrightRowHeight);
        return cell;
    }
    // NumberOfSections and NumberOfRows announce just the two rows above; another path still gets
    // an empty cell rather than a null pointer.
    return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
}
