/*
 * Stacks five labels over a clear background view and fills them according to what is known of the
 * reader's place. The public setters choose a layout by whether there is a title and then go
 * through SetTexts, which is what keeps the two overlapping layouts from showing at once.
 * LayoutSubviews only places the labels, so a change of text needs no new layout. Taps go to the
 * delegate.
 */
#include "Classes/BookViewer/CustomChapterInfoView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Views/Gestures.h"

namespace {

constexpr double kInset = 8;

bool HasTitle(const std::optional<std::u16string>& title) { return title && !title->empty(); }

} // namespace

CustomChapterInfoView::CustomChapterInfoView(const pf::CRect& frame) : pf::CView(frame) {}

std::shared_ptr<CustomChapterInfoView> CustomChapterInfoView::Create(const pf::CRect& frame)
{
    auto view = std::make_shared<CustomChapterInfoView>(frame);
    // Init needs weak_from_this, which is still empty in the constructor. A view constructed
    // directly has no labels, and the accessors would dereference null pointers, so views are made
    // through Create.
    view->Init();
    return view;
}

void CustomChapterInfoView::Init()
{
    SetBackgroundColor(std::nullopt);
    m_customBackgroundView = pf::CView::Create(Bounds());
    m_customBackgroundView->SetBackgroundColor(std::nullopt);
    m_customBackgroundView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    AddSubview(m_customBackgroundView);
    m_chapterInfo = pf::CLabel::Create();
    m_percentageInfo = pf::CLabel::Create();
    m_pageNoInfo = pf::CLabel::Create();
    m_noChapPercentageInfo = pf::CLabel::Create();
    m_noChapPageNoInfo = pf::CLabel::Create();
    for (const auto& label :
         {m_chapterInfo, m_percentageInfo, m_pageNoInfo, m_noChapPercentageInfo, m_noChapPageNoInfo}) {
        label->SetBackgroundColor(std::nullopt);
        label->SetTextAlignment(pf::ETextAlignment::kCenter);
        label->SetFont(pf::CFont::BoldSystemFont(14));
        AddSubview(label);
    }
    // These exceptions must follow the loop, which gives all five labels the same font and
    // alignment.
    m_chapterInfo->SetFont(pf::CFont::BoldSystemFont(16));
    m_percentageInfo->SetTextAlignment(pf::ETextAlignment::kLeft);
    m_pageNoInfo->SetTextAlignment(pf::ETextAlignment::kRight);
    // While shown the panel takes every touch on it; a touch lifted on it
    // is the delegate's click.
    SetUserInteractionEnabled(true);
    auto tap = std::make_shared<pf::CTapGestureRecognizer>();
    // The view owns the recognizer and the recognizer owns this action; a strong pointer here
    // would close a cycle and keep the view alive for good.
    const std::weak_ptr<pf::CView> weak = weak_from_this();
    tap->SetAction([weak](pf::CGestureRecognizer& g) {
        auto self = std::static_pointer_cast<CustomChapterInfoView>(weak.lock());
        if (!self || self->IsHidden() || g.State() != pf::EGestureState::kEnded)
            return;
        if (auto d = self->delegate.lock())
            d->clickCustomChapterInfoView();
    });
    AddGestureRecognizer(tap);
}

// Both layouts share the same two lines. A 216 x 60 panel gives width 200 and half 30: the chapter
// lies at (8, 0), the percentage at (8, 30) and the page at (108, 30), the last two 100 wide.
// Panels narrower than 16 get a width of 0, not a negative one.
void CustomChapterInfoView::LayoutSubviews()
{
    const pf::CRect b = Bounds();
    const double width = std::max(0.0, double(pf::Width(b)) - 2 * kInset);
    const double half = double(pf::Height(b)) / 2;
    m_customBackgroundView->SetFrame(b);
    m_chapterInfo->SetFrame(pf::MakeRect(kInset, 0, width, half));
    m_percentageInfo->SetFrame(pf::MakeRect(kInset, half, width / 2, half));
    m_pageNoInfo->SetFrame(pf::MakeRect(kInset + width / 2, half, width / 2, half));
    m_noChapPercentageInfo->SetFrame(pf::MakeRect(kInset, 0, width, half));
    m_noChapPageNoInfo->SetFrame(pf::MakeRect(kInset, half, width, half));
}

std::u16string CustomChapterInfoView::ProcessText(float percent)
{
    // The number is passed on unscaled, so callers give 42.5 for 42.5 percent, not 0.425.
    return pf::Format(pf::CBundle::Main().LocalizedString(u"STRING_GOTOPAGE_PROMPT_PROCESS"), {double(percent)});
}

std::u16string CustomChapterInfoView::PageText(int32_t page, int32_t total)
{
    return pf::Format(pf::CBundle::Main().LocalizedString(u"STRING_GOTOPAGE_PROMPT_PAGE"), {int(page), int(total)});
}

void CustomChapterInfoView::SetTexts(std::u16string chapter, std::u16string percentage, std::u16string page,
                                     std::u16string noChapPercentage, std::u16string noChapPage)
{
    m_chapterInfo->SetText(std::move(chapter));
    m_percentageInfo->SetText(std::move(percentage));
    m_pageNoInfo->SetText(std::move(page));
    m_noChapPercentageInfo->SetText(std::move(noChapPercentage));
    m_noChapPageNoInfo->SetText(std::move(noChapPage));
}

void CustomChapterInfoView::setChapterPageDocText(const std::optional<std::u16string>& title, float percent,
                                                  int32_t pageNumber, int32_t totalNumber)
{
    if (HasTitle(title))
        SetTexts(*title, ProcessText(percent), PageText(pageNumber, totalNumber), u"", u"");
    else
        SetTexts(u"", u"", u"", ProcessText(percent), PageText(pageNumber, totalNumber));
}

void CustomChapterInfoView::setChapterNoPageDocText(const std::optional<std::u16string>& title, float percent)
{
    if (HasTitle(title))
        SetTexts(u"", u"", u"", *title, ProcessText(percent));
    else
        SetTexts(u"", ProcessText(percent), u"", u"", u"");
}

// A notice takes the place of the position texts, which do not come back by themselves; one of the
// setChapter calls has to set them again.
void CustomChapterInfoView::SetNotice(const char16_t* key)
{
    SetTexts(u"", pf::CBundle::Main().LocalizedString(key), u"", u"", u"");
}

void CustomChapterInfoView::setLockText() { SetNotice(u"STRING_READING_LOCK_SCREEN"); }
void CustomChapterInfoView::setUnLockText() { SetNotice(u"STRING_READING_UNLOCK_SCREEN"); }
void CustomChapterInfoView::setLockPageDirectionText() { SetNotice(u"STRING_READING_LOCK_DIRECTION"); }
void CustomChapterInfoView::setUnLockDirectionText() { SetNotice(u"STRING_READING_UNLOCK_DIRECTION"); }
