/*
 * Builds the login form shared by the kinds of store and hands what the user enters to the
 * delegate. LoadView sets up the header, the form table and a footer with the remember box and
 * buttons, then loads the rows and places the footer beneath them. The rows are built on demand,
 * kept in m_rows and filled once from the saved user record. A login, by button or Return key,
 * passes through loginWithPwd, which checks the fields and picks the delegate call by shop type.
 * The screen sends no request itself and does not close itself: both are left to the delegate.
 */
#include "Classes/BookStore/Screens/BookStoreLoginViewController.h"

#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Gestures.h"

namespace {

// Above this the platform's bars run under a status bar drawn over them.
constexpr double kLoginStatusBarOverlapsFrom = 793;

// Looks at the first preferred language alone and needs the whole string to match; with no
// languages listed the answer is false.
bool LoginFirstLanguageIs(std::string_view language)
{
    const auto& languages = pf::CurrentDevice().languages;
    return !languages.empty() && languages.front() == language;
}

} // namespace

BookStoreLoginViewController::BookStoreLoginViewController()
    : m_passwordCheckbox(std::make_shared<BookStorePasswordCheckbox>())
{
}

std::u16string BookStoreLoginViewController::Localized(std::u16string_view key)
{
    return pf::CBundle::Main().LocalizedString(key);
}

// Takes the key of a text, not the text itself; the alert has an empty title and a single OK
// button.
void BookStoreLoginViewController::alert(std::u16string_view key)
{
    pf::CAlertView::Create(u"", Localized(key), {}, Localized(u"BUTTON_OK"), {})->Show();
}

void BookStoreLoginViewController::LoadView()
{
    prepareStore();
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    auto view = pf::CView::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    view->SetBackgroundColor(pf::MakeColor(246 / 255.0, 242 / 255.0, 239 / 255.0, 1));
    // Sized by whatever shows it: the form sheet on tablets.
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    SetView(view);
    initHeaderView();

    // Behind everything: a tap on the empty background puts the keyboard away.
    auto background = pf::CButton::Create(view->Bounds());
    background->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    const std::weak_ptr<BookStoreLoginViewController> weak =
        std::static_pointer_cast<BookStoreLoginViewController>(shared_from_this());
    background->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->cancelKeyBoard();
    });
    // The header bar is already in the view, so the button has to be inserted at index 0 to lie
    // beneath it; adding it normally would cover the bar and take its taps.
    view->InsertSubviewAt(background, 0);

    m_formTableView = pf::CTableView::Create(tablet ? pf::MakeRect(35, 120, 440, 320) : pf::MakeRect(0, 0, 280, 500),
                                             pf::ETableViewStyle::kGrouped);
    // On a phone the 500 high table centred on y = 350 starts at y = 100, just where the store
    // name, 40 high and centred on 80, ends.
    if (!tablet)
        m_formTableView->SetCenter(pf::MakePoint(device.screenWidth / 2, 350));
    m_formTableView->SetBackgroundColor(pf::ClearColor());
    m_formTableView->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(weak.lock()));
    m_formTableView->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(weak.lock()));
    view->AddSubview(m_formTableView);

    m_bookStoreName = pf::CLabel::Create(tablet ? pf::MakeRect(60, 85, 400, 40) : pf::MakeRect(0, 0, 300, 40));
    if (!tablet)
        m_bookStoreName->SetCenter(pf::MakePoint(device.screenWidth / 2, 80));
    m_bookStoreName->SetText(m_loginName);
    m_bookStoreName->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_bookStoreName->SetFont(pf::CFont::BoldSystemFont(tablet ? 20 : 16));
    m_bookStoreName->SetBackgroundColor(pf::ClearColor());
    view->AddSubview(m_bookStoreName);

    m_footView = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, m_formTableView->Frame().size.width, 200));
    // Image views do not take touches unless told to; without this the checkbox and the buttons
    // inside the footer would not react.
    m_footView->SetUserInteractionEnabled(true);
    m_passwordCheckbox->SetFrame(pf::MakeRect(tablet ? 80 : 40, 20, 20, 22));
    // This tick lasts until the password row is first built: getPwdCell then sets the box by
    // whether a password is saved.
    m_passwordCheckbox->setRemenberPassword(true);
    auto tap = std::make_shared<pf::CTapGestureRecognizer>();
    tap->SetAction([weak](pf::CGestureRecognizer& r) {
        const auto self = weak.lock();
        // Acting on the ended state alone makes one tap flip the box once.
        if (self && r.State() == pf::EGestureState::kEnded)
            self->clickCheckbox();
    });
    m_passwordCheckbox->AddGestureRecognizer(tap);
    m_footView->AddSubview(m_passwordCheckbox);
    auto remember = pf::CLabel::Create(tablet ? pf::MakeRect(120, 20, 200, 20) : pf::MakeRect(80, 20, 200, 20));
    remember->SetText(Localized(u"STRING_BOOKSTORE_REMEMBER_PWD"));
    remember->SetFont(pf::CFont::BoldSystemFont(15));
    remember->SetBackgroundColor(pf::ClearColor());
    m_footView->AddSubview(remember);
    // A subview of the table, so its position is in the table's content coordinates, the same ones
    // RectForRow gives to placeFooter.
    m_formTableView->AddSubview(m_footView);

    addFootButtons();
    // The rows have to be loaded before placeFooter asks for the last one's rectangle, and the
    // footer has to exist before addFootButtons, since makeFootButton adds to it.
    m_formTableView->ReloadData();
    placeFooter();
}

