// Small helpers of the PDF engine.
#pragma once

// A malloc'd copy of a NUL-terminated byte string, terminator included; null
// for null or when memory runs out. Freed with free().
char* DPKStrDup(const char* text);

// True when the codec library can make a decoder or an encoder for the codec
// number (0-254); each number is asked once and the answer remembered.
// Numbers outside 0-254 are not codecs.
bool DPKIsCodecAvailable(int number);
