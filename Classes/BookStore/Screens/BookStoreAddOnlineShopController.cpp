/*
 * Fills a two-section table: the first section picks the kind of shop, and the choice decides what
 * the second holds, either one address row or the fetched sites plus a row for another. Choosing
 * the Cloud kind starts a request whose answer goes to the parser, and each parsed site comes back
 * singly, is appended to m_arraySites and lays the table out again. The add button then hands
 * either the typed text or the marked site's address to the base class, which checks it and passes
 * it on. The kind has to be set before the table reloads, since row counts, titles and cells are
 * all worked out from it.
 */
#include "Classes/BookStore/Screens/BookStoreAddOnlineShopController.h"

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Screens/BookStoreAddSiteController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>

namespace {

// The kind rows in order, and the kind each stands for.
constexpr int kKindOfRow[] = {kStoreKindCloud, kStoreKindOrvia, kStoreKindOPDS};

} // namespace

// The site list's answers: the request's and the parser's, each its own
// receiver, as the two interfaces number their callbacks differently.
class BookStoreAddOnlineShopController::CSiteAnswers final : public RequestSessionDelegate {
public:
    // Both receivers keep a plain reference to the screen, which owns them and so outlives them.
    explicit CSiteAnswers(BookStoreAddOnlineShopController& screen) : m_screen(screen), parser(screen) {}
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(pf::CHttpRequest& request) override { m_screen.siteListArrived(request); }
    void didFailWithError(NetConnection&, const pf::CHttpError& error) override
    {
        m_screen.siteListFailed(pf::FromUTF8(error.description));
    }

    class CParser final : public CloudXMLParseDelegate {
    public:
        explicit CParser(BookStoreAddOnlineShopController& screen) : m_screen(screen) {}
        uint32_t answeredCallbacks() const override { return kDidParseSiteList; }
        void didParseSiteList(XMLParseElement&, const std::shared_ptr<SiteInformation>& site) override
        {
            // Sites are appended one at a time, and each makes the list a row longer, so the
            // button has to be moved down again. Three parsed sites mean three reloads.
            m_screen.m_arraySites.push_back(site);
            m_screen.placeAddButton();
        }

    private:
        BookStoreAddOnlineShopController& m_screen;
    };

private:
    BookStoreAddOnlineShopController& m_screen;

public:
    CParser parser;
};

BookStoreAddOnlineShopController::BookStoreAddOnlineShopController()
    : m_siteAnswers(std::make_unique<CSiteAnswers>(*this))
{
}

// The client was given plain pointers into m_siteAnswers, so the screen gives up its share of it
// while that object still exists.
BookStoreAddOnlineShopController::~BookStoreAddOnlineShopController() { m_cloudProtocol.reset(); }

void BookStoreAddOnlineShopController::LoadView()
{
    // The base class builds the table and the button first; the button is touched below, so this
    // call cannot move further down.
    BookStoreAddShopViewController::LoadView();
    View()->SetBackgroundColor(pf::MakeColor(0.9765, 0.9608, 0.949, 1));
    m_typeSelected = false;
    m_inputUrl = false;
    // An empty list is what makes the next choice of the Cloud kind fetch the sites again.
    m_arraySites.clear();
    // No kind chosen yet: no address to add.
    buttonAddShop()->SetHidden(true);
}

int BookStoreAddOnlineShopController::NumberOfRows(pf::CTableView&, int section)
{
    if (section == 0)
        return 3;
    // The extra row is the one for typing another site. With four sites there are five rows, 0 to
    // 3 for the sites and 4 for the other; with no sites yet, row 0 is already that one.
    return type() == kStoreKindCloud ? int(m_arraySites.size()) + 1 : 1;
}

std::u16string BookStoreAddOnlineShopController::TitleForHeader(pf::CTableView&, int section)
{
    if (section == 0)
        return Localized(u"STRING_ONLINESHOP_TYPE");
    return Localized(type() == kStoreKindCloud ? u"STRING_BOOKSTORE_SITELIST" : u"STRING_BOOKSTORE_SHOPURL");
}