// The table has no footer of its own: the box and the buttons sit under
// the last row and scroll with the rows.
void BookStoreLoginViewController::placeFooter()
{
    const int rows = NumberOfRows(*m_formTableView, 0);
    // With two or three rows the last index is 1 or 2, so it is never negative. The footer's top
    // goes to that row's bottom edge; its x, width and height stay.
    const pf::CRect last = m_formTableView->RectForRow(pf::CIndexPath{0, rows - 1});
    pf::CRect frame = m_footView->Frame();
    frame.origin.y = pf::MaxY(last);
    m_footView->SetFrame(frame);
}

void BookStoreLoginViewController::initHeaderView()
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    // The phone bar moves down 21 points where the status bar is drawn over the screen; the tablet
    // bar stays at the top of its sheet.
    const double y = !tablet && device.coreFoundationVersion > kLoginStatusBarOverlapsFrom ? 21 : 0;
    auto bar = std::make_shared<pf::CImageView>(tablet ? pf::MakeRect(0, 0, 1024, 58) : pf::MakeRect(0, y, 568, 44));
    bar->SetImage(pf::CImage::Named(kBarPicture).Stretchable(1, 10));
    // The back button is a child of the bar, which as an image view would otherwise let no touches
    // through to it.
    bar->SetUserInteractionEnabled(true);
    // Sized to the view and not to the bar, whose width is a fixed 1024 or 568: centring in the
    // bar would put the text off the middle of a narrower screen. ViewWillAppear corrects the
    // width again on tablets.
    auto title = pf::CLabel::Create(pf::MakeRect(0, 0, View()->Bounds().size.width, bar->Frame().size.height));
    m_headerTitle = title;
    title->SetText(Localized(u"STRING_BOOKSTORE_LOGIN"));
    title->SetTextAlignment(pf::ETextAlignment::kCenter);
    title->SetTextColor(pf::WhiteColor());
    title->SetFont(pf::CFont::BoldSystemFont(tablet ? 20 : 16));
    title->SetBackgroundColor(pf::ClearColor());
    bar->AddSubview(title);
    const bool wide = tablet && LoginFirstLanguageIs("ja");
    m_headerButton =
        pf::CButton::Create(tablet ? pf::MakeRect(25, 12.5, wide ? 75 : 50, 30) : pf::MakeRect(10, 8, 50, 30));
    m_headerButton->SetTitle(Localized(tablet ? u"STRING_DELETEBOOK_BUTTON_CANCEL" : u"STRING_BACK"),
                             pf::kControlStateNormal);
    m_headerButton->SetBackgroundImage(pf::CImage::Named(tablet ? kButtonPicture : kBackPicture),
                                       pf::kControlStateNormal);
    m_headerButton->SetFont(pf::CFont::SystemFont(14));
    m_headerButton->SetTitleColor(pf::BlackColor(), pf::kControlStateNormal);
    m_headerButton->SetTitleColor(pf::WhiteColor(), pf::kControlStateHighlighted);
    const std::weak_ptr<BookStoreLoginViewController> weak =
        std::static_pointer_cast<BookStoreLoginViewController>(shared_from_this());
    m_headerButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->back();
    });
    bar->AddSubview(m_headerButton);
    View()->AddSubview(bar);
}

