/*
 * Shows the get-books menu and opens the wifi transfer screen from it. LoadView fills the list and
 * builds the table, whose rows come from CRows; ViewDidLoad then lays the header on top. A tapped
 * row runs didSelectWifi, which tells the library, if it still lives, and presents the transfer
 * screen with this menu as its delegate. The remaining callbacks are passed on to the library or
 * the container, both reached through weak pointers.
 */
#include "Classes/WifiTransfer/WifiAndCodeListViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"

namespace {

std::u16string MenuText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

const pf::CColor kSelectedRow = pf::MakeColor255(214, 197, 188);

} // namespace

// The table's rows; it reaches the menu only while the menu lives (the
// menu owns it).
class WifiAndCodeListViewController::CRows final : public pf::ITableViewDataSource, public pf::ITableViewDelegate {
public:
    explicit CRows(WifiAndCodeListViewController& menu) : m_menu(menu) {}

    int NumberOfRows(pf::CTableView&, int) override { return m_menu.m_wifiAndCodeCount; }
    double HeightForRow(pf::CTableView&, const pf::CIndexPath&) override
    {
        return pf::CurrentDevice().IsTablet() ? 80 : 60;
    }
    pf::ETableViewCellEditingStyle EditingStyleForRow(pf::CTableView&, const pf::CIndexPath&) override
    {
        return pf::ETableViewCellEditingStyle::kNone;
    }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override
    {
        // Makes a new cell on each call instead of reusing one, so no state of an earlier row has
        // to be cleared.
        auto cell = WifiAndCodeListViewCell::initWithStyle(kWifiTransferIdentifier);
        cell->imageLogo().SetImage(pf::CImage::Named("Wifi_Book.png"));
        // The cast turns a negative row into a huge number, so this one test covers both ends of
        // the range; a row outside the list keeps an empty title.
        if (static_cast<size_t>(path.row) < m_menu.m_listData.size())
            cell->labelTitle().SetText(m_menu.m_listData[static_cast<size_t>(path.row)]);
        // The chosen row's rounded panel.
        auto selected = std::make_shared<pf::CView>(table.RectForRow(path));
        selected->SetBackgroundColor(kSelectedRow);
        selected->SetBorderColor(kSelectedRow);
        selected->SetBorderWidth(5);
        selected->SetCornerRadius(5);
        selected->SetHidden(true);
        // Index 0 puts the panel behind the picture and title that the cell already holds.
        cell->InsertSubviewAt(selected, 0);
        return cell;
    }
    // The row is not looked at: each one opens the transfer, so a second menu entry would need a
    // choice here and its own picture in CellForRow.
    void DidSelectRow(pf::CTableView&, const pf::CIndexPath&) override { m_menu.didSelectWifi(); }

private:
    WifiAndCodeListViewController& m_menu;
};

WifiAndCodeListViewController::WifiAndCodeListViewController() = default;

WifiAndCodeListViewController::~WifiAndCodeListViewController() = default;

void WifiAndCodeListViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    auto view = std::make_shared<pf::CView>(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    if (!tablet) {
        // The strip covers the 20 points just above the header, which starts at 20 or at 0 by the
        // same version test.
        auto strip =
            std::make_shared<pf::CView>(pf::MakeRect(0, device.coreFoundationVersion > 793 ? 0 : -20, 320, 20));
        strip->SetBackgroundColor(pf::BlackColor());
        view->AddSubview(strip);
    }
    // Comes before the table gets its data source, so the row count and titles are ready when it
    // asks.
    loadWifiAndCode();
    m_rows = std::make_shared<CRows>(*this);
    // The side margins are equal: 128 + 512 leaves 128 of a 768 wide screen, 10 + 300 leaves 10 of
    // 320.
    m_wifiAndCodeTableview = pf::CTableView::Create(
        tablet ? pf::MakeRect(128, 90, 512, 1024) : pf::MakeRect(10, 88, 300, 510.5), pf::ETableViewStyle::kGrouped);
    m_wifiAndCodeTableview->SetContentOffset(pf::MakePoint(0, 40));
    m_wifiAndCodeTableview->scrollEnabled = true;
    m_wifiAndCodeTableview->showsVerticalScrollIndicator = false;
    m_wifiAndCodeTableview->SetBackgroundColor(pf::ClearColor());
    m_wifiAndCodeTableview->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_wifiAndCodeTableview->SetDataSource(m_rows);
    m_wifiAndCodeTableview->SetTableDelegate(m_rows);
    view->AddSubview(m_wifiAndCodeTableview);
    view->SetBackgroundColor(pf::MakeColor255(249, 245, 242));
    SetView(view);
}

void WifiAndCodeListViewController::ViewDidLoad() { initHeaderView(); }

void WifiAndCodeListViewController::loadWifiAndCode()
{
    m_listData = {MenuText(u"STRING_BOOKMANAGER_WIFITRANSFER")};
    // The count follows the list, so the two agree as long as entries are changed only here.
    m_wifiAndCodeCount = static_cast<int>(m_listData.size());
}

void WifiAndCodeListViewController::initHeaderView()
{
    m_header = WifiAndCodeHeaderView::initWithTitle(MenuText(u"STRING_BACK"), MenuText(u"STRING_BOOKMANAGER_GETBOOKS"));
    // shared_from_this needs the menu to be held by a shared_ptr already, so this cannot move into
    // the constructor.
    m_header->setDelegate(std::static_pointer_cast<WifiAndCodeListViewController>(shared_from_this()));
    View()->AddSubview(m_header);
}

void WifiAndCodeListViewController::didSelectWifi()
{
    // Locked once and held, so both calls below reach the same library; without one the transfer
    // screen still opens.
    const auto library = m_library.lock();
    if (library)
        library->setWifiOpening(true);
    const pf::CDeviceFacts device = pf::CurrentDevice();
    auto transfer = WifiTransferBooksViewController::initWithNibName(WifiTransferBooksViewController::kNibName);
    const std::shared_ptr<pf::CNavigationController> navigation =
        WifiTransferBooksViewController::hostInNavigation(transfer);
    if (library)
        library->rememberGroupIDWifiOpenning();
    // Set before presenting, so the screen has its delegate from the moment it appears.
    transfer->setDelegate(std::static_pointer_cast<WifiAndCodeListViewController>(shared_from_this()));
    m_transfer = transfer;
    PresentViewController(navigation, true);
    if (device.IsTablet() && device.coreFoundationVersion > 793)
        navigation->View()->SetBackgroundColor(pf::ClearColor());
}

void WifiAndCodeListViewController::leftButtonClicked(bool clicked)
{
    if (const auto container = m_delegate.lock())
        container->flipsideWifiAndCodeViewControllerDidFinish(clicked);
}

void WifiAndCodeListViewController::recoverGroupIDWifiClosed()
{
    if (const auto library = m_library.lock())
        library->recoverGroupIDWifiClosed();
}

void WifiAndCodeListViewController::setWifiOpening(bool opening)
{
    if (const auto library = m_library.lock())
        library->setWifiOpening(opening);
}

// Agrees with ShouldAutorotate: a tablet turns to all orientations, other devices stay in
// portrait. Change the two together.
unsigned WifiAndCodeListViewController::SupportedInterfaceOrientations()
{
    return pf::CurrentDevice().IsTablet() ? pf::kOrientationMaskAll : pf::kOrientationMaskPortrait;
}

bool WifiAndCodeListViewController::ShouldAutorotate() { return pf::CurrentDevice().IsTablet(); }
