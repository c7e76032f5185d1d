/*
 * Builds an upload row's two labels side by side, with sizes chosen by device and language. Create
 * runs BuildLabels right after construction, and the label accessors rely on that, since they
 * dereference pointers it sets.
 */
#include "Classes/WifiTransfer/StatusCell.h"

#include "Platform/Foundation/Device.h"

StatusCell::StatusCell(std::string reuseIdentifier)
    : pf::CTableViewCell(pf::ETableViewCellStyle::kDefault, std::move(reuseIdentifier))
{
}

void StatusCell::BuildLabels()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool english = !device.languages.empty() && device.languages.front() == "en";
    pf::CRect info;
    pf::CRect status;
    double size = 0;
    if (device.IsTablet()) {
        // The status label starts where the info label ends (10 + 380 = 390, or 10 + 400 = 410),
        // and both variants end at 510.
        info = pf::MakeRect(10, 0, english ? 380 : 400, 44);
        status = pf::MakeRect(english ? 390 : 410, 0, english ? 120 : 100, 44);
        size = 17;
    } else {
        info = pf::MakeRect(10, 0, 240, 22);
        status = pf::MakeRect(250, 0, 40, 22);
        size = 12;
    }
    _infoText = pf::CLabel::Create(info);
    _statusText = pf::CLabel::Create(status);
    for (const auto& label : {_infoText, _statusText}) {
        label->SetBackgroundColor(pf::ClearColor());
        label->SetTextColor(pf::BlackColor());
        label->SetFont(pf::CFont::BoldSystemFont(size));
        AddSubview(label);
    }
}
