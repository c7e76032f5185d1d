/*
 * Shows one page of book groups as a row of buttons between two paging arrows. A tap on an arrow
 * only posts a notification; insertGroupByArray fits the row to the page it is handed, and two
 * other notifications show or hide the arrows. The button array runs from left to right with the
 * header first and the footer last, and both the growing and the shrinking of the row rely on that
 * order. A strip is made through initWithFrame, because observing needs the shared pointer that
 * owns it.
 */
#include "Classes/BookManager/BookMgrCustomGroupView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Image.h"

namespace {

constexpr double kArrowWidth = 39;
constexpr double kArrowHeight = 30;
// The header starts right of the left arrow and a gap of 5.
constexpr double kHeaderX = kArrowWidth + 5;
// The right arrow stands after the room of a full page: 5 + header + footer
// + three bodies.
constexpr double kRightArrowOffset = 5 + BookMgrCustomGroupButtonBase::kHeaderWidth +
                                     BookMgrCustomGroupButtonBase::kFooterWidth +
                                     3 * BookMgrCustomGroupButtonBase::kBodyWidth;

std::shared_ptr<pf::CButton> Arrow(const pf::CRect& frame, const char* picture)
{
    auto arrow = pf::CButton::Create(frame);
    arrow->SetImage(pf::CImage::FromFile(pf::CBundle::Main().PathForResource(picture, "png")), pf::kControlStateNormal);
    return arrow;
}

// The frame is changed as a copy, so the move takes effect only through SetFrame.
void MoveBy(pf::CView& view, double dx)
{
    pf::CRect frame = view.Frame();
    frame.origin.x = static_cast<float>(frame.origin.x + dx);
    view.SetFrame(frame);
}

} // namespace

std::shared_ptr<BookMgrCustomGroupView> BookMgrCustomGroupView::initWithFrame(const pf::CRect& frame)
{
    auto strip = std::make_shared<BookMgrCustomGroupView>(frame);
    // Done after construction, because weak_from_this is still empty inside the constructor and
    // the observers would never find the strip.
    strip->Observe();
    return strip;
}

BookMgrCustomGroupView::BookMgrCustomGroupView(const pf::CRect& frame) : pf::CView(frame)
{
    const double h = Bounds().size.height;
    m_buttonLeft = Arrow(pf::MakeRect(0, 0, kArrowWidth, kArrowHeight), "Bookgroup_left");
    // No weak pointer to the strip exists during construction, so the handler holds the bare this
    // and relies on the arrow not outliving the strip.
    m_buttonLeft->AddTarget(std::weak_ptr<void>(), pf::kControlEventTouchUpInside,
                            [this](pf::CControl&) { clickLeftButton(); });
    AddSubview(m_buttonLeft);

    auto header = std::make_shared<BookMgrCustomGroupButtonHeader>(h);
    header->SetFrame(pf::MakeRect(kHeaderX, 0, BookMgrCustomGroupButtonBase::kHeaderWidth, h));
    // With the IDs set here, resetButtonSelected can match both buttons before the first page is
    // filled.
    header->nID = kLocalGroupID;
    auto footer = std::make_shared<BookMgrCustomGroupButtonFooter>(h);
    footer->SetFrame(pf::MakeRect(kHeaderX + BookMgrCustomGroupButtonBase::kHeaderWidth, 0,
                                  BookMgrCustomGroupButtonBase::kFooterWidth, h));
    footer->nID = kDownloadGroupID;
    AddSubview(header);
    AddSubview(footer);
    m_buttonArray = {header, footer};

    // The place counts on three bodies whether or not they exist, so the arrow stays put while the
    // row grows and shrinks.
    m_buttonRight = Arrow(pf::MakeRect(kHeaderX + kRightArrowOffset, 0, kArrowWidth, kArrowHeight), "Bookgroup_right");
    m_buttonRight->AddTarget(std::weak_ptr<void>(), pf::kControlEventTouchUpInside,
                             [this](pf::CControl&) { clickRightButton(); });
    AddSubview(m_buttonRight);
}

