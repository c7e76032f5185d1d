// The geometry of the views a page is shown in, as the engines use it: an
// engine is handed a page's view and a view to answer in only to size the
// page and to place the rectangles it answers, so it reaches the views
// through this and links no view code. The kit's views install theirs
// before main in every program that makes page views
// (Classes/Kit/Views/PageViewGeometry.h); a program without them has no view
// to hand an engine.
#pragma once

#include "Platform/Graphics/Geometry.h"

namespace pf {
class CView;
}

class CMKViewGeometry {
public:
    virtual ~CMKViewGeometry() = default;
    // The size of the view's bounds.
    virtual pf::CSize boundsSize(const pf::CView& view) const = 0;
    // A rectangle of from's coordinates in to's.
    virtual pf::CRect convertRect(const pf::CRect& rect, const pf::CView& from, const pf::CView& to) const = 0;

    // The views' geometry; null until they installed it.
    static const CMKViewGeometry* installed();
    static void install(const CMKViewGeometry* geometry);
};
