/*
 * Turns unpacked image samples, one byte each, into 3-byte colour pixels through a colour space.
 * Get hands out reference-counted converters from one process-wide set, so images with equal
 * depth, Decode and space share one along with its tables. Init fills the key that identifies a
 * converter, Build derives the tables from it, and ConvertRows then runs ConvertPixel on each
 * pixel. After Build the tables stay fixed; only the per-level colour cache of one-component
 * spaces still changes, which is why it has its own lock.
 */
#include "Engine/PDF/Image/SampleConverter.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/SpecialColorSpace.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfValue.h"

// The mutex guards the set itself and the building of new entries. Each member carries one
// reference owned by the set.
struct CDPKSampleConverter::SharedSet {
    std::mutex mutex;
    std::set<CDPKSampleConverter*, KeyLess> converters;
};

bool CDPKSampleConverter::KeyLess::operator()(const CDPKSampleConverter* a, const CDPKSampleConverter* b) const
{
    // Keys are ordered by their raw bytes, so unused component slots must hold the same values in
    // equal keys. The order has no meaning beyond finding duplicates.
    return std::memcmp(&a->m_key, &b->m_key, sizeof(Key)) < 0;
}

CDPKSampleConverter::SharedSet& CDPKSampleConverter::Shared()
{
    // Never destroyed: rendering threads may still convert while the process
    // winds down, and the converters stay reachable for leak checkers.
    static SharedSet* const shared = new SharedSet;
    return *shared;
}

CDPKSampleConverter::~CDPKSampleConverter()
{
    // Init can fail before it takes a space, and Get then releases the converter without one.
    if (m_space)
        m_space->Release();
}

int CDPKSampleConverter::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int CDPKSampleConverter::Release()
{
    // Acquire-release ordering lets the thread that deletes see what the other holders wrote
    // before they let go.
    const int left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left <= 0) {
        delete this;
        return 0;
    }
    return left;
}

int32_t CDPKSampleConverter::LevelCount() const
{
    // 16-bit samples count 256 levels like 8-bit ones, because they arrive as a single byte; 4
    // bits give 16.
    return m_key.bits >= 8 ? 256 : 1 << m_key.bits;
}

bool CDPKSampleConverter::Init(int32_t bitsPerComponent, const CDPKValue& decode, CDPKColorSpace* space)
{
    if (!space || (bitsPerComponent != 1 && bitsPerComponent != 2 && bitsPerComponent != 4 &&
                   bitsPerComponent != 8 && bitsPerComponent != 16))
        return false;
    m_key.bits = bitsPerComponent;
    m_key.space = space;
    m_space = space;
    // The key compares spaces by address. Holding a reference keeps that address from being reused
    // by another space while this converter is in the set. The destructor gives it back, also when
    // a later check fails.
    m_space->AddRef();
    const int count = space->GetComponentCount();
    if (count < 1 || count > kMaxComponents)
        return false;
    m_key.components = count;
    if (decode.IsNone() || decode.IsNull()) {
        space->GetDefaultDecode(m_key.minima, m_key.ranges, LevelCount() - 1);
        // Only the space's own components take part in the key.
        std::fill(m_key.minima + count, m_key.minima + kMaxComponents, 0.0);
        std::fill(m_key.ranges + count, m_key.ranges + kMaxComponents, 0.0);
        return true;
    }
    if (!decode.IsArray())
        return false;
    const CDPKArray* array = decode.GetArray();
    // Integer division lets one surplus element pass: 7 elements still serve 3 components, 5 do
    // not.
    if (!array || array->GetCount() / 2 != count)
        return false;
    for (int j = 0; j < count; ++j) {
        CDPKValue low, high;
        array->GetAt(low, 2 * j);
        array->GetAt(high, 2 * j + 1);
        if (!low.IsNumber() || !high.IsNumber())
            return false;
        m_key.minima[j] = low.GetNumber();
        // The range is negative for an inverting Decode: [1 0] gives minimum 1 and range -1.
        m_key.ranges[j] = high.GetNumber() - low.GetNumber();
    }
    // This flag is part of the key, so an explicit Decode is not shared with the default one even
    // when the numbers agree.
    m_key.decodeGiven = 1;
    return true;
}

