// PdfFlateChain: 64 MiB of decoded stream data, two thirds page content and
// one third cross-reference rows with the PNG Up predictor (Predictor 12,
// Columns 5, as PDF writers make them), stored Flate-compressed in a file in
// memory. Ours opens every stream object with OpenDecoded and reads it in
// 64 KiB pieces; the reference inflates the same bytes with zlib in one call
// per stream and undoes the predictor row by row with the engine's PNG row
// function.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Engine/Filter/Predictor.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// A target, not an exact size: the file builder adds whole streams until this much decoded data is
// reached, so the total runs a little over.
constexpr size_t kTotalBytes = 64u << 20;
// Exactly two read pieces of 65536 bytes, so the end of a content stream falls on a piece
// boundary.
constexpr size_t kContentStreamBytes = 128u << 10;
// With 5 columns a stream holds 500000 plain bytes, or 600000 once each row carries its predictor
// tag.
constexpr size_t kXrefRows = 100000;
constexpr int kXrefColumns = 5;
constexpr int32_t kPiece = 65536;

// Where one compressed stream lies in the file's bytes. The decoded size is the plain data after
// the predictor is undone, without the tag bytes.
struct StreamInfo {
    int32_t offset;
    int32_t length;
    size_t decoded;
    bool predicted;
};

// A linear congruential generator with a fixed start, so the benchmark needs no input file. The
// low bits of such a state repeat quickly (the lowest one just alternates), which is why Next
// drops eight of them before callers take a remainder.
struct Random {
    uint32_t state = 12345;
    uint32_t Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// Appends randomly chosen page operators until the length is reached. The text only has to
// compress like page content; it is never interpreted, so the operators need not balance across
// lines.
std::string ContentStream(Random& random, size_t length)
{
    static const char* fonts[] = {"/F1", "/F2", "/F5", "/F12"};
    static const char* words[] = {"the", "stream", "object", "reader", "(page)", "of", "PDF", "and", "filters"};
    std::string out;
    // The longest formatted piece is the text line's start, such as "BT /F12 11.99 Tf 599.99
    // 799.99 Td [(", at 36 characters.
    char number[64];
    while (out.size() < length) {
        switch (random.Next() % 4) {
        case 0:
            std::snprintf(number, sizeof number, "BT %s %.2f Tf %u.%02u %u.%02u Td [(", fonts[random.Next() % 4],
                          8 + (random.Next() % 400) / 100.0, random.Next() % 600, random.Next() % 100,
                          random.Next() % 800, random.Next() % 100);
            out += number;
            // Each word is followed by a closing parenthesis, a kerning number and a new opening
            // one, so the array always ends inside an open string that the tail closes:
            // [(the)-120(of)-7()]TJ.
            for (uint32_t i = 0, n = 2 + random.Next() % 6; i < n; ++i) {
                out += words[random.Next() % 9];
                std::snprintf(number, sizeof number, ")-%u(", random.Next() % 500);
                out += number;
            }
            out += ")]TJ ET\n";
            break;
        case 1:
            std::snprintf(number, sizeof number, "%u.%u %u.%u m %u.%u %u.%u l S\n", random.Next() % 600,
                          random.Next() % 10, random.Next() % 800, random.Next() % 10, random.Next() % 600,
                          random.Next() % 10, random.Next() % 800, random.Next() % 10);
            out += number;
            break;
        case 2:
            out += "q 1 0 0 1 72 720 cm 0 g 0 G\n";
            break;
        default:
            std::snprintf(number, sizeof number, "/Im%u Do Q\n", random.Next() % 40);
            out += number;
            break;
        }
    }
    // The last operator usually overshoots, so it is cut wherever the length falls. Every content
    // stream then has the same decoded size.
    out.resize(length);
    return out;
}

// Cross-reference rows (type, 3-byte offset, generation) with offsets that
// grow, filtered with PNG Up: each row a tag byte 2 and its differences.
std::vector<uint8_t> XrefRows(Random& random, std::vector<uint8_t>& plain)
{
    // Built unfiltered first, because the Up filter needs the plain bytes of the row above.
    std::vector<uint8_t> rows(kXrefRows * kXrefColumns);
    uint32_t offset = 15;
    for (size_t r = 0; r < kXrefRows; ++r) {
        uint8_t* row = rows.data() + r * kXrefColumns;
        bool inStream = random.Next() % 3 == 0;
        row[0] = inStream ? 2 : 1;
        // For an object in an object stream the value is a small stream number and the running
        // offset stays put. Otherwise the offset advances by 100 to 3099 and the row stores its
        // low 24 bits, high byte first.
        uint32_t value = inStream ? random.Next() % 500 : (offset += 100 + random.Next() % 3000);
        row[1] = uint8_t(value >> 16);
        row[2] = uint8_t(value >> 8);
        row[3] = uint8_t(value);
        row[4] = inStream ? uint8_t(r % 100) : 0;
    }
    // The caller sums these plain bytes, since that is what both sides must arrive at after
    // undoing the predictor.
    plain = rows;
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> zero(kXrefColumns, 0);
    uint8_t out[kXrefColumns];
    for (size_t r = 0; r < kXrefRows; ++r) {
        // The first row has no row above, and PNG filtering takes it as zeros.
        const uint8_t* previous = r == 0 ? zero.data() : rows.data() + (r - 1) * kXrefColumns;
        // Filter type 2 stores each byte minus the one above it, modulo 256: 200 under 190 becomes
        // 10, and 5 under 250 becomes 11. The input is the plain row above, not the filtered one.
        Predictor::PngApply(2, out, rows.data() + r * kXrefColumns, previous, kXrefColumns, 1);
        filtered.push_back(2);
        filtered.insert(filtered.end(), out, out + kXrefColumns);
    }
    return filtered;
}

std::vector<uint8_t> Compress(const uint8_t* data, size_t length)
{
    // The worst-case size gives compress2 enough room. The variable goes in as capacity and comes
    // back as the real length, to which the buffer is then cut.
    uLongf size = compressBound(uLong(length));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data, uLong(length), 6);
    out.resize(size);
    return out;
}

