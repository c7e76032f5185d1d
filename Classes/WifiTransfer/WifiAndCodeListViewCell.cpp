/*
 * Builds a menu row's picture and title with frames, font and line count chosen by device and
 * language. initWithStyle makes the cell and both subviews in one go; the caller then fills in the
 * image and the text.
 */
#include "Classes/WifiTransfer/WifiAndCodeListViewCell.h"

#include "Platform/Foundation/Device.h"

WifiAndCodeListViewCell::WifiAndCodeListViewCell(std::string reuseIdentifier)
    : pf::CTableViewCell(pf::ETableViewCellStyle::kDefault, std::move(reuseIdentifier))
{
}

std::shared_ptr<WifiAndCodeListViewCell> WifiAndCodeListViewCell::initWithStyle(std::string reuseIdentifier)
{
    auto cell = std::make_shared<WifiAndCodeListViewCell>(std::move(reuseIdentifier));
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    // An empty language list counts as English, which also gives the title its two lines below.
    const std::string language = device.languages.empty() ? "en" : device.languages.front();
    cell->m_imageLogo =
        std::make_shared<pf::CImageView>(tablet ? pf::MakeRect(60, 15, 52, 52) : pf::MakeRect(30, 15, 30, 30));
    cell->m_labelTitle = pf::CLabel::Create(tablet ? pf::MakeRect(150, 20, 200, 40) : pf::MakeRect(130, 10, 180, 40));
    pf::CLabel& title = *cell->m_labelTitle;
    title.SetTextAlignment(pf::ETextAlignment::kLeft);
    title.SetNumberOfLines(language == "ja" || language == "en" ? 2 : 1);
    title.SetFont(pf::CFont::BoldSystemFont(tablet ? 20 : 16));
    title.SetTextColor(pf::BlackColor());
    title.SetBackgroundColor(pf::ClearColor());
    // With all four margins flexible and neither width nor height, a resized row moves the picture
    // and title but keeps their sizes.
    const unsigned margins = pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                             pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin;
    cell->m_imageLogo->SetAutoresizingMask(margins);
    title.SetAutoresizingMask(margins);
    cell->AddSubview(cell->m_imageLogo);
    cell->AddSubview(cell->m_labelTitle);
    return cell;
}
