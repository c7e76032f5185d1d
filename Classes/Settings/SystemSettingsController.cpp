/*
 * Shows a grouped table with two switches, a button that clears the history and a button that
 * resets the settings. The table asks for its cells here; they are reused by identifier, and a
 * switch takes its state anew whenever its row is asked for. A switch changes the launch
 * preference or calls the settings root, while a button puts up an alert whose answer returns
 * through ClickedButtonAtIndex to one of the two Confirm methods. The root is held weakly and
 * looked up at the time of use, so an action that needs it does nothing once it is gone. A small
 * label-and-switch cell for another screen follows at the end.
 */
#include "Classes/Settings/SystemSettingsController.h"

#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/PublicSettingsCell.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Controls/BarButtonItem.h"
#include "Platform/Views/Navigation.h"

namespace {

// The bound itself does not count: 793.0 is not modern, anything above it is. Since 793 lies above
// 675, a modern platform also passes the next test, which does include its bound.
bool SystemModernPlatform() { return pf::CurrentDevice().coreFoundationVersion > 793.0; }
bool SystemPlatform5OrLater() { return pf::CurrentDevice().coreFoundationVersion >= 675.0; }

} // namespace

// Keeps a plain pointer and owns nothing, so the defaults must outlive the controller.
SystemSettingsController::SystemSettingsController() : m_defaults(&ORGloble::userDefaults()) {}

// Both copies change together because they have different readers: SwitchRow and ConfirmReset ask
// ORAppState, while the stored value has to outlast the process. The switch and a reset both come
// through here, which keeps the two from drifting apart.
void SystemSettingsController::setOpenRecentBook(bool on)
{
    ORAppState::setOpenRecentBook(on);
    m_defaults->Set(kOpenRecentBookKey, pf::CValue::Boolean(on));
    m_defaults->Synchronize();
}

// ---- frame ----

void SystemSettingsController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    const pf::ViewPtr& view = View();
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool modern = SystemModernPlatform();
    // The actions below capture a bare this. This weak handle is registered with them, so the
    // registration itself does not keep the controller alive.
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    view->SetBackgroundColor(pf::ClearColor());
    m_tableView = pf::CTableView::Create(view->Bounds(), pf::ETableViewStyle::kGrouped);
    // shared_from_this throws unless a shared_ptr already owns the controller, so it must not live
    // on the stack or in a unique_ptr when its view loads.
    const auto self = std::static_pointer_cast<SystemSettingsController>(shared_from_this());
    m_tableView->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_tableView->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    m_tableView->SetBackgroundColor(pf::ClearColor());
    // The popover size is set for a tablet alone; elsewhere it keeps its initial value. The table
    // begins 46 points down, below the back button and title, and on a modern tablet it is as high
    // as the popover, 344.
    if (device.IsTablet()) {
        m_popoverSize = pf::MakeSize(320, 344);
        m_tableView->SetFrame(pf::MakeRect(0, 46, 320, modern ? 344 : 460));
    } else {
        m_tableView->SetFrame(pf::MakeRect(0, 46, 320, 460));
        m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    }
    view->AddSubview(m_tableView);
    auto done = pf::CBarButtonItem::WithSystemItem(pf::EBarButtonSystemItem::kDone);
    done->SetAction(weak, [this](pf::CBarButtonItem&) { doneButtonClicked(); });
    NavigationItem()->rightBarButtonItem = done;
    m_backButton = SettingUtilities::sharedInstance().getBackButton();
    m_backButton->SetTitle(SettingUtilities::localized(u"STRING_BACK"), pf::kControlStateNormal);
    m_backButton->AddTarget(weak, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    view->AddSubview(m_backButton);
    m_titleLabel = SettingUtilities::getWhiteTitleLabel(SettingUtilities::localized(u"STRING_SETTING_SYSTEM"));
    view->AddSubview(m_titleLabel);
    // Older platforms are finished here and get no background picture.
    if (!modern)
        return;
    const std::shared_ptr<pf::CView> background =
        SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
    // Off the tablet the picture's parts move up 20 points, for example from y 0 to y -20. The
    // parts are moved and not the background view, whose own frame stays as it was.
    if (!device.IsTablet())
        for (const pf::ViewPtr& sub : background->Subviews()) {
            pf::CRect frame = sub->Frame();
            frame.origin.y -= 20;
            sub->SetFrame(frame);
        }
    view->AddSubview(background);
    // The background was added last and would cover the table, title and back button. Behind them
    // it shows through, as the table's own background is clear.
    view->SendSubviewToBack(background.get());
}

