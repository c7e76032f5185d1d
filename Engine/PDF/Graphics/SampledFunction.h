// Sampled function (FunctionType 0): a table of samples on a grid of Size[0]
// x ... x Size[m-1] points, n outputs each, interpolated multilinearly.
#pragma once

#include <memory>

#include "Engine/PDF/Graphics/Function.h"

class CDPKSampledFunction final : public CDPKFunction {
public:
    CDPKSampledFunction() = default;

    // value is the function stream (its decoded data are the samples), dict
    // its dictionary. Range, Size (m positive integers) and BitsPerSample
    // (1-32) are required; the table is read from the stream's data only as
    // far as they reach, so a stream that ends early costs no more memory
    // than it holds, and its missing samples read as 0.
    bool Load(const CDPKValue& value, CDPKDict* dict, DPKFunctionLoad& load);

    CDPKFunction* Clone() const override;
    void Evaluate(const double* in, double* out) const override;
    bool IsValid() const override { return m_valid; }

    // Samples in the table (at most n x the grid's points).
    int64_t GetSampleCount() const { return m_sampleCount; }

private:
    bool ReadSamples(const CDPKValue& value, int bits, int64_t wanted);
    double Sample(int64_t index) const { return index < m_sampleCount ? m_samples[index] : 0.0; }
    // Evaluate for one input from its lower table point and the distance to
    // its upper one.
    void EvaluateLine(int64_t base, int64_t step, double fraction, double* out) const;
    // The same for two inputs, steps and fractions one per input.
    void EvaluateSquare(int64_t base, const int64_t* step, const double* fraction, double* out) const;

    int32_t m_size[kMaxValues] = {};
    double m_encode[kMaxValues][2] = {};
    double m_decode[kMaxValues][2] = {};
    // Table distance between neighbouring grid points of each input.
    int64_t m_stride[kMaxValues] = {};
    // Normalised to [0, 1]; the outputs of one grid point together, the
    // first input varying fastest.
    std::unique_ptr<double[]> m_samples;
    int64_t m_sampleCount = 0;
    bool m_valid = false;
};
