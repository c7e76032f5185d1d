/*
 * Evaluates a one-input function that splits its domain into k intervals and gives each to a
 * sub-function. Loading creates the sub-functions first, then reads the bounds and encoding whose
 * counts follow from k, and marks the object valid last. The object owns its sub-functions through
 * raw pointers, so its destructor also frees what a load or clone that stopped half way had
 * gathered.
 */
#include "Engine/PDF/Graphics/StitchingFunction.h"

#include <new>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

CDPKStitchingFunction::~CDPKStitchingFunction() { Clear(); }

void CDPKStitchingFunction::Clear()
{
    for (CDPKFunction* f : m_functions)
        delete f;
    m_functions.clear();
}

bool CDPKStitchingFunction::Load(CDPKDict* dict, DPKFunctionLoad& load)
{
    m_valid = false;
    if (!LoadBase(dict) || m_inputCount != 1)
        return false;
    // A Functions array that leads back to this function, or nests without
    // end, stops here.
    if (load.depth >= DPKFunctionLoad::kMaxDepth)
        return false;

    CDPKValue functions;
    dict->Get(functions, DPKNames::Functions);
    const CDPKArray* array = functions.GetArray();
    if (array == nullptr || array->GetCount() < 1)
        return false;
    const int k = array->GetCount();
    try {
        // Reserved up front so that push_back below cannot throw and leave a new function without
        // an owner.
        m_functions.reserve(size_t(k));
        m_bounds.resize(size_t(k) + 1);
        m_encode.resize(2 * size_t(k));
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Raised only while the sub-functions are made; the loop ends without returning, so the depth
    // is lowered again on failure too.
    ++load.depth;
    CDPKValue element;
    bool loaded = true;
    for (int i = 0; i < k && loaded; ++i) {
        array->GetAt(element, i);
        CDPKFunction* f = CDPKFunction::Create(element, load);
        if (f == nullptr) {
            loaded = false;
            break;
        }
        // Stored before the check so that a rejected function is still freed by Clear.
        m_functions.push_back(f);
        loaded = f->GetInputCount() == 1 && f->GetOutputCount() == m_functions[0]->GetOutputCount();
    }
    --load.depth;
    if (!loaded)
        return false;

    CDPKValue bounds;
    dict->Get(bounds, DPKNames::Bounds);
    if (!DPKReadNumbers(bounds, k - 1, true, m_bounds.data() + 1))
        return false;
    // The domain's ends close the list: for k = 3, domain 0 to 1 and Bounds 0.3 and 0.7 it becomes
    // 0, 0.3, 0.7, 1.
    m_bounds[0] = m_domain[0][0];
    m_bounds[size_t(k)] = m_domain[0][1];
    CDPKValue encode;
    dict->Get(encode, DPKNames::Encode);
    if (!DPKReadNumbers(encode, 2 * k, true, m_encode.data()))
        return false;
    m_valid = true;
    return true;
}

CDPKFunction* CDPKStitchingFunction::Clone() const
{
    auto* copy = new (std::nothrow) CDPKStitchingFunction;
    if (copy == nullptr)
        return nullptr;
    copy->CopyBase(*this);
    try {
        copy->m_bounds = m_bounds;
        copy->m_encode = m_encode;
        copy->m_functions.reserve(m_functions.size());
    } catch (const std::bad_alloc&) {
        delete copy;
        return nullptr;
    }
    for (const CDPKFunction* f : m_functions) {
        CDPKFunction* sub = f->Clone();
        if (sub == nullptr) {
            delete copy;
            return nullptr;
        }
        copy->m_functions.push_back(sub);
    }
    copy->m_valid = m_valid;
    return copy;
}

void CDPKStitchingFunction::Evaluate(const double* in, double* out) const
{
    const int k = int(m_functions.size());
    if (k == 0)
        return;
    double x = in[0];
    if (x < m_domain[0][0])
        x = m_domain[0][0];
    else if (x > m_domain[0][1])
        x = m_domain[0][1];
    int i = 0;
    // An x equal to a bound belongs to the upper interval, and the last interval also takes the
    // domain's end. With bounds 0, 0.5, 1 and the second interval encoded 1 to 0, x = 0.75 gives i
    // = 1 and the input 1 + 0.5 * (0 - 1) = 0.5.
    while (i < k - 1 && !(x < m_bounds[size_t(i) + 1]))
        ++i;
    const double lo = m_bounds[size_t(i)];
    const double hi = m_bounds[size_t(i) + 1];
    const double e0 = m_encode[2 * size_t(i)];
    const double e1 = m_encode[2 * size_t(i) + 1];
    double sub[kMaxValues] = {};
    // A subdomain of no width (bounds equal to each other or to the domain's
    // end) maps its one point to the start of its encoding.
    sub[0] = hi > lo ? e0 + (x - lo) / (hi - lo) * (e1 - e0) : e0;
    m_functions[size_t(i)]->Evaluate(sub, out);
}
