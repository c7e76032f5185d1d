/*
 * Builds a bookmark row from a title field above a page label and a date label, and places them
 * again at each layout pass. The row's owner fills in the texts through the accessors, while
 * layout depends only on the bounds and the delete control.
 */
#include "Classes/Settings/BookmarkViewCell.h"

#include <algorithm>

namespace {

constexpr double kInset = 12;
constexpr double kTitleHeight = 24;
constexpr double kLineHeight = 17;
// The page label's share of the lower line; the date takes the rest.
constexpr double kPageWidth = 90;

pf::CColor Brown() { return pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0); }

} // namespace

BookmarkViewCell::BookmarkViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : PublicSettingsCell(style, std::move(reuseIdentifier))
{
    m_title = std::make_shared<BookmarkTitle>();
    m_title->SetFont(pf::CFont::BoldSystemFont(15));
    m_title->SetTextColor(Brown());
    m_title->SetBackgroundColor(std::nullopt);
    // The title starts closed to typing and reads like a label until the field is enabled.
    m_title->SetEnabled(false);
    m_page = pf::CLabel::Create();
    m_date = pf::CLabel::Create();
    for (const auto& label : {m_page, m_date}) {
        label->SetBackgroundColor(std::nullopt);
        label->SetFont(pf::CFont::SystemFont(12));
        label->SetTextColor(pf::MakeColor(0.45, 0.40, 0.35));
    }
    m_date->SetTextAlignment(pf::ETextAlignment::kRight);
    AddSubview(m_title);
    AddSubview(m_page);
    AddSubview(m_date);
}

void BookmarkViewCell::LayoutSubviews()
{
    PublicSettingsCell::LayoutSubviews();
    const pf::CRect b = Bounds();
    // Right of the table's delete control while it shows.
    const double left = kInset + (shouldIndentWhileEditing && ShowsDeleteControl() ? kDeleteControlWidth : 0);
    // A row 320 wide without the delete control gives left 12 and width 296. The lower bound of 0
    // keeps a very narrow row from getting a negative width.
    const double width = std::max(0.0, double(pf::Width(b)) - left - kInset);
    m_title->SetFrame(pf::MakeRect(left, 2, width, kTitleHeight));
    m_page->SetFrame(pf::MakeRect(left, 2 + kTitleHeight, std::min(width, kPageWidth), kLineHeight));
    // With that width of 296, the date starts at 102 and is 206 wide. The lower line spans y 26 to
    // 43, so a shorter row would not hold it.
    m_date->SetFrame(pf::MakeRect(left + kPageWidth, 2 + kTitleHeight, std::max(0.0, width - kPageWidth), kLineHeight));
}
