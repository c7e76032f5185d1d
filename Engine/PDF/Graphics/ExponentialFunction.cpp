#include "Engine/PDF/Graphics/ExponentialFunction.h"

#include <cmath>
#include <new>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

CDPKExponentialFunction::CDPKExponentialFunction()
{
    for (int i = 0; i < kMaxValues; ++i) {
        m_c0[i] = 0;
        m_c1[i] = 1;
    }
}

bool CDPKExponentialFunction::LoadCoefficients(CDPKDict* dict, const char* key, double* values)
{
    CDPKValue array;
    dict->Get(array, key);
    if (!array.IsArray())
        return true;
    const int count = array.GetArray()->GetCount();
    // The coefficients and every output buffer hold kMaxValues values.
    if (count > kMaxValues || !DPKReadNumbers(array, count, true, values))
        return false;
    m_outputCount = count;
    return true;
}

bool CDPKExponentialFunction::Load(CDPKDict* dict)
{
    m_valid = false;
    if (!LoadBase(dict) || m_inputCount != 1)
        return false;
    if (!LoadCoefficients(dict, DPKNames::C0, m_c0) || !LoadCoefficients(dict, DPKNames::C1, m_c1))
        return false;
    CDPKValue exponent;
    dict->Get(exponent, DPKNames::N);
    if (!exponent.IsNumber())
        return false;
    m_exponent = exponent.GetNumber();
    m_valid = true;
    return true;
}

CDPKFunction* CDPKExponentialFunction::Clone() const
{
    auto* copy = new (std::nothrow) CDPKExponentialFunction;
    if (copy == nullptr)
        return nullptr;
    copy->CopyBase(*this);
    for (int i = 0; i < kMaxValues; ++i) {
        copy->m_c0[i] = m_c0[i];
        copy->m_c1[i] = m_c1[i];
    }
    copy->m_exponent = m_exponent;
    copy->m_valid = m_valid;
    return copy;
}

void CDPKExponentialFunction::Evaluate(const double* in, double* out) const
{
    double x = in[0];
    if (x < m_domain[0][0])
        x = m_domain[0][0];
    else if (x > m_domain[0][1])
        x = m_domain[0][1];
    // x to the first power is x itself, which is what pow returns for it
    // (an error below an ulp leaves an exact result exact): stitched
    // gradients are made of such functions, and pow was most of their time.
    const double power = m_exponent == 1 ? x : std::pow(x, m_exponent);
    for (int j = 0; j < m_outputCount; ++j)
        out[j] = m_c0[j] + power * (m_c1[j] - m_c0[j]);
    ClampToRange(out, m_outputCount);
}
