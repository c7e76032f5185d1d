#include "Classes/Annotation/Views/AnnotationViewCell.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Font.h"

pf::CColor AnnotationListTextColor() { return pf::MakeColor255(122, 83, 45); }

namespace {

constexpr double kImageX = 10;

std::shared_ptr<pf::CLabel> CellLabel(const pf::CRect& frame)
{
    auto label = pf::CLabel::Create(frame);
    label->SetBackgroundColor(std::nullopt);
    label->SetFont(pf::CFont::BoldSystemFont(13));
    // The platform's labels have one colour for both states.
    label->SetTextColor(AnnotationListTextColor());
    return label;
}

} // namespace

AnnotationViewCell::AnnotationViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : pf::CTableViewCell(style, std::move(reuseIdentifier))
{
    SetBackgroundColor(std::nullopt);
    backgroundView = std::make_shared<CMKCellBackgroundView>(Bounds());
    selectedBackgroundView = std::make_shared<CMKCellBackgroundView>(Bounds());
    selectedBackgroundView->isSelectedBackgroundView = true;
    selectedBackgroundView->SetHidden(true);
    InsertSubviewAt(backgroundView, 0);
    InsertSubviewAt(selectedBackgroundView, 1);

    annImage = std::make_shared<pf::CImageView>(pf::MakeRect(kImageX, 9, 29, 25));
    labelTime = CellLabel(pf::MakeRect(47, 3, 168, 21));
    const bool tablet = pf::CurrentDevice().idiom == pf::EDeviceIdiom::kPad;
    labelContent = CellLabel(pf::MakeRect(47, 20, tablet ? 190 : 240, 21));
    if (!tablet)
        labelContent->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    labelAuthor = CellLabel(pf::MakeRect(210, 3, 100, 21));
    AddSubview(annImage);
    AddSubview(labelTime);
    AddSubview(labelContent);
    AddSubview(labelAuthor);
}

std::shared_ptr<AnnotationViewCell> AnnotationViewCell::initWithStyle(pf::ETableViewCellStyle style,
                                                                      std::string reuseIdentifier)
{
    return std::make_shared<AnnotationViewCell>(style, std::move(reuseIdentifier));
}

void AnnotationViewCell::LayoutSubviews()
{
    // The rows place their own parts; only the cards follow the cell.
    backgroundView->SetFrame(Bounds());
    selectedBackgroundView->SetFrame(Bounds());
    // The parts move right of the table's delete control while it shows
    // (the picture's distance from its place tells how far they stand now).
    const double indent = shouldIndentWhileEditing && ShowsDeleteControl() ? kDeleteControlWidth : 0;
    const double shown = double(annImage->Frame().origin.x) - kImageX;
    if (indent != shown) {
        for (pf::CView* part :
             {static_cast<pf::CView*>(annImage.get()), static_cast<pf::CView*>(labelTime.get()),
              static_cast<pf::CView*>(labelContent.get()), static_cast<pf::CView*>(labelAuthor.get())}) {
            pf::CRect frame = part->Frame();
            frame.origin.x = float(frame.origin.x + indent - shown);
            part->SetFrame(frame);
        }
    }
}

void AnnotationViewCell::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    // The table marks a selected row through its cell, which then redraws:
    // the selected card takes the plain one's place.
    selectedBackgroundView->SetHidden(!IsSelected());
    backgroundView->SetHidden(IsSelected());
    if (showsSeparator) {
        const pf::CRect b = Bounds();
        context.SetFillColor(pf::MakeColor(0.88, 0.88, 0.88));
        context.FillRect(pf::MakeRect(pf::MinX(b), double(pf::MaxY(b)) - 1, pf::Width(b), 1));
    }
}
