// CDPKCryptStream: the Crypt stage at the head of a decode chain. Crypt
// filters decrypt the stream's data as a whole (AES needs the complete data
// and its padding), so the stage reads the source's full length in one Read
// after each Reset, decrypts it in place with its crypt filter and delivers
// the result. Without a crypt filter, after a short read or a failed
// decryption it delivers nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/PDF/Filter/FilterStream.h"
#include "Engine/PDF/Security/CryptFilter.h"

class CDPKCryptStream final : public CDPKFilterStream {
public:
    // The buffer holds the source's GetLength bytes, but never more than the
    // file holds from the source's start: a Length far beyond the end of the
    // file does not become an allocation. filter may be null; set it later
    // with SetCryptFilter.
    CDPKCryptStream(CDPKByteStream* source, CDPKCryptFilter* filter = nullptr);

    void Reset() override;
    void ResetSmall() override { Reset(); }
    int GetStreamType() override { return kDPKStreamCrypt; }
    // Decrypts the whole data, once per Reset.
    bool FillBuffer() override;
    // Takes filter over (destroying one held before) and, when it is not
    // null, binds it to object number/generation.
    void SetCryptFilter(CDPKCryptFilter* filter, int number, int generation) override;

    int32_t GetCapacity() const { return m_capacity; }
    const CDPKCryptFilter* GetCryptFilter() const { return m_filter.get(); }

    // The bytes a stage over source may buffer: its length, cut to what the
    // file holds when source is a window.
    static int32_t HeldBytes(CDPKByteStream* source);

protected:
    bool HasPendingData() override { return !m_done && m_capacity > 0; }

private:
    std::unique_ptr<CDPKCryptFilter> m_filter;
    int32_t m_capacity;
    bool m_done = false;
};
