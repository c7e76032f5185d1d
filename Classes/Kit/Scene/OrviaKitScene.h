// The application's handle on one open book: it opens the book by path and
// type, hands out the view to place on screen and passes navigation,
// catalog, page breaks, search, bookmarks, strategies, crops and page
// images through to the book's scene. Every call is safe before a
// successful open (it does nothing, or answers nil, NO, 0 or the zero
// rectangle).
//
// Threads: the main thread only, for every call, gotoPosition included:
// a jump redraws the page and changes the view tree. The delegate's
// catalog and pagination events arrive on the kit's worker threads; the
// application hands them to its main thread.
#pragma once

#include "Classes/Kit/Scene/OrviaKitBackend.h"

#include <memory>

// The application's delegate object: the events of CMKSceneToPublicDelegate
// and the ones declared here, which the kit never sends.
class OrviaKitSceneDelegate : public CMKSceneToPublicDelegate {
public:
    virtual void doubleTap(const pf::CPoint&) {}
    virtual void touchMovingHorizontal(int, const pf::CValue&) {}
    virtual void toucHMovingVertical(int, const pf::CValue&) {}
    virtual void didClosedDoc() {}
    virtual void didTurnPage() {}
};

class OrviaKitScene {
public:
    static std::unique_ptr<OrviaKitScene> create();
    static void destroy(std::unique_ptr<OrviaKitScene> scene);
    OrviaKitScene() = default;
    ~OrviaKitScene();
    OrviaKitScene(const OrviaKitScene&) = delete;
    OrviaKitScene& operator=(const OrviaKitScene&) = delete;

    // 0 opened, 1 failed (a wrong password too), 2 password needed, 4 no
    // engine or scene. Any result but 0 leaves the facade without a scene.
    int32_t open(const std::u16string& path, int32_t type);
    int32_t open(const std::u16string& path, const std::u16string& password, int32_t type);
    // Tears the scene down; nothing after a failed open.
    void close();
    // Set after the open: the scene that exists then is told.
    void setDelegate(const std::shared_ptr<OrviaKitSceneDelegate>& delegate);
    void setResponder(const std::shared_ptr<pf::CViewController>& responder);
    std::shared_ptr<pf::CView> getOrviaKitView() const;
    void setOrviaKitViewFrame(const pf::CRect& frame);

    void searchingFor(const pf::CValue& search);
    void stopSearching();
    void gotoPosition(const pf::CValue& position);
    void highlightPosition(const pf::CValue& position);
    void getCurrentPosition(const pf::CValue& position);
    void getPosfromPercent(float percent, const pf::CValue& position);
    void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position);
    // The catalog entries, or null when there are none.
    pf::CValue getCatalog();
    void startGenerateCatalog();
    void cancelGenerateCatalog();
    void deleteCatalog();
    void startProcessPagesBreak();
    void cancelProcessPagesBreak();
    pf::CValue getBookMarks();
    bool addBookMark();
    // -1 deletes the bookmark at the current place.
    void deleteBookMark(int32_t index);
    void editingBookMarkOldTitle(const std::u16string& title, int32_t index);
    std::optional<pf::CData> getExtentionData();
    // YES; nothing is stored.
    bool saveExtentionData(const pf::CData& data);
    bool canSwitchStrategy();
    void switchStrategy();
    int32_t getDocStrategy();
    void setDocStrategy(int32_t strategy);
    // The page shown exists but its image could not be made (damaged
    // content): the page says so in place of its picture.
    bool isCurrentPageUnreadable();
    void setCropsInfo(const OrviaKitCropsInfo* info);
    pf::CRect getPageRect(int32_t page, int32_t cropsType);
    pf::CImage getPageImage(int32_t page, pf::CSize size);
    void cleanCacheData();
    void updateView();
    void updateViewWithoutDrawing();
    // The annotation list screen of a VELM or PDF book; null otherwise.
    std::shared_ptr<pf::CViewController> getAnnotationViewController();
    // The edit menu's actions that reach the application's responder: the
    // kit's answer, its own items carried out on the current selection
    // (false for others), and the selected text.
    bool canPerformAction(const std::string& action);
    bool performMenuAction(const std::string& action);
    std::optional<std::u16string> getSelectText();

    bool isOpen() const { return _scene != nullptr; }

private:
    int32_t Open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type);

    std::shared_ptr<IOrviaKitBackend> m_backend;
    std::shared_ptr<IOrviaKitSceneBackend> _scene;
    std::shared_ptr<pf::CView> _view;
    std::weak_ptr<OrviaKitSceneDelegate> _delegate;
};
