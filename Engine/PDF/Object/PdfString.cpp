/*
 * Keeps a string's bytes in one malloc buffer that Create fills, Append enlarges and Shrink cuts,
 * each leaving a NUL just past m_length. GetUnicodeText decodes those bytes on demand into a
 * second, separately owned buffer.
 */
#include "Engine/PDF/Object/PdfString.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Object/PdfValue.h"

CDPKString::CDPKString(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
    : CDPKObject(owner, indirect, number, generation)
{
}

CDPKString::~CDPKString()
{
    // The byte buffer comes from malloc or realloc and the text is released as an array, so the
    // two calls cannot be swapped.
    std::free(m_bytes);
    delete[] m_text;
}

void CDPKString::Create(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation,
                        const uint8_t* bytes, int length)
{
    CDPKString* string = new (std::nothrow) CDPKString(owner, indirect, number, generation);
    if (string) {
        // One allocation of the final size: the lexer makes a string object
        // for every string token.
        const int n = bytes && length > 0 ? length : 0;
        // The largest int32_t length is not allocated; m_bytes stays null and the failure path
        // below is taken.
        if (n < std::numeric_limits<int32_t>::max())
            string->m_bytes = static_cast<uint8_t*>(std::malloc(size_t(n) + 1));
        if (!string->m_bytes) {
            delete string;
            string = nullptr;
        } else {
            if (n > 0)
                std::memcpy(string->m_bytes, bytes, size_t(n));
            string->m_bytes[n] = 0;
            string->m_length = n;
        }
    }
    out.SetObject(kDPKTagStringObject, string);
}

void CDPKString::Destroy() { delete this; }
int CDPKString::GetType() const { return kDPKTagString; }

int CDPKString::Append(const uint8_t* bytes, int n)
{
    if (n < 0 || (n > 0 && !bytes))
        return 0;
    // Subtracting avoids overflow in the test itself: with 10 bytes held, n may be at most
    // 2147483636, which leaves room for the NUL.
    if (n > std::numeric_limits<int32_t>::max() - 1 - m_length)
        return 0;
    // bytes may lie in this string's own buffer, which the growth may move.
    std::less_equal<const uint8_t*> le;
    const bool own = m_bytes && le(m_bytes, bytes) && le(bytes, m_bytes + m_length);
    // The offset survives a move of the buffer: appending 2 bytes from position 1 of "abcd" gives
    // "abcdbc".
    const size_t offset = own ? static_cast<size_t>(bytes - m_bytes) : 0;
    const size_t size = static_cast<size_t>(m_length) + static_cast<size_t>(n) + 1;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_bytes, size));
    // A failed realloc leaves the old block valid, so m_bytes is replaced only after this test.
    if (!grown)
        return 0;
    m_bytes = grown;
    if (own)
        bytes = m_bytes + offset;
    if (n > 0)
        std::memcpy(m_bytes + m_length, bytes, static_cast<size_t>(n));
    m_length += n;
    m_bytes[m_length] = 0;
    return 1;
}

void CDPKString::Shrink(int length)
{
    if (length < 0 || length > m_length)
        return;
    m_length = length;
    m_bytes[m_length] = 0;
}

const char* CDPKString::GetUnicodeText()
{
    // Later Append or Shrink calls do not refresh the cached text, so the bytes must be final
    // before the first request.
    if (m_text)
        return m_text;
    CWideString text;
    DPKDecodeTextString(m_bytes, text, m_length);
    m_text = WideToNarrowPath(text.GetString(), kCodePageLocale);
    return m_text;
}
