/*
 * Lays out a store row and paints its selection by hand. The constructor turns the platform's
 * selection style off and adds the logo and title; Draw then paints the stored background while
 * the row is selected.
 */
#include "Classes/BookStore/Screens/BookStoreListViewCell.h"

#include "Classes/Settings/RoundedView.h"
#include "Platform/Foundation/Device.h"

BookStoreListViewCell::BookStoreListViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : pf::CTableViewCell(style, std::move(reuseIdentifier))
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    SetBackgroundColor(std::nullopt);
    selectionStyle = kSelectionStyleNone;
    m_logo = std::make_shared<pf::CImageView>(tablet ? pf::MakeRect(20, 15, 120, 60) : pf::MakeRect(8, 10, 60, 40));
    m_title = pf::CLabel::Create(tablet ? pf::MakeRect(130, 20, 200, 40) : pf::MakeRect(65, 10, 250, 40));
    m_title->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_title->SetFont(pf::CFont::BoldSystemFont(tablet ? 20 : 16));
    m_title->SetTextColor(pf::BlackColor());
    m_title->SetBackgroundColor(pf::ClearColor());
    m_title->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    AddSubview(m_logo);
    AddSubview(m_title);
}

void BookStoreListViewCell::setSelectedBackgroundView(pf::ViewPtr view)
{
    m_selectedBackground = std::move(view);
    // Draw reads the stored view, so a row that is already selected needs repainting to show the
    // new one.
    SetNeedsDisplay();
}

void BookStoreListViewCell::Draw(pf::CGraphicsContext& context, const pf::CRect& rect)
{
    pf::CTableViewCell::Draw(context, rect);
    if (!IsSelected() || !m_selectedBackground)
        return;
    // The background is used as a description of what to paint and is not added as a subview. A
    // RoundedView draws its own shape; another view gives just its colour, and without a colour
    // nothing is painted. Bounds() covers the whole row even if rect is smaller.
    if (const auto* rounded = dynamic_cast<const RoundedView*>(m_selectedBackground.get())) {
        rounded->drawRect(context, Bounds());
    } else if (const auto colour = m_selectedBackground->BackgroundColor()) {
        context.SetFillColor(*colour);
        context.FillRect(Bounds());
    }
}
