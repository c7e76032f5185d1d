/*
 * Generates an RSA key with OpenSSL, pulls out its numbers and lays them out as tag, length words,
 * then the numbers in the order of their lengths. All blocks come from one key, so what the
 * private block signs can be checked with either public one.
 */
#include "support/common/RsaKeyBlocks.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <string>

namespace {

std::vector<uint8_t> Param(EVP_PKEY* key, const char* name)
{
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        return {};
    // BN_bn2bin writes big-endian without leading zeros, so an exponent of 65537 takes 3 bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    BN_free(bn);
    return bytes;
}

void PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    // Least significant byte first: 256 becomes 00 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

RsaKeyBlocks MakeRsaKeyBlocks(int bits)
{
    RsaKeyBlocks blocks;
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
    if (key == nullptr)
        return blocks;
    const std::vector<uint8_t> n = Param(key, OSSL_PKEY_PARAM_RSA_N);
    const std::vector<uint8_t> e = Param(key, OSSL_PKEY_PARAM_RSA_E);
    const std::vector<uint8_t> d = Param(key, OSSL_PKEY_PARAM_RSA_D);
    EVP_PKEY_free(key);
    // The explicit length keeps the NUL in the tag; without it the string would stop after three
    // characters.
    const std::string privateTag("PRI\0", 4), publicTag("PUB\0", 4);
    blocks.privateBlock.assign(privateTag.begin(), privateTag.end());
    for (size_t length : {n.size(), e.size(), d.size(), size_t(0)})
        PutWord(blocks.privateBlock, static_cast<uint32_t>(length));
    Append(blocks.privateBlock, n);
    Append(blocks.privateBlock, e);
    Append(blocks.privateBlock, d);
    blocks.publicBlock.assign(publicTag.begin(), publicTag.end());
    // The third word, the private exponent's length, stays in place as zero; the short block below
    // drops one zero word, so its numbers start four bytes earlier.
    for (size_t length : {n.size(), e.size(), size_t(0), size_t(0)})
        PutWord(blocks.publicBlock, static_cast<uint32_t>(length));
    Append(blocks.publicBlock, n);
    Append(blocks.publicBlock, e);
    blocks.shortPublicBlock.assign(publicTag.begin(), publicTag.end());
    for (size_t length : {n.size(), e.size(), size_t(0)})
        PutWord(blocks.shortPublicBlock, static_cast<uint32_t>(length));
    Append(blocks.shortPublicBlock, n);
    Append(blocks.shortPublicBlock, e);
    blocks.modulus = n;
    return blocks;
}