// Builds the file in memory, together with the position of each stream and the checksum of all
// plain bytes. The object text around the data is mere packing: both sides find streams through
// the recorded offsets and lengths, so the repeated object number and the zero Length are not
// consulted.
struct ChainBenchFile {
    ChainBenchFile()
    {
        Random random;
        std::vector<uint8_t> file;
        size_t contentTotal = 0;
        size_t xrefTotal = 0;
        auto add = [&](const std::vector<uint8_t>& compressed, size_t decoded, bool predicted, uint64_t decodedSum) {
            const char* header = "1 0 obj\n<< /Length 0 >>\nstream\n";
            file.insert(file.end(), header, header + std::strlen(header));
            // Must come after the header is appended and before the data, when the file's size is
            // the offset of the first compressed byte. The header has 31 characters, so the first
            // stream starts at 31.
            streams.push_back({int32_t(file.size()), int32_t(compressed.size()), decoded, predicted});
            file.insert(file.end(), compressed.begin(), compressed.end());
            const char* trailer = "\nendstream\nendobj\n";
            file.insert(file.end(), trailer, trailer + std::strlen(trailer));
            sum += decodedSum;
        };
        while (contentTotal + xrefTotal < kTotalBytes) {
            // Keeps the plain data near two parts content to one part rows. The first content
            // stream (131072 bytes) lets in a row stream of 500000; the next one waits until
            // content exceeds 1000000, which takes eight content streams in all.
            if (xrefTotal * 2 < contentTotal) {
                std::vector<uint8_t> plain;
                std::vector<uint8_t> filtered = XrefRows(random, plain);
                uint64_t s = 0;
                for (uint8_t b : plain)
                    s += b;
                add(Compress(filtered.data(), filtered.size()), plain.size(), true, s);
                xrefTotal += plain.size();
            } else {
                std::string text = ContentStream(random, kContentStreamBytes);
                uint64_t s = 0;
                for (char c : text)
                    s += uint8_t(c);
                add(Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size()), text.size(), false, s);
                contentTotal += text.size();
            }
        }
        // Counts plain bytes, so the throughput of both sides refers to the output and leaves out
        // the predictor tags.
        decodedBytes = contentTotal + xrefTotal;
        bytes = std::move(file);
    }
    std::vector<uint8_t> bytes;
    std::vector<StreamInfo> streams;
    uint64_t sum = 0;
    size_t decodedBytes = 0;
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timing loops
// so that generating and compressing are not measured.
const ChainBenchFile& File()
{
    static const ChainBenchFile file;
    return file;
}

