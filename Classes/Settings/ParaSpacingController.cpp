/*
 * Turns a tapped row into its spacing value and sends it to the delegates of the format that
 * callerID() selects: 0 for VELM, 1 for TXT, 2 for EPUB. An unknown id sends nothing.
 */
#include "Classes/Settings/ParaSpacingController.h"

void ParaSpacingController::SendChanged(int row)
{
    const std::vector<float> values = RowValues();
    // Checked ahead of the switch, so a row without a value reaches no delegate, whichever format
    // is open.
    if (row < 0 || size_t(row) >= values.size())
        return;
    const float value = values[size_t(row)];
    switch (callerID()) {
    case 0:
        Tell(m_dataSourceVELM, m_parentVELM, [value](auto& d) { d.velmReflowingParaSpacingChanged(value); });
        break;
    case 1:
        Tell(m_dataSourceTXT, m_parentTXT, [value](auto& d) { d.txtParaSpacingChanged(value); });
        break;
    case 2:
        Tell(m_dataSourceEPUB, m_parentEPUB, [value](auto& d) { d.ePubParaSpacingChanged(value); });
        break;
    default:
        break;
    }
}

void ParaSpacingController::SendDone()
{
    // Done carries no value and goes to the data source alone, if it still exists.
    switch (callerID()) {
    case 0:
        if (auto d = m_dataSourceVELM.lock())
            d->velmReflowingParaSpacingDone();
        break;
    case 1:
        if (auto d = m_dataSourceTXT.lock())
            d->txtParaSpacingDone();
        break;
    case 2:
        if (auto d = m_dataSourceEPUB.lock())
            d->ePubParaSpacingDone();
        break;
    default:
        break;
    }
}
