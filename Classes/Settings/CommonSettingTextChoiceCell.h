// A table row with two labels, the item's name and the user's choice; it
// adds nothing else to the platform's row, and no screen shows it.
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class CommonSettingTextChoiceCell : public pf::CTableViewCell {
public:
    CommonSettingTextChoiceCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
        : pf::CTableViewCell(style, std::move(reuseIdentifier)),
          m_labelItemName(std::make_shared<pf::CLabel>(pf::CRect{})),
          m_labelUserChoice(std::make_shared<pf::CLabel>(pf::CRect{}))
    {
    }

    pf::CLabel& labelItemName() const { return *m_labelItemName; }
    pf::CLabel& labelUserChoice() const { return *m_labelUserChoice; }

    const char* ClassName() const override { return "CommonSettingTextChoiceCell"; }

private:
    std::shared_ptr<pf::CLabel> m_labelItemName;
    std::shared_ptr<pf::CLabel> m_labelUserChoice;
};
