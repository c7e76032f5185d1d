/*
 * Wraps OpenSSL's one-shot digest and Base64 calls; a failed digest comes back empty.
 */
#include "support/common/DigestOf.h"

#include <openssl/evp.h>

std::vector<unsigned char> DigestOf(const char* name, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md || EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1)
        length = 0;
    EVP_MD_free(md);
    out.resize(length);
    return out;
}

std::string Base64Of(const std::vector<unsigned char>& data)
{
    // Room for the NUL that EVP_EncodeBlock adds: 4 bytes need 8 + 1, cut back to 8 below.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}