// Makes a button and adds it straight to m_footView, so the footer must exist by then; frame is in
// the footer's coordinates. With stretch set the picture keeps 2 point caps and its middle fills
// the rest.
std::shared_ptr<pf::CButton> BookStoreLoginViewController::makeFootButton(const std::u16string& title,
                                                                          const pf::CRect& frame, const char* picture,
                                                                          bool stretch, const pf::CColor& titleColor,
                                                                          const pf::CColor& pressedColor)
{
    auto button = pf::CButton::Create(frame);
    button->SetTitle(title, pf::kControlStateNormal);
    const pf::CImage image = pf::CImage::Named(picture);
    button->SetBackgroundImage(stretch ? image.Stretchable(2, 2) : image, pf::kControlStateNormal);
    button->SetFont(pf::CFont::SystemFont(14));
    button->SetTitleColor(titleColor, pf::kControlStateNormal);
    button->SetTitleColor(pressedColor, pf::kControlStateHighlighted);
    m_footView->AddSubview(button);
    return button;
}

void BookStoreLoginViewController::ViewWillAppear(bool)
{
    // Phones are laid out for good in LoadView; a tablet's real width is known only once the sheet
    // shows the view.
    if (!pf::CurrentDevice().IsTablet() || !IsViewLoaded())
        return;
    // The form sheet's width: title and form centred in it again, and the
    // header's title over the sheet's middle.
    const double width = View()->Bounds().size.width;
    // Only x changes. In a sheet 540 wide, the 440 wide form moves from x = 35 to 270 - 220 = 50,
    // and the footer moves with it as its subview.
    for (const pf::ViewPtr& piece : {pf::ViewPtr(m_bookStoreName), pf::ViewPtr(m_formTableView)})
        piece->SetCenter(pf::MakePoint(width / 2, piece->Center().y));
    if (m_headerTitle)
        m_headerTitle->SetFrame(pf::MakeRect(0, 0, width, m_headerTitle->Frame().size.height));
}

// The organization row exists for the built-in store only. CellForRow and placeFooter depend on
// the same count.
int BookStoreLoginViewController::NumberOfRows(pf::CTableView&, int) { return m_builtInStore ? 3 : 2; }

// Returns a row with a label and a text field, handing the field back through the reference. A
// recycled cell is used only if it still holds the very field the caller tracks; otherwise both
// cell and field are made new, and text typed in an earlier field is not carried over.
std::shared_ptr<pf::CTableViewCell> BookStoreLoginViewController::makeRow(pf::CTableView& table,
                                                                          const std::string& identifier,
                                                                          std::u16string_view labelKey,
                                                                          std::shared_ptr<pf::CTextField>& field)
{
    auto cell = table.DequeueReusableCell(identifier);
    if (cell && field && field->Superview() == cell.get())
        return cell;
    cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, identifier);
    cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
    auto label = pf::CLabel::Create(pf::MakeRect(10, 0, 80, 40));
    label->SetText(Localized(labelKey));
    label->SetFont(pf::CFont::SystemFont(LoginFirstLanguageIs("zh-Hans") || LoginFirstLanguageIs("en") ? 15 : 13));
    label->SetTextAlignment(pf::ETextAlignment::kLeft);
    label->SetBackgroundColor(pf::ClearColor());
    cell->AddSubview(label);
    field = pf::CTextField::Create(pf::MakeRect(80, 10, 170, 30));
    const std::weak_ptr<BookStoreLoginViewController> weak =
        std::static_pointer_cast<BookStoreLoginViewController>(shared_from_this());
    // Each field reports to this screen, so the Return key in any of them reaches ShouldReturn.
    field->SetDelegate(std::static_pointer_cast<pf::ITextFieldDelegate>(weak.lock()));
    cell->AddSubview(field);
    return cell;
}

std::shared_ptr<pf::CTableViewCell> BookStoreLoginViewController::getUserCell(pf::CTableView& table)
{
    // Has to be read before makeRow, which sets the field. Only the first build takes the saved
    // name, so a later one cannot write over what the user typed.
    const bool fresh = !m_userNameText;
    auto cell = makeRow(table, "UserInput", u"STRING_LOGIN_USER", m_userNameText);
    if (fresh)
        m_userNameText->SetText(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userName().value_or(u""));
    return cell;
}

std::shared_ptr<pf::CTableViewCell> BookStoreLoginViewController::getPwdCell(pf::CTableView& table)
{
    const bool fresh = !m_userPwdText;
    auto cell = makeRow(table, "UserpwdInput", u"STRING_LOGIN_PASSWORD", m_userPwdText);
    if (fresh) {
        m_userPwdText->SetSecureTextEntry(true);
        const std::u16string password = BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userPwd().value_or(u"");
        m_userPwdText->SetText(password);
        // The box starts ticked exactly when a saved password was found, and the delegate is told
        // at once, so its flag agrees with the box even if the user never taps it.
        m_passwordCheckbox->setRemenberPassword(!password.empty());
        if (const auto d = delegate())
            d->isRememberPassword(m_passwordCheckbox->remenberPassword());
    }
    return cell;
}

