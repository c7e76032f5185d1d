// A row of the bookmark list: the bookmark's title in a field that editing
// mode opens for renaming (it knows its row, nIndex), its page and the date
// it was added, over the grouped card of the settings look.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextField.h"

#include <memory>
#include <string>

class BookmarkTitle : public pf::CTextField {
public:
    explicit BookmarkTitle(const pf::CRect& frame = pf::CRect{}) : pf::CTextField(frame) {}
    int32_t nIndex = 0;
    const char* ClassName() const override { return "BookmarkTitle"; }
};

class BookmarkViewCell : public PublicSettingsCell {
public:
    BookmarkViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<BookmarkViewCell> initWithStyle(pf::ETableViewCellStyle style,
                                                           const std::string& reuseIdentifier)
    {
        return std::make_shared<BookmarkViewCell>(style, reuseIdentifier);
    }

    BookmarkTitle& title() const { return *m_title; }
    const std::shared_ptr<BookmarkTitle>& titleField() const { return m_title; }
    pf::CLabel& page() const { return *m_page; }
    pf::CLabel& date() const { return *m_date; }

    const char* ClassName() const override { return "BookmarkViewCell"; }

protected:
    void LayoutSubviews() override;

private:
    std::shared_ptr<BookmarkTitle> m_title;
    std::shared_ptr<pf::CLabel> m_page;
    std::shared_ptr<pf::CLabel> m_date;
};
