/*
 * Builds the view of a two-row option screen: a bare table on a phone, a popover with its own
 * header on a tablet. The rows and the Done button are made before the two paths part, so both
 * have them. A tap on Done goes through doneButtonClicked and SendDone to readDirectionOptionDone.
 */
#include "Classes/Settings/ReadDirectionOptionController.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/BarButtonItem.h"

void ReadDirectionOptionController::ViewDidLoad()
{
    // The qualified call runs the platform controller's version directly, so no override between
    // it and this class takes part in the loading.
    pf::CViewController::ViewDidLoad();
    BuildList();
    const pf::ViewPtr& view = View();
    auto done = pf::CBarButtonItem::WithSystemItem(pf::EBarButtonSystemItem::kDone);
    // The lambda holds a bare this, and the weak reference handed over with it does not keep the
    // screen alive.
    done->SetAction(weak_from_this(), [this](pf::CBarButtonItem&) { doneButtonClicked(); });
    NavigationItem()->rightBarButtonItem = done;
    if (!pf::CurrentDevice().IsTablet()) {
        MakeTable(view->Frame(), true);
        view->AddSubview(tableView());
        return;
    }
    SetPopoverSize(pf::MakeSize(kPopoverWidth, kPopoverHeight));
    pf::ViewPtr background = SettingUtilities::sharedInstance().getBackgroundImageView();
    view->AddSubview(background);
    view->SendSubviewToBack(background.get());
    SetBackground(background);
    const pf::CColor brown = pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0, 1);
    // The title spans x 80 to 240, which leaves 17 points after the back button, whose right edge
    // is at 10 + 53 = 63.
    auto title = std::make_shared<pf::CLabel>(pf::MakeRect(80, 0, 160, 44));
    title->SetBackgroundColor(pf::ClearColor());
    title->SetFont(pf::CFont::BoldSystemFont(18));
    title->SetTextColor(brown);
    title->SetTextAlignment(pf::ETextAlignment::kCenter);
    title->SetText(pf::CBundle::Main().LocalizedString(TitleKey()));
    view->AddSubview(title);
    SetTitleLabel(title);
    auto back = pf::CButton::Create(pf::MakeRect(10, 8, 53, 31));
    back->SetBackgroundImage(pf::CImage::Named("BookView_NavigationButton.png"), pf::kControlStateNormal);
    back->SetTitleColor(brown, pf::kControlStateNormal);
    back->SetFont(pf::CFont::BoldSystemFont(12));
    back->SetTitle(pf::CBundle::Main().LocalizedString(u"STRING_BACK"), pf::kControlStateNormal);
    back->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    view->AddSubview(back);
    SetBackButton(back);
    MakeTable(pf::MakeRect(0, kHeaderHeight, kPopoverWidth, kPopoverHeight - 10), true);
    view->AddSubview(tableView());
}
