/*
 * Builds the screen for adding a shop by address: a header, a table with the address row and an
 * add button that sits under the last row. A tap on the button sends the typed text through
 * checkAddress, which returns either a completed address or the key of a message. handOver shows
 * the message and stays, or leaves the screen and gives the address and the kind to the add
 * delegate. Derived screens supply other rows and reuse the same steps; they must call
 * placeAddButton whenever the rows change, as the button's position is computed and not laid out
 * by the table.
 */
#include "Classes/BookStore/Screens/BookStoreAddShopViewController.h"

#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>

namespace {

// The form of an address the duplicate check compares: one final "/",
// lower case.
std::u16string ComparableAddress(std::u16string url)
{
    // "Ab/C" and "ab/c/" both become "ab/c/", so they count as the same address. Empty text
    // becomes "/".
    if (url.empty() || url.back() != u'/')
        url += u'/';
    // Only the letters A to Z are changed, over the whole address and not just the host, so two
    // paths that differ in case alone also count as equal.
    std::transform(url.begin(), url.end(), url.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; });
    return url;
}

} // namespace

std::u16string BookStoreAddShopViewController::Localized(std::u16string_view key)
{
    return pf::CBundle::Main().LocalizedString(key);
}

void BookStoreAddShopViewController::addAlert(std::u16string_view messageKey)
{
    pf::CAlertView::Create(Localized(u"STRING_BOOKSTORE_ADD"), Localized(messageKey), {}, Localized(u"BUTTON_OK"), {})
        ->Show();
}

// Fills exactly one side of the result: url when the address can be added, otherwise refusal with
// the key of the message to show.
BookStoreAddShopViewController::CheckedAddress BookStoreAddShopViewController::checkAddress(const std::u16string& text)
{
    CheckedAddress checked;
    if (text.empty()) {
        checked.refusal = u"STRING_BOOKSTORE_ADD_PLACEHOLDER";
        return checked;
    }
    std::u16string url = text.find(u"://") == std::u16string::npos ? u"http://" + text : text;
    const std::u16string mine = ComparableAddress(url);
    const int count = SettingCustomOnlineShop::getShopCount();
    for (int i = 0; i < count; ++i) {
        // A stored shop without an address compares as "/" and can never match, since the new one
        // contains "://" by now.
        if (ComparableAddress(SettingCustomOnlineShop::getShopUrl(i).value_or(u"")) == mine) {
            checked.refusal = u"STRING_BOOKSTORE_EXIST";
            return checked;
        }
    }
    // The "/" the comparison added stays once any shop is stored.
    if (count > 0 && url.back() != u'/')
        url += u'/';
    // The address goes out with its capitals as typed; the lower-case form served the comparison
    // alone.
    checked.url = url;
    return checked;
}

void BookStoreAddShopViewController::LoadView()
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    auto view = pf::CView::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    view->SetBackgroundColor(pf::MakeColor(0.9765, 0.9608, 0.949, 1));
    SetView(view);
    // shared_from_this needs a shared_ptr that already owns the screen, so this cannot run from a
    // constructor.
    const auto self = std::static_pointer_cast<BookStoreAddShopViewController>(shared_from_this());
    m_headerView =
        BookStoreHeaderView::initWithTitle(Localized(u"STRING_BACK"), Localized(u"STRING_BOOKSTORE_ADD"), std::nullopt);
    m_headerView->setDelegate(self);
    view->AddSubview(m_headerView);

    m_storeView = pf::CTableView::Create(tablet ? pf::MakeRect(128, 90, 512, 1024) : pf::MakeRect(0, 50, 320, 568),
                                         pf::ETableViewStyle::kGrouped);
    m_storeView->SetBackgroundColor(pf::ClearColor());
    m_storeView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_storeView->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_storeView->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    view->AddSubview(m_storeView);

    m_buttonAddShop = pf::CButton::Create(pf::MakeRect(200, 0, 90, 40));
    m_buttonAddShop->SetTitle(Localized(u"STRING_ONLINESHOP_ADD"), pf::kControlStateNormal);
    m_buttonAddShop->SetTitleColor(pf::BlackColor(), pf::kControlStateNormal);
    m_buttonAddShop->SetBackgroundImage(pf::CImage::Named(kAddButtonPicture).Stretchable(2, 2),
                                        pf::kControlStateNormal);
    m_buttonAddShop->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    // The screen owns the button, so a strong pointer in the button's handler would form a cycle
    // and neither would be freed.
    const std::weak_ptr<BookStoreAddShopViewController> weak = self;
    m_buttonAddShop->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto screen = weak.lock())
            screen->actionAddshop();
    });
    // The table has no footer view: the button rides under the rows.
    m_storeView->AddSubview(m_buttonAddShop);
    placeAddButton();
}