std::u16string BookStoreAddOnlineShopController::TitleForFooter(pf::CTableView&, int section)
{
    // The prompt goes away with the first choice, as the second section then takes its place.
    return section == 0 && !m_typeSelected ? Localized(u"STRING_ONLINESHOP_TYPE_PROMPT") : std::u16string();
}

// The three kind cells are kept in members instead of being taken from the table's reuse queue.
// The row indexes the arrays below directly, so it must be 0 to 2; CellForRow clamps it.
std::shared_ptr<pf::CTableViewCell> BookStoreAddOnlineShopController::typeCell(int row)
{
    static constexpr const char* kIdentifiers[] = {"TypeCloud", "TypeOrvia", "TypeOPDS"};
    static constexpr std::u16string_view kTitles[] = {u"STRING_ONLINESHOP_CLOUD", u"STRING_ONLINESHOP_ORVIA",
                                                      u"STRING_ONLINESHOP_OPDS"};
    std::shared_ptr<pf::CTableViewCell>& cell = row == 0   ? m_cellTypeCloud
                                                : row == 1 ? m_cellTypeOrvia
                                                           : m_cellTypeOPDS;
    if (!cell) {
        cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, kIdentifiers[row]);
        cell->TextLabel().SetText(Localized(kTitles[row]));
        cell->TextLabel().SetTextAlignment(pf::ETextAlignment::kCenter);
    }
    // Set at every call, not just at creation, because the kept cell would otherwise go on showing
    // the mark of an earlier choice.
    cell->accessory = m_lastShopType && m_lastShopType->row == row ? pf::ETableViewCellAccessory::kCheckmark
                                                                   : pf::ETableViewCellAccessory::kNone;
    return cell;
}

std::shared_ptr<pf::CTableViewCell> BookStoreAddOnlineShopController::CellForRow(pf::CTableView& table,
                                                                                 const pf::CIndexPath& path)
{
    if (path.section == 0)
        return typeCell(std::clamp(path.row, 0, 2));
    // The library and OPDS kinds share the one address cell of the base class, so text typed under
    // one is still there after switching to the other.
    if (type() != kStoreKindCloud)
        return cellForUrlAdd(table);
    if (path.row < int(m_arraySites.size())) {
        auto cell = table.DequeueReusableCell("Site");
        if (!cell)
            cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "Site");
        cell->TextLabel().SetText(m_arraySites[size_t(path.row)]->title.value_or(u""));
        // A reused cell still carries the accessory of the row it served before, so both outcomes
        // are written.
        cell->accessory =
            m_lastSite == path ? pf::ETableViewCellAccessory::kCheckmark : pf::ETableViewCellAccessory::kNone;
        return cell;
    }
    auto cell = table.DequeueReusableCell("CustomSite");
    if (!cell)
        cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "CustomSite");
    cell->TextLabel().SetText(Localized(u"STRING_BOOKSTORE_SITELIST_OTHER"));
    cell->accessory = pf::ETableViewCellAccessory::kDisclosureIndicator;
    return cell;
}

