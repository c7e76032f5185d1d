#include "Engine/PDF/Parser/InlineImageStream.h"

namespace {

bool IsWhiteSpace(int c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

} // namespace

CDPKInlineImageStream::CDPKInlineImageStream(CDPKParser* parser, CDPKByteStream* source, const CDPKValue& dict)
    : CDPKRawStream(parser, dict, nullptr), m_source(source)
{
}

int CDPKInlineImageStream::Deliver(int c)
{
    m_afterSpace = IsWhiteSpace(c);
    return c;
}

int CDPKInlineImageStream::NextDataByte()
{
    if (m_heldNext < m_heldCount)
        return Deliver(m_held[m_heldNext++]);
    m_heldCount = m_heldNext = 0;
    if (m_finished || m_source == nullptr)
        return -1;
    int c = m_source->NextByte();
    if (c == -1) {
        m_finished = true;
        return -1;
    }
    if (c != 'E' || !m_afterSpace)
        return Deliver(c);
    // An "E" that may end the data: look at what follows before handing it
    // out. Bytes read ahead that turn out to be data are held for the
    // following calls; neither can start an "EI" of its own, both following
    // an "E".
    int next = m_source->NextByte();
    if (next == 'I') {
        int after = m_source->PeekByte();
        if (after == -1 || IsWhiteSpace(after)) {
            m_finished = true;
            return -1;
        }
        m_held[m_heldCount++] = 'I';
    } else if (next != -1) {
        m_held[m_heldCount++] = uint8_t(next);
    }
    return Deliver('E');
}

int CDPKInlineImageStream::NextByte()
{
    if (m_inlineMode == 0)
        return m_source != nullptr ? m_source->NextByte() : -1;
    return NextDataByte();
}

int32_t CDPKInlineImageStream::Tell() { return m_source != nullptr ? m_source->Tell() : 0; }

int CDPKInlineImageStream::Read(void* buffer, int32_t n, int32_t* count)
{
    if (m_inlineMode == 0) {
        if (m_source != nullptr)
            return m_source->Read(buffer, n, count);
        if (count != nullptr)
            *count = 0;
        return 0;
    }
    int32_t copied = 0;
    if (buffer != nullptr && n > 0) {
        auto* out = static_cast<uint8_t*>(buffer);
        while (copied < n) {
            int c = NextDataByte();
            if (c == -1)
                break;
            out[copied++] = uint8_t(c);
        }
    }
    if (count != nullptr)
        *count = copied;
    return copied > 0 ? 1 : 0;
}
