/*
 * Holds the state shared by the function kinds and the number reading used to load it. A derived
 * loader calls LoadBase, which reads Domain and Range through ReadPairs and DPKReadNumbers into
 * the fixed arrays. The pair counts then decide what GetDomain and GetRange report and which
 * outputs ClampToRange limits. The identity kind skips loading and sets its fields in its
 * constructor.
 */
#include "Engine/PDF/Graphics/Function.h"

#include <new>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

// Reads the pairs of a Domain or Range array: the pair count, or -1 when
// the array is too long or an element read is not a number.
int ReadPairs(const CDPKValue& value, double pairs[CDPKFunction::kMaxValues][2])
{
    const CDPKArray* array = value.GetArray();
    if (array == nullptr || array->GetCount() > CDPKFunction::kMaxBoundsElements)
        return -1;
    // Integer division drops an unpaired last element without reading it: 17 elements give 8
    // pairs, and an empty array gives 0, which is not a failure.
    const int count = array->GetCount() / 2;
    if (!DPKReadNumbers(value, 2 * count, false, &pairs[0][0]))
        return -1;
    return count;
}

} // namespace

bool DPKReadNumbers(const CDPKValue& value, int count, bool exact, double* out)
{
    const CDPKArray* array = value.GetArray();
    if (array == nullptr || count < 0 || array->GetCount() < count || (exact && array->GetCount() != count))
        return false;
    CDPKValue element;
    for (int i = 0; i < count; ++i) {
        array->GetAt(element, i);
        if (!element.IsNumber())
            return false;
        // Values are stored as they are read, so a later non-number returns false with the front
        // of out already overwritten.
        out[i] = element.GetNumber();
    }
    return true;
}

void CDPKFunction::GetDomain(double pairs[2 * kMaxValues]) const
{
    for (int i = 0; i < kMaxValues; ++i) {
        pairs[2 * i] = i < m_inputCount ? m_domain[i][0] : 0;
        pairs[2 * i + 1] = i < m_inputCount ? m_domain[i][1] : 0;
    }
}

void CDPKFunction::GetRange(double pairs[2 * kMaxValues]) const
{
    for (int i = 0; i < kMaxValues; ++i) {
        // Both counts must cover the index, because m_rangeCount counts only pairs read from
        // Range.
        const bool held = i < m_outputCount && i < m_rangeCount;
        pairs[2 * i] = held ? m_range[i][0] : 0;
        pairs[2 * i + 1] = held ? m_range[i][1] : 0;
    }
}

void CDPKFunction::CopyBase(const CDPKFunction& other)
{
    m_inputCount = other.m_inputCount;
    m_outputCount = other.m_outputCount;
    for (int i = 0; i < kMaxValues; ++i) {
        for (int j = 0; j < 2; ++j) {
            m_domain[i][j] = other.m_domain[i][j];
            m_range[i][j] = other.m_range[i][j];
        }
    }
    m_hasRange = other.m_hasRange;
    m_rangeCount = other.m_rangeCount;
}

bool CDPKFunction::LoadBase(CDPKDict* dict)
{
    CDPKValue domain;
    dict->Get(domain, DPKNames::Domain);
    const int inputs = ReadPairs(domain, m_domain);
    if (inputs < 0)
        return false;
    m_inputCount = inputs;

    CDPKValue range;
    dict->Get(range, DPKNames::Range);
    // Clearing the range fields first means a Range that is missing or not an array leaves a valid
    // function with no clamping and no outputs counted yet.
    m_hasRange = false;
    m_outputCount = 0;
    m_rangeCount = 0;
    if (!range.IsArray())
        return true;
    const int outputs = ReadPairs(range, m_range);
    if (outputs < 0)
        return false;
    m_hasRange = true;
    m_outputCount = outputs;
    m_rangeCount = outputs;
    return true;
}

void CDPKFunction::ClampToRange(double* out, int count) const
{
    if (!m_hasRange)
        return;
    // The smaller count wins, so neither out nor the loaded pairs are overrun.
    const int n = count < m_rangeCount ? count : m_rangeCount;
    for (int j = 0; j < n; ++j) {
        if (out[j] < m_range[j][0])
            out[j] = m_range[j][0];
        else if (out[j] > m_range[j][1])
            out[j] = m_range[j][1];
    }
}

CDPKIdentityFunction::CDPKIdentityFunction()
{
    // m_hasRange stays false and the 0 to 1 domain is only reported: Evaluate passes values
    // outside it unchanged.
    m_inputCount = kMaxValues;
    m_outputCount = kMaxValues;
    for (auto& pair : m_domain) {
        pair[0] = 0;
        pair[1] = 1;
    }
}

CDPKFunction* CDPKIdentityFunction::Clone() const { return new (std::nothrow) CDPKIdentityFunction; }

void CDPKIdentityFunction::Evaluate(const double* in, double* out) const
{
    for (int i = 0; i < kMaxValues; ++i)
        out[i] = in[i];
}