std::shared_ptr<pf::CTableViewCell> BookStoreLoginViewController::getHostCell(pf::CTableView& table)
{
    const bool fresh = !m_hostText;
    auto cell = makeRow(table, "UserhostInput", u"STRING_ORVIA_LOGIN_ORGANIZATION", m_hostText);
    if (fresh) {
        m_hostText->SetText(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().host().value_or(u""));
        m_hostText->SetBackgroundColor(pf::ClearColor());
    }
    return cell;
}

std::shared_ptr<pf::CTableViewCell> BookStoreLoginViewController::CellForRow(pf::CTableView& table,
                                                                             const pf::CIndexPath& path)
{
    // Maps a table row to a fixed slot: 0 organization, 1 user, 2 password. Without the
    // organization row everything shifts by one, so table row 0 is slot 1 and row 1 is slot 2, and
    // slot 0 stays empty.
    const int row = m_builtInStore ? path.row : path.row + 1;
    // A row outside the three slots gets a blank cell, which keeps the index within m_rows.
    if (row < 0 || row > 2)
        return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
    // The rows keep their fields: what was typed survives a reload.
    if (!m_rows[row])
        m_rows[row] = row == 0 ? getHostCell(table) : row == 1 ? getUserCell(table) : getPwdCell(table);
    return m_rows[row];
}

bool BookStoreLoginViewController::ShouldReturn(pf::CTextField&)
{
    loginWithPwd();
    return true;
}

// Checks the user name first, then the password, then the organization where one is typed; the
// first empty one raises its alert and ends the attempt, so the delegate is not called with any of
// these blank.
void BookStoreLoginViewController::loginWithPwd()
{
    const auto text = [](const std::shared_ptr<pf::CTextField>& field) {
        // A field is null until its row has been built; it then counts as empty and leads to the
        // same alert.
        return field ? field->Text() : std::u16string();
    };
    const std::u16string user = text(m_userNameText), password = text(m_userPwdText);
    if (user.empty()) {
        alert(u"STRING_SETTING_BOOKSTORE_INPUTUSER");
        return;
    }
    if (password.empty()) {
        alert(u"STRING_SETTING_BOOKSTORE_INPUTPASSWORD");
        return;
    }
    const auto d = delegate();
    // Orvia has three cases: the built-in store needs the organization typed in the form, another
    // store uses m_organization if it is set, and with neither the delegate gets the user name and
    // password alone. The other two types always send just those two, and an unknown type does
    // nothing.
    if (m_shoptype == kShopTypeOrvia) {
        if (m_builtInStore) {
            const std::u16string organization = text(m_hostText);
            if (organization.empty()) {
                alert(u"STRING_SETTING_BOOKSTORE_INPUTORGANIZATION");
                return;
            }
            if (d)
                d->orviaLogin(organization, user, password);
        } else if (!m_organization.empty()) {
            if (d)
                d->orviaLogin(m_organization, user, password);
        } else if (d) {
            d->orviaLogin(user, password);
        }
    } else if (m_shoptype == kShopTypeShucang) {
        if (d)
            d->shuCangLogin(user, password);
    } else if (m_shoptype == kShopTypeCloud) {
        if (d)
            d->cloudLogin(user, password);
    }
}

// Looks at no field, so a guest can go on with an empty form.
void BookStoreLoginViewController::loginWithOutPwd()
{
    if (const auto d = delegate())
        d->guestLogin();
}

void BookStoreLoginViewController::clickCheckbox()
{
    // Flips the box first and reports the value read back from it, so the delegate gets the state
    // now shown.
    m_passwordCheckbox->setRemenberPassword(!m_passwordCheckbox->remenberPassword());
    if (const auto d = delegate())
        d->isRememberPassword(m_passwordCheckbox->remenberPassword());
}

void BookStoreLoginViewController::cancelKeyBoard()
{
    // Asks all the fields, so there is no need to track which one is being edited. The
    // organization field stays null for a store that is not built in, hence the test.
    for (const auto& field : {m_userNameText, m_userPwdText, m_hostText}) {
        if (field)
            field->ResignFirstResponder();
    }
}

// Reports the cancel and no more; the delegate has to take the screen down.
void BookStoreLoginViewController::back()
{
    if (const auto d = delegate())
        d->cancelLogin();
}
