/*
 * Builds the views of one group row at fixed places and posts the request to rename its group. The
 * lock, unlock and check mark pictures start hidden, and the table turns on what a row needs.
 * Cells are made through Create, since the constructor alone leaves the view pointers empty.
 */
#include "Classes/BookManager/BookMgrGroupTableViewCell.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Image.h"

using namespace pf;

BookMgrGroupTableViewCell::BookMgrGroupTableViewCell(ETableViewCellStyle style, std::string reuseIdentifier)
    : CTableViewCell(style, std::move(reuseIdentifier))
{
}

std::shared_ptr<BookMgrGroupTableViewCell> BookMgrGroupTableViewCell::Create(ETableViewCellStyle style,
                                                                             std::string reuseIdentifier)
{
    auto cell = std::make_shared<BookMgrGroupTableViewCell>(style, std::move(reuseIdentifier));
    cell->SetUserInteractionEnabled(true);
    cell->initalizeInputView();
    return cell;
}

void BookMgrGroupTableViewCell::setFieldEnabled(CTextField& field, bool enabled)
{
    field.SetEnabled(enabled);
    field.SetUserInteractionEnabled(enabled);
}

void BookMgrGroupTableViewCell::initalizeInputView()
{
    selectionStyle = kSelectionStyleNone;
    _groupNameTextField = BookGroupName::Create(MakeRect(25, 10, 170, 30));
    _groupNameTextField->SetFont(CFont::Named("Helvetica-Bold", 17));
    _groupNameTextField->SetTextAlignment(ETextAlignment::kLeft);
    _groupNameTextField->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    // Words capitalised as they are typed; no clear button (the field has none).
    _groupNameTextField->autocapitalizationType = ETextAutocapitalization::kWords;
    // The lock and unlock pictures share one frame, so at most one of them should be visible at a
    // time.
    _groupLockImageView = std::make_shared<CImageView>(MakeRect(240, 15, 10, 14));
    _groupLockImageView->SetImage(CImage::Named("BookGroupLock.png"));
    _groupLockImageView->SetHidden(true);
    _groupUnlockImageView = std::make_shared<CImageView>(MakeRect(240, 15, 10, 14));
    _groupUnlockImageView->SetImage(CImage::Named("BookGroupUnlock.png"));
    _groupUnlockImageView->SetHidden(true);
    const std::vector<std::string>& languages = CurrentDevice().languages;
    const bool english = !languages.empty() && languages.front() == "en";
    // Both frames end at 292 (210 + 82 and 230 + 62); the English one starts 20 points further
    // left to give the text more width. Only a first language of exactly "en" takes it.
    _booksCountLabel = CLabel::Create(english ? MakeRect(210, 0, 82, 44) : MakeRect(230, 0, 62, 44));
    _booksCountLabel->SetFont(CFont::Named("Helvetica-Bold", 17));
    // "1234 books" shrinks into the label's 82 points rather than lose its unit.
    _booksCountLabel->SetMinimumFontSize(10);
    _booksCountLabel->SetTextColor(MakeColor255(218, 207, 202));
    _booksCountLabel->SetBackgroundColor(std::nullopt);
    _selectedImageView = std::make_shared<CImageView>(MakeRect(290, 15, 12, 13));
    _selectedImageView->SetImage(CImage::Named("BookGroupCheckMark.png"));
    _selectedImageView->SetHidden(true);
    // The button spans 220 to 264 and so surrounds the 10 point wide lock picture at 240, which
    // gives the small picture a full-sized touch area. It is added last and lies over the pictures
    // and the count.
    _lockSwitch = CButton::Create(MakeRect(220, 0, 44, 44));
    _lockSwitch->SetBackgroundColor(std::nullopt);
    AddSubview(_groupNameTextField);
    AddSubview(_groupLockImageView);
    AddSubview(_groupUnlockImageView);
    AddSubview(_booksCountLabel);
    AddSubview(_selectedImageView);
    AddSubview(_lockSwitch);
}

void BookMgrGroupTableViewCell::modifyGroupName()
{
    CNotification note;
    note.name = kModifiedNameNotification;
    // List row 0 shows entry 1 of the table's groups, so row 2 posts 3. The receiver ignores a
    // value that is not an integer.
    note.object = CValue::Integer(nRow + 1);
    CNotificationCenter::Default().Post(note);
}
