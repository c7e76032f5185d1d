#include "Classes/Kit/Views/PageViewGeometry.h"

#include "Classes/Kit/Engines/Base/ViewGeometry.h"
#include "Platform/Views/View.h"

namespace {

class CMKPageViewGeometry final : public CMKViewGeometry {
public:
    pf::CSize boundsSize(const pf::CView& view) const override { return view.Bounds().size; }
    pf::CRect convertRect(const pf::CRect& rect, const pf::CView& from, const pf::CView& to) const override
    {
        return from.ConvertRectTo(rect, &to);
    }
};

const CMKPageViewGeometry kPageViewGeometry;
// Before main, so that a view built before the first page view converts too.
[[maybe_unused]] const bool kPageViewGeometryInstalled = (MKInstallPageViewGeometry(), true);

} // namespace

void MKInstallPageViewGeometry() { CMKViewGeometry::install(&kPageViewGeometry); }
