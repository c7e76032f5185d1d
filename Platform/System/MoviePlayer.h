// A movie player that decodes nothing (no video output headless): content
// address, prepare, play, pause, stop and the playback state, shown as a
// placeholder view. Going full screen and back posts the will-enter and
// will-exit notices on the default notification centre (the player is
// the sender), before the state changes.
#pragma once

#include "Platform/Views/View.h"

#include <string>

namespace pf {

enum class EMoviePlaybackState { kStopped = 0, kPlaying = 1, kPaused = 2, kInterrupted = 3 };

class CMoviePlayerController {
public:
    static constexpr const char16_t* kWillEnterFullscreenNotification = u"MoviePlayerWillEnterFullscreenNotification";
    static constexpr const char16_t* kWillExitFullscreenNotification = u"MoviePlayerWillExitFullscreenNotification";

    explicit CMoviePlayerController(std::string contentUrl = {});

    const std::string& ContentUrl() const { return m_url; }
    void SetContentUrl(std::string url);
    void PrepareToPlay() { m_prepared = true; }
    bool IsPreparedToPlay() const { return m_prepared; }
    void Play();
    void Pause();
    void Stop();
    EMoviePlaybackState PlaybackState() const { return m_state; }
    // Full screen: a change posts its notice; the same state again posts
    // nothing.
    bool IsFullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool fullscreen, bool animated = false);
    // A black placeholder where the picture would be.
    const ViewPtr& View() const { return m_view; }

private:
    std::string m_url;
    bool m_prepared = false;
    EMoviePlaybackState m_state = EMoviePlaybackState::kStopped;
    bool m_fullscreen = false;
    ViewPtr m_view;
};

} // namespace pf
