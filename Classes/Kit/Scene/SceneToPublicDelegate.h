// What a scene tells the application's delegate object. Every operation
// passes its argument unchanged. The catalog and pagination events arrive on
// the engine's worker threads (the receiver hands them to its main thread);
// the others on the main thread.
#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <vector>

class CMKSceneToPublicDelegate {
public:
    virtual ~CMKSceneToPublicDelegate() = default;

    // A tap that no page object, selection or page-turn area took, at its
    // point in the kit's view.
    virtual void singleTap(const pf::CPoint&) {}
    // Catalog thread: progress 0..1, then the end.
    virtual void processingCatalog(float) {}
    virtual void completedCatalog() {}
    virtual void changedStrategy() {}
    virtual void popAnnotationViewController() {}
    virtual void didSelectedAnnotationViewController() {}
    virtual void didAnnotated(int) {}
    virtual void selectShareItem(const pf::CValue&) {}
    virtual void saveLightDegree(float) {}
    virtual void donePageDrawing() {}
    // The page shown changed, however it was reached.
    virtual void changedPage() {}
    // The scene is torn down: the annotation styles to keep ("Highlight",
    // "DeleteLine", "UnderLine", "Freehand", each only when set).
    virtual void saveAnnData(const pf::CValue&) {}
    // Pagination thread: the page-break list, or one of the one-entry
    // markers -1001, -1002, -1003.
    virtual void savePagesBreakInfo(const std::vector<int64_t>&) {}
    virtual bool isPageBreakExists(float) { return false; }
    virtual void processingPages(float) {}
    virtual void startingProcessPages() {}
};
