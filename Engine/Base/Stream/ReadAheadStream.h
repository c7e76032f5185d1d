// An open inner stream read ahead on another thread, in bands of a fixed
// size, so that what reads it (a parser) works on one band while the next
// is being made (inflated, deciphered, scanned): the wait is the longer of
// the two, not their sum. The first band is made by the constructor, on
// the caller's thread, so that the reader never waits for the other thread
// to wake.
//
// A read of the band size answers exactly what the same read of the inner
// stream would have: the same bytes, the same code at the same read, the
// end where it ends. A read of another size is served from the bands and
// answers the first failure it reaches (with nothing read), as a stream
// that fills whole reads does. The inner stream is read until it answers a
// failure or no bytes, or until this stream goes; at most `ahead` bands
// beyond the first wait unread.
//
// The inner stream stays the caller's, open, and is not to be touched while
// this stream exists: its destructor waits for the read under way. Only
// reading is offered; every other operation answers 3 or nothing. When no
// thread can be had the inner stream is read directly after the first
// band. A stream gone before its end raises `cancel` (when given) before it
// waits: an inner stream that watches it ends a long read early.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/Stream/ForwardReadStream.h"

class CEosReadAheadStream final : public CEosForwardReadStream {
public:
    CEosReadAheadStream(IEosStream* inner, size_t band, size_t ahead, std::atomic<bool>* cancel = nullptr);
    ~CEosReadAheadStream() override;
    CEosReadAheadStream(const CEosReadAheadStream&) = delete;
    CEosReadAheadStream& operator=(const CEosReadAheadStream&) = delete;

    bool IsOpen() override { return m_inner != nullptr; }
    bool IsEOF() override;
    int Read(void* buffer, int64_t count, int64_t* read) override;
    int64_t Tell() override { return m_delivered; }

    // False when no thread could be had: after the first band the inner
    // stream is read directly.
    bool ReadsAhead() const { return !m_direct; }

    // What the reading thread hands over: a band's bytes, or the code of
    // the read that failed.
    struct Band {
        std::vector<uint8_t> bytes;
        size_t size = 0;
        int result = EngineResult::kOk;
    };
    struct Shared;

private:
    // Takes the next band, waiting for it; false once the inner stream has
    // ended or failed and every band before has been taken.
    bool NextBand();
    // Starts on the band just made or taken; false when it ends the stream.
    bool TakeCurrent();

    IEosStream* m_inner;
    size_t m_band;
    std::atomic<bool>* m_cancel;
    std::shared_ptr<Shared> m_shared; // null: no thread reads ahead
    bool m_direct = false;            // no thread could be had
    Band m_current;                   // the band being read out
    size_t m_at = 0;
    bool m_ended = false;             // the band of the end was taken
    int m_failure = EngineResult::kOk; // the failure the bands ended with
    int64_t m_delivered = 0;
};