void BookMgrCustomGroupView::Observe()
{
    // The object is a boolean number; without one nothing changes.
    auto arrowFollows = [weak = std::weak_ptr<pf::CView>(weak_from_this())](bool right) {
        // A true value shows the arrow and a false one hides it. The weak pointer lets a late
        // notification pass without effect once the strip is gone.
        return [weak, right](const pf::CNotification& note) {
            const auto self = std::static_pointer_cast<BookMgrCustomGroupView>(weak.lock());
            if (!self || note.object.IsNull())
                return;
            (right ? self->m_buttonRight : self->m_buttonLeft)->SetHidden(!note.object.AsBool());
        };
    };
    auto& center = pf::CNotificationCenter::Default();
    m_prevObserver =
        center.Observe(kEnabledPrevGroupPageButtonNotification, nullptr, arrowFollows(false), weak_from_this());
    m_nextObserver =
        center.Observe(kEnabledNextGroupPageButtonNotification, nullptr, arrowFollows(true), weak_from_this());
}

void BookMgrCustomGroupView::clickLeftButton()
{
    pf::CNotificationCenter::Default().Post(kGotoPrevGroupPageNotification);
}

void BookMgrCustomGroupView::clickRightButton()
{
    pf::CNotificationCenter::Default().Post(kGotoNextGroupPageNotification);
}

// Fits the number of buttons to the page, then fills them. A page should hold at most five groups,
// the room there is before the fixed right arrow.
void BookMgrCustomGroupView::insertGroupByArray(const BookGroupList* groups, int32_t selected)
{
    if (!groups)
        return;
    const size_t g = groups->size();
    const size_t b = m_buttonArray.size();
    const double h = Bounds().size.height;
    const double body = BookMgrCustomGroupButtonBase::kBodyWidth;
    if (g > b) {
        // New bodies just before the footer, from the footer's place on.
        auto footer = m_buttonArray.back();
        // From two buttons to a page of five, three bodies go in at x, x + body and x + 2 * body,
        // where x is the footer's old place, and the footer then moves right by 3 * body.
        double x = footer->Frame().origin.x;
        for (size_t i = 0; i < g - b; ++i, x += body) {
            auto button = std::make_shared<BookMgrCustomGroupButtonBody>(h);
            button->SetFrame(pf::MakeRect(x, 0, body, h));
            // Inserting before the last element keeps the footer at the back of the array.
            m_buttonArray.insert(m_buttonArray.end() - 1, button);
            InsertSubviewBelow(button, footer.get());
        }
        MoveBy(*footer, body * static_cast<double>(g - b));
    } else if (g < b) {
        // The header and the footer stay: a strip of two keeps its buttons.
        if (b < 3)
            return;
        // Counted rather than taken as b - g, since the loop stops at two buttons: going from five
        // to a page of one removes three bodies, not four, and the footer must move left by three.
        size_t removed = 0;
        while (m_buttonArray.size() > g && m_buttonArray.size() > 2) {
            auto button = m_buttonArray[m_buttonArray.size() - 2];
            button->RemoveFromSuperview();
            m_buttonArray.erase(m_buttonArray.end() - 2);
            ++removed;
        }
        MoveBy(*m_buttonArray.back(), -body * static_cast<double>(removed));
    }
    FillPage(*groups, selected);
}

void BookMgrCustomGroupView::FillPage(const BookGroupList& groups, int32_t selected)
{
    // A page can be shorter than the row, which never drops below two buttons, so the smaller
    // count bounds the loop.
    const size_t n = std::min(groups.size(), m_buttonArray.size());
    for (size_t j = 0; j < n; ++j) {
        if (!groups[j])
            continue;
        BookMgrCustomGroupButtonBase& button = *m_buttonArray[j];
        button.nID = groups[j]->groupID();
        button.setText(groups[j]->groupName().value_or(std::u16string()));
        button.SetSelected(button.nID == selected);
    }
}

// Compares with the IDs FillPage last wrote, so a new page has to be filled first. A group that is
// on another page leaves no button selected.
void BookMgrCustomGroupView::resetButtonSelected(int32_t groupID)
{
    for (const auto& button : m_buttonArray)
        button->SetSelected(button->nID == groupID);
}
