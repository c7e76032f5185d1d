// Where a walk over a list of records stands: not begun, on one record, or
// past the last. Both layout enumerators step their records with it.
#pragma once

#include <cstddef>

class CRecordCursor {
public:
    enum class Step { Ended, Begun, Going };

    void Reset()
    {
        m_atStart = true;
        m_exhausted = false;
        m_current = 0;
    }

    // Ended once the walk is over; Begun when this call moved onto the first
    // of count records; Going when the walk was already under way and the
    // caller decides where it moves.
    Step Begin(size_t count)
    {
        if (m_exhausted) {
            return Step::Ended;
        }
        if (m_atStart) {
            m_atStart = false;
            m_current = 0;
            m_exhausted = count == 0;
            return m_exhausted ? Step::Ended : Step::Begun;
        }
        return Step::Going;
    }

    // Onto the next of count records; false, ending the walk, past the last.
    bool Advance(size_t count)
    {
        if (m_current + 1 >= count) {
            m_exhausted = true;
            return false;
        }
        ++m_current;
        return true;
    }

    void MoveTo(size_t index) { m_current = index; }
    void End() { m_exhausted = true; }
    size_t Current() const { return m_current; }

private:
    bool m_atStart = true;
    bool m_exhausted = false;
    size_t m_current = 0;
};
