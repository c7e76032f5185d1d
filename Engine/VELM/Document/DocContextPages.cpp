// The document context's answer about a page of its document: the page's
// security segment. The binding below the model declares this member; it is
// defined here, beside the page it reads.
#include "Engine/VELM/Binding/DocContext.h"

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Security/SecurityPart.h"

int32_t CXEKDocContext::GetSegmentOfPage(const CXEKNode* page) const
{
    if (m_securityPart == nullptr || page == nullptr)
        return 0;
    // Segment ranges count pages by their place in the document, not by
    // their IDs.
    return m_securityPart->GetSegmentOfPage(static_cast<uint32_t>(static_cast<const CXEKPage*>(page)->pageNumber));
}
