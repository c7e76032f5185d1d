// Colour lookup-table converters: a four-dimensional table of 8-bit outputs
// with 17 grid points per input, interpolated between the five vertices of
// the simplex a colour falls in. The DeviceCMYK colour space converts through
// one of these (see CmykToRgb.h).
#pragma once

#include <cstdint>
#include <memory>

// The base of the converters. Only derived classes are made; the plane
// operations of the base convert nothing and answer 0.
class CDPKColorConverter {
public:
    CDPKColorConverter() = default;
    CDPKColorConverter(const CDPKColorConverter&) = delete;
    CDPKColorConverter& operator=(const CDPKColorConverter&) = delete;
    virtual ~CDPKColorConverter() = default;

    // One colour in and out: the outputs replace the first values.
    virtual void ConvertFloats(float* c, float* m, float* y, float* k);
    // count pixels given as four planes; the outputs overwrite the first
    // planes in order. Answers 0, or the set-up status when the converter's
    // tables could not be made.
    virtual int ConvertBytes(uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int count);
    virtual int ConvertWords(uint16_t* c, uint16_t* m, uint16_t* y, uint16_t* k, int count);
};

class CDPKClutConverter final : public CDPKColorConverter {
public:
    static constexpr int kGridPoints = 17;
    static constexpr int kInputs = 4;
    static constexpr int kOutputs = 3;
    // kGridPoints^4 entries of kOutputs bytes.
    static constexpr int32_t kTableSize = kGridPoints * kGridPoints * kGridPoints * kGridPoints * kOutputs;
    // The status of a converter whose tables could not be allocated.
    static constexpr int kStatusNoMemory = 65534;

    // table (kTableSize bytes, not owned) must outlive the converter. The
    // interpolation tables are built here; GetStatus tells whether that
    // worked.
    explicit CDPKClutConverter(const uint8_t* table);

    // Each input value x 255 truncated to a byte, converted, divided by 255.
    void ConvertFloats(float* c, float* m, float* y, float* k) override;
    // Grid cell x >> 4, fraction x & 15 in fifteenths of a step: 255 is the
    // last grid point exactly. Red, green and blue go to the c, m and y
    // planes; k keeps its values.
    int ConvertBytes(uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int count) override;
    // Grid cell x >> 12, fraction x & 4095 in 4096ths; outputs are the table
    // bytes x 256 interpolated.
    int ConvertWords(uint16_t* c, uint16_t* m, uint16_t* y, uint16_t* k, int count) override;

    int GetStatus() const { return m_status; }
    bool IsReady() const { return m_ready; }

private:
    // The offsets and fractions of one pixel's simplex walk: the four axes
    // ordered by fraction, larger first.
    struct Walk {
        int32_t offset[kInputs];
        int32_t fraction[kInputs];
    };

    static void SortAxes(const int32_t strides[kInputs], int32_t fractions[kInputs], Walk& walk);
    bool BuildTables();

    const uint8_t* m_table;
    int m_inputCount = kInputs;
    int m_outputCount = kOutputs;
    int m_gridPoints[kInputs] = {kGridPoints, kGridPoints, kGridPoints, kGridPoints};
    bool m_ready = false;
    int32_t m_strides[kInputs] = {};
    // T[4096 + 16 d + f] = (d f + 8) / 15 for d in -256..255, f in 0..15.
    std::unique_ptr<int32_t[]> m_multiply;
    // Per input channel: the byte offset of the grid cell of each input byte.
    std::unique_ptr<int32_t[]> m_index[kInputs];
    int m_status = 0;
};
