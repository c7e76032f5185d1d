// The attribute animators: each family is one template over the value type
// and the class that holds the value (a graphic unit, a page object or a
// draw parameter), bound by the factory to a getter, a setter and the text
// parser of the value type.
#pragma once

#include <cmath>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Animator.h"

// How the interpolating animator adds, subtracts and scales its values.
// Floats keep float arithmetic for sums and take the factor in double.
inline float AnimAdd(float a, float b) { return a + b; }
inline double AnimAdd(double a, double b) { return a + b; }
inline CDoubleVector AnimAdd(const CDoubleVector& a, const CDoubleVector& b) { return {a.x + b.x, a.y + b.y}; }
inline float AnimSub(float a, float b) { return a - b; }
inline double AnimSub(double a, double b) { return a - b; }
inline CDoubleVector AnimSub(const CDoubleVector& a, const CDoubleVector& b) { return {a.x - b.x, a.y - b.y}; }
inline float AnimScale(float a, double f) { return static_cast<float>(static_cast<double>(a) * f); }
inline double AnimScale(double a, double f) { return a * f; }
inline CDoubleVector AnimScale(const CDoubleVector& a, double f) { return {a.x * f, a.y * f}; }

template <class T, class Holder>
struct XEKAnimBinding {
    using Getter = T (*)(const Holder*);
    using Setter = void (*)(Holder*, const T&);
    // Text to value; false when the text does not give one.
    using Parser = bool (*)(const wchar_t*, T*);

    Holder* holder = nullptr;
    Getter get = nullptr;
    Setter set = nullptr;
    Parser parse = nullptr;

    bool IsBound() const { return holder != nullptr && get != nullptr && set != nullptr && parse != nullptr; }
};

// What every family shares: the bound holder, the value found there when
// the animator was made (or at the last additive Apply), and Restore.
template <class T, class Holder>
class CXEKBoundAnimator : public CXEKAnimator {
public:
    void Restore() override
    {
        if (CanWrite())
            m_binding.set(m_binding.holder, m_saved);
    }

protected:
    // Timing and binding, then the value to restore: false when the item or
    // any accessor is missing, the timing is rejected, or an interpolation
    // has no definite duration to measure its progress by.
    bool Bind(const XEKAnimBinding<T, Holder>& binding, CXEKAnimation* animation, const CDuration& base,
              bool interpolates)
    {
        if (animation == nullptr || !binding.IsBound() || InitTiming(animation, base) != 0 ||
            (interpolates && duration.indefinite))
            return false;
        m_binding = binding;
        m_saved = binding.get(binding.holder);
        return true;
    }
    bool CanWrite() const { return m_binding.holder != nullptr && m_binding.set != nullptr; }
    // The factor that makes an interpolation reach To at end also when end
    // is not one duration after begin; 1 when end is not definite.
    double ReachFactor() const
    {
        const double span = this->end.value - this->begin.value;
        return !this->end.indefinite && std::fabs(span) >= 0.0001 ? this->duration.value / span : 1.0;
    }

    XEKAnimBinding<T, Holder> m_binding;
    T m_saved{};
};

// Sets the To value from begin to end (and on, when frozen).
template <class T, class Holder>
class CXEKSetAnimator final : public CXEKBoundAnimator<T, Holder> {
    using Base = CXEKBoundAnimator<T, Holder>;

public:
    bool Init(const XEKAnimBinding<T, Holder>& binding, CXEKAnimation* animation, const CDuration& base)
    {
        if (!Base::Bind(binding, animation, base, false))
            return false;
        const wchar_t* text = animation->GetToText();
        return text != nullptr && binding.parse(text, &m_to);
    }
    bool Apply(uint32_t atStep, const CDuration* time) override
    {
        if (!Base::CanWrite() || !this->GetProgress(atStep, time, nullptr))
            return false;
        this->m_binding.set(this->m_binding.holder, m_to);
        return true;
    }

private:
    T m_to{};
};

template <class Holder>
using CXEKColorSetAnimator = CXEKSetAnimator<CColorValue, Holder>;

// Interpolates a float, a double or a point from From by a change per unit
// of progress.
template <class T, class Holder>
class CXEKSimpleAnimator final : public CXEKBoundAnimator<T, Holder> {
    using Base = CXEKBoundAnimator<T, Holder>;

public:
    bool Init(const XEKAnimBinding<T, Holder>& binding, CXEKAnimation* animation, const CDuration& base)
    {
        if (!Base::Bind(binding, animation, base, true))
            return false;
        const wchar_t* from = animation->GetFromText();
        if (from == nullptr) {
            if (this->additive)
                m_from = this->m_saved;
        } else if (!binding.parse(from, &m_from)) {
            return false;
        }
        const wchar_t* to = animation->GetToText();
        if (to == nullptr) {
            const wchar_t* by = animation->GetByText();
            return by != nullptr && binding.parse(by, &m_delta);
        }
        T target{};
        if (!binding.parse(to, &target))
            return false;
        m_delta = AnimScale(AnimSub(target, m_from), Base::ReachFactor());
        return true;
    }
    bool Apply(uint32_t atStep, const CDuration* time) override
    {
        double x = 0;
        if (!Base::CanWrite() || !this->GetProgress(atStep, time, &x))
            return false;
        T start = m_from;
        if (this->additive) {
            const T current = this->m_binding.get(this->m_binding.holder);
            this->m_saved = current;
            start = AnimAdd(current, m_from);
        }
        this->m_binding.set(this->m_binding.holder, AnimAdd(start, AnimScale(m_delta, x)));
        return true;
    }

private:
    T m_from{};
    T m_delta{};
};

// Interpolates a colour channel by channel.
template <class Holder>
class CXEKColorAnimator final : public CXEKBoundAnimator<CColorValue, Holder> {
    using Base = CXEKBoundAnimator<CColorValue, Holder>;

public:
    bool Init(const XEKAnimBinding<CColorValue, Holder>& binding, CXEKAnimation* animation, const CDuration& base)
    {
        if (!Base::Bind(binding, animation, base, true))
            return false;
        const wchar_t* fromText = animation->GetFromText();
        if (fromText == nullptr)
            m_from = this->m_saved;
        else if (!binding.parse(fromText, &m_from))
            return false;
        // Colours do not add up.
        if (this->additive)
            return false;
        const wchar_t* toText = animation->GetToText();
        CColorValue to;
        if (toText == nullptr || !binding.parse(toText, &to))
            return false;
        ColorDifference(&m_delta, to, m_from);
        ScaleColorDifference(&m_delta, m_delta, Base::ReachFactor());
        return true;
    }
    bool Apply(uint32_t atStep, const CDuration* time) override
    {
        double x = 0;
        if (!Base::CanWrite() || !this->GetProgress(atStep, time, &x))
            return false;
        ColorDifferenceValue scaled;
        ScaleColorDifference(&scaled, m_delta, x);
        CColorValue value;
        ColorAddDifference(&value, m_from, scaled);
        this->m_binding.set(this->m_binding.holder, value);
        return true;
    }

private:
    CColorValue m_from;
    ColorDifferenceValue m_delta;
};
