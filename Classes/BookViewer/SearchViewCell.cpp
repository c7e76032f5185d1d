/*
 * Lays out one row of the search results and fills in its excerpt. The constructor builds two
 * small labels in a line on top, for position and page, and a wrapping excerpt label below, with
 * other frames on a tablet. The list then writes the small labels through their accessors and
 * hands the excerpt to setStr.
 */
#include "Classes/BookViewer/SearchViewCell.h"

#include "Classes/BookViewer/ReadingControlsStyle.h"

#include <algorithm>

namespace {

// The match's orange.
pf::CColor MatchOrange() { return pf::MakeColor(0.88, 0.43, 0.02, 1); }

std::shared_ptr<pf::CLabel> SmallLabel(const pf::CRect& frame)
{
    auto label = pf::CLabel::Create(frame);
    label->SetFont(pf::CFont::BoldSystemFont(14));
    label->SetTextColor(readingcontrols::TextBrown());
    label->SetBackgroundColor(std::nullopt);
    return label;
}

} // namespace

SearchViewCell::SearchViewCell() : PublicSettingsCell(pf::ETableViewCellStyle::kDefault, kIdentifier)
{
    const bool tablet = readingcontrols::IsTablet();
    m_positionLabel = SmallLabel(pf::MakeRect(15, 9, 144, 29));
    if (tablet) {
        m_pageLabel = SmallLabel(pf::MakeRect(172, 9, 78, 29));
        m_pageLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    } else {
        m_pageLabel = SmallLabel(pf::MakeRect(227, 9, 78, 29));
        m_pageLabel->SetTextAlignment(pf::ETextAlignment::kRight);
        m_pageLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    }
    m_textLabel = pf::CLabel::Create(tablet ? pf::MakeRect(15, 40, 290, 55) : pf::MakeRect(15, 37, 290, 48));
    m_textLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_textLabel->SetNumberOfLines(0);
    m_textLabel->SetBackgroundColor(std::nullopt);
    pf::CTextStyle style = m_textLabel->Style();
    style.lineBreak = pf::ELineBreakMode::kWordWrap;
    style.centerVertically = false;
    style.font = pf::CFont::BoldSystemFont(kExcerptFontSize);
    style.color = readingcontrols::TextBrown();
    m_textLabel->SetStyle(style);
    AddSubview(m_positionLabel);
    AddSubview(m_pageLabel);
    AddSubview(m_textLabel);
}

// Both ends are clamped before the run is built, so it stays inside the text: with 10 units, begin
// 8 and length 5 give from 8 and count 2, and begin 12 gives count 0. The runs are set on every
// call, even when empty, because a reused cell may still carry the former hit's match.
void SearchViewCell::setStr(const std::u16string& text, int64_t begin, int64_t length, double)
{
    const auto size = static_cast<int64_t>(text.size());
    const int64_t from = std::clamp<int64_t>(begin, 0, size);
    const int64_t count = std::clamp<int64_t>(length, 0, size - from);
    std::vector<pf::CTextRun> runs;
    if (count > 0)
        runs.push_back({size_t(from), size_t(count), pf::CFont::BoldSystemFont(kMatchFontSize), MatchOrange()});
    m_textLabel->SetText(text);
    m_textLabel->SetTextRuns(std::move(runs));
}