void BookStoreAddOnlineShopController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    table.DeselectRow(path);
    if (path.section == 0) {
        // Guards the look-up in kKindOfRow, which has three entries.
        if (path.row < 0 || path.row > 2)
            return;
        // Another kind drops the marked site; tapping the same kind again keeps it.
        if (m_lastShopType != path) {
            m_lastShopType = path;
            m_lastSite.reset();
        }
        // The kind and m_typeSelected must both be up to date before placeAddButton reloads the
        // table, which asks for the sections and rows again.
        setType(kKindOfRow[path.row]);
        if (!m_typeSelected) {
            m_typeSelected = true;
            buttonAddShop()->SetHidden(false);
        }
        placeAddButton();
        // While the list is empty, every tap on the Cloud row sends a new request, which is also
        // how to try again after a failure. Once a site has arrived, the list is kept.
        if (type() == kStoreKindCloud && m_arraySites.empty())
            requestSites();
        // The address field was being edited when the kind was tapped: on phones the view slides
        // back to the origin, then the field gives up the keyboard.
        if (m_inputUrl) {
            if (!pf::CurrentDevice().IsTablet()) {
                const pf::ViewPtr view = View();
                pf::AnimateWithDuration(0.3, 0, [view] {
                    const pf::CSize size = view->Frame().size;
                    view->SetFrame(pf::MakeRect(0, 0, size.width, size.height));
                });
            }
            if (m_cellShopUrl)
                m_cellShopUrl->textInfoContent().ResignFirstResponder();
            m_inputUrl = false;
        }
        return;
    }
    if (type() != kStoreKindCloud)
        return;
    // Rows below the site count are sites and get the check mark; the reload moves the mark from
    // the old row to the new one.
    if (path.row < int(m_arraySites.size())) {
        if (m_lastSite != path)
            m_lastSite = path;
        table.ReloadData();
        return;
    }
    // The last row leads to a screen for typing an address, so no listed site stays marked behind
    // it.
    m_lastSite.reset();
    table.ReloadData();
    auto typed = BookStoreAddSiteController::init();
    // The typing screen gets this screen's own delegate, so that an address entered there can
    // reach the same receiver.
    typed->setAddDelegate(addDelegate());
    typed->View()->SetFrame(pf::MakeRect(50, 70, 660, 1024));
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Push(typed, true);
}

void BookStoreAddOnlineShopController::requestSites()
{
    m_cloudProtocol = std::make_shared<BookStoreCloudProtocol>(std::nullopt);
    // Both receivers are in place before the request starts, so no answer can come without one. A
    // repeated call replaces the earlier client.
    m_cloudProtocol->setDelegate(m_siteAnswers.get());
    m_cloudProtocol->cloudParse().setDelegate(&m_siteAnswers->parser);
    m_cloudProtocol->listSites();
}

void BookStoreAddOnlineShopController::siteListArrived(pf::CHttpRequest& request)
{
    // The local share keeps the client, and with it the parser, alive until parsing ends, even if
    // a callback replaces m_cloudProtocol.
    std::shared_ptr<BookStoreCloudProtocol> client = m_cloudProtocol;
    if (!client)
        return;
    client->cloudParse().parseSiteList(XMLAnswer(request));
}

void BookStoreAddOnlineShopController::siteListFailed(const std::u16string& description)
{
    pf::CAlertView::Create(Localized(u"STRING_BOOKSTORE_NETERROR"), description, {}, Localized(u"BUTTON_OK"), {})
        ->Show();
    placeAddButton();
}

// On phones the table scrolls up to make room for the keyboard, by half its content height or a
// quarter on tall ones: 400 points of content move by 200 or 100.
bool BookStoreAddOnlineShopController::ShouldBeginEditing(pf::CTextField&)
{
    m_inputUrl = true;
    if (!pf::CurrentDevice().IsTablet() && m_storeView) {
        const auto table = m_storeView;
        const double share = pf::CurrentDevice().IsTallPhone() ? 0.25 : 0.5;
        pf::AnimateWithDuration(0.3, 0, [table, share] {
            table->SetContentOffset(pf::MakePoint(0, double(table->ContentSize().height) * share));
        });
    }
    return true;
}

void BookStoreAddOnlineShopController::DidEndEditing(pf::CTextField&)
{
    m_inputUrl = false;
    if (!pf::CurrentDevice().IsTablet() && m_storeView)
        m_storeView->SetContentOffset(pf::MakePoint(0, 0), true);
}

void BookStoreAddOnlineShopController::actionAddshop()
{
    if (type() != kStoreKindCloud) {
        BookStoreAddShopViewController::actionAddshop();
        return;
    }
    // The row is checked against the list as well, since LoadView empties the list without
    // clearing m_lastSite.
    if (!m_lastSite || m_lastSite->row >= int(m_arraySites.size())) {
        addAlert(u"STRING_BOOKSTORE_SELECTSITE");
        return;
    }
    // A site without an address is passed on as empty text, which checkAddress refuses with a
    // message.
    handOver(m_arraySites[size_t(m_lastSite->row)]->url.value_or(u""), true);
}
