// The library screen's navigation bar: the store, the group chooser with the
// current group's name, editing (select books) and, while editing, moving
// and deleting the selected books and the done button; on tablets also the
// wifi-transfer and settings buttons. A free view 61 points high on tablets,
// laid over the platform's bar on phones. Every action ends in an operation
// of the library screen.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookManagerViewController;

class BookMgrNavigationBarView : public pf::CViewController {
public:
    // The bar's heights: tablets' free view, phones' platform bar.
    static constexpr double kTabletHeight = 61;
    static constexpr double kPhoneHeight = 45;

    // The library screen, not kept alive; receiver of every action.
    BookManagerViewController* bookManger = nullptr;

    std::shared_ptr<pf::CImageView> imageBackgroundView;
    std::shared_ptr<pf::CButton> buttonStore;
    // Selected while editing.
    std::shared_ptr<pf::CButton> buttonEdit;
    std::shared_ptr<pf::CButton> buttonGroup;
    std::shared_ptr<pf::CLabel> groupTitleLabel;
    std::shared_ptr<pf::CButton> buttonMove;
    std::shared_ptr<pf::CButton> buttonDelete;
    std::shared_ptr<pf::CButton> buttonCompelete;
    // Tablets only (null on phones).
    std::shared_ptr<pf::CButton> buttonWifi;
    std::shared_ptr<pf::CButton> buttonSetting;
    // The edit button's face on phones; dimmed while editing cannot start.
    std::shared_ptr<pf::CImageView> editImageInIphone;
    // In the layout but never shown; their actions do nothing.
    std::shared_ptr<pf::CButton> buttonMagicSkin;
    std::shared_ptr<pf::CButton> buttonReadHistory;
    int operationBooksCount = 0;

    // ---- actions ----
    void toggleStore();
    void toggleEdit();
    void toggleSort();
    void toggleMove();
    void toggleDelete();
    void toggleToGroup();
    void toggleWifi();
    void toggleSetting();
    void magicSkin() {}
    void readHistory() {}

    // The move and delete titles with operationBooksCount.
    void resetButtonsTitle();
    void restoreEditButtonTitle();
    // Tablets: the three editing buttons placed for the orientation.
    void resetButtonsFrameWithOrinentation(pf::EInterfaceOrientation orientation);
    void resetRect(const pf::CRect& rect);
    pf::CPoint getSortButtonPoint() const { return pf::MakePoint(0, 0); }
    pf::CPoint getMoveButtonPoint() const;
    pf::CPoint getGroupButtonPoint() const;

    // The editing buttons' frames (move, delete, done) by device and
    // orientation.
    struct EditFrames {
        pf::CRect move, remove, done;
    };
    static EditFrames editButtonFrames(bool tablet, pf::EInterfaceOrientation orientation);

    void viewDidUnload();
    const char* ClassName() const override { return "BookMgrNavigationBarView"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CButton> BarButton(const pf::CRect& frame, const char16_t* titleKey,
                                           void (BookMgrNavigationBarView::*action)());
    std::shared_ptr<pf::CButton> EditingButton(const char* picture, int topCap,
                                               void (BookMgrNavigationBarView::*action)());
    void Resign();
};
