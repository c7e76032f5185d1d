#include "Engine/Render/Font/FreeTypeProcess.h"

#include <mutex>

#include FT_LCD_FILTER_H

#include "Engine/Render/Font/FaceSource.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"

namespace {

std::recursive_mutex& FreeTypeLock()
{
    // Never destroyed: a face may still be closed while the process ends.
    static auto* const lock = new std::recursive_mutex;
    return *lock;
}

// Face ids are the addresses of face sources, the base of every cache's
// entries.
FT_Error OpenFaceSource(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    const auto* source = static_cast<const CFaceSource*>(faceId);
    return source != nullptr ? source->OpenFace(library, face) : -1;
}

} // namespace

CFreeTypeHold::CFreeTypeHold() { FreeTypeLock().lock(); }

CFreeTypeHold::~CFreeTypeHold() { FreeTypeLock().unlock(); }

CFreeTypeProcess::CFreeTypeProcess(FTC_Face_Requester requester)
{
    if (CreateFreeTypeLibrary(&m_library) != 0) {
        m_library = nullptr;
        return;
    }
    m_start = kNoManager;
    if (FTC_Manager_New(m_library, kMaxFaces, kMaxSizes, kMaxBytes, requester != nullptr ? requester : &OpenFaceSource,
                        nullptr, &m_manager) != 0) {
        m_manager = nullptr;
        return;
    }
    m_start = kStarted;
    if (FTC_CMapCache_New(m_manager, &m_cmapCache) != 0) {
        m_cmapCache = nullptr;
        m_start = kNoCharmapCache;
    }
    if (FTC_ImageCache_New(m_manager, &m_imageCache) != 0) {
        m_imageCache = nullptr;
        m_start = m_start == kStarted ? kNoImageCache : m_start;
    }
    if (FTC_SBitCache_New(m_manager, &m_sbitCache) != 0) {
        m_sbitCache = nullptr;
        m_start = m_start == kStarted ? kNoSmallBitmapCache : m_start;
    }
    // A library-wide setting: made once here, not by each document.
    m_lcdAvailable = FT_Library_SetLcdFilter(m_library, FT_LCD_FILTER_LIGHT) == 0;
}

CFreeTypeProcess& CFreeTypeProcess::Get(FTC_Face_Requester requester)
{
    // Never deleted, like the lock: faces of documents still open while the
    // process ends are closed against it.
    static CFreeTypeProcess* const process = new CFreeTypeProcess(requester);
    return *process;
}
