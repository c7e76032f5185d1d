// One EVP cipher context run over a buffer of any length: EVP takes int
// lengths, so the buffer goes through in pieces of 1 GiB (whole blocks of
// every cipher). The cipher classes of the crypto interface share it.
#pragma once

#include <cstdint>

struct evp_cipher_ctx_st;

// length bytes from in to out (the same buffer allowed), each piece going on
// where the previous one stopped. False for a null context, a negative length,
// missing buffers with bytes to process, or when EVP fails or holds bytes
// back.
bool CryptoCipherUpdate(evp_cipher_ctx_st* ctx, const unsigned char* in, unsigned char* out, int64_t length);
