// The process-wide holder of the open scenes: the facade pushes every scene
// it opened, and takes it off again when the application closes the book.
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <vector>

class CMKScene;

namespace pf {
class CView;
}

class CMKDirector {
public:
    // Made on first call; releaseSharedDirector drops it, so the next call
    // makes a new one.
    static std::shared_ptr<CMKDirector> sharedDirector();
    static void releaseSharedDirector();

    CMKDirector();

    void pushScene(const std::shared_ptr<CMKScene>& scene);
    // Removes the last scene.
    void popScene();
    // Removes the given scene wherever it stands.
    void removeScene(const CMKScene* scene);
    // The scene at the active index when there is one there, else null.
    std::shared_ptr<CMKScene> getActiveScene() const;
    size_t sceneCount() const { return _scenesStack.size(); }
    pf::CSize winSize() const { return _winSizeInPoints; }
    const std::shared_ptr<pf::CView>& mainView() const { return _mainView; }
    void setMainView(std::shared_ptr<pf::CView> view) { _mainView = std::move(view); }
    std::shared_ptr<CMKScene> runningScene() const { return nullptr; }
    bool isPaused() const { return false; }
    bool sendCleanupToScene() const { return false; }

private:
    std::vector<std::shared_ptr<CMKScene>> _scenesStack;
    int32_t _scenesIndex = 0;
    pf::CSize _winSizeInPoints;
    std::shared_ptr<pf::CView> _mainView;
};