void PdfFlateChainOurs(benchmark::State& state)
{
    const ChainBenchFile& data = File();
    CPdfDocumentDouble doc;
    MemoryFileOp memory(data.bytes);
    CDPKFileStream* whole = CDPKFileStream::Create(&doc, &memory, 0, -1, int32_t(data.bytes.size()), CDPKValue::Null(),
                                                   nullptr, CDPKFileStream::kSmallCapacity);
    // The reference taken here is given back by the Release at the end, after the timing loop.
    whole->AddRef();
    CDPKValue content = doc.Dict({{"Filter", doc.NameValue("FlateDecode")}});
    // These parameters make the decoder undo the Up rows. Without them the tag bytes and
    // differences would reach the sum and the check would fail.
    CDPKValue xref = doc.Dict({{"Type", doc.NameValue("XRef")},
                               {"Filter", doc.NameValue("FlateDecode")},
                               {"DecodeParms", doc.Dict({{"Predictor", PdfInteger(12)}, {"Columns", PdfInteger(5)}})}});
    std::vector<CDPKValue> objects;
    // The stream objects are made once, outside the timing; an iteration measures opening, reading
    // and closing their decoders. Streams of one kind share a dictionary.
    for (const StreamInfo& info : data.streams) {
        CDPKValue stream;
        CDPKStream::CreateFromParser(stream, &doc, 1, 1, 0, info.predicted ? xref : content, whole, info.offset,
                                     info.length);
        objects.push_back(stream);
    }
    std::vector<uint8_t> piece(kPiece);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const CDPKValue& object : objects) {
            CDPKByteStream* decoded = static_cast<CDPKStream*>(object.GetObject())->OpenDecoded();
            decoded->Reset();
            int32_t count = 0;
            // A short read marks the end. A row stream of 500000 bytes ends with its eighth read,
            // of 41248 bytes; a content stream fills two pieces exactly and needs a third read
            // that returns nothing.
            for (;;) {
                decoded->Read(piece.data(), kPiece, &count);
                for (int32_t i = 0; i < count; ++i)
                    sum += piece[size_t(i)];
                if (count < kPiece)
                    break;
            }
            decoded->Restore();
            decoded->Release();
        }
        uint64_t result = sum;
        benchmark::DoNotOptimize(result);
        // Checks the output on every iteration, so a decoder that drops or alters bytes is
        // reported and not merely timed.
        if (result != data.sum)
            state.SkipWithError("wrong bytes");
    }
    // The objects were created over the whole-file stream, so they go before this function's
    // reference to it.
    objects.clear();
    whole->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedBytes));
}

void PdfFlateChainRef(benchmark::State& state)
{
    const ChainBenchFile& data = File();
    std::vector<uint8_t> inflated;
    std::vector<uint8_t> rows;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const StreamInfo& info : data.streams) {
            // A predicted stream inflates to more than its plain size, one tag per row: 500000 / 5
            // * 6 = 600000 bytes.
            size_t raw = info.predicted ? info.decoded / kXrefColumns * (kXrefColumns + 1) : info.decoded;
            inflated.resize(raw);
            // Capacity on the way in, the number of bytes inflated on the way out; the row count
            // below uses the latter.
            uLongf size = uLongf(raw);
            uncompress(inflated.data(), &size, data.bytes.data() + info.offset, uLong(info.length));
            const uint8_t* out = inflated.data();
            size_t outLength = size;
            if (info.predicted) {
                const size_t rowCount = size / (kXrefColumns + 1);
                rows.resize(rowCount * kXrefColumns);
                const uint8_t zero[kXrefColumns] = {};
                for (size_t r = 0; r < rowCount; ++r) {
                    uint8_t* row = rows.data() + r * kXrefColumns;
                    const uint8_t* in = inflated.data() + r * (kXrefColumns + 1);
                    // Copies the row without its tag, as PngUndo works in place. Rows must go from
                    // first to last, because each is restored from the finished row before it.
                    std::memcpy(row, in + 1, kXrefColumns);
                    Predictor::PngUndo(in[0], row, r == 0 ? zero : row - kXrefColumns, kXrefColumns, 1);
                }
                out = rows.data();
                outLength = rows.size();
            }
            // Adds up every byte as the engine's side does, so the cost of summing is in both
            // figures.
            for (size_t i = 0; i < outLength; ++i)
                sum += out[i];
        }
        uint64_t result = sum;
        benchmark::DoNotOptimize(result);
        if (result != data.sum)
            state.SkipWithError("wrong bytes");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.decodedBytes));
}

} // namespace

BENCHMARK(PdfFlateChainOurs)->Name("PdfFlateChain/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfFlateChainRef)->Name("PdfFlateChain/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
