// The row of the settings look: transparent, its grouped card painted from
// a background view (UACellBackgroundView) and, while selected with the
// blue highlight, from a selected background view. An accessory view, when
// set, sits at the row's right end in place of the check mark.
#pragma once

#include "Classes/Settings/UACellBackgroundView.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class PublicSettingsCell : public pf::CTableViewCell {
public:
    enum class ESelectionStyle { kNone, kBlue };

    PublicSettingsCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<PublicSettingsCell> initWithStyle(pf::ETableViewCellStyle style,
                                                             const std::string& reuseIdentifier)
    {
        return std::make_shared<PublicSettingsCell>(style, reuseIdentifier);
    }

    // Null removes the accessory view and the check mark.
    void setAccssoryView(const pf::ViewPtr& view);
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
