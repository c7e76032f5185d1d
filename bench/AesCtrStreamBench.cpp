// AesCtrStreamRead: a 64 MiB encrypted part in a file (a 16-byte IV, then
// the ciphertext), read through the type-6 stream over the file stream,
// against pread of the same file into the buffer and the library's
// AES-128-CTR decrypting it there in place. Both deliver the plaintext
// 64 KiB at a time into one buffer of the caller's.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "BenchFile.h"
#include "Engine/Base/Stream/StreamFactory.h"

namespace ORVIA_UNITY_ID {

namespace {

// The IV takes the file's first 16 bytes, so plaintext byte n comes from file offset 16 + n.
constexpr size_t kIvSize = 16;
// 67,108,864 bytes, which is exactly 1,024 pieces of kPiece. If this stops being a multiple of
// kPiece, the last read of a pass comes back shorter than the others.
constexpr size_t kPlainSize = 64u << 20;
constexpr size_t kPiece = 65536;
const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// The stored part, written once to a file.
const BenchFile& Part()
{
    // Built on the first call. Both benchmarks call Part() ahead of their timed loops, so making
    // the file is not measured.
    static const BenchFile part("aes", [] {
        std::vector<unsigned char> bytes(kIvSize + kPlainSize);
        // The fixed seed repeats the same bytes from run to run. They serve directly as IV and
        // ciphertext, because CTR decryption accepts any bytes; there is no known plaintext, so
        // the benchmarks check lengths and not contents.
        std::mt19937 gen(42);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(gen());
        return bytes;
    }());
    return part;
}

void AesCtrStreamRead_ours(benchmark::State& state)
{
    if (!Part().ok) {
        state.SkipWithError("cannot write the part");
        return;
    }
    std::vector<unsigned char> out(kPiece);
    // Opening the file and setting up the cipher belong to the measured work, and each pass starts
    // again from the beginning of the part.
    for (auto _ : state) {
        IEosStream* file = nullptr;
        const EosFileStreamParam fileParam{Part().wide.c_str(), 1};
        if (CreateStream(&file, kEosStreamFile, &fileParam, kEosOpenRead) != 0) {
            state.SkipWithError("file stream");
            return;
        }
        const EosODMStreamParam param{file, kKey, 16, L"AES-128-CTR", 1};
        IEosStream* reader = nullptr;
        if (CreateStream(&reader, kEosStreamODM, &param, kEosOpenRead) != 0) {
            state.SkipWithError("cipher stream");
            return;
        }
        int64_t total = 0;
        // A failed read and the end of the stream both leave this loop; the total checked below
        // tells a complete pass from a broken one.
        for (;;) {
            int64_t got = 0;
            if (reader->Read(out.data(), kPiece, &got) != 0 || got == 0)
                break;
            total += got;
            benchmark::DoNotOptimize(out.data());
        }
        ReleaseStream(&reader);
        if (total != static_cast<int64_t>(kPlainSize)) {
            state.SkipWithError("short read");
            return;
        }
    }
    // The rate counts delivered plaintext, without the 16 bytes of IV.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPlainSize));
}

void AesCtrStreamRead_ref(benchmark::State& state)
{
    if (!Part().ok) {
        state.SkipWithError("cannot write the part");
        return;
    }
    std::vector<unsigned char> out(kPiece);
    // Fetched once, so looking up the algorithm is not timed; the context is made anew in each
    // pass. Errors inside the loop break rather than return, so that the cipher is still freed at
    // the end.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    for (auto _ : state) {
        const int fd = open(Part().path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open");
            break;
        }
        unsigned char iv[kIvSize];
        bool ok = pread(fd, iv, kIvSize, 0) == static_cast<ssize_t>(kIvSize);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // A short IV read leaves ok false, which skips both this call and the read loop but still
        // reaches the cleanup.
        ok = ok && EVP_DecryptInit_ex2(ctx, cipher, kKey, iv, nullptr) == 1;
        size_t total = 0;
        while (ok) {
            // The context carries the CTR counter from piece to piece, so the pieces must be read
            // in file order: offsets 16, 65552, 131088 and so on.
            const ssize_t got = pread(fd, out.data(), kPiece, static_cast<off_t>(kIvSize + total));
            if (got <= 0) {
                // Zero is the end of the file and keeps ok true; a negative result is a read
                // error.
                ok = got == 0;
                break;
            }
            int n = 0;
            // EVP allows the output to be the very same buffer as the input. CTR adds no padding,
            // so n must equal got and no final call is needed.
            ok = EVP_DecryptUpdate(ctx, out.data(), &n, out.data(), static_cast<int>(got)) == 1 && n == got;
            total += static_cast<size_t>(got);
            benchmark::DoNotOptimize(out.data());
        }
        EVP_CIPHER_CTX_free(ctx);
        close(fd);
        if (!ok || total != kPlainSize) {
            state.SkipWithError("short read");
            break;
        }
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPlainSize));
}

} // namespace

BENCHMARK(AesCtrStreamRead_ours)->Name("AesCtrStreamRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AesCtrStreamRead_ref)->Name("AesCtrStreamRead/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
