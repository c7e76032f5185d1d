// What the public classes (OrviaKitScene, OrviaKitDoc) reach the kit
// through. The kit's own backend makes scenes (CMKScene) and engines; a
// test installs a double that answers as scripted, so the application's
// screens can be tried without books.
//
// Main thread only: install a backend before the facades are used.
#pragma once

#include "Classes/Kit/Core/OrviaKitValues.h"
#include "Classes/Kit/Scene/SceneToPublicDelegate.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pf {
class CView;
class CViewController;
} // namespace pf

// Open results of a scene and of the public classes.
enum : int32_t { kMKSceneOpened = 0, kMKSceneFailed = 1, kMKSceneNeedsPassword = 2, kMKSceneNoEngine = 4 };

// One open book with its view: what OrviaKitScene passes its calls to.
class IOrviaKitSceneBackend {
public:
    virtual ~IOrviaKitSceneBackend() = default;

    // 0 opened, 1 failed (a wrong password too), 2 password needed, 4 no
    // engine.
    virtual int32_t open() = 0;
    virtual int32_t openwithKey(const std::u16string& password) = 0;
    virtual bool releaseScene() = 0;
    // The container view, or null (a scene may have none).
    virtual std::shared_ptr<pf::CView> getView() const = 0;
    virtual void setSceneToPublicDelegate(const std::shared_ptr<CMKSceneToPublicDelegate>& delegate) = 0;
    virtual void setResponder(const std::shared_ptr<pf::CViewController>& responder) = 0;

    virtual void searchingFor(const pf::CValue& search) = 0;
    virtual void stopSearching() = 0;
    virtual void gotoPosition(const pf::CValue& position) = 0;
    virtual void highlightPosition(const pf::CValue& position) = 0;
    virtual void getCurrentPosition(const pf::CValue& position) = 0;
    virtual void getPosfromPercent(float percent, const pf::CValue& position) = 0;
    virtual void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position) = 0;
    virtual pf::CValue getCatalogArray() = 0;
    virtual void startGenerateCatalog() = 0;
    virtual void cancelGenerateCatalog() = 0;
    virtual void deleteCatalog() = 0;
    virtual void startProcessPagesBreak() = 0;
    virtual void cancelProcessPagesBreak() = 0;
    virtual pf::CValue getBookMarks() const = 0;
    virtual bool addBookMark() = 0;
    virtual void deleteBookMark(int32_t index) = 0;
    virtual int updateBookMarkTitle(const std::u16string& title, int32_t index) = 0;
    virtual std::optional<pf::CData> getExtentionData() = 0;
    virtual bool canSwitchStrategy() const = 0;
    virtual void switchStrategy() = 0;
    virtual int32_t getDocStrategy() = 0;
    virtual void setDocStrategy(int32_t strategy) = 0;
    // The page shown exists but its image could not be made.
    virtual bool isCurrentPageUnreadable() { return false; }
    virtual void setCropsInfo(const OrviaKitCropsInfo* info) = 0;
    virtual pf::CRect getPageRect(int32_t page, int32_t cropsType) = 0;
    virtual pf::CImage getPageImage(int32_t page, pf::CSize size) = 0;
    virtual void cleanViews() = 0;
    virtual void updateViews() = 0;
    virtual void updateViewWithoutDrawing() = 0;
    // The book's annotation list screen, a new one each time; null for TXT
    // and EPUB books and without an open book.
    virtual std::shared_ptr<pf::CViewController> getAnnotationViewController() = 0;
    // The edit menu: whether the kit takes the action ("copyTextMenuItem:"
    // and the like), carrying one of its own items out (false for an
    // action it does not know), and the text selected (none without one).
    virtual bool canPerformAction(const std::string&) { return false; }
    virtual bool performMenuAction(const std::string&) { return false; }
    virtual std::optional<std::u16string> getSelectText() { return std::nullopt; }
};

// One book opened without a view, for its cover and information.
class IOrviaKitDocBackend {
public:
    virtual ~IOrviaKitDocBackend() = default;
    // The facade's results: 0 opened, 1 failed, 2 password needed, 4 no
    // engine.
    virtual int32_t open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type) = 0;
    virtual void close() = 0;
    // Empty without a book.
    virtual pf::CImage getCover(bool rendered, pf::CSize size) = 0;
    // Null without a book.
    virtual std::shared_ptr<OrviaKitDocInfo> getDocInfo() = 0;
};

class IOrviaKitBackend {
public:
    virtual ~IOrviaKitBackend() = default;
    // A scene for the book, not yet open; null when none can be made.
    virtual std::shared_ptr<IOrviaKitSceneBackend> makeScene(const std::u16string& path, int32_t type) = 0;
    // The director's stack: every opened scene is kept there until closed.
    // False when there is no director to keep it.
    virtual bool pushScene(const std::shared_ptr<IOrviaKitSceneBackend>& scene) = 0;
    virtual void removeScene(const IOrviaKitSceneBackend* scene) = 0;
    virtual std::shared_ptr<IOrviaKitDocBackend> makeDoc() = 0;
};

// The backend the facades use: the installed one, else the kit's own.
std::shared_ptr<IOrviaKitBackend> OrviaKitBackend();
// Installs a backend; null restores the kit's own.
void SetOrviaKitBackend(std::shared_ptr<IOrviaKitBackend> backend);
