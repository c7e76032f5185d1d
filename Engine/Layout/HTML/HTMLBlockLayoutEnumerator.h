// The HTML block processor's enumerator.
#pragma once

#include "Engine/Layout/HTML/IHTMLBlockLayoutEnumerator.h"
#include "Engine/Layout/Stream/StreamRecordList.h"

// Exposes the lines and records of an HTML block layout, adding the content bottom, a turn matrix
// and the record count to the shared stream enumerator.
class CHTMLBlockLayoutEnumerator final : public TStreamRecordEnumerator<IHTMLBlockLayoutEnumerator> {
public:
    double GetContentBottom() override;
    void GetRecordMatrix(const StreamOutputItem* record, int turns, double matrix[6]) override;
    int GetRecordCount() override { return static_cast<int>(m_list.Records().size()); }
};
