/*
 * Feeds a buffer with a 64-bit length through an EVP cipher context in int-sized pieces, stopping
 * at the first failure.
 */
#include "Engine/Base/Crypto/CipherUpdate.h"

#include <openssl/evp.h>

namespace {

constexpr int64_t kMaxPiece = int64_t(1) << 30;

} // namespace

bool CryptoCipherUpdate(evp_cipher_ctx_st* ctx, const unsigned char* in, unsigned char* out, int64_t length)
{
    if (ctx == nullptr || length < 0 || (length > 0 && (!in || !out)))
        return false;
    while (length > 0) {
        const int piece = static_cast<int>(length < kMaxPiece ? length : kMaxPiece);
        int produced = 0;
        // A short count means the context kept bytes back, which would misplace the output of the
        // next piece.
        if (EVP_CipherUpdate(ctx, out, &produced, in, piece) != 1 || produced != piece)
            return false;
        in += piece;
        out += piece;
        length -= piece;
    }
    return true;
}