void SystemSettingsController::doneButtonClicked()
{
    if (const auto root = settingViewController())
        root->backToRead();
}

void SystemSettingsController::backToPrevious()
{
    // Without a navigation controller there is nothing to pop, and the tap has no effect.
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

// ---- rows ----

int SystemSettingsController::NumberOfRows(pf::CTableView&, int section)
{
    // These counts, the 3 of NumberOfSections and the tests in CellForRow describe the same layout
    // and must change together. A row counted here but not handled there would come out as a blank
    // cell.
    switch (section) {
    case 0:
        return 2;
    case 1:
    case 2:
        return 1;
    default:
        return 0;
    }
}

std::u16string SystemSettingsController::TitleForFooter(pf::CTableView&, int section)
{
    if (section == 1)
        return SettingUtilities::localized(u"STRING_READING_CLEAR_HISTORY_TIP");
    if (section == 2)
        return SettingUtilities::localized(u"STRING_SETTING_RESETSETTINGSDATA_TIP");
    return {};
}

void SystemSettingsController::reloadRows()
{
    // The table is null until the view loads or setTableView is called. A reload asks for the
    // cells again, and that is how the switches pick up changed settings.
    if (m_tableView)
        m_tableView->ReloadData();
}

std::shared_ptr<pf::CTableViewCell> SystemSettingsController::CellForRow(pf::CTableView& table,
                                                                         const pf::CIndexPath& path)
{
    if (path.section == 0 && (path.row == 0 || path.row == 1))
        return SwitchRow(table, path.row);
    if ((path.section == 1 || path.section == 2) && path.row == 0)
        return ButtonRow(table, path.section);
    // A path outside the layout still gets a cell, so the table is not handed null.
    return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
}

// Builds the cell the first time and finds its switch again on reuse, then in both cases sets the
// switch from the current settings. The two rows have separate identifiers, so a reused cell
// already has the right label, switch and action.
std::shared_ptr<pf::CTableViewCell> SystemSettingsController::SwitchRow(pf::CTableView& table, int row)
{
    const char* identifier = row == 0 ? "SettingRestoreLastStatusCell" : "SettingDisplayFileNameCell";
    // A reference to the member, not a copy: assigning control below is what updates the pointer
    // that the header's accessors return.
    std::shared_ptr<pf::CSwitch>& control = row == 0 ? m_restoreSwitch : m_fileNameSwitch;
    std::shared_ptr<pf::CTableViewCell> cell = table.DequeueReusableCell(identifier);
    if (!cell) {
        const bool modern = SystemModernPlatform();
        if (modern) {
            auto card = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, identifier);
            // The first row takes the top position and the second the bottom one, so that together
            // they read as one card. A third row between them would need the middle position.
            card->setPosition(row == 0 ? UACellBackgroundView::kPositionTop : UACellBackgroundView::kPositionBottom);
            card->selectionStyle = PublicSettingsCell::ESelectionStyle::kNone;
            cell = card;
        } else {
            cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, identifier);
        }
        cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
        auto label = std::make_shared<pf::CLabel>(pf::MakeRect(9, 5, 180, 35));
        // Japanese gets a smaller font that is not bold, in the same 180-point label.
        label->SetFont(SettingUtilities::firstLanguage() == "ja" ? pf::CFont::SystemFont(14)
                                                                 : pf::CFont::BoldSystemFont(16));
        label->SetBackgroundColor(pf::ClearColor());
        label->SetText(
            SettingUtilities::localized(row == 0 ? u"STRING_SETTING_OPENLASTBOOK" : u"STRING_SETTING_DISPLAYFILENAME"));
        cell->AddSubview(label);
        // The label ends at 189 (9 + 180), clear of even the leftmost switch. For example, version
        // 800 puts the switch at 260, version 700 at 210 with the tint below, and version 600 at
        // 195 without it.
        const double x = modern ? 260 : SystemPlatform5OrLater() ? 210 : 195;
        control = pf::CSwitch::Create(pf::MakeRect(x, 8, 50, 35));
        if (SystemPlatform5OrLater())
            control->SetOnTintColor(pf::MakeColor(0.83, 0.47, 0.19, 1));
        const std::weak_ptr<pf::CViewController> weak = weak_from_this();
        // The launch preference is handled by this screen, the file name setting by the root. The
        // root is looked up when the switch is flipped, not when the row is built.
        if (row == 0)
            control->AddTarget(weak, pf::kControlEventValueChanged, [this](pf::CControl& sender) {
                toggleRestoreLastStatus(static_cast<const pf::CSwitch&>(sender));
            });
        else
            control->AddTarget(weak, pf::kControlEventValueChanged, [this](pf::CControl& sender) {
                if (const auto root = settingViewController())
                    root->toggleDisplayFileName(static_cast<const pf::CSwitch&>(sender));
            });
        cell->AddSubview(control);
    } else {
        // A reused row keeps its switch; the one kept here is that switch.
        for (const pf::ViewPtr& sub : cell->Subviews())
            if (auto found = std::dynamic_pointer_cast<pf::CSwitch>(sub))
                control = found;
    }
    if (control) {
        // Done for new and reused cells alike, since a reset may have changed the values since the
        // cell was last shown. With the root gone, the file name switch shows off.
        const auto root = settingViewController();
        const bool on =
            row == 0 ? ORAppState::openRecentBook() : root && root->settingData()->velmData->displayFileName;
        control->SetOn(on, false);
    }
    return cell;
}

