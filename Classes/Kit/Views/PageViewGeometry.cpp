// The views' geometry for the engines (Classes/Kit/Engines/Base/ViewGeometry.h),
// installed before main.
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
[[maybe_unused]] const bool kPageViewGeometryInstalled = (CMKViewGeometry::install(&kPageViewGeometry), true);

} // namespace

// Every program that links the kit's views asks the linker for this symbol
// (CMakeLists.txt), so that the installation above is linked in wherever a
// view can be handed to an engine.
extern "C" const int MKPageViewGeometryLinked = 1;
