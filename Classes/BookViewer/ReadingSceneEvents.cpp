/*
 * Carries the kit scene's events to the reading screen. Most handlers pack their arguments into a
 * task for the main thread, which checks the closed flag and the weak screen pointer before it
 * makes the call. The annotation styles go straight to the settings instead, and the page break
 * question blocks its calling thread until the main thread has answered or Close is called. One
 * mutex guards the closed flag and the question's fields, and the condition variable wakes the
 * waiting thread.
 */
#include "Classes/BookViewer/ReadingSceneEvents.h"

#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Dispatch.h"

void CReadingSceneEvents::Close()
{
    {
        // The lock ends before the notification, so a woken isPageBreakExists can take the mutex
        // at once.
        const std::lock_guard<std::mutex> hold(m_guard);
        m_closed = true;
    }
    m_answered.notify_all();
}

bool CReadingSceneEvents::IsClosed() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_closed;
}

void CReadingSceneEvents::ToMain(std::function<void(ReadingViewController&)> fn)
{
    // The task holds this object strongly, which keeps the flag and the mutex alive until it runs;
    // the screen is held weakly and may go first, and the event is then dropped.
    auto self = shared_from_this();
    pf::PostToMain([self, fn = std::move(fn)] {
        // Tested when the task runs, so an event posted before Close is dropped as well.
        if (self->IsClosed())
            return;
        if (auto screen = self->m_screen.lock())
            fn(*screen);
    });
}

void CReadingSceneEvents::donePageDrawing()
{
    ToMain([](ReadingViewController& screen) { screen.donePageDrawing(); });
}

void CReadingSceneEvents::changedPage()
{
    ToMain([](ReadingViewController& screen) { screen.changedPage(); });
}

void CReadingSceneEvents::singleTap(const pf::CPoint& point)
{
    ToMain([point](ReadingViewController& screen) { screen.singleTap(point); });
}

void CReadingSceneEvents::changedStrategy()
{
    ToMain([](ReadingViewController& screen) { screen.changedStrategy(); });
}

void CReadingSceneEvents::processingCatalog(float progress)
{
    ToMain([progress](ReadingViewController& screen) { screen.processingCatalog(progress); });
}

void CReadingSceneEvents::completedCatalog()
{
    ToMain([](ReadingViewController& screen) { screen.completedCatalog(); });
}

void CReadingSceneEvents::popAnnotationViewController()
{
    ToMain([](ReadingViewController& screen) { screen.popAnnotationViewController(); });
}

void CReadingSceneEvents::didSelectedAnnotationViewController()
{
    ToMain([](ReadingViewController& screen) { screen.didSelectedAnnotationViewController(); });
}

void CReadingSceneEvents::selectShareItem(const pf::CValue& text)
{
    // A value without text reaches the screen as nullopt, which stays distinct from an empty text.
    const std::u16string* given = text.TextValue();
    std::optional<std::u16string> shared = given ? std::optional<std::u16string>(*given) : std::nullopt;
    ToMain([shared](ReadingViewController& screen) { screen.selectShareItem(shared); });
}

void CReadingSceneEvents::didAnnotated(int kind)
{
    ToMain([kind](ReadingViewController& screen) { screen.didAnnotated(kind); });
}

void CReadingSceneEvents::saveLightDegree(float degree)
{
    ToMain([degree](ReadingViewController& screen) { screen.saveLightDegree(degree); });
}

void CReadingSceneEvents::saveAnnData(const pf::CValue& styles)
{
    // Bypasses ToMain: while the screen is being destroyed its weak pointer no longer locks, and a
    // posted task would lose the styles.
    if (m_settings && pf::IsMainThread())
        ReadingViewController::SaveAnnStyles(*m_settings, styles);
}

bool CReadingSceneEvents::isPageBreakExists(float scale)
{
    // The main thread would wait forever for a task posted to itself, so it asks the screen
    // directly.
    if (pf::IsMainThread()) {
        auto screen = m_screen.lock();
        return screen && !IsClosed() ? screen->isPageBreakExists(scale) : true;
    }
    // Shared, because after Close the waiter may return while the posted task has yet to write its
    // answer.
    auto question = std::make_shared<Question>();
    {
        const std::lock_guard<std::mutex> hold(m_guard);
        if (m_closed)
            return true;
    }
    auto self = shared_from_this();
    const bool posted = pf::PostToMain([self, question, scale] {
        bool exists = true;
        auto screen = self->m_screen.lock();
        if (screen && !self->IsClosed())
            exists = screen->isPageBreakExists(scale);
        {
            const std::lock_guard<std::mutex> hold(self->m_guard);
            question->answered = true;
            question->exists = exists;
        }
        self->m_answered.notify_all();
    });
    if (!posted)
        return true;
    std::unique_lock<std::mutex> hold(m_guard);
    // The predicate also catches a Close that came after the check above, before the wait began.
    // If both have happened, the real answer wins over the default.
    m_answered.wait(hold, [&] { return question->answered || m_closed; });
    return question->answered ? question->exists : true;
}

void CReadingSceneEvents::startingProcessPages()
{
    ToMain([](ReadingViewController& screen) { screen.startingProcessPages(); });
}

void CReadingSceneEvents::processingPages(float progress)
{
    ToMain([progress](ReadingViewController& screen) { screen.processingPages(progress); });
}

void CReadingSceneEvents::savePagesBreakInfo(const std::vector<int64_t>& pages)
{
    ToMain([pages](ReadingViewController& screen) { screen.savePagesBreakInfo(pages); });
}
