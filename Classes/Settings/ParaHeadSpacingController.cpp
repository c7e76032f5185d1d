/*
 * Passes a tapped row or a Done tap to the delegates of the one format that callerID() selects, 0
 * for TXT and 1 for EPUB; any other id sends nothing.
 */
#include "Classes/Settings/ParaHeadSpacingController.h"

void ParaHeadSpacingController::SendChanged(int row)
{
    const int32_t value = row;
    switch (callerID()) {
    case 0:
        Tell(m_dataSourceTXT, m_parentTXT, [value](auto& d) { d.txtParaHeadSpacingChanged(value); });
        break;
    case 1:
        Tell(m_dataSourceEPUB, m_parentEPUB, [value](auto& d) { d.ePubParaHeadSpacingChanged(value); });
        break;
    default:
        break;
    }
}

void ParaHeadSpacingController::SendDone()
{
    // Done goes to the data source alone, and lock() drops it quietly once that object is gone.
    switch (callerID()) {
    case 0:
        if (auto d = m_dataSourceTXT.lock())
            d->txtParaHeadSpacingDone();
        break;
    case 1:
        if (auto d = m_dataSourceEPUB.lock())
            d->ePubParaHeadSpacingDone();
        break;
    default:
        break;
    }
}
