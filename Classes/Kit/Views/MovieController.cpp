/*
 * Ties a movie player to the life of one owner object: the constructor prepares the player and
 * puts its view into the host, play, pause and stop go straight to the player, and the destructor
 * takes the view away again.
 */
#include "Classes/Kit/Views/MovieController.h"

#include "Platform/Views/View.h"

CMKMovieController::CMKMovieController(const std::string& url, int32_t pageNumber, const pf::CRect& rect,
                                       pf::CView* host)
    : m_player(std::make_unique<pf::CMoviePlayerController>(url)), m_url(url), m_rectInView(rect),
      m_pageNumber(pageNumber)
{
    m_player->PrepareToPlay();
    const pf::ViewPtr& view = m_player->View();
    view->SetFrame(rect);
    view->SetUserInteractionEnabled(true);
    // Without a host the player is still prepared, but its view is added nowhere.
    if (host != nullptr) {
        host->AddSubview(view);
        host->BringSubviewToFront(view.get());
    }
}

CMKMovieController::~CMKMovieController()
{
    // A paused player is only taken off the page; a playing one stops first.
    if (isPlaying())
        m_player->Stop();
    m_player->View()->RemoveFromSuperview();
}

void CMKMovieController::play() { m_player->Play(); }

void CMKMovieController::pause() { m_player->Pause(); }

void CMKMovieController::stop() { m_player->Stop(); }

bool CMKMovieController::isPlaying() const { return m_player->PlaybackState() == pf::EMoviePlaybackState::kPlaying; }
