// The password checks of the standard security handler. Each takes the
// Encrypt dictionary's byte strings and a candidate password, answers
// whether the password opens the file, and leaves the file key it derived in
// keyOut (kDPKFileKeySize bytes, zeroed first). After a failed check keyOut
// holds the last candidate key, which must not be used.
//
// RC4 revisions: 2 (40-bit key, one RC4 pass over U) and 3/4 (50 MD5 rounds,
// 20 RC4 passes). AES-256: the revision-5 form with one SHA-256 each, or the
// iterated hash of revision 6.
#pragma once

#include <cstdint>

#include "Engine/Base/ByteReader.h"

constexpr int kDPKFileKeySize = 32;
constexpr int kDPKPaddingSize = 32;

// The 32-byte padding that fills a password up to 32 bytes.
extern const uint8_t kDPKPasswordPadding[kDPKPaddingSize];

// pad(password): its first 32 bytes, followed by the start of the padding
// when it is shorter.
void DPKPadPassword(CByteSpan password, uint8_t out[kDPKPaddingSize]);

// Revision 2. O and U need 32 bytes.
bool DPKCheckUserPasswordR2(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut);
bool DPKCheckOwnerPasswordR2(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut);

// Revisions 3 and 4, with a key of keyBits / 8 bytes (1 to 16; a longer key
// is cut to the 16 bytes of the digest, a shorter one fails). O needs 32
// bytes, U 16. encryptMetadata false adds FF FF FF FF to the key's hash.
bool DPKCheckUserPassword(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut,
                          int keyBits, bool encryptMetadata);
bool DPKCheckOwnerPassword(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut,
                           int keyBits, bool encryptMetadata);

// AES-256, revision 5, or 6 when iterated is set. O and U need 48 bytes
// (hash, validation salt at bytes 32-39, key salt at bytes 40-47; bytes
// past them are ignored); OE and UE, the file key encrypted under the owner
// and user keys, 32. The password is used as given (revision 6 takes its
// first 127 bytes).
bool DPKCheckUserPasswordAES256(CByteSpan u, CByteSpan ue, CByteSpan password, uint8_t* keyOut, int keyBits,
                                bool iterated = false);
bool DPKCheckOwnerPasswordAES256(CByteSpan o, CByteSpan u, CByteSpan oe, CByteSpan password, uint8_t* keyOut,
                                 int keyBits, bool iterated = false);
