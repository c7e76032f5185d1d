/*
 * Lays the row out once, in the constructor, from the device's kind, platform version and first
 * language at that moment. Callers then set the text and progress through the two accessors;
 * nothing here rearranges the row later.
 */
#include "Classes/BookViewer/CatalogViewGeneratingCell.h"

#include "Platform/Foundation/Device.h"

namespace {

// Platform versions from 5.0 on (Core Foundation numbers): the bar takes
// colours; above the second the status bar overlays the screen.
constexpr double kTintedPlatform = 675;
constexpr double kOverlayPlatform = 793;

} // namespace

CatalogViewGeneratingCell::CatalogViewGeneratingCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : PublicSettingsCell(style, std::move(reuseIdentifier))
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    const bool overlay = device.coreFoundationVersion > kOverlayPlatform;
    // Only the first preferred language counts, and an empty list is ruled out before front()
    // reads it.
    const bool japanese = !device.languages.empty() && device.languages.front() == "ja";
    // Japanese moves only the label, to 10 on tablets and phones alike; the bar below stays at 18
    // or 20.
    const double x = japanese ? 10 : tablet ? 18 : 20;
    m_labletitle = pf::CLabel::Create(pf::MakeRect(x, 2, tablet ? 238 : 280, 30));
    m_labletitle->SetNumberOfLines(0);
    m_labletitle->SetBackgroundColor(std::nullopt);
    m_labletitle->SetFont(pf::CFont::BoldSystemFont(14));
    AddSubview(m_labletitle);
    m_process = pf::CProgressView::Create(tablet ? pf::MakeRect(18, 28, 238, 20)
                                                 : pf::MakeRect(20, 28, overlay ? 280 : 264, 20));
    // Below this version the tint calls are skipped and the bar keeps its default colours.
    if (device.coreFoundationVersion >= kTintedPlatform) {
        m_process->SetTrackTintColor(overlay ? pf::MakeColor(0.90, 0.85, 0.81) : pf::MakeColor(0.98, 0.96, 0.94));
        m_process->SetProgressTintColor(overlay ? pf::MakeColor(0.91, 0.48, 0.14) : pf::MakeColor(0.83, 0.47, 0.19));
    }
    AddSubview(m_process);
}

std::shared_ptr<CatalogViewGeneratingCell> CatalogViewGeneratingCell::initWithStyle(pf::ETableViewCellStyle style,
                                                                                    const std::string& reuseIdentifier)
{
    return std::make_shared<CatalogViewGeneratingCell>(style, reuseIdentifier);
}
