// The kit's own backend of the public classes: scenes on the director's
// stack, and engines opened only for a book's cover and information.
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/OrviaKitBackend.h"
#include "Classes/Kit/Scene/Scene.h"

#include <mutex>

namespace {

// Holds at most one engine at a time, from open to close. The cover and information calls test
// only that an engine is held, not how the open ended.
class CMKDocBackend : public IOrviaKitDocBackend {
public:
    ~CMKDocBackend() override { close(); }

    int32_t open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type) override
    {
        // The engine of an earlier open is closed before it is replaced, so a failed open does not
        // leave the earlier book readable.
        close();
        m_engine = CMKDocEngine::createEngineWithType(type);
        if (!m_engine)
            return kMKSceneNoEngine;
        // Only the cover and the information are wanted.
        m_engine->setIsPreOpenBook(true);
        // An absent password picks the overload without one; an empty but present password is
        // still passed on.
        const int32_t result = password ? m_engine->openBookfromPath(path, password) : m_engine->openBookfromPath(path);
        switch (result) {
        case kMKOpenFailed:
            return kMKSceneFailed;
        case kMKOpened:
            return kMKSceneOpened;
        case kMKOpenNeedsPassword:
            return kMKSceneNeedsPassword;
        // A result code not listed above is reported just as an engine that could not be created.
        default:
            return kMKSceneNoEngine;
        }
    }

    void close() override
    {
        // The book is closed while the engine is still held. A second close, such as the
        // destructor's after an explicit one, finds no engine and does nothing.
        if (m_engine)
            m_engine->closeBook();
        m_engine.reset();
    }

    pf::CImage getCover(bool rendered, pf::CSize size) override
    {
        if (!m_engine)
            return {};
        if (!rendered)
            return m_engine->getCover();
        const auto data = CMKDocPageData::sharedWithDocFormat(m_engine->docType(), size);
        if (!data)
            return {};
        // The page data gets the size as given, while the casts cut any fraction: a width of 300.7
        // asks for 300 pixels.
        const CMKPageBuffer pixels = m_engine->getPageImageBytes(data.get(), static_cast<int32_t>(size.width),
                                                                 static_cast<int32_t>(size.height));
        if (!pixels)
            return {};
        // The image takes its dimensions from the buffer, not from the requested size, so they
        // match the pixels drawn.
        return CMKDocEngineBuilder::createImageByARGBDataWithContext(pixels.Data(), pixels.Width(), pixels.Height());
    }

    std::shared_ptr<OrviaKitDocInfo> getDocInfo() override
    {
        if (!m_engine)
            return nullptr;
        const pf::CValue dictionary = pf::CValue::Dictionary();
        m_engine->getDocInfo(dictionary);
        auto info = std::make_shared<OrviaKitDocInfo>();
        info->setTitle(dictionary.Get(u"title").AsText());
        info->setAuthor(dictionary.Get(u"author").AsText());
        info->setPublisher(dictionary.Get(u"publisher").AsText());
        // The cast wraps a negative number: -1 would be stored as 4294967295.
        info->setNumber(static_cast<uint32_t>(dictionary.Get(u"number").AsInteger()));
        return info;
    }

private:
    std::shared_ptr<CMKDocEngine> m_engine;
};

class CMKKitBackend : public IOrviaKitBackend {
public:
    std::shared_ptr<IOrviaKitSceneBackend> makeScene(const std::u16string& path, int32_t type) override
    {
        return CMKScene::initWithDoc(path, nullptr, type);
    }

    bool pushScene(const std::shared_ptr<IOrviaKitSceneBackend>& scene) override
    {
        const auto director = CMKDirector::sharedDirector();
        // Null, or a scene of another backend's class, casts to null and is refused, which keeps
        // the director's stack to kit scenes.
        auto kitScene = std::dynamic_pointer_cast<CMKScene>(scene);
        if (!director || !kitScene)
            return false;
        director->pushScene(kitScene);
        return true;
    }

    void removeScene(const IOrviaKitSceneBackend* scene) override
    {
        // A scene of another class casts to null here and matches nothing, because the director
        // does not store null scenes.
        if (const auto director = CMKDirector::sharedDirector())
            director->removeScene(dynamic_cast<const CMKScene*>(scene));
    }

    std::shared_ptr<IOrviaKitDocBackend> makeDoc() override { return std::make_shared<CMKDocBackend>(); }
};

// The guard and the slot below are function-local statics, built on first use, so they are ready
// even for a caller running during static initialisation.
std::mutex& BackendGuard()
{
    static std::mutex guard;
    return guard;
}

std::shared_ptr<IOrviaKitBackend>& InstalledBackend()
{
    static std::shared_ptr<IOrviaKitBackend> backend;
    return backend;
}

} // namespace

std::shared_ptr<IOrviaKitBackend> OrviaKitBackend()
{
    const std::lock_guard<std::mutex> hold(BackendGuard());
    std::shared_ptr<IOrviaKitBackend>& backend = InstalledBackend();
    // Testing and filling the slot under one lock gives threads that ask first at the same moment
    // the same backend.
    if (!backend)
        backend = std::make_shared<CMKKitBackend>();
    return backend;
}

// Installing null empties the slot, so the next request makes a new kit backend. Callers that
// already hold the previous backend keep it alive and go on using it.
void SetOrviaKitBackend(std::shared_ptr<IOrviaKitBackend> backend)
{
    const std::lock_guard<std::mutex> hold(BackendGuard());
    InstalledBackend() = std::move(backend);
}
