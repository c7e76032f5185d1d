// The reading screen's delegate object for its kit scene. Events of the main
// thread go straight to the screen; the pagination events, which arrive on
// the kit's pagination thread, are handed to the main thread. The kit waits
// for the answer to isPageBreakExists, so that one waits for the main
// thread too, until Close: the screen closes the events before it closes
// the scene (whose close waits for the pagination thread), which answers a
// waiting question at once and drops every later event.
#pragma once

#include "Classes/Kit/Scene/OrviaKitScene.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class ReadingViewController;
class SettingViewController;

class CReadingSceneEvents : public OrviaKitSceneDelegate, public std::enable_shared_from_this<CReadingSceneEvents> {
public:
    // The settings take the annotation styles the scene hands back when it
    // closes, which it does also while the screen is being released.
    CReadingSceneEvents(std::weak_ptr<ReadingViewController> screen, std::shared_ptr<SettingViewController> settings)
        : m_screen(std::move(screen)), m_settings(std::move(settings))
    {
    }

    // Any thread: no more events reach the screen; a question waiting for
    // the main thread is answered YES (the kit then paginates nothing).
    void Close();
    bool IsClosed() const;

    // Main thread.
    void donePageDrawing() override;
    void changedPage() override;
    void singleTap(const pf::CPoint& point) override;
    void changedStrategy() override;
    // Catalog thread: handed whole to the main thread, so the list, its
    // buttons and its table change together there.
    void processingCatalog(float progress) override;
    void completedCatalog() override;
    void saveAnnData(const pf::CValue& styles) override;
    // The annotation list chose or opened an annotation; an annotation's
    // menu shares its text.
    void popAnnotationViewController() override;
    void didSelectedAnnotationViewController() override;
    void selectShareItem(const pf::CValue& text) override;
    // The reader annotated (the kit's kind); a brightness swipe ended.
    void didAnnotated(int kind) override;
    void saveLightDegree(float degree) override;
    // Pagination thread.
    bool isPageBreakExists(float scale) override;
    void startingProcessPages() override;
    void processingPages(float progress) override;
    void savePagesBreakInfo(const std::vector<int64_t>& pages) override;

private:
    struct Question {
        bool answered = false;
        bool exists = true;
    };
    // Runs fn with the screen on the main thread, unless closed by then.
    void ToMain(std::function<void(ReadingViewController&)> fn);

    std::weak_ptr<ReadingViewController> m_screen;
    std::shared_ptr<SettingViewController> m_settings;
    mutable std::mutex m_guard;
    std::condition_variable m_answered;
    bool m_closed = false;
};
