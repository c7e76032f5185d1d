/*
 * Lays out the library screen's two bars when they are constructed and passes group changes on to
 * the custom group strip. The strip exists only if the tool bar was asked for it, so both reset
 * calls do nothing on a bar without one.
 */
#include "Classes/BookManager/BookMgrBars.h"

#include "Platform/Graphics/Font.h"

namespace {

// The strip's place on the tablet's bar.
constexpr double kStripX = 150;
constexpr double kStripHeight = 44;

} // namespace

BookMgrNavigationBarView::BookMgrNavigationBarView(const pf::CRect& frame) : pf::CView(frame)
{
    const pf::CRect bounds = Bounds();
    // The title takes the middle half of the bar: on a bar 320 wide it runs from 80 to 240, clear
    // of the edit button at 260 to 310.
    groupTitleLabel = pf::CLabel::Create(pf::MakeRect(bounds.size.width / 4, 0, bounds.size.width / 2, bounds.size.height));
    groupTitleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    groupTitleLabel->SetFont(pf::CFont::BoldSystemFont(18));
    groupTitleLabel->SetTextColor(pf::WhiteColor());
    groupTitleLabel->SetBackgroundColor(std::nullopt);
    groupTitleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    AddSubview(groupTitleLabel);
    editButton = pf::CButton::Create(pf::MakeRect(bounds.size.width - 60, 8, 50, 30));
    editButton->SetTitle(u"STRING_BOOKMANAGER_EDIT", pf::kControlStateNormal);
    editButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    AddSubview(editButton);
    editImageInIphone = std::make_shared<pf::CImageView>(pf::MakeRect(bounds.size.width - 60, 8, 50, 30));
    // The picture covers the edit button exactly and is added above it, so it must not take
    // touches or the button would get no taps.
    editImageInIphone->SetUserInteractionEnabled(false);
    editImageInIphone->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    AddSubview(editImageInIphone);
}

BookMgrToolBarView::BookMgrToolBarView(const pf::CRect& frame, bool withGroupStrip) : pf::CView(frame)
{
    const pf::CRect bounds = Bounds();
    bookshelfInfo = pf::CView::Create(pf::MakeRect(0, 0, 120, bounds.size.height));
    labelPage = pf::CLabel::Create(pf::MakeRect(0, 0, 120, bounds.size.height));
    labelPage->SetBackgroundColor(std::nullopt);
    bookshelfInfo->AddSubview(labelPage);
    AddSubview(bookshelfInfo);
    if (withGroupStrip) {
        // The strip runs from 150 to 590, to the right of the 120-wide page label, and keeps its
        // own height whatever the bar's.
        customGroupView = BookMgrCustomGroupView::initWithFrame(pf::MakeRect(kStripX, 0, 440, kStripHeight));
        AddSubview(customGroupView);
    }
}

void BookMgrToolBarView::resetCustomBookGroupStatus(const BookGroupList* groups, int32_t selected)
{
    if (customGroupView)
        customGroupView->insertGroupByArray(groups, selected);
}

void BookMgrToolBarView::resetButtonSelected(int32_t groupID)
{
    if (customGroupView)
        customGroupView->resetButtonSelected(groupID);
}
