/*
 * Keeps a playback state over a content address with no media work behind it. Play, pause and stop
 * only move that state, and the full-screen flag changes independently of it.
 */
#include "Platform/System/MoviePlayer.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace pf {

CMoviePlayerController::CMoviePlayerController(std::string contentUrl)
    : m_url(std::move(contentUrl)), m_view(CView::Create())
{
    m_view->SetBackgroundColor(MakeColor(0, 0, 0));
}

void CMoviePlayerController::SetContentUrl(std::string url)
{
    // A new address drops both playback and preparation, while full screen stays as it was.
    Stop();
    m_prepared = false;
    m_url = std::move(url);
}

void CMoviePlayerController::Play()
{
    // Without an address neither the state nor the prepared flag changes.
    if (m_url.empty())
        return;
    m_prepared = true;
    m_state = EMoviePlaybackState::kPlaying;
}

void CMoviePlayerController::Pause()
{
    // Pausing a stopped player leaves it stopped.
    if (m_state == EMoviePlaybackState::kPlaying)
        m_state = EMoviePlaybackState::kPaused;
}

void CMoviePlayerController::Stop() { m_state = EMoviePlaybackState::kStopped; }

void CMoviePlayerController::SetFullscreen(bool fullscreen, bool)
{
    if (fullscreen == m_fullscreen)
        return;
    CNotificationCenter::Default().Post(fullscreen ? kWillEnterFullscreenNotification : kWillExitFullscreenNotification,
                                        this);
    m_fullscreen = fullscreen;
}

} // namespace pf
