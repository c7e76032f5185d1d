// The names of the engine's cryptographic algorithm codes and the page-object
// kind words that security segments list as their components.
#pragma once

class CWideString;

enum XEKCryptoClass { kXEKCryptoNone = 0, kXEKCryptoDigest = 1, kXEKCryptoCipher = 2, kXEKCryptoSignature = 3 };

// 1 with the name of a code 1-7 ("MD5" ... "RSA") in out; 0 (out unchanged)
// for any other code.
int GetCryptoAlgorithmName(int code, CWideString& out);
// The code's class; 0 for code 0 and every code above 7.
int GetCryptoAlgorithmClass(int code);
// 1 when the name is one of the nine kind words ("Text", "Path", "Image",
// "Media", "Audio", "Video", "Table", "Attachment", "Form"), letter case
// counting; else 0.
int IsPageObjectKind(const wchar_t* name);
