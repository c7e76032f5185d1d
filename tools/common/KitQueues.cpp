/*
 * Settles the kit by finding the active scene through the shared director, then blocking on its
 * controller's drawing queue and, if asked, on each reading view's page-load queue, noting
 * beforehand whether they held work.
 */
#include "tools/common/KitQueues.h"

#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/OperationQueue.h"

namespace {

std::shared_ptr<CMKScene> ActiveScene()
{
    const auto director = CMKDirector::sharedDirector();
    return director ? director->getActiveScene() : nullptr;
}

template <typename Function>
void ForEachPageLoadQueue(CMKScene& scene, Function&& function)
{
    for (CMKReadingFixedDocView* view : {static_cast<CMKReadingFixedDocView*>(scene.fixedView().get()),
                                         static_cast<CMKReadingFixedDocView*>(scene.reflowView().get())}) {
        if (view && view->getPageLoadingQueue())
            function(*view->getPageLoadingQueue());
    }
}

} // namespace

bool WaitKitQueues(bool neighbours)
{
    const auto scene = ActiveScene();
    if (!scene)
        return false;
    bool busy = false;
    if (const auto& controller = scene->docController()) {
        // The count is read before the wait, since a drained queue would report nothing. The
        // page-load queues below follow the same order, and one busy queue is enough to make the
        // answer true.
        busy = controller->drawingQueueCount() > 0;
        controller->waitForDrawingQueue();
    }
    if (neighbours) {
        ForEachPageLoadQueue(*scene, [&busy](pf::COperationQueue& queue) {
            busy = busy || queue.Count() > 0;
            queue.WaitUntilAllFinished();
        });
    }
    return busy;
}

void SetKitLoadsNeighboursAhead(bool on) { CMKReadingFixedDocView::setLoadsNeighboursAhead(on); }