// Reloads the table and puts the button 10 points below the lowest row or footer. It does nothing
// until both views exist.
void BookStoreAddShopViewController::placeAddButton()
{
    if (!m_storeView || !m_buttonAddShop)
        return;
    m_storeView->ReloadData();
    // The layout is forced here because the rectangles read below must be those of the reloaded
    // rows.
    m_storeView->LayoutIfNeeded();
    double bottom = 0;
    // Each section counts with its last row and its footer, and the lowest edge wins: a row ending
    // at 230 and a footer ending at 250 put the button at 260. A section without rows can still
    // count through its footer.
    for (int section = 0; section < m_storeView->NumberOfSections(); ++section) {
        const int rows = m_storeView->NumberOfRows(section);
        if (rows > 0)
            bottom = std::max(bottom, double(pf::MaxY(m_storeView->RectForRow(pf::CIndexPath{section, rows - 1}))));
        const pf::CRect footer = m_storeView->RectForFooter(section);
        if (!pf::IsNull(footer))
            bottom = std::max(bottom, double(pf::MaxY(footer)));
    }
    pf::CRect frame = m_buttonAddShop->Frame();
    // The button is a subview of the table, so this is a position in the scrolled content and the
    // button moves along with the rows.
    frame.origin.y = float(bottom + 10);
    m_buttonAddShop->SetFrame(frame);
}

std::u16string BookStoreAddShopViewController::TitleForHeader(pf::CTableView&, int)
{
    return Localized(u"STRING_BOOKSTORE_SHOPURL");
}

std::shared_ptr<pf::CTableViewCell> BookStoreAddShopViewController::CellForRow(pf::CTableView& table,
                                                                               const pf::CIndexPath&)
{
    return cellForUrlAdd(table);
}

std::shared_ptr<pf::CTableViewCell> BookStoreAddShopViewController::cellForUrlAdd(pf::CTableView&)
{
    // One address row per screen: what was typed survives reloads.
    if (!m_cellShopUrl) {
        m_cellShopUrl = std::make_shared<BookStoreAddOnlineShopUrlCell>(kUrlCellIdentifier);
        m_cellShopUrl->textInfoContent().SetPlaceholder(Localized(u"STRING_BOOKSTORE_ADD_PLACEHOLDER"));
        // The screen is the field's delegate, which brings ShouldReturn and the editing callbacks
        // of derived screens here.
        m_cellShopUrl->textInfoContent().SetDelegate(std::static_pointer_cast<pf::ITextFieldDelegate>(
            std::static_pointer_cast<BookStoreAddShopViewController>(shared_from_this())));
        m_cellShopUrl->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
    }
    return m_cellShopUrl;
}

bool BookStoreAddShopViewController::ShouldReturn(pf::CTextField& field)
{
    // The return key puts the keyboard away and does not add the shop.
    field.ResignFirstResponder();
    return true;
}

// A refused address shows its message and leaves the screen open, so the text can be corrected. An
// accepted one goes back to the first screen or by one, depending on toRoot.
void BookStoreAddShopViewController::handOver(const std::u16string& text, bool toRoot)
{
    const CheckedAddress checked = checkAddress(text);
    if (!checked.url) {
        addAlert(checked.refusal);
        return;
    }
    if (pf::CNavigationController* navigation = NavigationController()) {
        if (toRoot)
            navigation->PopToRoot(true);
        else
            navigation->Pop(true);
    }
    // The delegate is called after the navigation has been told to go back. It is held weakly: if
    // it is gone, the screen still closes and the address is dropped.
    if (const auto delegate = m_addDelegate.lock())
        delegate->addShop(*checked.url, m_type);
}

void BookStoreAddShopViewController::actionAddshop()
{
    // The cell is created when the table first asks for it; before that the text counts as empty
    // and the user is asked for an address.
    handOver(m_cellShopUrl ? m_cellShopUrl->textInfoContent().Text() : std::u16string(), true);
}

void BookStoreAddShopViewController::leftButtonClicked()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

// Goes back to the first screen of the navigation, where leftButtonClicked goes back by one.
void BookStoreAddShopViewController::cancelSetting()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->PopToRoot(true);
}

unsigned BookStoreAddShopViewController::SupportedInterfaceOrientations() { return pf::kOrientationMaskAll; }
