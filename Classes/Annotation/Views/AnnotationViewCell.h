// A row of the annotation list: the kind's image in the annotation's
// colour, the creation time and the marked or written text, over the card
// its page's rows share.
#pragma once

#include "Classes/Annotation/Views/CellBackgroundView.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class AnnotationViewCell : public pf::CTableViewCell {
public:
    AnnotationViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<AnnotationViewCell> initWithStyle(pf::ETableViewCellStyle style,
                                                             std::string reuseIdentifier);

    std::shared_ptr<pf::CImageView> annImage;
    std::shared_ptr<pf::CLabel> labelTime;
    std::shared_ptr<pf::CLabel> labelContent;
    std::shared_ptr<pf::CLabel> labelAuthor;
    // The card, and the card shown while the row is selected.
    std::shared_ptr<CMKCellBackgroundView> backgroundView;
    std::shared_ptr<CMKCellBackgroundView> selectedBackgroundView;
    // A hairline under the row (the table's separators while editing).
    bool showsSeparator = false;

    const char* ClassName() const override { return "AnnotationViewCell"; }

protected:
    void LayoutSubviews() override;
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
};

// The text colour of the list's title, buttons and labels.
pf::CColor AnnotationListTextColor();
