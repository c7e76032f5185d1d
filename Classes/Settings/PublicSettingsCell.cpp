/*
 * Draws a settings row as a card with its own accessory picture at the right end. The two
 * background views are not added as subviews: Draw() has one of them paint its card into the
 * cell's context, depending on the selection. A change of accessory asks for a new layout, which
 * places the picture and then shortens the texts to make room for it.
 */
#include "Classes/Settings/PublicSettingsCell.h"

#include "Classes/Settings/SettingUtilities.h"

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/ImageView.h"

#include <algorithm>

namespace {

// The accessory's gap from the row's right end.
constexpr double kAccessoryInset = 10;

} // namespace

PublicSettingsCell::PublicSettingsCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : pf::CTableViewCell(style, std::move(reuseIdentifier))
{
    // No colour of its own, as the card is painted in Draw().
    SetBackgroundColor(std::nullopt);
    m_background = std::make_shared<UACellBackgroundView>();
    m_selectedBackground = std::make_shared<UACellBackgroundView>();
    m_selectedBackground->setIsSelectBackgroundView(true);
    pf::CLabel& text = TextLabel();
    text.SetTextColor(SettingUtilities::settingBrown());
    text.SetFont(pf::CFont::BoldSystemFont(15));
    text.SetBackgroundColor(pf::ClearColor());
    // Null for a cell style without a detail label.
    if (pf::CLabel* detail = DetailTextLabel()) {
        detail->SetTextColor(pf::MakeColor(174 / 255.0, 133 / 255.0, 108 / 255.0, 1));
        detail->SetFont(pf::CFont::BoldSystemFont(14));
        detail->SetBackgroundColor(pf::ClearColor());
    }
}

void PublicSettingsCell::setAccssoryView(int32_t kind)
{
    // For a kind other than arrow or check mark the view stays without picture and size, but it is
    // still installed. The accessory is then an empty view, not null.
    auto picture = std::make_shared<pf::CImageView>(pf::CRect{});
    if (kind == kAccessoryArrow) {
        picture->SetImage(pf::CImage::Named(kArrowPicture));
        picture->SetFrame(pf::MakeRect(0, 0, 9, 13));
    } else if (kind == kAccessoryCheckMark) {
        picture->SetImage(pf::CImage::Named(kCheckMarkPicture));
        picture->SetFrame(pf::MakeRect(0, 0, 13, 13));
    }
    // Always a new view, even for the same kind: the old one goes first.
    setAccessoryView(nullptr);
    setAccessoryView(picture);
}

void PublicSettingsCell::setAccessoryView(const pf::ViewPtr& view)
{
    // Setting the same view again does nothing, not even a layout.
    if (m_accessoryView == view)
        return;
    if (m_accessoryView)
        m_accessoryView->RemoveFromSuperview();
    m_accessoryView = view;
    // The platform's own accessory is switched off, so that it can't show beside this one.
    accessory = pf::ETableViewCellAccessory::kNone;
    if (view)
        AddSubview(view);
    SetNeedsLayout();
}

void PublicSettingsCell::setPosition(int32_t position)
{
    // Both cards take the same position, so a row keeps its shape when it is selected.
    m_background->setPosition(position);
    m_selectedBackground->setPosition(position);
    m_selectedBackground->setIsSelectBackgroundView(true);
    SetNeedsDisplay();
}

void PublicSettingsCell::LayoutSubviews()
{
    // The base goes first, so that the shortening below works on the frames it leaves.
    pf::CTableViewCell::LayoutSubviews();
    if (!m_accessoryView)
        return;
    const pf::CRect b = Bounds();
    const pf::CSize size = m_accessoryView->Frame().size;
    // In a 320 by 44 row starting at 0, a 13 by 13 check mark lands at x = 320 - 10 - 13 = 297 and
    // y = (44 - 13) / 2 = 15.5.
    m_accessoryView->SetFrame(pf::MakeRect(pf::MaxX(b) - kAccessoryInset - size.width,
                                           pf::MinY(b) + (pf::Height(b) - size.height) / 2, size.width, size.height));
    // The texts end where the accessory begins, cut short there rather
    // than drawn under it.
    const double limit = pf::MinX(m_accessoryView->Frame());
    for (pf::CLabel* label : {&TextLabel(), DetailTextLabel()}) {
        if (!label)
            continue;
        pf::CRect f = label->Frame();
        if (double(pf::MaxX(f)) > limit) {
            // With the limit at 297, a label from 15 to 305 is cut to a width of 282. One that
            // starts beyond the limit gets 0, not a negative width.
            f.size.width = float(std::max(0.0, limit - double(f.origin.x)));
            label->SetFrame(f);
        }
    }
}

void PublicSettingsCell::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    // A selected cell with another selection style keeps the normal card.
    const bool highlighted = IsSelected() && selectionStyle == ESelectionStyle::kBlue;
    (highlighted ? m_selectedBackground : m_background)->DrawCard(context, Bounds());
}
