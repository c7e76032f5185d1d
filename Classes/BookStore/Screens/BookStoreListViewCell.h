// A row of the store list: the store's logo at the left and its title. A
// selected row shows its selection background (a rounded panel on the
// first and last rows, a plain one in between) in place of the platform's
// highlight.
#pragma once

#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class BookStoreListViewCell : public pf::CTableViewCell {
public:
    BookStoreListViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<BookStoreListViewCell> initWithStyle(pf::ETableViewCellStyle style,
                                                                const std::string& reuseIdentifier)
    {
        return std::make_shared<BookStoreListViewCell>(style, reuseIdentifier);
    }

    pf::CImageView& logo() const { return *m_logo; }
    pf::CLabel& title() const { return *m_title; }
    // A RoundedView or a plain coloured view; painted while selected.
    const pf::ViewPtr& selectedBackgroundView() const { return m_selectedBackground; }
    void setSelectedBackgroundView(pf::ViewPtr view);

    const char* ClassName() const override { return "BookStoreListViewCell"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    std::shared_ptr<pf::CImageView> m_logo;
    std::shared_ptr<pf::CLabel> m_title;
    pf::ViewPtr m_selectedBackground;
};
