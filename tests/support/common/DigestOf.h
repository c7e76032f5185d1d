// Digests computed straight with the library, as expected values in tests.
#pragma once

#include <string>
#include <vector>

// name: "MD5", "SHA1", "SHA256", ...
std::vector<unsigned char> DigestOf(const char* name, const std::vector<unsigned char>& data);
std::string Base64Of(const std::vector<unsigned char>& data);
