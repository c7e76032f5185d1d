// A row of the wifi transfer's upload list: when and what (the info text)
// and how it went (the status text).
#pragma once

#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class StatusCell : public pf::CTableViewCell {
public:
    explicit StatusCell(std::string reuseIdentifier);
    static std::shared_ptr<StatusCell> Create(std::string reuseIdentifier)
    {
        auto cell = std::make_shared<StatusCell>(std::move(reuseIdentifier));
        cell->BuildLabels();
        return cell;
    }

    pf::CLabel& infoText() { return *_infoText; }
    pf::CLabel& statusText() { return *_statusText; }

    const char* ClassName() const override { return "StatusCell"; }

private:
    void BuildLabels();

    std::shared_ptr<pf::CLabel> _infoText;
    std::shared_ptr<pf::CLabel> _statusText;
};