void CDPKSampleConverter::Build()
{
    const int32_t levels = LevelCount();
    const int32_t n = m_key.components;
    if (n == 1) {
        // With one component there are at most 256 different inputs, so each level's colour is
        // computed once and kept, separately for either value of forceFormula.
        m_levelCache = true;
        for (int flag = 0; flag < 2; ++flag) {
            m_cached[flag].reset(new std::atomic<uint8_t>[static_cast<size_t>(levels)]);
            for (int32_t i = 0; i < levels; ++i)
                m_cached[flag][static_cast<size_t>(i)].store(0, std::memory_order_relaxed);
            m_cachedRGB[flag].reset(new double[static_cast<size_t>(levels) * 3]());
        }
    }
    if (m_space->GetFamily() == kDPKFamilyIndexed) {
        // Sample levels index the lookup directly; Decode does not apply.
        const auto* indexed = static_cast<const CDPKIndexedColorSpace*>(m_space);
        m_lookupSpace = indexed->GetBase();
        if (m_lookupSpace) {
            m_lookupCount = std::clamp(m_lookupSpace->GetComponentCount(), 1, kMaxComponents);
            m_lookupEntries = indexed->GetHighValue() + 1;
            const std::vector<uint8_t>& lookup = indexed->GetLookup();
            // Cells beyond a short lookup string stay 0: 4 entries of 3 components need 12 cells,
            // and 10 bytes leave the last two at 0.
            const size_t cells = static_cast<size_t>(m_lookupEntries) * static_cast<size_t>(m_lookupCount);
            m_table.reset(new double[cells]());
            for (size_t i = 0; i < cells && i < lookup.size(); ++i)
                m_table[i] = lookup[i] / 255.0;
            return;
        }
    }
    // Separation images take this path too: the space's own conversion runs
    // the tint transform on the decoded level and the alternate converts its
    // outputs, and the level cache keeps the result.
    m_table.reset(new double[static_cast<size_t>(levels) * static_cast<size_t>(n)]);
    // Level 0 maps to the minimum and the top level to minimum plus range. At 2 bits with Decode
    // [1 0], level 1 becomes 1 + 1 * -1 / 3, about 0.67.
    for (int32_t i = 0; i < levels; ++i)
        for (int32_t j = 0; j < n; ++j)
            m_table[static_cast<size_t>(j + n * i)] = m_key.minima[j] + i * m_key.ranges[j] / (levels - 1);
}

