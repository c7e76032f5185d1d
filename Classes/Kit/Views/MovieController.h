// A video of a VELM page played in place: the owner of one platform movie
// player whose view lies over the current page group at the video's
// rectangle. The document controller keeps at most one; releasing it takes
// the player's view off the page (a playing player is stopped first).
//
// Nothing is decoded headless: the platform's player keeps the state that
// playback would have, which is what callers read.
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/System/MoviePlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pf {
class CView;
}

class CMKMovieController {
public:
    // Keeps the file and the page, makes the player over the file, prepared
    // but not started, its view at rect in the host view and in front.
    CMKMovieController(const std::string& url, int32_t pageNumber, const pf::CRect& rect, pf::CView* host);
    static std::unique_ptr<CMKMovieController> initWithURL(const std::string& url, int32_t pageNumber,
                                                           const pf::CRect& rect, pf::CView* host)
    {
        return std::make_unique<CMKMovieController>(url, pageNumber, rect, host);
    }
    ~CMKMovieController();
    CMKMovieController(const CMKMovieController&) = delete;
    CMKMovieController& operator=(const CMKMovieController&) = delete;

    void play();
    void pause();
    void stop();
    bool isPlaying() const;

    pf::CMoviePlayerController& moviePlayer() { return *m_player; }
    const std::string& url() const { return m_url; }
    const pf::CRect& rectInView() const { return m_rectInView; }
    int32_t pageNumber() const { return m_pageNumber; }
    const pf::CRect& rectInPage() const { return m_rectInPage; }
    void setRectInPage(const pf::CRect& rect) { m_rectInPage = rect; }
    int32_t movieID() const { return m_movieID; }
    void setMovieID(int32_t id) { m_movieID = id; }

private:
    std::unique_ptr<pf::CMoviePlayerController> m_player;
    std::string m_url;
    pf::CRect m_rectInView;
    pf::CRect m_rectInPage;
    int32_t m_pageNumber = 0;
    int32_t m_movieID = 0;
};
