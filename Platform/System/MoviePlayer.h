// A movie player that decodes nothing (no video output headless): content
// address, prepare, play, pause, stop and the playback state, shown as a
// placeholder view.
#pragma once

#include "Platform/Views/View.h"

#include <string>

namespace pf {

enum class EMoviePlaybackState { kStopped = 0, kPlaying = 1, kPaused = 2, kInterrupted = 3 };

class CMoviePlayerController {
public:
    explicit CMoviePlayerController(std::string contentUrl = {});

    const std::string& ContentUrl() const { return m_url; }
    void SetContentUrl(std::string url);
    void PrepareToPlay() { m_prepared = true; }
    bool IsPreparedToPlay() const { return m_prepared; }
    void Play();
    void Pause();
    void Stop();
    EMoviePlaybackState PlaybackState() const { return m_state; }
    // A black placeholder where the picture would be.
    const ViewPtr& View() const { return m_view; }

private:
    std::string m_url;
    bool m_prepared = false;
    EMoviePlaybackState m_state = EMoviePlaybackState::kStopped;
    ViewPtr m_view;
};

} // namespace pf
