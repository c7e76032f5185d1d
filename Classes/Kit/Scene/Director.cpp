/*
 * Keeps the open scenes in one vector, inside a shared director that is made on demand. Pushing
 * appends, popping takes the last entry and removal goes by address, so the director shares
 * ownership of a scene until it is taken off.
 */
#include "Classes/Kit/Scene/Director.h"

#include "Classes/Kit/Scene/Scene.h"

#include <algorithm>

namespace {

// Room for the scenes a reader usually keeps open.
constexpr size_t kSceneCapacity = 10;

std::shared_ptr<CMKDirector>& SharedSlot()
{
    static std::shared_ptr<CMKDirector> director;
    return director;
}

} // namespace

std::shared_ptr<CMKDirector> CMKDirector::sharedDirector()
{
    std::shared_ptr<CMKDirector>& slot = SharedSlot();
    if (!slot)
        slot = std::make_shared<CMKDirector>();
    return slot;
}

void CMKDirector::releaseSharedDirector() { SharedSlot().reset(); }

CMKDirector::CMKDirector() { _scenesStack.reserve(kSceneCapacity); }

void CMKDirector::pushScene(const std::shared_ptr<CMKScene>& scene)
{
    if (scene)
        _scenesStack.push_back(scene);
}

void CMKDirector::popScene()
{
    if (!_scenesStack.empty())
        _scenesStack.pop_back();
}

void CMKDirector::removeScene(const CMKScene* scene)
{
    // Compares addresses without reading the scene, and drops each match, so a scene pushed twice
    // goes entirely.
    std::erase_if(_scenesStack, [scene](const std::shared_ptr<CMKScene>& s) { return s.get() == scene; });
}

std::shared_ptr<CMKScene> CMKDirector::getActiveScene() const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (_scenesIndex < 0 || static_cast<size_t>(_scenesIndex) >= _scenesStack.size())
        return nullptr;
    return _scenesStack[static_cast<size_t>(_scenesIndex)];
}
