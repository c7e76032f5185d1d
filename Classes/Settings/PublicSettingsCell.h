// The row of the settings look: transparent, its grouped card painted from
// a background view (UACellBackgroundView) and, while selected with the
// highlight, from a selected background view; brown bold texts; a picture
// at its right end (a disclosure arrow or a check mark) or another view the
// user places there.
#pragma once

#include "Classes/Settings/UACellBackgroundView.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class PublicSettingsCell : public pf::CTableViewCell {
public:
    enum class ESelectionStyle { kNone, kBlue };
    // The kinds of setAccssoryView.
    enum : int32_t { kAccessoryNone = 0, kAccessoryArrow = 1, kAccessoryCheckMark = 3 };
    static constexpr const char* kArrowPicture = "BookView_AccessoryView.png";
    static constexpr const char* kCheckMarkPicture = "BookView_CheckMark.png";

    PublicSettingsCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<PublicSettingsCell> initWithStyle(pf::ETableViewCellStyle style,
                                                             const std::string& reuseIdentifier)
    {
        return std::make_shared<PublicSettingsCell>(style, reuseIdentifier);
    }

    // A new picture at the right end: 1 the arrow (9 x 13), 3 the check
    // mark (13 x 13), any other kind an empty picture view.
    void setAccssoryView(int32_t kind);
    // Any view at the right end (null removes it), in place of the check
    // mark of the platform's cell.
    void setAccessoryView(const pf::ViewPtr& view);
    const pf::ViewPtr& accessoryView() const { return m_accessoryView; }
    // Both backgrounds' position (-1 none, 0 single, 1 top, 2 bottom, 3
    // middle); the selected one is marked as a selection background.
    void setPosition(int32_t position);
    void setIsSelectBackgroundView(bool selected) { m_selectedBackground->setIsSelectBackgroundView(selected); }
    UACellBackgroundView& backgroundView() const { return *m_background; }
    UACellBackgroundView& selectedBackgroundView() const { return *m_selectedBackground; }
    ESelectionStyle selectionStyle = ESelectionStyle::kBlue;

    const char* ClassName() const override { return "PublicSettingsCell"; }

protected:
    void LayoutSubviews() override;
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    std::shared_ptr<UACellBackgroundView> m_background;
    std::shared_ptr<UACellBackgroundView> m_selectedBackground;
    pf::ViewPtr m_accessoryView;
};
