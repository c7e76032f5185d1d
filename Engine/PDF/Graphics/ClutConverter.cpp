#include "Engine/PDF/Graphics/ClutConverter.h"

#include <new>

namespace {

// The multiplication table covers differences -256..255 and fractions 0..15.
constexpr int kMultiplyBias = 4096;
constexpr int kMultiplySize = 8192;
constexpr int kFractionSteps = 15;
constexpr int kWordFractionBits = 12;

// v x 255 truncated, kept to a byte; NaN gives 0.
uint8_t FloatToByte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

} // namespace

void CDPKColorConverter::ConvertFloats(float*, float*, float*, float*) {}

int CDPKColorConverter::ConvertBytes(uint8_t*, uint8_t*, uint8_t*, uint8_t*, int) { return 0; }

int CDPKColorConverter::ConvertWords(uint16_t*, uint16_t*, uint16_t*, uint16_t*, int) { return 0; }

CDPKClutConverter::CDPKClutConverter(const uint8_t* table) : m_table(table)
{
    int32_t stride = m_outputCount;
    for (int i = m_inputCount - 1; i >= 0; --i) {
        m_strides[i] = stride;
        stride *= m_gridPoints[i];
    }
    m_ready = BuildTables();
    if (!m_ready)
        m_status = kStatusNoMemory;
}

bool CDPKClutConverter::BuildTables()
{
    m_multiply.reset(new (std::nothrow) int32_t[kMultiplySize]);
    if (!m_multiply)
        return false;
    for (int d = -256; d < 256; ++d) {
        for (int f = 0; f < 16; ++f)
            m_multiply[kMultiplyBias + 16 * d + f] = (d * f + 8) / kFractionSteps;
    }
    for (int channel = 0; channel < kInputs; ++channel) {
        m_index[channel].reset(new (std::nothrow) int32_t[256]);
        if (!m_index[channel])
            return false;
        for (int x = 0; x < 256; ++x)
            m_index[channel][x] = m_strides[channel] * (x >> 4);
    }
    return true;
}

void CDPKClutConverter::SortAxes(const int32_t strides[kInputs], int32_t fractions[kInputs], Walk& walk)
{
    int32_t order[kInputs] = {0, 1, 2, 3};
    // Insertion sort, larger fraction first; equal fractions keep C, M, Y, K.
    for (int i = 1; i < kInputs; ++i) {
        const int32_t axis = order[i];
        int j = i;
        while (j > 0 && fractions[order[j - 1]] < fractions[axis]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = axis;
    }
    int32_t offset = 0;
    for (int i = 0; i < kInputs; ++i) {
        offset += strides[order[i]];
        walk.offset[i] = offset;
        walk.fraction[i] = fractions[order[i]];
    }
}

int CDPKClutConverter::ConvertBytes(uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int count)
{
    if (!m_ready)
        return m_status;
    const int32_t* multiply = m_multiply.get() + kMultiplyBias;
    const int32_t* indexC = m_index[0].get();
    const int32_t* indexM = m_index[1].get();
    const int32_t* indexY = m_index[2].get();
    const int32_t* indexK = m_index[3].get();
    for (int i = 0; i < count; ++i) {
        const uint8_t* cell = m_table + indexC[c[i]] + indexM[m[i]] + indexY[y[i]] + indexK[k[i]];
        int32_t fractions[kInputs] = {c[i] & 15, m[i] & 15, y[i] & 15, k[i] & 15};
        Walk walk;
        SortAxes(m_strides, fractions, walk);
        uint8_t out[kOutputs];
        for (int ch = 0; ch < kOutputs; ++ch) {
            int32_t v = cell[ch];
            for (int j = 0; j < kInputs; ++j)
                v -= multiply[16 * (v - cell[walk.offset[j] + ch]) + walk.fraction[j]];
            out[ch] = static_cast<uint8_t>(v);
        }
        c[i] = out[0];
        m[i] = out[1];
        y[i] = out[2];
    }
    return 0;
}

int CDPKClutConverter::ConvertWords(uint16_t* c, uint16_t* m, uint16_t* y, uint16_t* k, int count)
{
    if (!m_ready)
        return m_status;
    constexpr int kFractionMask = (1 << kWordFractionBits) - 1;
    for (int i = 0; i < count; ++i) {
        const uint8_t* cell = m_table + m_strides[0] * (c[i] >> kWordFractionBits) +
                              m_strides[1] * (m[i] >> kWordFractionBits) + m_strides[2] * (y[i] >> kWordFractionBits) +
                              m_strides[3] * (k[i] >> kWordFractionBits);
        int32_t fractions[kInputs] = {c[i] & kFractionMask, m[i] & kFractionMask, y[i] & kFractionMask,
                                      k[i] & kFractionMask};
        Walk walk;
        SortAxes(m_strides, fractions, walk);
        uint16_t out[kOutputs];
        for (int ch = 0; ch < kOutputs; ++ch) {
            int32_t v = 256 * cell[ch];
            for (int j = 0; j < kInputs; ++j)
                v -= ((v - 256 * cell[walk.offset[j] + ch]) * walk.fraction[j]) >> kWordFractionBits;
            out[ch] = static_cast<uint16_t>(v);
        }
        c[i] = out[0];
        m[i] = out[1];
        y[i] = out[2];
    }
    return 0;
}

void CDPKClutConverter::ConvertFloats(float* c, float* m, float* y, float* k)
{
    uint8_t pc = FloatToByte(*c);
    uint8_t pm = FloatToByte(*m);
    uint8_t py = FloatToByte(*y);
    uint8_t pk = FloatToByte(*k);
    if (ConvertBytes(&pc, &pm, &py, &pk, 1) != 0)
        return;
    *c = pc / 255.0f;
    *m = pm / 255.0f;
    *y = py / 255.0f;
}
