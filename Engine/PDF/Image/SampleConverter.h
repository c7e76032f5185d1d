// Turns rows of image samples (one byte per component, as the image bit
// reader unpacks them) into 24-bit pixels. Each converter knows the colour
// space, the bit depth and the Decode mapping, and holds the decoded
// component value of every sample level; one-component images also cache the
// RGB of every level met, so a page of gray or indexed images costs a table
// look-up per pixel. Converters with equal inputs are shared through one
// process-wide set.
//
// Rendering threads share converters: the set and the level caches are
// locked, the reference count is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CDPKColorSpace;
class CDPKValue;

class CDPKSampleConverter {
public:
    static constexpr int kMaxComponents = 8;
    // Converters the shared set keeps before it lets go of those nobody else
    // holds: a long session opens many documents, and every converter keeps
    // its colour space alive.
    static constexpr size_t kMaxShared = 256;

    // A converter for bits per component (1, 2, 4, 8 or 16), a Decode value
    // (absent, null or an array of 2 numbers per component) and a colour
    // space, holding one reference for the caller; null when the Decode
    // value, the depth or the component count cannot be used.
    static CDPKSampleConverter* Get(int32_t bitsPerComponent, const CDPKValue& decode, CDPKColorSpace* space);

    CDPKSampleConverter(const CDPKSampleConverter&) = delete;
    CDPKSampleConverter& operator=(const CDPKSampleConverter&) = delete;

    int AddRef();
    // At 0 the converter releases its colour space and is deleted.
    int Release();

    // RGB (0..1) of one pixel of n sample bytes. forceFormula goes to the
    // colour space's conversion (it changes only DeviceCMYK results).
    void ConvertPixel(const uint8_t* samples, double* rgb, int forceFormula);
    // rows x pixels of n-byte samples into 3-byte pixels, blue first; bytes
    // after the last pixel of a destination row are left alone.
    void ConvertRows(int32_t rows, int32_t pixelsPerRow, int64_t sourceStride, const uint8_t* source,
                     int64_t destStride, uint8_t* dest, int forceFormula);

    int32_t GetComponentCount() const { return m_key.components; }
    int32_t GetBitsPerComponent() const { return m_key.bits; }
    bool IsDecodeGiven() const { return m_key.decodeGiven != 0; }
    // The Decode mapping of component j (0 beyond the components).
    double GetDecodeMinimum(int j) const { return j >= 0 && j < kMaxComponents ? m_key.minima[j] : 0; }
    double GetDecodeRange(int j) const { return j >= 0 && j < kMaxComponents ? m_key.ranges[j] : 0; }
    const CDPKColorSpace* GetColorSpace() const { return m_space; }

private:
    // Everything that decides how samples convert, compared byte by byte.
    struct Key {
        uint8_t decodeGiven = 0;
        uint8_t pad[3] = {};
        int32_t components = 0;
        int32_t bits = 0;
        int32_t pad2 = 0;
        const CDPKColorSpace* space = nullptr;
        double minima[kMaxComponents] = {};
        double ranges[kMaxComponents] = {};
    };
    struct KeyLess {
        bool operator()(const CDPKSampleConverter* a, const CDPKSampleConverter* b) const;
    };
    friend struct KeyLess;
    struct SharedSet;

    CDPKSampleConverter() = default;
    ~CDPKSampleConverter();

    bool Init(int32_t bitsPerComponent, const CDPKValue& decode, CDPKColorSpace* space);
    void Build();
    // Levels of one component: 2^bits, or 256 for 16 bits, whose samples
    // arrive as their high bytes.
    int32_t LevelCount() const;
    void LookupPixel(const uint8_t* samples, double* rgb, int forceFormula) const;
    void FormulaPixel(const uint8_t* samples, double* rgb, int forceFormula) const;
    static SharedSet& Shared();

    Key m_key;
    CDPKColorSpace* m_space = nullptr; // one reference held
    // Indexed images: the base space converts the lookup entries.
    const CDPKColorSpace* m_lookupSpace = nullptr;
    int32_t m_lookupCount = 0;
    int32_t m_lookupEntries = 0;
    std::unique_ptr<double[]> m_table;
    std::atomic<int32_t> m_refCount{0};

    // One-component level cache, one per force-formula setting: a level's RGB
    // is written once under the mutex, then its flag is published.
    bool m_levelCache = false;
    std::unique_ptr<std::atomic<uint8_t>[]> m_cached[2];
    std::unique_ptr<double[]> m_cachedRGB[2];
    std::mutex m_cacheMutex;
};
