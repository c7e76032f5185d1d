/*
 * Drains the active scene's drawing queue, then the loading queue of each of its two views,
 * blocking the caller, and tells whether there was work left.
 */
#include "tools/KitQueues.h"

#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/OperationQueue.h"

bool WaitKitQueues()
{
    const auto director = CMKDirector::sharedDirector();
    const auto scene = director ? director->getActiveScene() : nullptr;
    if (!scene)
        return false;
    bool busy = false;
    if (const auto& controller = scene->docController()) {
        // Read before the wait, which would otherwise hide the work that was pending.
        busy = controller->drawingQueueCount() > 0;
        controller->waitForDrawingQueue();
    }
    for (CMKReadingFixedDocView* view : {static_cast<CMKReadingFixedDocView*>(scene->fixedView().get()),
                                         static_cast<CMKReadingFixedDocView*>(scene->reflowView().get())}) {
        if (view && view->getPageLoadingQueue()) {
            // Once busy is true only the count is skipped; the wait below still runs.
            busy = busy || view->getPageLoadingQueue()->Count() > 0;
            view->getPageLoadingQueue()->WaitUntilAllFinished();
        }
    }
    return busy;
}
