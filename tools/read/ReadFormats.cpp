#include "tools/read/ReadFormats.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/EPUB/EPubLayoutParam.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool NumberOf(const std::string& text, double& value)
{
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Books with page numbers: --page N, or the position given, or page 1.
pf::CValue PageStart(const CReadOptions& o)
{
    if (!o.position.empty())
        return PositionValue(o.position);
    pf::CValue start = pf::CValue::Dictionary();
    start.Set(u"page", pf::CValue::Integer(o.page > 0 ? o.page : 1));
    return start;
}

// The size in points a VELM story gives text it does not size itself.
constexpr double kVelmStoryTextPoints = 10.0;
constexpr double kPointsPerInch = 72.0;

// VELM stories and EPUB chapters are laid out at the kit's resolution, their
// default text size times the zoom.
double VelmTextPixels() { return kVelmStoryTextPoints * CMKSettingData::sharedSetting()->appDPI() / kPointsPerInch; }

double EpubTextPixels()
{
    return CMKEPubLayout::kDefaultPoints * CMKSettingData::sharedSetting()->appDPI() / kPointsPerInch;
}

// A plain-text book's size is the kit's base times the screen's scale.
double TxtTextPixels()
{
    const double scale = pf::CurrentDevice().screenScale;
    return CMKTXTEngine::kBaseFontSize * (scale > 1 ? scale : 1.0);
}

// ---- one function per format ----

bool PlanVelm(const CReadOptions& o, CReadPlan& plan, std::string&)
{
    plan.docType = kMKDocVELM;
    plan.start = PageStart(o);
    plan.textPixels = VelmTextPixels;
    return true;
}

bool PlanPdf(const CReadOptions& o, CReadPlan& plan, std::string& why)
{
    if (o.strategy == "reflow") {
        why = "PDF books have fixed pages only (--strategy fixed)";
        return false;
    }
    if (o.fontSize > 0) {
        why = "PDF books have fixed pages: --font-size sizes reflowed text only";
        return false;
    }
    plan.docType = kMKDocPDF;
    plan.start = PageStart(o);
    return true;
}

// A plain-text book has no pages of its own: it opens at a byte offset
// (--position startOffset=N), at its start without one.
bool PlanTxt(const CReadOptions& o, CReadPlan& plan, std::string& why)
{
    if (o.strategy == "fixed") {
        why = "TXT books are reflowed only (--strategy reflow)";
        return false;
    }
    if (o.page > 1) {
        why = "TXT books have no page numbers: --position startOffset=N opens at a byte offset";
        return false;
    }
    plan.docType = kMKDocTXT;
    plan.textPixels = TxtTextPixels;
    if (!o.position.empty()) {
        plan.start = PositionValue(o.position);
        return true;
    }
    plan.start = pf::CValue::Dictionary();
    plan.start.Set(u"startOffset", pf::CValue::Integer(0));
    return true;
}

// A reflowed book: --position takes
// chapter=C,page=P, percent=F or tag=ANCHOR.
bool PlanEpub(const CReadOptions& o, CReadPlan& plan, std::string&)
{
    plan.docType = kMKDocEPUB;
    plan.start = PageStart(o);
    plan.textPixels = EpubTextPixels;
    // A page number counts the laid-out pages of the whole book: the pass
    // that lays them out finds it.
    if (o.position.empty() && o.page > 1)
        plan.pageAfterPass = o.page;
    // The kit looks a chapter's page up only beside a percent inside the
    // book (at 0 it opens the chapter's start or anchor): chapter and page
    // alone mean that page.
    if (!plan.start.Get(u"chapter").IsNull() && !plan.start.Get(u"page").IsNull() &&
        plan.start.Get(u"percent").IsNull() && plan.start.Get(u"tag").IsNull())
        plan.start.Set(u"percent", pf::CValue::Real(0.5));
    return true;
}

using Planner = bool (*)(const CReadOptions&, CReadPlan&, std::string&);

struct CFormatRow {
    int32_t docType;
    Planner plan;
};

constexpr CFormatRow kFormats[] = {
    {kMKDocVELM, PlanVelm},
    {kMKDocPDF, PlanPdf},
    {kMKDocTXT, PlanTxt},
    {kMKDocEPUB, PlanEpub},
};

} // namespace

bool PlanRead(const CMKBookFormat& format, const CReadOptions& options, CReadPlan& plan, std::string& why)
{
    for (const CFormatRow& row : kFormats) {
        if (row.docType == format.docType)
            return row.plan(options, plan, why);
    }
    why = "the reading kit does not read " + std::string(format.name) + " books";
    return false;
}

void ApplyFontSize(const CReadOptions& options, CReadPlan& plan)
{
    if (!(options.fontSize > 0) || plan.textPixels == nullptr || !plan.start.Get(u"flowScale").IsNull())
        return;
    const double base = plan.textPixels();
    if (base > 0)
        plan.start.Set(u"flowScale", pf::CValue::Real(options.fontSize / base));
}

pf::CValue PositionValue(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    pf::CValue p = pf::CValue::Dictionary();
    for (const auto& [key, text] : pairs) {
        double number = 0;
        const std::u16string name = pf::FromUTF8(key);
        if (text == "true" || text == "false")
            p.Set(name, pf::CValue::Boolean(text == "true"));
        else if (NumberOf(text, number) && number == std::floor(number) && std::fabs(number) < 9e15)
            p.Set(name, pf::CValue::Integer(static_cast<int64_t>(number)));
        else if (NumberOf(text, number))
            p.Set(name, pf::CValue::Real(number));
        else
            p.Set(name, pf::CValue::TextUTF8(text));
    }
    return p;
}
