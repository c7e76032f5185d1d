// The catalog's row while a TXT book's catalog is asked for, generated or
// missing: a bold label over a progress bar.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"

#include <memory>
#include <string>

class CatalogViewGeneratingCell : public PublicSettingsCell {
public:
    CatalogViewGeneratingCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<CatalogViewGeneratingCell> initWithStyle(pf::ETableViewCellStyle style,
                                                                    const std::string& reuseIdentifier);

    pf::CLabel& labletitle() const { return *m_labletitle; }
    pf::CProgressView& process() const { return *m_process; }

    const char* ClassName() const override { return "CatalogViewGeneratingCell"; }

private:
    std::shared_ptr<pf::CLabel> m_labletitle;
    std::shared_ptr<pf::CProgressView> m_process;
};
