// Obfuscated fonts of an EPUB package. META-INF/encryption.xml may name a
// font file as obfuscated by one of two methods, both a XOR of the file's
// first bytes with a key made from the package's identifier:
// - the IDPF method: the first 1,040 bytes with the SHA-1 digest of the
//   unique identifier, white space removed (UTF-8);
// - the older method: the first 1,024 bytes with the 16 bytes of the
//   identifier's UUID ("urn:uuid:" and dashes taken off).
// The key is the identifier's, so a wrong one cannot be told from the key
// itself: a result is taken only when it begins as a font file does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/PackageRecords.h"

// The method of an EncryptionMethod's Algorithm, kNone for any other.
int FontMethodOf(const CWideString& algorithm);

// The bytes covered by a method's XOR: 1,040 or 1,024; 0 for kNone.
size_t ObfuscatedLength(int method);

// The key a method makes from an identifier: 20 bytes for kIdpf (SHA-1 of
// the identifier without white space), 16 for kLegacy (the UUID's bytes).
// 0 when the identifier gives no key (empty, not a UUID, digest failed).
size_t MakeFontKey(int method, const CWideString& identifier, uint8_t key[20]);

// XORs the first min(length, count) bytes with the key, repeated.
void XorFontPrefix(uint8_t* bytes, size_t length, const uint8_t* key, size_t keyLength, size_t count);

// Whether the bytes begin as a font file the font cache reads: TrueType,
// OpenType, a TrueType collection, WOFF or WOFF2.
bool LooksLikeFont(const uint8_t* bytes, size_t length);
