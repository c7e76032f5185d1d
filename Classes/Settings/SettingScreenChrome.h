// The frame every settings list screen is built in: the title label and
// the back button of the settings artwork, on a phone the Done button, the
// background picture behind everything, and the grouped table placed under
// the header (in a tablet's 290 x 344 popover at y 45; on a phone at y 65
// from platform 7 on, else at y 45, growing with the view).
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <functional>
#include <memory>
#include <string>

struct CSettingScreenChrome {
    // The tablet popover's size, and the table's place in it.
    static constexpr double kPopoverWidth = 290;
    static constexpr double kPopoverHeight = 344;
    static constexpr double kHeaderHeight = 45;
    // How far a phone's table starts below the top from platform 7 on.
    static constexpr double kModernPhoneHeaderHeight = 65;
    static constexpr double kPhoneWidth = 320;

    std::shared_ptr<pf::CLabel> titleLabel;
    std::shared_ptr<pf::CButton> backButton;
    std::shared_ptr<pf::CButton> doneButton; // none on a tablet
    pf::ViewPtr background;
    pf::CSize popoverSize; // zero on a phone
};

// Builds the frame around the screen's table (made by the caller with the
// view's frame) and adds the table last. The buttons call back and done on
// touch-up, for as long as the screen lives; phoneBackgroundHeight is the
// height the phone's background is made for.
CSettingScreenChrome BuildSettingScreenChrome(pf::CViewController& screen, const std::shared_ptr<pf::CTableView>& table,
                                              const std::u16string& titleKey, std::function<void()> back,
                                              std::function<void()> done, double phoneBackgroundHeight);

// The grouped settings table over the view's frame, clear, with the screen
// as its data source and delegate.
template <class Screen>
std::shared_ptr<pf::CTableView> MakeSettingScreenTable(Screen& screen)
{
    auto table = pf::CTableView::Create(screen.View()->Frame(), pf::ETableViewStyle::kGrouped);
    table->SetBackgroundColor(pf::ClearColor());
    const auto self = std::static_pointer_cast<Screen>(screen.shared_from_this());
    table->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    table->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    return table;
}
