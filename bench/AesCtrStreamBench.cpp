// AesCtrStreamRead: a 64 MiB encrypted part read through the type-6 stream
// over a memory stream, against the library's AES-128-CTR over the same
// buffer. Both deliver the plaintext 64 KB at a time into one buffer.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <vector>

#include "Engine/Base/Stream/StreamFactory.h"

namespace {

constexpr size_t kPlainSize = 64u << 20;
constexpr size_t kPiece = 65536;
const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// The stored part: a 16-byte IV, then the ciphertext.
const std::vector<unsigned char>& StoredPart()
{
    static const std::vector<unsigned char> stored = [] {
        std::vector<unsigned char> part(16 + kPlainSize);
        std::mt19937 gen(42);
        for (auto& b : part)
            b = static_cast<unsigned char>(gen());
        return part;
    }();
    return stored;
}

void AesCtrStreamRead_ours(benchmark::State& state)
{
    const std::vector<unsigned char>& stored = StoredPart();
    std::vector<unsigned char> out(kPiece);
    for (auto _ : state) {
        IEosStream* memory = nullptr;
        const EosMemoryStreamParam memoryParam{const_cast<unsigned char*>(stored.data()),
                                               static_cast<int64_t>(stored.size()),
                                               static_cast<int64_t>(stored.size())};
        if (CreateStream(&memory, kEosStreamMemory, &memoryParam, kEosOpenNone) != 0) {
            state.SkipWithError("memory stream");
            return;
        }
        const EosODMStreamParam param{memory, kKey, 16, L"AES-128-CTR", 1};
        IEosStream* reader = nullptr;
        if (CreateStream(&reader, kEosStreamODM, &param, kEosOpenRead) != 0) {
            state.SkipWithError("cipher stream");
            return;
        }
        int64_t total = 0;
        for (;;) {
            int64_t got = 0;
            if (reader->Read(out.data(), kPiece, &got) != 0 || got == 0)
                break;
            total += got;
            benchmark::DoNotOptimize(out.data());
        }
        if (total != static_cast<int64_t>(kPlainSize))
            state.SkipWithError("short read");
        ReleaseStream(&reader);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPlainSize));
}

void AesCtrStreamRead_ref(benchmark::State& state)
{
    const std::vector<unsigned char>& stored = StoredPart();
    std::vector<unsigned char> out(kPiece);
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    for (auto _ : state) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex2(ctx, cipher, kKey, stored.data(), nullptr);
        for (size_t pos = 16; pos < stored.size(); pos += kPiece) {
            int n = 0;
            EVP_DecryptUpdate(ctx, out.data(), &n, stored.data() + pos, static_cast<int>(kPiece));
            benchmark::DoNotOptimize(out.data());
        }
        EVP_CIPHER_CTX_free(ctx);
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPlainSize));
}

} // namespace

BENCHMARK(AesCtrStreamRead_ours)->Name("AesCtrStreamRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AesCtrStreamRead_ref)->Name("AesCtrStreamRead/ref")->Unit(benchmark::kMillisecond);
