// The part cipher decorator (AES-128 in counter mode) reading a hostile part.
// Header: a flag byte (bit 0: the part's first 16 bytes are its IV; bits 1-7:
// the rest is laid down that many times more, so that a small input makes a
// part of several 64 KB blocks), the 16-byte key, then the stream script; the
// rest makes the part, held by a memory stream. OpenSSL's own AES-128-CTR over the same bytes is the reference.
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/StreamDrive.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kIvSize = 16;

StreamDrive::Reference Decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& part, bool ivInStream)
{
    StreamDrive::Reference ref;
    uint8_t iv[kIvSize] = {};
    size_t start = 0;
    if (ivInStream) {
        // A part too short to hold its IV has no content at all.
        if (part.size() < kIvSize)
            return ref;
        std::memcpy(iv, part.data(), kIvSize);
        start = kIvSize;
    }
    ref.bytes.resize(part.size() - start);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    FUZZ_CHECK(ctx != nullptr);
    int n = 0;
    FUZZ_CHECK(EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key.data(), iv) == 1);
    FUZZ_CHECK(EVP_EncryptUpdate(ctx, ref.bytes.data(), &n, part.data() + start, int(part.size() - start)) == 1);
    EVP_CIPHER_CTX_free(ctx);
    ref.complete = true;
    return ref;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t flags = in.Byte();
    bool ivInStream = flags & 1;
    std::vector<uint8_t> key = in.Take(16);
    key.resize(16, 0);
    std::vector<uint8_t> script = StreamDrive::ReadScript(in);
    std::vector<uint8_t> part;
    for (int copies = 1 + (flags >> 1); copies > 0; --copies)
        part.insert(part.end(), in.Rest(), in.Rest() + in.Left());
    StreamDrive::Reference reference = Decrypt(key, part, ivInStream);

    uint8_t none = 0;
    IEosStream* inner =
        CEosMemoryStream::Create(part.empty() ? &none : part.data(), int64_t(part.size()), int64_t(part.size()));
    FUZZ_CHECK(inner != nullptr);
    EosODMStreamParam param{inner, key.data(), 16, L"AES-128-CTR", uint8_t(ivInStream ? 1 : 0)};
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, kEosStreamODM, &param, kEosOpenRead) != 0)
        return 0;
    StreamDrive::Run(stream, script, reference);
    ReleaseStream(&stream);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
