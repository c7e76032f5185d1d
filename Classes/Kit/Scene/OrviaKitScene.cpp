/*
 * Forwards the application's calls to the scene of one open book and answers a neutral value when
 * there is none. Both public opens meet in the private Open, which has the backend make a scene,
 * opens it, puts it on the backend's stack and only then stores it in _scene. That pointer is the
 * one sign of an open book: the forwarding calls test it first. close undoes the open in turn, and
 * runs before each new open and from the destructor.
 */
#include "Classes/Kit/Scene/OrviaKitScene.h"

#include "Platform/Views/View.h"

std::unique_ptr<OrviaKitScene> OrviaKitScene::create() { return std::make_unique<OrviaKitScene>(); }

void OrviaKitScene::destroy(std::unique_ptr<OrviaKitScene> scene) { scene.reset(); }

OrviaKitScene::~OrviaKitScene()
{
    // A facade dropped with its book open still tears the scene down.
    close();
}

int32_t OrviaKitScene::open(const std::u16string& path, int32_t type) { return Open(path, std::nullopt, type); }

// An empty password is still a password: it reaches openwithKey, while the overload without one
// passes nullopt and leads to the scene's plain open.
int32_t OrviaKitScene::open(const std::u16string& path, const std::u16string& password, int32_t type)
{
    return Open(path, password, type);
}

int32_t OrviaKitScene::Open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type)
{
    // A facade holds one book: an earlier one is closed first.
    close();
    // Kept in a member because close must take the scene off the stack of the backend that
    // received it, even if SetOrviaKitBackend has installed another in between.
    m_backend = OrviaKitBackend();
    if (!m_backend)
        return kMKSceneNoEngine;
    std::shared_ptr<IOrviaKitSceneBackend> scene = m_backend->makeScene(path, type);
    if (!scene)
        return kMKSceneNoEngine;
    const int32_t result = password ? scene->openwithKey(*password) : scene->open();
    // The scene's own code goes back unchanged. With 2, for example, the caller can ask for the
    // password and call the other overload, which starts over with a new scene since this one is
    // released.
    if (result != kMKSceneOpened) {
        scene->releaseScene();
        return result;
    }
    // The book is open by now but nothing would keep it, so it is released and the caller gets 4,
    // the same answer as for a missing backend or scene.
    if (!m_backend->pushScene(scene)) {
        scene->releaseScene();
        return kMKSceneNoEngine;
    }
    // Read once and cached, so getOrviaKitView returns this view until close. It may be null even
    // though the open succeeded.
    _view = scene->getView();
    // The delegate and the responder are the application's to set once the
    // book is open.
    _scene = std::move(scene);
    return kMKSceneOpened;
}

void OrviaKitScene::close()
{
    if (!_scene)
        return;
    // The members are cleared before the teardown, so a call that comes back into the facade while
    // releaseScene runs finds no book, and a nested close returns at once. The local pointer keeps
    // the scene alive until removeScene has used its address.
    const std::shared_ptr<IOrviaKitSceneBackend> scene = std::move(_scene);
    _scene.reset();
    _view.reset();
    scene->releaseScene();
    if (m_backend)
        m_backend->removeScene(scene.get());
}

// The scene is told only here, and each open makes a new one, so the delegate has to be set again
// after every successful open. The facade itself holds it weakly and does not keep it alive.
void OrviaKitScene::setDelegate(const std::shared_ptr<OrviaKitSceneDelegate>& delegate)
{
    _delegate = delegate;
    if (_scene)
        _scene->setSceneToPublicDelegate(delegate);
}

void OrviaKitScene::setResponder(const std::shared_ptr<pf::CViewController>& responder)
{
    if (_scene)
        _scene->setResponder(responder);
}

std::shared_ptr<pf::CView> OrviaKitScene::getOrviaKitView() const { return _scene ? _view : nullptr; }

void OrviaKitScene::setOrviaKitViewFrame(const pf::CRect& frame)
{
    // A scene may have no view, so both are tested; the frame is then dropped, not remembered for
    // later.
    if (_scene && _view)
        _view->SetFrame(frame);
}

void OrviaKitScene::searchingFor(const pf::CValue& search)
{
    if (_scene)
        _scene->searchingFor(search);
}

void OrviaKitScene::stopSearching()
{
    if (_scene)
        _scene->stopSearching();
}

void OrviaKitScene::gotoPosition(const pf::CValue& position)
{
    if (_scene)
        _scene->gotoPosition(position);
}

