/*
 * Makes repeatable test bytes, growable memory streams and zlib data, and checks a stream against
 * a plain byte vector. The generators draw all their choices from the seed, so a failing run can
 * be repeated with the same one. Most helpers record a failed expectation and carry on, while the
 * model check stops at a mismatch, since later steps would compare states that have already
 * parted.
 */
#include "support/bytes/StreamFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "Engine/Base/EngineResult.h"

namespace {

// A linear congruential step modulo 2^32. The low 8 bits are dropped because in such a generator
// they repeat after short periods.
uint32_t Next(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

} // namespace

// The last word may pass n by up to 7 bytes, which the reserve covers, and is then cut off, so the
// result has exactly n bytes.
Bytes SampleText(size_t n, uint32_t seed)
{
    static const char* const words[] = {"the",    "reader",  "turns", "a",     "page",  "of", "book",
                                        "stream", "chapter", "and",   "light", "falls", "on", "text"};
    Bytes out;
    out.reserve(n + 16);
    uint32_t state = seed;
    while (out.size() < n) {
        const char* w = words[Next(&state) % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(Next(&state) % 11 == 0 ? '\n' : ' ');
    }
    out.resize(n);
    return out;
}

Bytes SampleNoise(size_t n, uint32_t seed)
{
    Bytes out(n);
    uint32_t state = seed;
    for (auto& b : out)
        b = static_cast<unsigned char>(Next(&state));
    return out;
}

// The stream is filled in write mode and then opened again in the mode asked for. It is allocated
// with new and not released here.
CEosDynamicMemoryStream* MakeGrowable(const Bytes& content, int mode)
{
    auto* s = new CEosDynamicMemoryStream();
    EXPECT_EQ(s->Open(kEosOpenWrite), EngineResult::kOk);
    if (!content.empty()) {
        EXPECT_EQ(s->Write(content.data(), static_cast<int64_t>(content.size())), EngineResult::kOk);
    }
    EXPECT_EQ(s->Open(mode), EngineResult::kOk);
    return s;
}

Bytes ReadAll(IEosStream* stream, int64_t piece)
{
    Bytes out;
    Bytes buffer(static_cast<size_t>(piece));
    for (;;) {
        // Starting at -1 ends the loop even if a stream reports success without setting the count.
        // The end of the data is a successful read of 0 bytes.
        int64_t got = -1;
        const int result = stream->Read(buffer.data(), piece, &got);
        EXPECT_EQ(result, EngineResult::kOk);
        if (result != EngineResult::kOk || got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

Bytes ContentOf(IEosStream* growable)
{
    EXPECT_EQ(growable->Open(kEosOpenRead), EngineResult::kOk);
    return ReadAll(growable);
}

// Mirrors each random operation in a vector and a position. maxSize must be above zero because it
// serves as a modulus below.
void CheckAgainstByteModel(IEosStream* s, uint32_t seed, int steps, int64_t maxSize)
{
    using EngineResult::kOk;
    Bytes model;
    int64_t position = 0;
    uint32_t state = seed;
    auto next = [&state](uint64_t range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int64_t>(((static_cast<uint64_t>(state) << 16) ^ (state >> 4)) % range);
    };
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        switch (next(4)) {
        case 0: { // write at the position
            int64_t length = next(90000) + 1;
            // Clips the write to the limit: with maxSize 100 and position 90, a length of 50
            // becomes 10. At position 100 nothing is left and the write is skipped.
            if (position + length > maxSize)
                length = maxSize - position;
            if (length <= 0)
                break;
            const Bytes data = SampleNoise(static_cast<size_t>(length), state);
            ASSERT_EQ(s->Write(data.data(), length), kOk);
            // A write inside the content must not shrink it. With 100 bytes and position 40, 30
            // bytes leave the size at 100, while 80 bytes raise it to 120.
            if (model.size() < static_cast<size_t>(position + length))
                model.resize(static_cast<size_t>(position + length));
            std::memcpy(model.data() + position, data.data(), data.size());
            position += length;
            break;
        }
        case 1: { // seek anywhere, also past the end
            // Targets reach up to 99 bytes past the end. The end itself is allowed; beyond it the
            // seek must fail and leave the position alone, which the Tell check below confirms.
            const int64_t target = next(model.size() + 100);
            const int result = s->Seek(target, kEosSeekBegin);
            if (target <= static_cast<int64_t>(model.size())) {
                ASSERT_EQ(result, kOk);
                position = target;
            } else {
                ASSERT_NE(result, kOk);
            }
            break;
        }
        case 2: { // read at the position
            const int64_t want = next(150000);
            // The extra byte keeps the buffer non-empty when the wanted length is 0.
            Bytes buffer(static_cast<size_t>(want) + 1);
            int64_t got = 0;
            ASSERT_EQ(s->Read(buffer.data(), want, &got), kOk);
            // A read near the end comes back short: 100 bytes, position 80 and a request for 50
            // give 20. The position never passes the size, so this is not negative.
            const int64_t expected = std::min<int64_t>(want, static_cast<int64_t>(model.size()) - position);
            ASSERT_EQ(got, expected);
            ASSERT_EQ(std::memcmp(buffer.data(), model.data() + position, static_cast<size_t>(got)), 0);
            position += got;
            break;
        }
        default: { // change the size
            const int64_t size = next(static_cast<uint64_t>(maxSize));
            ASSERT_EQ(s->SetSize(size), kOk);
            // Growth must appear as zero bytes. Shrinking pulls the position back, so 70 becomes
            // 40 at size 40, while growing leaves it in place.
            model.resize(static_cast<size_t>(size), 0);
            position = std::min<int64_t>(position, size);
            break;
        }
        }
        ASSERT_EQ(s->GetSize(), static_cast<int64_t>(model.size()));
        ASSERT_EQ(s->Tell(), position);
    }
    // The full comparison also covers bytes that the random reads did not reach.
    ASSERT_EQ(s->SeekToBegin(), kOk);
    EXPECT_TRUE(ReadAll(s, 70000) == model);
}

// Raw leaves out the zlib header and checksum. The buffer holds the worst case, so one call must
// reach the end of the stream.
Bytes ZlibDeflate(const Bytes& plain, bool raw, int level)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, plain.size()) + 16);
    z.next_in = const_cast<unsigned char*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Succeeds just when the stream's end is reached. Truncated input stops with Z_BUF_ERROR and
// returns false, with the bytes decoded so far left in plain.
bool ZlibInflate(const Bytes& packed, bool raw, Bytes* plain)
{
    z_stream z{};
    if (inflateInit2(&z, raw ? -15 : 15) != Z_OK)
        return false;
    plain->clear();
    z.next_in = const_cast<unsigned char*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    unsigned char buffer[16384];
    int result;
    do {
        z.next_out = buffer;
        z.avail_out = sizeof(buffer);
        result = inflate(&z, Z_NO_FLUSH);
        plain->insert(plain->end(), buffer, buffer + (sizeof(buffer) - z.avail_out));
    } while (result == Z_OK);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}
