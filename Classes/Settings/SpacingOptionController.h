// What the spacing option screens share: rows that stand for fixed factors
// rather than their indexes, and a caller number (callerID) that says which
// format screen opened the screen, and so which pair of delegates and which
// callbacks it uses. The caller must be set before the view loads, since
// the rows follow it too. A caller the screen does not know still moves the
// mark but sends nothing.
//
// Main thread only.
#pragma once

#include "Classes/Settings/OptionScreenController.h"

#include <cstdint>
#include <optional>
#include <vector>

class CSpacingOptionController : public COptionScreenController {
public:
    // The factor of the reserved row: the book's own spacing stays.
    static constexpr float kBooksOwnSpacing = 100.0f;

    void setCallerID(int32_t caller) { m_callerID = caller; }
    int32_t callerID() const { return m_callerID; }

    // The factors of the rows offered to the current caller.
    virtual std::vector<float> RowValues() const = 0;
    // The row an opener marks for a stored factor: the first row whose
    // factor equals it exactly; none for any other value (NaN included).
    std::optional<int> RowOfValue(float stored) const;

protected:
    std::u16string TitleKey() const override = 0;

private:
    int32_t m_callerID = -1;
};
