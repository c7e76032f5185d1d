/*
 * Draws one tab of the group strip and turns a tap on it into a notification. The kind given at
 * construction picks a row of looks, which settles the width, the pictures and the separator. A
 * tap does not select the tab: clickButton only posts nID, and the selected state follows when
 * handleBookMgrGroupChanged is given the group. nID therefore has to be set before the tab is
 * used.
 */
#include "Classes/BookManager/BookMgrCustomGroupButton.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"

namespace {

struct ButtonLook {
    double width;
    const char* background;
    const char* selected;
    bool separator;
};

// The rows stand in the order of EType, which indexes them. The table is static, so the returned
// reference stays valid.
const ButtonLook& LookOf(int eType)
{
    static const ButtonLook looks[3] = {
        {BookMgrCustomGroupButtonBase::kHeaderWidth, "Bookgroup_header", "Bookgroup_header_selected", true},
        {BookMgrCustomGroupButtonBase::kBodyWidth, "Bookgroup_body", "Bookgroup_body_selected", true},
        {BookMgrCustomGroupButtonBase::kFooterWidth, "Bookgroup_footer", "Bookgroup_footer_selected", false},
    };
    // A kind outside 0 to 2 gets the body's look: both -1 and 3 give row 1. eType() still reports
    // the number that was passed in.
    return looks[eType < 0 || eType > 2 ? 1 : eType];
}

// The strip's pictures are bundle files by resource name and type.
pf::CImage StripPicture(const char* name, const char* type)
{
    return pf::CImage::FromFile(pf::CBundle::Main().PathForResource(name, type));
}

} // namespace

BookMgrCustomGroupButtonBase::BookMgrCustomGroupButtonBase(int eType, double height)
    : pf::CButton(pf::MakeRect(0, 0, LookOf(eType).width, height)), m_eType(eType)
{
    const ButtonLook& look = LookOf(eType);
    SetBackgroundImage(StripPicture(look.background, "png"), pf::kControlStateNormal);
    const pf::CImage selected = StripPicture(look.selected, "png");
    SetBackgroundImage(selected, pf::kControlStateSelected);
    // A pressed tab shows the selected picture at once, before the group has changed.
    SetBackgroundImage(selected, pf::kControlStateHighlighted);
    m_titleLabel = pf::CLabel::Create(pf::MakeRect(0, 0, look.width, height));
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetFont(pf::CFont::SystemFont(15));
    // Shrinking to fit the tab, down to 10 points.
    m_titleLabel->SetMinimumFontSize(10);
    m_titleLabel->SetTextColor(pf::WhiteColor());
    m_titleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_titleLabel->SetUserInteractionEnabled(false);
    AddSubview(m_titleLabel);
    if (look.separator) {
        m_separator = pf::CImageView::Create(StripPicture("Bookgroup_seperator", "jpg"));
        // The separator fills the last 2 points of the tab: 71 to 73 on a header 73 wide. The
        // footer has none, and m_separator stays null.
        m_separator->SetFrame(pf::MakeRect(look.width - 2, 0, 2, height));
        AddSubview(m_separator);
    }
    // The callback captures nothing and works on the control handed to it, so it needs no owner to
    // guard it. The cast holds because the target is added to this very button.
    AddTarget(std::weak_ptr<void>(), pf::kControlEventTouchUpInside,
              [](pf::CControl& control) { static_cast<BookMgrCustomGroupButtonBase&>(control).clickButton(); });
}

void BookMgrCustomGroupButtonBase::LayoutSubviews()
{
    const pf::CRect bounds = Bounds();
    // The frames follow the current bounds, since the tab may be given another size than its
    // kind's width.
    m_titleLabel->SetFrame(bounds);
    if (m_separator)
        m_separator->SetFrame(pf::MakeRect(bounds.size.width - 2, 0, 2, bounds.size.height));
}

void BookMgrCustomGroupButtonBase::setText(const std::u16string& text) { m_titleLabel->SetText(text); }

void BookMgrCustomGroupButtonBase::clickButton()
{
    pf::CNotification note;
    note.name = kGroupChangedNotification;
    // The id travels as the notification's object, so an observer needs no pointer to the button.
    note.object = pf::CValue::Integer(nID);
    pf::CNotificationCenter::Default().Post(note);
}

void BookMgrCustomGroupButtonBase::handleBookMgrGroupChanged(const std::shared_ptr<BookGroupInfo>& group)
{
    if (group)
        SetSelected(group->groupID() == nID);
}
