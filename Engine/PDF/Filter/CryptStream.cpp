/*
 * Decrypts a source as one block: the capacity is measured once at construction, SetCryptFilter
 * supplies the filter, and FillBuffer reads, decrypts and publishes the data. Reset rewinds the
 * source and the filter together, so the same data can be decrypted again.
 */
#include "Engine/PDF/Filter/CryptStream.h"

#include "Engine/PDF/Parser/FileStream.h"

CDPKCryptStream::CDPKCryptStream(CDPKByteStream* source, CDPKCryptFilter* filter)
    : CDPKFilterStream(source), m_filter(filter), m_capacity(HeldBytes(source))
{
}

int32_t CDPKCryptStream::HeldBytes(CDPKByteStream* source)
{
    if (source == nullptr)
        return 0;
    if (source->GetStreamType() == kDPKStreamWindow)
        return static_cast<CDPKFileStream*>(source)->GetHeldLength();
    int32_t length = source->GetLength();
    return length < 1 ? 0 : length;
}

void CDPKCryptStream::SetCryptFilter(CDPKCryptFilter* filter, int number, int generation)
{
    m_filter.reset(filter);
    if (m_filter)
        m_filter->SetObject(number, generation);
}

void CDPKCryptStream::Reset()
{
    if (m_source != nullptr)
        m_source->Reset();
    m_start = m_end = m_cursor = m_buffer.get();
    if (m_filter)
        m_filter->Reset();
    m_done = false;
}

bool CDPKCryptStream::FillBuffer()
{
    if (m_done)
        return false;
    // Set before any check or read, so a failed attempt is not repeated until the next Reset.
    m_done = true;
    if (m_source == nullptr || m_capacity < 1 || !m_filter || !PrepareBuffer(m_capacity))
        return false;
    int32_t got = 0;
    if (m_source->Read(m_buffer.get(), m_capacity, &got) == 0 || got != m_capacity)
        return false;
    int32_t length = m_capacity;
    // Decrypt may change length; a result above the capacity would not fit the buffer and is
    // refused.
    if (m_filter->Decrypt(m_buffer.get(), m_buffer.get(), length) == 0 || length < 1 || length > m_capacity)
        return false;
    SetBlock(length);
    return true;
}
