// The document context's answers about the pages of its document: a page's
// segment and the page index and ID conversions. The binding below the model
// declares these members; they are defined here, beside the document and the
// page they read.
#include "Engine/VELM/Binding/DocContext.h"

#include "Engine/VELM/Document/Doc.h"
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

uint32_t CXEKDocContext::GetPageIndexOfId(int32_t pageID) const
{
    const auto* doc = static_cast<const CXEKDoc*>(document);
    return doc != nullptr ? doc->GetPageIndex(pageID) : 0;
}

int32_t CXEKDocContext::GetPageIdAt(uint32_t index) const
{
    const auto* doc = static_cast<const CXEKDoc*>(document);
    return doc != nullptr ? doc->GetPageId(index) : 0;
}
