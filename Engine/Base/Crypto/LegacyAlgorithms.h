// Algorithms that OpenSSL 3 keeps only in its legacy provider. They are
// fetched once, the first time one is asked for, from the library context of
// their own that the crypto interface loads that provider into (MD4 comes
// from the same context).
#pragma once

struct evp_cipher_st;

// RC4; null when the legacy provider cannot be loaded.
const evp_cipher_st* CryptoLegacyRc4();
