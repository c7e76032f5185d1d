// Stitching function (FunctionType 3): k one-input sub-functions, each over
// one interval of the Domain cut at the Bounds, its input mapped by Encode.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/Function.h"

class CDPKStitchingFunction final : public CDPKFunction {
public:
    CDPKStitchingFunction() = default;
    ~CDPKStitchingFunction() override;

    // One input; Functions (k sub-functions of one input and the first one's
    // output count), Bounds (k - 1 numbers) and Encode (2k numbers). Nested
    // stitching stops at the creation's depth limit.
    bool Load(CDPKDict* dict, DPKFunctionLoad& load);

    CDPKFunction* Clone() const override;
    // Evaluates the sub-function whose interval holds the input (an input on
    // an inner bound belongs to the interval on its right); no Range clamp.
    void Evaluate(const double* in, double* out) const override;
    bool IsValid() const override { return m_valid; }

    int GetFunctionCount() const { return int(m_functions.size()); }

private:
    void Clear();

    // Owned.
    std::vector<CDPKFunction*> m_functions;
    // Domain min, the Bounds, Domain max.
    std::vector<double> m_bounds;
    // Two per sub-function.
    std::vector<double> m_encode;
    bool m_valid = false;
};
