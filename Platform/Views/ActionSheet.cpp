/*
 * Builds the button list of a sheet and the indices that describe it, then leaves showing,
 * choosing and dismissing to the shared prompt helpers. An index passed to or from a caller is a
 * position in that list, which Create fills once.
 */
#include "Platform/Views/ActionSheet.h"

#include "Platform/Views/ButtonPrompt.h"
#include "Platform/Views/View.h"

namespace pf {

std::shared_ptr<CActionSheet> CActionSheet::Create(std::u16string title, std::weak_ptr<IActionSheetDelegate> delegate,
                                                   std::u16string cancelTitle, std::u16string destructiveTitle,
                                                   std::vector<std::u16string> otherTitles)
{
    std::shared_ptr<CActionSheet> sheet(new CActionSheet());
    sheet->m_title = std::move(title);
    sheet->m_delegate = std::move(delegate);
    // Each index is taken from the list size just before its push, so the order of these blocks
    // matters. "Delete", then "A" and "B", then "Cancel" give destructive 0, first other 1, cancel
    // 3; without "Delete" they give -1, 0 and 2.
    if (!destructiveTitle.empty()) {
        sheet->m_destructive = 0;
        sheet->m_buttons.push_back(std::move(destructiveTitle));
    }
    if (!otherTitles.empty()) {
        sheet->m_firstOther = sheet->NumberOfButtons();
    }
    for (auto& t : otherTitles) {
        sheet->m_buttons.push_back(std::move(t));
    }
    if (!cancelTitle.empty()) {
        sheet->m_cancel = sheet->NumberOfButtons();
        sheet->m_buttons.push_back(std::move(cancelTitle));
    }
    return sheet;
}

std::u16string CActionSheet::ButtonTitleAt(int index) const
{
    return index >= 0 && index < NumberOfButtons() ? m_buttons[size_t(index)] : std::u16string();
}

void CActionSheet::Show(const CRect& rect, CView& view)
{
    // Held weakly, so ShownFrom gives null once the view has gone.
    m_view = view.weak_from_this();
    m_rect = rect;
    ShowPrompt(*this, m_visible);
}

void CActionSheet::ShowInView(CView& view)
{
    const CRect b = view.Bounds();
    // A strip of no height on the bottom edge: bounds of 320 by 480 at the origin give (0, 480,
    // 320, 0).
    Show(MakeRect(b.origin.x, MaxY(b), b.size.width, 0), view);
}

void CActionSheet::ShowFromRect(const CRect& rect, CView& view, bool) { Show(rect, view); }

void CActionSheet::ChooseButton(int index)
{
    ChoosePromptButton(*this, m_visible, NumberOfButtons(), m_delegate, index);
}

void CActionSheet::Dismiss(int index) { DismissPrompt(*this, m_visible, m_delegate, index); }

std::vector<std::shared_ptr<CActionSheet>> CActionSheet::VisibleSheets() { return ShownPrompts<CActionSheet>(); }

} // namespace pf
