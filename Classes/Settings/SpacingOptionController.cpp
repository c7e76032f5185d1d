/*
 * Looks a stored factor up in the subclass's rows, which depend on the caller set beforehand.
 */
#include "Classes/Settings/SpacingOptionController.h"

std::optional<int> CSpacingOptionController::RowOfValue(float stored) const
{
    const std::vector<float> values = RowValues();
    for (size_t row = 0; row < values.size(); ++row) {
        if (values[row] == stored)
            return int(row);
    }
    return std::nullopt;
}
