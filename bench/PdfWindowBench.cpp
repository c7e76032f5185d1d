// PDF window streams against stdio on the same 64 MiB file:
//   PdfWindowNextByte  every byte through a window's NextByte, against
//                      getc_unlocked on a FILE with a 64 KiB buffer;
//   PdfWindowRead      4 KiB Read calls on a window, against fread of 4 KiB
//                      on a FILE with a 64 KiB buffer.
// The window is a stream-sized one (OpenWindow on the whole-file window, so
// 64 KiB refills under the file mutex) over the engine's stdio file object.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchPdfEngine.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/StdFileStream.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kFileBytes = 64u << 20;
constexpr int32_t kPiece = 4096;

struct PdfBenchFile {
    PdfBenchFile() : path("/tmp/orvia-pdf-window-bench-" + std::to_string(getpid()) + ".bin")
    {
        std::vector<uint8_t> bytes(kFileBytes);
        uint32_t seed = 7;
        for (size_t i = 0; i < bytes.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = uint8_t(seed >> 16);
            sum += bytes[i];
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            ok = std::fclose(f) == 0 && ok;
        }
        wide.assign(path.begin(), path.end());
        BenchStartPdfEngine();
    }
    ~PdfBenchFile()
    {
        DPKDestroy();
        std::remove(path.c_str());
    }
    std::string path;
    std::wstring wide;
    uint64_t sum = 0;
    bool ok = false;
};

const PdfBenchFile& File()
{
    static const PdfBenchFile file;
    return file;
}

// The whole-file window and a window over all of it, as a long stream
// object would open.
struct Windows {
    explicit Windows(CDPKStdFileStream& file)
    {
        whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(), nullptr,
                                       CDPKFileStream::kSmallCapacity);
        whole->AddRef();
        stream = static_cast<CDPKFileStream*>(whole->OpenWindow(0, int32_t(file.GetSize()), CDPKValue::Null()));
        stream->AddRef();
        stream->Reset();
    }
    ~Windows()
    {
        stream->Release();
        whole->Release();
    }
    CDPKFileStream* whole;
    CDPKFileStream* stream;
};

std::FILE* OpenRef(std::vector<char>& buffer)
{
    std::FILE* f = std::fopen(File().path.c_str(), "rb");
    if (f != nullptr)
        std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    return f;
}

void PdfWindowNextByteOurs(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        CDPKStdFileStream file(File().wide.c_str());
        Windows windows(file);
        CDPKFileStream* stream = windows.stream;
        uint64_t sum = 0;
        for (int c; (c = stream->NextByte()) != -1;)
            sum += uint64_t(c);
        // A copy: the loop's sum stays in a register.
        uint64_t result = sum;
        benchmark::DoNotOptimize(result);
        if (result != File().sum)
            state.SkipWithError("wrong bytes");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void PdfWindowNextByteRef(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        std::FILE* f = OpenRef(buffer);
        uint64_t sum = 0;
        for (int c; (c = getc_unlocked(f)) != EOF;)
            sum += uint64_t(c);
        std::fclose(f);
        // A copy: the loop's sum stays in a register.
        uint64_t result = sum;
        benchmark::DoNotOptimize(result);
        if (result != File().sum)
            state.SkipWithError("wrong bytes");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void PdfWindowReadOurs(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<uint8_t> piece(kPiece);
    for (auto _ : state) {
        CDPKStdFileStream file(File().wide.c_str());
        Windows windows(file);
        size_t total = 0;
        int32_t count = 0;
        while (windows.stream->Read(piece.data(), kPiece, &count) == 1)
            total += size_t(count);
        total += size_t(count);
        benchmark::DoNotOptimize(piece.data());
        if (total != kFileBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void PdfWindowReadRef(benchmark::State& state)
{
    if (!File().ok) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::vector<uint8_t> piece(kPiece);
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        std::FILE* f = OpenRef(buffer);
        size_t total = 0;
        for (size_t got; (got = std::fread(piece.data(), 1, kPiece, f)) > 0;)
            total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(piece.data());
        if (total != kFileBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

} // namespace

BENCHMARK(PdfWindowNextByteOurs)->Name("PdfWindowNextByte/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfWindowNextByteRef)->Name("PdfWindowNextByte/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfWindowReadOurs)->Name("PdfWindowRead/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfWindowReadRef)->Name("PdfWindowRead/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
