// DPKMd5: the MD5 digest the PDF engine's password checks, object keys and
// document save use, over the engine's own MD5.
#pragma once

#include <cstdint>

// The 16-byte MD5 digest of length bytes of data into out. out may be the
// same buffer as data (the repeated hashing of the password checks relies on
// it). False, with nothing written, for null data with a positive length, a
// negative length or a null out.
bool DPKMd5(const uint8_t* data, int64_t length, uint8_t* out);