std::shared_ptr<pf::CTableViewCell> SystemSettingsController::ButtonRow(pf::CTableView& table, int section)
{
    const bool clear = section == 1;
    const char* identifier = clear ? "ClearHistoryCell" : "ResetSettingsDataCell";
    std::shared_ptr<pf::CButton>& button = clear ? m_clearButton : m_resetButton;
    std::shared_ptr<pf::CTableViewCell> cell = table.DequeueReusableCell(identifier);
    // Nothing on a button row depends on the settings, so a reused cell goes back unchanged once
    // its button has been noted in the member.
    if (cell) {
        for (const pf::ViewPtr& sub : cell->Subviews())
            if (auto found = std::dynamic_pointer_cast<pf::CButton>(sub))
                button = found;
        return cell;
    }
    cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, identifier);
    cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
    // Slightly larger than the 44-point row: it runs from -2 to 46 in height and from -1 to 322 in
    // width, so it overlaps the row's edges.
    button = pf::CButton::Create(pf::MakeRect(-1, -2, 323, 48));
    button->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    button->SetBackgroundImage(pf::CImage::Named("CloseBtn.png").Stretchable(6, 25), pf::kControlStateNormal);
    button->SetTitle(
        SettingUtilities::localized(clear ? u"STRING_READING_CLEAR_HISTORY" : u"STRING_SETTING_RESETSETTINGSDATA"),
        pf::kControlStateNormal);
    button->SetTitleColor(pf::WhiteColor(), pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(17));
    // The section's choice is captured by value, because the action runs long after this call has
    // returned.
    button->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside, [this, clear](pf::CControl&) {
        if (clear)
            clearHistroyClicked();
        else
            resetSettingsDataClicked();
    });
    cell->AddSubview(button);
    return cell;
}

// ---- alerts ----

void SystemSettingsController::clearHistroyClicked()
{
    // This only asks; the clearing happens when ClickedButtonAtIndex gets index 0. Clear must
    // therefore stay first in the list of buttons.
    const auto self = std::static_pointer_cast<SystemSettingsController>(shared_from_this());
    auto alert = pf::CAlertView::Create(
        SettingUtilities::localized(u"STRING_READING_CLEAR_HISTORY"),
        SettingUtilities::localized(u"STRING_READING_CLEAR_HISTORY_PROMPT"),
        std::static_pointer_cast<pf::IAlertViewDelegate>(self), u"",
        {SettingUtilities::localized(u"STRING_CLEAR"), SettingUtilities::localized(u"STRING_CANCEL")});
    alert->Show();
}

