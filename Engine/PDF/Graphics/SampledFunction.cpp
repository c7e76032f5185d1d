/*
 * Turns a stream of packed samples into a table of doubles and interpolates between its grid
 * points. Load checks the dictionary, works out the strides and lets ReadSamples fill the table,
 * then charges what was stored to the budget in DPKFunctionLoad. Evaluate converts each input to a
 * grid position and passes one or two inputs to EvaluateLine or EvaluateSquare; more inputs go
 * through a general loop over the corners of the grid cell. Results are mapped through Decode and
 * then clamped to the range.
 */
#include "Engine/PDF/Graphics/SampledFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

constexpr int kMaxBitsPerSample = 32;

// Reads bits most significant first from bytes; a byte past the end reads
// as 0, which the caller never asks for.
class CSampleBits {
public:
    // Keeps a reference only, so the bytes must outlive the reader.
    explicit CSampleBits(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    uint32_t Next(int bits)
    {
        // Fewer than 32 bits are pending whenever a byte is added, so the 64-bit buffer has room.
        // Older bits stay above the pending ones and are masked off. With 12-bit samples and bytes
        // AB CD EF, the first call loads two bytes and returns ABC; the second adds EF to the 4
        // bits left and returns DEF.
        while (m_pending < bits) {
            const uint8_t byte = m_position < m_bytes.size() ? m_bytes[m_position] : 0;
            ++m_position;
            m_buffer = (m_buffer << 8) | byte;
            m_pending += 8;
        }
        m_pending -= bits;
        const uint64_t mask = (uint64_t(1) << bits) - 1;
        return uint32_t((m_buffer >> m_pending) & mask);
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
    uint64_t m_buffer = 0;
    int m_pending = 0;
};

} // namespace

bool CDPKSampledFunction::Load(const CDPKValue& value, CDPKDict* dict, DPKFunctionLoad& load)
{
    // Set again only after the last step, so a load that fails halfway leaves the function
    // invalid.
    m_valid = false;
    if (!LoadBase(dict) || !m_hasRange)
        return false;

    CDPKValue size;
    dict->Get(size, DPKNames::Size);
    const CDPKArray* sizes = size.GetArray();
    if (sizes == nullptr || sizes->GetCount() != m_inputCount)
        return false;
    // Grid points times outputs, checked against what this creation may
    // still hold before anything is read or allocated.
    int64_t wanted = m_outputCount;
    CDPKValue element;
    for (int i = 0; i < m_inputCount; ++i) {
        sizes->GetAt(element, i);
        // A size below 1 would index before the table.
        if (!element.IsInteger() || element.GetInteger() < 1)
            return false;
        m_size[i] = element.GetInteger();
        // Dividing the budget avoids an overflow in the product. With 1000 samples left, 3 outputs
        // and a size of 400, 1000 / 400 is 2 and 3 exceeds it, so the table is refused before 1200
        // is computed.
        if (wanted > load.samplesLeft / m_size[i])
            return false;
        wanted *= m_size[i];
    }
    if (wanted > load.samplesLeft)
        return false;

    CDPKValue bitsValue;
    dict->Get(bitsValue, DPKNames::BitsPerSample);
    if (!bitsValue.IsInteger() || bitsValue.GetInteger() < 1 || bitsValue.GetInteger() > kMaxBitsPerSample)
        return false;
    const int bits = bitsValue.GetInteger();

    CDPKValue encode;
    dict->Get(encode, DPKNames::Encode);
    const CDPKArray* encodeArray = encode.GetArray();
    // An Encode array of another length is ignored in favour of the default, which spreads the
    // domain over the whole grid. One of the right length whose numbers cannot be read fails the
    // load.
    if (encodeArray != nullptr && encodeArray->GetCount() == 2 * m_inputCount) {
        if (!DPKReadNumbers(encode, 2 * m_inputCount, true, &m_encode[0][0]))
            return false;
    } else {
        for (int i = 0; i < m_inputCount; ++i) {
            m_encode[i][0] = 0;
            m_encode[i][1] = m_size[i] - 1;
        }
    }
    CDPKValue decode;
    dict->Get(decode, DPKNames::Decode);
    const CDPKArray* decodeArray = decode.GetArray();
    if (decodeArray != nullptr && decodeArray->GetCount() == 2 * m_outputCount) {
        if (!DPKReadNumbers(decode, 2 * m_outputCount, true, &m_decode[0][0]))
            return false;
    } else {
        // Without a usable Decode the outputs span Range. The copy is made whole, so m_range and
        // m_decode must keep the same layout.
        std::memcpy(m_decode, m_range, sizeof m_decode);
    }

    int64_t stride = m_outputCount;
    for (int i = 0; i < m_inputCount; ++i) {
        // The samples of one grid point lie together, so the first stride is the output count.
        // Size [4 3] with 2 outputs gives strides 2 and 8 and 24 samples in all.
        m_stride[i] = stride;
        stride *= m_size[i];
    }
    if (!ReadSamples(value, bits, wanted))
        return false;
    // Charges the samples actually held, not those the grid asks for, so a short stream uses up
    // less of the budget.
    load.samplesLeft -= m_sampleCount;
    m_valid = true;
    return true;
}

bool CDPKSampledFunction::ReadSamples(const CDPKValue& value, int bits, int64_t wanted)
{
    std::vector<uint8_t> bytes;
    // Rounds up to whole bytes: 5 samples of 12 bits are 60 bits and need 8 bytes.
    if (!DPKReadStreamData(value, (wanted * bits + 7) / 8, bytes))
        return false;

    // A sample cut off by the end of the data is dropped: 5 bytes hold 40 / 12 = 3 samples of 12
    // bits. Sample() returns 0 for indices from here on.
    const int64_t held = std::min<int64_t>(wanted, int64_t(bytes.size()) * 8 / bits);
    m_samples.reset(new (std::nothrow) double[size_t(held > 0 ? held : 1)]);
    if (m_samples == nullptr)
        return false;
    m_sampleCount = held;
    // The largest raw value becomes exactly 1. The shift is done in 64 bits because a 32-bit
    // sample shifts by 32.
    const double maximum = double((uint64_t(1) << bits) - 1);
    // Samples of 8 bits are whole bytes, so they need no bit reader; the division is the same.
    if (bits == 8) {
        for (int64_t i = 0; i < held; ++i)
            m_samples[i] = bytes[size_t(i)] / maximum;
        return true;
    }
    CSampleBits reader(bytes);
    for (int64_t i = 0; i < held; ++i)
        m_samples[i] = reader.Next(bits) / maximum;
    return true;
}

CDPKFunction* CDPKSampledFunction::Clone() const
{
    auto* copy = new (std::nothrow) CDPKSampledFunction;
    if (copy == nullptr)
        return nullptr;
    copy->CopyBase(*this);
    std::memcpy(copy->m_size, m_size, sizeof m_size);
    std::memcpy(copy->m_encode, m_encode, sizeof m_encode);
    std::memcpy(copy->m_decode, m_decode, sizeof m_decode);
    std::memcpy(copy->m_stride, m_stride, sizeof m_stride);
    // The clone gets a table of its own and can outlive the original. If this allocation fails,
    // the half-built copy is deleted and the caller gets null.
    copy->m_samples.reset(new (std::nothrow) double[size_t(m_sampleCount > 0 ? m_sampleCount : 1)]);
    if (copy->m_samples == nullptr) {
        delete copy;
        return nullptr;
    }
    if (m_sampleCount > 0)
        std::memcpy(copy->m_samples.get(), m_samples.get(), size_t(m_sampleCount) * sizeof(double));
    copy->m_sampleCount = m_sampleCount;
    copy->m_valid = m_valid;
    return copy;
}

// One input, the common case of shadings: the general interpolation below
// with its loops over corners and dimensions taken out, the same arithmetic.
void CDPKSampledFunction::EvaluateLine(int64_t base, int64_t step, double fraction, double* out) const
{
    for (int j = 0; j < m_outputCount; ++j) {
        const double v = (1 - fraction) * Sample(base + j) + fraction * Sample(base + step + j);
        // Maps the normalised value onto Decode: 0.25 with Decode [-1 1] becomes 0.25 * 2 - 1 =
        // -0.5.
        out[j] = v * (m_decode[j][1] - m_decode[j][0]) + m_decode[j][0];
    }
    ClampToRange(out, m_outputCount);
}

// Two inputs (function-based shadings): the same, along the first input
// on both rows, then between the rows.
void CDPKSampledFunction::EvaluateSquare(int64_t base, const int64_t* step, const double* fraction,
                                         double* out) const
{
    const int64_t right = step[0], below = step[1];
    for (int j = 0; j < m_outputCount; ++j) {
        const int64_t at = base + j;
        const double top = (1 - fraction[0]) * Sample(at) + fraction[0] * Sample(at + right);
        const double bottom = (1 - fraction[0]) * Sample(at + below) + fraction[0] * Sample(at + below + right);
        const double v = (1 - fraction[1]) * top + fraction[1] * bottom;
        out[j] = v * (m_decode[j][1] - m_decode[j][0]) + m_decode[j][0];
    }
    ClampToRange(out, m_outputCount);
}

void CDPKSampledFunction::Evaluate(const double* in, double* out) const
{
    constexpr int kMaxCorners = 1 << kMaxValues;
    double fraction[kMaxValues];
    int64_t step[kMaxValues];
    int64_t corner[kMaxCorners];
    int64_t base = 0;
    for (int i = 0; i < m_inputCount; ++i) {
        // Domain is mapped linearly onto Encode. With Domain [0 1], Encode [0 3] and Size 4, an
        // input of 0.5 gives e = 1.5, so the lower point is 1 and the fraction 0.5.
        double e = (in[i] - m_domain[i][0]) / (m_domain[i][1] - m_domain[i][0]) * (m_encode[i][1] - m_encode[i][0]) +
                   m_encode[i][0];
        // NaN (a zero-wide Domain) takes the first grid point too.
        if (!(e > 0))
            e = 0;
        else if (e > m_size[i] - 1)
            e = m_size[i] - 1;
        // e lies in [0, Size - 1]: its whole part is its conversion to an
        // integer, and it has an upper point when it is not whole (floor
        // and ceil without their library calls, which were a tenth of an
        // evaluation).
        const int64_t whole = int64_t(e);
        const double lo = double(whole);
        fraction[i] = e - lo;
        base += whole * m_stride[i];
        // A position exactly on a grid point gets step 0. This keeps the last point of a dimension
        // from reaching into the next row, or past the table.
        step[i] = e > lo ? m_stride[i] : 0;
    }
    if (m_inputCount == 1) {
        EvaluateLine(base, step[0], fraction[0], out);
        return;
    }
    if (m_inputCount == 2) {
        EvaluateSquare(base, step, fraction, out);
        return;
    }
    // Corner c takes the upper point in every dimension whose bit is set.
    corner[0] = base;
    // Each pass doubles the filled part of the array by adding one input's step to the corners so
    // far. With three inputs, corner 5 (binary 101) ends as base + step[0] + step[2].
    for (int i = 0; i < m_inputCount; ++i) {
        const int half = 1 << i;
        for (int c = 0; c < half; ++c)
            corner[c + half] = corner[c] + step[i];
    }
    const int corners = 1 << m_inputCount;
    double v[kMaxCorners];
    for (int j = 0; j < m_outputCount; ++j) {
        for (int c = 0; c < corners; ++c)
            v[c] = Sample(corner[c] + j);
        int count = corners;
        // Each pass merges neighbours that differ only in input i, so three inputs go from 8
        // values to 4, 2 and 1. Writing in place works because slot p is never ahead of the pair
        // 2p, 2p + 1 being read. The inputs must be taken in the same order as the corner bits.
        for (int i = 0; i < m_inputCount; ++i) {
            count /= 2;
            for (int p = 0; p < count; ++p)
                v[p] = (1 - fraction[i]) * v[2 * p] + fraction[i] * v[2 * p + 1];
        }
        out[j] = v[0] * (m_decode[j][1] - m_decode[j][0]) + m_decode[j][0];
    }
    ClampToRange(out, m_outputCount);
}
