// Exponential interpolation (FunctionType 2): one input x, outputs
// C0 + x^N (C1 - C0).
#pragma once

#include "Engine/PDF/Graphics/Function.h"

class CDPKExponentialFunction final : public CDPKFunction {
public:
    CDPKExponentialFunction();

    // Domain of one input; C0 and C1 of at most kMaxValues numbers (the
    // output count follows C1, else C0, else Range); N required.
    bool Load(CDPKDict* dict);

    CDPKFunction* Clone() const override;
    void Evaluate(const double* in, double* out) const override;
    bool IsValid() const override { return m_valid; }

private:
    bool LoadCoefficients(CDPKDict* dict, const char* key, double* values);

    double m_c0[kMaxValues];
    double m_c1[kMaxValues];
    double m_exponent = 1;
    bool m_valid = false;
};
