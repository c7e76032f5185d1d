// CDPKFunction: a PDF function, m input numbers to n output numbers, made
// once per function dictionary, function stream or the name Identity and
// evaluated many times (tint transforms, shading colours, transfer
// functions). Kinds: identity, sampled (FunctionType 0), exponential (2),
// stitching (3) and PostScript calculator (4).
//
// A function has at most kMaxValues inputs and outputs; callers pass input
// and output arrays of at least kMaxValues doubles. Functions are owned by
// exactly one holder, which deletes them; they carry no reference count.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKArray;
class CDPKDict;

// What one top-level creation may still spend. Stitching functions nest
// through their Functions arrays, which a hostile file can point back at the
// function itself or fan out into the same large sub-function many times.
struct DPKFunctionLoad {
    // Nesting of stitching functions below the one being created.
    static constexpr int kMaxDepth = 16;
    // Functions made in all, and samples held by all sampled functions.
    static constexpr int kMaxFunctions = 4096;
    static constexpr int64_t kMaxSamples = int64_t(1) << 24;

    int depth = 0;
    int functionsLeft = kMaxFunctions;
    int64_t samplesLeft = kMaxSamples;
};

class CDPKFunction {
public:
    static constexpr int kMaxValues = 8;
    // Domain and Range arrays longer than this fail to load.
    static constexpr int kMaxBoundsElements = 2 * kMaxValues + 1;

    CDPKFunction(const CDPKFunction&) = delete;
    CDPKFunction& operator=(const CDPKFunction&) = delete;
    virtual ~CDPKFunction() = default;

    // A new function from the name Identity, a function dictionary or a
    // function stream; null for anything else or when loading fails.
    static CDPKFunction* Create(const CDPKValue& value);
    // The same within a creation already under way (stitching functions).
    static CDPKFunction* Create(const CDPKValue& value, DPKFunctionLoad& load);

    // A new, independent copy; null when memory runs out.
    virtual CDPKFunction* Clone() const = 0;
    // n outputs from the inputs; out and in hold kMaxValues doubles.
    virtual void Evaluate(const double* in, double* out) const = 0;
    virtual bool IsValid() const = 0;

    // The first m Domain (n Range) pairs, the rest of the eight (0, 0).
    void GetDomain(double pairs[2 * kMaxValues]) const;
    void GetRange(double pairs[2 * kMaxValues]) const;
    int GetInputCount() const { return m_inputCount; }
    int GetOutputCount() const { return m_outputCount; }
    bool HasRange() const { return m_hasRange; }

protected:
    CDPKFunction() = default;
    // Copies the common fields only.
    void CopyBase(const CDPKFunction& other);
    // Domain (required) and Range (optional) of dict: false when either is
    // malformed.
    bool LoadBase(CDPKDict* dict);
    // Clamps out[j] to Range pair j for every pair Range gave.
    void ClampToRange(double* out, int count) const;

    int32_t m_inputCount = 0;
    int32_t m_outputCount = 0;
    double m_domain[kMaxValues][2] = {};
    double m_range[kMaxValues][2] = {};
    bool m_hasRange = false;
    // Pairs the Range array held; outputs beyond them are not clamped.
    int32_t m_rangeCount = 0;
};

class CDPKIdentityFunction final : public CDPKFunction {
public:
    CDPKIdentityFunction();
    CDPKFunction* Clone() const override;
    // Copies the eight inputs.
    void Evaluate(const double* in, double* out) const override;
    bool IsValid() const override { return true; }
};

// Numbers of a PDF array for the loaders: count elements of array (which
// must hold exactly count, or at least count when exact is false) into out;
// false for a missing array, a wrong size or an element that is not a number.
bool DPKReadNumbers(const CDPKValue& array, int count, bool exact, double* out);