// Works like the history alert, with Reset as button 0. The title is more than a caption here:
// ClickedButtonAtIndex compares it with the same localized string to recognise a reset.
void SystemSettingsController::resetSettingsDataClicked()
{
    const auto self = std::static_pointer_cast<SystemSettingsController>(shared_from_this());
    auto alert = pf::CAlertView::Create(
        SettingUtilities::localized(u"STRING_SETTING_RESETSETTINGSDATA"),
        SettingUtilities::localized(u"STRING_SETTING_RESETSETTINGSDATA_PROMPT"),
        std::static_pointer_cast<pf::IAlertViewDelegate>(self), u"",
        {SettingUtilities::localized(u"STRING_RESET"), SettingUtilities::localized(u"STRING_CANCEL")});
    alert->Show();
}

// Whatever is not titled as a reset is taken for the history alert. A third alert using this
// delegate needs its own test here, and the two titles must differ in each translation.
void SystemSettingsController::ClickedButtonAtIndex(pf::CAlertView& alert, int index)
{
    if (index != 0)
        return;
    if (alert.Title() == SettingUtilities::localized(u"STRING_SETTING_RESETSETTINGSDATA"))
        ConfirmReset();
    else
        ConfirmClearHistory();
}

void SystemSettingsController::ConfirmReset()
{
    // The local shared_ptr keeps the root alive through the calls below, even if one of them
    // closes the settings.
    const auto root = settingViewController();
    if (!root)
        return;
    // A reset whose file could not be written was logged by the root and
    // left the model as the file holds it: the launch preference stays too,
    // so every row shows what is stored.
    const bool reset = root->resetSettings() == 0;
    // The reading screen is told whether or not the reset could be written, but only for caller 1
    // and only if it answers this setter.
    if (root->nCallerId() == 1)
        if (const auto reading = root->delegate(); reading && reading->answers(EReadingSetter::kResetSettings))
            reading->resetSettings();
    // Reopening the last book is on after a successful reset. If it is on already, the write to
    // the defaults is spared.
    if (reset && !ORAppState::openRecentBook())
        setOpenRecentBook(true);
    // Comes after the preference is set, as the reload reads it for the restore switch.
    reloadRows();
    root->reloadSettingsList();
}

// Clears in two steps: the library at once, then the reading screen after kSecondClearDelay, half
// a second. Either delegate may be missing without stopping the other.
void SystemSettingsController::ConfirmClearHistory()
{
    const auto root = settingViewController();
    if (!root)
        return;
    if (const auto library = root->delegateForBookMgr())
        library->clearAllHistory();
    const auto reading = root->delegate();
    if (!reading || !reading->answers(EReadingSetter::kClearAllHistory))
        return;
    // The delayed call holds the reading screen weakly and does not touch this controller, so both
    // may be gone when it runs; it then does nothing.
    const std::weak_ptr<SettingViewControllerForReadingDelegate> weak = reading;
    auto again = [weak] {
        if (const auto later = weak.lock())
            later->clearAllHistory();
    };
    // Without a main run loop the second clear cannot be put off, so it runs straight away.
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->After(kSecondClearDelay, again);
    else
        again();
}

// ---- the start-help row ----

SettingStartHelpCell::SettingStartHelpCell(std::string reuseIdentifier)
    : pf::CTableViewCell(pf::ETableViewCellStyle::kDefault, std::move(reuseIdentifier))
{
    // The label ends at 209, one point before the switch at 210. Neither text nor an action is set
    // here; both controls are public so that the screen using the row can supply them.
    labeloption = std::make_shared<pf::CLabel>(pf::MakeRect(9, 5, 200, 35));
    labeloption->SetBackgroundColor(pf::ClearColor());
    labeloption->SetFont(pf::CFont::BoldSystemFont(16));
    switchcontroll = pf::CSwitch::Create(pf::MakeRect(210, 8, 50, 35));
    AddSubview(labeloption);
    AddSubview(switchcontroll);
}
