#include "Engine/Layout/HTML/HTMLBlockLayoutEnumerator.h"

double CHTMLBlockLayoutEnumerator::GetContentBottom()
{
    const auto& lines = m_list.Lines();
    return lines.empty() ? 0 : lines.back().dBottom;
}

void CHTMLBlockLayoutEnumerator::GetRecordMatrix(const StreamOutputItem*, int turns, double matrix[6])
{
    if (matrix == nullptr) {
        return;
    }
    // The processor's records carry no turn of their own, so only the
    // caller's turns count.
    static const double kTurns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
    const int t = (turns >= 0 && turns <= 3) ? turns : 0;
    for (int i = 0; i < 4; ++i) {
        matrix[i] = kTurns[t][i];
    }
    matrix[4] = 0;
    matrix[5] = 0;
}