CDPKSampleConverter* CDPKSampleConverter::Get(int32_t bitsPerComponent, const CDPKValue& decode,
                                              CDPKColorSpace* space)
{
    // A candidate is made first because the set is searched by a converter's key; it is dropped
    // again when an equal one exists.
    CDPKSampleConverter* made = new CDPKSampleConverter;
    made->m_refCount.store(1, std::memory_order_relaxed);
    if (!made->Init(bitsPerComponent, decode, space)) {
        made->Release();
        return nullptr;
    }
    SharedSet& shared = Shared();
    CDPKSampleConverter* taken;
    std::vector<CDPKSampleConverter*> dropped;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto found = shared.converters.find(made);
        if (found != shared.converters.end()) {
            taken = *found;
            taken->AddRef();
        } else {
            if (shared.converters.size() >= kMaxShared) {
                // Let go of the converters that only the set still holds.
                for (auto it = shared.converters.begin(); it != shared.converters.end();) {
                    // A count of 1 cannot rise here: only the set holds the converter, and Get
                    // hands it out under this same lock. When all are in use nothing is dropped
                    // and the set grows past the limit.
                    if ((*it)->m_refCount.load(std::memory_order_acquire) == 1) {
                        dropped.push_back(*it);
                        it = shared.converters.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            // Building before the insert, under the lock, means another thread can only find
            // finished tables.
            made->Build();
            shared.converters.insert(made);
            // The set's reference, and the caller's.
            made->AddRef();
            taken = made;
            made = nullptr;
        }
    }
    if (made)
        made->Release();
    // Released after the lock is gone, so destructors do not hold up other callers.
    for (CDPKSampleConverter* converter : dropped)
        converter->Release();
    return taken;
}

void CDPKSampleConverter::LookupPixel(const uint8_t* samples, double* rgb, int forceFormula) const
{
    double components[kMaxComponents] = {};
    // A level past the last entry takes the last one: sample 200 with 4 entries reads entry 3.
    const int32_t index = std::min<int32_t>(samples[0], m_lookupEntries - 1);
    for (int32_t j = 0; j < m_lookupCount; ++j)
        components[j] = m_table[static_cast<size_t>(index * m_lookupCount + j)];
    m_lookupSpace->ToRGB(components, rgb, forceFormula);
}

void CDPKSampleConverter::FormulaPixel(const uint8_t* samples, double* rgb, int forceFormula) const
{
    double components[kMaxComponents] = {};
    const int32_t n = m_key.components;
    const int32_t top = LevelCount() - 1;
    for (int32_t j = 0; j < n; ++j)
        components[j] = m_table[static_cast<size_t>(j + n * std::min<int32_t>(samples[j], top))];
    m_space->ToRGB(components, rgb, forceFormula);
}

void CDPKSampleConverter::ConvertPixel(const uint8_t* samples, double* rgb, int forceFormula)
{
    if (m_lookupSpace) {
        LookupPixel(samples, rgb, forceFormula);
        return;
    }
    if (!m_levelCache) {
        FormulaPixel(samples, rgb, forceFormula);
        return;
    }
    const int flag = forceFormula ? 1 : 0;
    const int32_t level = std::min<int32_t>(samples[0], LevelCount() - 1);
    const double* cached = m_cachedRGB[flag].get() + level * 3;
    std::atomic<uint8_t>& ready = m_cached[flag][static_cast<size_t>(level)];
    // The acquire load pairs with the release store below: a thread that sees the flag set also
    // sees all three doubles.
    if (!ready.load(std::memory_order_acquire)) {
        double fresh[3];
        // Converted outside the lock, so two threads may compute the same level; the second finds
        // the flag set and discards its result.
        FormulaPixel(samples, fresh, forceFormula);
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (!ready.load(std::memory_order_relaxed)) {
            std::copy(fresh, fresh + 3, m_cachedRGB[flag].get() + level * 3);
            ready.store(1, std::memory_order_release);
        }
    }
    rgb[0] = cached[0];
    rgb[1] = cached[1];
    rgb[2] = cached[2];
}

void CDPKSampleConverter::ConvertRows(int32_t rows, int32_t pixelsPerRow, int64_t sourceStride,
                                      const uint8_t* source, int64_t destStride, uint8_t* dest, int forceFormula)
{
    if (!source || !dest)
        return;
    const int32_t n = m_key.components;
    for (int32_t r = 0; r < rows; ++r) {
        // Strides are 64-bit, so the row offset is not computed in 32 bits. Bytes between a row's
        // last pixel and the next row are left untouched.
        const uint8_t* src = source + r * sourceStride;
        uint8_t* dst = dest + r * destStride;
        for (int32_t x = 0; x < pixelsPerRow; ++x, src += n, dst += 3) {
            double rgb[3];
            ConvertPixel(src, rgb, forceFormula);
            uint8_t packed[4];
            DPKPackRGB(rgb[0], rgb[1], rgb[2], packed);
            dst[0] = packed[0];
            dst[1] = packed[1];
            dst[2] = packed[2];
        }
    }
}
