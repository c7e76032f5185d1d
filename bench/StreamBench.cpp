// Stream library speed against plain library calls on the same data:
//   FileStreamRead        a 64 MiB file read sequentially in 4 KiB calls through
//                         the buffered file stream, against fread with a 64 KiB
//                         setvbuf buffer;
//   DeflateDecoratorRead  64 MiB of text read through the deflate decorator
//                         over a memory stream in 64 KiB calls (the piece size
//                         CopyStream uses), against zlib inflating the same
//                         compressed bytes into one buffer;
//   MD5                   64 MiB through the engine's MD5, against OpenSSL's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchFile.h"
#include "Engine/Base/MD5.h"
#include "Engine/Base/Stream/StreamFactory.h"

namespace ORVIA_UNITY_ID {

namespace {

// Compares buffered file reading, inflating and MD5 hashing with their plain library counterparts
// on one shared 64 MiB text. Text generates the data, Compressed and File derive the packed bytes
// and the disk file from it, and each is a function-local static built on first use. The
// benchmarks touch these before their loops, so building them is not timed. The reading and
// inflating loops also check how much arrived or how the stream ended, so a truncated run is
// reported as an error instead of a good time.
constexpr size_t kDataBytes = 64u << 20;
// 64 MiB is 16,384 of these pieces and 1,024 of the copy pieces below, so full reads end exactly
// on the last byte.
constexpr int64_t kReadPiece = 4096;
constexpr int64_t kCopyPiece = 65536;

// Word-like text with line breaks: compresses like a book does.
const std::vector<unsigned char>& Text()
{
    static const std::vector<unsigned char> text = [] {
        static const char* const words[] = {"the",   "reader", "turns", "a",  "page",    "of",    "her", "book",
                                            "while", "light",  "falls", "on", "chapter", "seven", "and", "rain"};
        std::vector<unsigned char> t;
        // The loop can pass the target by at most 7 bytes: at one byte short it may still add a
        // seven-letter word and its separator. The 16 spare bytes therefore rule out a
        // reallocation.
        t.reserve(kDataBytes + 16);
        uint32_t seed = 2024;
        while (t.size() < kDataBytes) {
            // A linear congruential generator with a fixed seed, wrapping at 32 bits, so each run
            // gets the same text. The low bits of such a generator repeat soonest, hence the
            // shifts below. The first step gives 131874305: shifted by 8 it is 515134, modulo 16
            // is 14, the word "and"; shifted by 20 it is 125, modulo 13 is 8, so a space follows.
            seed = seed * 1103515245u + 12345u;
            const char* w = words[(seed >> 8) % 16];
            t.insert(t.end(), w, w + std::strlen(w));
            t.push_back((seed >> 20) % 13 == 0 ? '\n' : ' ');
        }
        t.resize(kDataBytes);
        return t;
    }();
    return text;
}

const std::vector<unsigned char>& Compressed()
{
    static const std::vector<unsigned char> packed = [] {
        const auto& text = Text();
        // compressBound gives the worst-case size for the buffer; compress2 then replaces size
        // with the length really written, to which the buffer is cut.
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        std::vector<unsigned char> out(size);
        compress2(out.data(), &size, text.data(), static_cast<uLong>(text.size()), 6);
        out.resize(size);
        return out;
    }();
    return packed;
}

const BenchFile& File()
{
    static const BenchFile file("stream", Text());
    return file;
}

void FileStreamReadOurs(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the file");
        return;
    }
    const EosFileStreamParam param = {File().wide.c_str(), 0};
    std::vector<unsigned char> piece(kReadPiece);
    for (auto _ : state) {
        // Opening and releasing the stream are part of the timed work, as fopen and fclose are on
        // the reference side.
        IEosStream* s = nullptr;
        if (CreateStream(&s, kEosStreamFile, &param, kEosOpenRead) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        int64_t total = 0;
        int64_t got = 0;
        // The end of the file shows as a successful call with got at 0. An error also ends the
        // loop, and the total checked below tells the two apart.
        while (s->Read(piece.data(), kReadPiece, &got) == 0 && got > 0)
            total += got;
        ReleaseStream(&s);
        benchmark::DoNotOptimize(piece.data());
        if (total != static_cast<int64_t>(kDataBytes))
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataBytes));
}

void FileStreamReadRef(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<unsigned char> piece(kReadPiece);
    // Lives outside the loop because the C library uses it until fclose; it must outlast each file
    // it is given to.
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        std::FILE* f = std::fopen(File().path.c_str(), "rb");
        if (f == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        // glibc takes the size only together with a buffer of the caller's.
        std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
        size_t total = 0;
        size_t got;
        while ((got = std::fread(piece.data(), 1, kReadPiece, f)) > 0)
            total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(piece.data());
        if (total != kDataBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataBytes));
}

void DeflateDecoratorReadOurs(benchmark::State& state)
{
    auto& packed = const_cast<std::vector<unsigned char>&>(Compressed());
    std::vector<unsigned char> out(kDataBytes);
    for (auto _ : state) {
        const EosMemoryStreamParam memory = {packed.data(), static_cast<int64_t>(packed.size()),
                                             static_cast<int64_t>(packed.size())};
        EosDeflateStreamParam deflate = {nullptr, 0};
        IEosStream* s = nullptr;
        // The order is needed: the first call fills deflate.inner, which the second reads through
        // its parameter. If the first fails, the second is not tried.
        if (CreateStream(&deflate.inner, kEosStreamMemory, &memory, 0) != 0 ||
            CreateStream(&s, kEosStreamDeflate, &deflate, kEosOpenRead) != 0) {
            state.SkipWithError("create failed");
            break;
        }
        int64_t total = 0;
        int64_t got = 0;
        int result = 0;
        // Each piece lands behind the previous one, so out ends up holding the whole text. The
        // total is tested first, so no further read is made once all 64 MiB are in.
        while (total < static_cast<int64_t>(kDataBytes) &&
               (result = s->Read(out.data() + total, kCopyPiece, &got)) == 0 && got > 0)
            total += got;
        ReleaseStream(&s);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        // An early end of the data leaves result at 0 and shows only in the total, so both are
        // tested.
        if (result != 0 || total != static_cast<int64_t>(kDataBytes))
            state.SkipWithError("decoding failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataBytes));
}

void DeflateDecoratorReadRef(benchmark::State& state)
{
    const auto& packed = Compressed();
    std::vector<unsigned char> out(kDataBytes);
    for (auto _ : state) {
        // Zeroing the struct leaves the allocator fields null, which makes inflateInit use zlib's
        // default ones.
        z_stream z{};
        inflateInit(&z);
        z.next_in = const_cast<unsigned char*>(packed.data());
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // The output buffer has room for the whole text, so one Z_FINISH call can complete the
        // stream; any result but Z_STREAM_END means it did not.
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        if (result != Z_STREAM_END)
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataBytes));
}

void MD5Ours(benchmark::State& state)
{
    const auto& text = Text();
    unsigned char digest[16];
    for (auto _ : state) {
        MD5Digest(text.data(), static_cast<int64_t>(text.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataBytes));
}

void MD5Ref(benchmark::State& state)
{
    const auto& text = Text();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // EVP_Digest returns 1 on success. It sets up, hashes and finishes in one call, so its
        // context setup is timed too.
        if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
            state.SkipWithError("digest failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataBytes));
}

} // namespace

// Without UseRealTime the rates in this group rest on the CPU time of the benchmark thread, so
// time spent blocked on the disk does not count.
BENCHMARK(FileStreamReadOurs)->Name("FileStreamRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FileStreamReadRef)->Name("FileStreamRead/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateDecoratorReadOurs)->Name("DeflateDecoratorRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateDecoratorReadRef)->Name("DeflateDecoratorRead/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(MD5Ours)->Name("MD5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MD5Ref)->Name("MD5/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