void OrviaKitScene::highlightPosition(const pf::CValue& position)
{
    if (_scene)
        _scene->highlightPosition(position);
}

void OrviaKitScene::getCurrentPosition(const pf::CValue& position)
{
    if (_scene)
        _scene->getCurrentPosition(position);
}

void OrviaKitScene::getPosfromPercent(float percent, const pf::CValue& position)
{
    if (_scene)
        _scene->getPosfromPercent(percent, position);
}

void OrviaKitScene::getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position)
{
    if (_scene)
        _scene->getPosfromPagesInfo(pages, position);
}

pf::CValue OrviaKitScene::getCatalog()
{
    if (!_scene)
        return {};
    pf::CValue catalog = _scene->getCatalogArray();
    // An empty catalog and a closed facade give the same null value, so the caller has one case to
    // test.
    return catalog.Count() > 0 ? catalog : pf::CValue();
}

void OrviaKitScene::startGenerateCatalog()
{
    if (_scene)
        _scene->startGenerateCatalog();
}

void OrviaKitScene::cancelGenerateCatalog()
{
    if (_scene)
        _scene->cancelGenerateCatalog();
}

void OrviaKitScene::deleteCatalog()
{
    if (_scene)
        _scene->deleteCatalog();
}

void OrviaKitScene::startProcessPagesBreak()
{
    if (_scene)
        _scene->startProcessPagesBreak();
}

void OrviaKitScene::cancelProcessPagesBreak()
{
    if (_scene)
        _scene->cancelProcessPagesBreak();
}

pf::CValue OrviaKitScene::getBookMarks() { return _scene ? _scene->getBookMarks() : pf::CValue(); }

bool OrviaKitScene::addBookMark() { return _scene && _scene->addBookMark(); }

void OrviaKitScene::deleteBookMark(int32_t index)
{
    if (_scene)
        _scene->deleteBookMark(index);
}

void OrviaKitScene::editingBookMarkOldTitle(const std::u16string& title, int32_t index)
{
    // The scene's int result is not passed on; the caller cannot tell from here whether the title
    // changed.
    if (_scene)
        _scene->updateBookMarkTitle(title, index);
}

std::optional<pf::CData> OrviaKitScene::getExtentionData()
{
    return _scene ? _scene->getExtentionData() : std::nullopt;
}

bool OrviaKitScene::saveExtentionData(const pf::CData&) { return true; }

bool OrviaKitScene::canSwitchStrategy() { return _scene && _scene->canSwitchStrategy(); }

void OrviaKitScene::switchStrategy()
{
    if (_scene)
        _scene->switchStrategy();
}

// 0 is also the answer without a book; isOpen tells the two cases apart.
int32_t OrviaKitScene::getDocStrategy() { return _scene ? _scene->getDocStrategy() : 0; }

bool OrviaKitScene::isCurrentPageUnreadable() { return _scene && _scene->isCurrentPageUnreadable(); }

void OrviaKitScene::setDocStrategy(int32_t strategy)
{
    if (_scene)
        _scene->setDocStrategy(strategy);
}

void OrviaKitScene::setCropsInfo(const OrviaKitCropsInfo* info)
{
    if (_scene)
        _scene->setCropsInfo(info);
}

pf::CRect OrviaKitScene::getPageRect(int32_t page, int32_t cropsType)
{
    return _scene ? _scene->getPageRect(page, cropsType) : pf::CRect{};
}

pf::CImage OrviaKitScene::getPageImage(int32_t page, pf::CSize size)
{
    return _scene ? _scene->getPageImage(page, size) : pf::CImage{};
}

void OrviaKitScene::cleanCacheData()
{
    if (_scene)
        _scene->cleanViews();
}

void OrviaKitScene::updateView()
{
    if (_scene)
        _scene->updateViews();
}

void OrviaKitScene::updateViewWithoutDrawing()
{
    if (_scene)
        _scene->updateViewWithoutDrawing();
}

std::shared_ptr<pf::CViewController> OrviaKitScene::getAnnotationViewController()
{
    return _scene ? _scene->getAnnotationViewController() : nullptr;
}

bool OrviaKitScene::canPerformAction(const std::string& action) { return _scene && _scene->canPerformAction(action); }

bool OrviaKitScene::performMenuAction(const std::string& action) { return _scene && _scene->performMenuAction(action); }

std::optional<std::u16string> OrviaKitScene::getSelectText() { return _scene ? _scene->getSelectText() : std::nullopt; }
