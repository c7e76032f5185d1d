// A row of the group table: the group's name in a field (typed into while
// a group is added or renamed), the lock and unlock pictures, the book
// count, the check mark of the shown group and the lock button. The table
// sets what shows; the cell only builds its views at their places.
#pragma once

#include "Classes/BookManager/BookGroupName.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class BookMgrGroupTableViewCell : public pf::CTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "BookListViewCell";
    static constexpr const char16_t* kModifiedNameNotification = u"BookMgrModifiedBookGroupNameNotification";

    BookMgrGroupTableViewCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    // initWithStyle:reuseIdentifier:, which builds the subviews.
    static std::shared_ptr<BookMgrGroupTableViewCell>
    Create(pf::ETableViewCellStyle style = pf::ETableViewCellStyle::kDefault,
           std::string reuseIdentifier = kReuseIdentifier);

    std::shared_ptr<BookGroupName> _groupNameTextField;
    std::shared_ptr<pf::CImageView> _groupLockImageView;
    std::shared_ptr<pf::CImageView> _groupUnlockImageView;
    std::shared_ptr<pf::CLabel> _booksCountLabel;
    std::shared_ptr<pf::CImageView> _selectedImageView;
    std::shared_ptr<pf::CButton> _lockSwitch;
    // The row in its section.
    int nRow = 0;

    void setStringValue(const std::u16string& text) { _groupNameTextField->SetText(text); }
    const std::u16string& stringValue() const { return _groupNameTextField->Text(); }
    // Asks for the rename screen of the row's group (its index in the
    // group list is nRow + 1).
    void modifyGroupName();
    // A field that is off takes no touches either, so a tap on a row's
    // name selects the row.
    static void setFieldEnabled(pf::CTextField& field, bool enabled);

    const char* ClassName() const override { return "BookMgrGroupTableViewCell"; }

protected:
    void LayoutSubviews() override {}

private:
    void initalizeInputView();
};
