// The schema of a signature part (root BinarySignature).
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "Engine/VELM/Security/Signature.h"

// Built from the inside out: the RelatedList record first, then the root that takes it as a child.
// Each Add call hands back the descriptor it was called on, so the long chain at the end still
// yields root.
CXEKElementDesc* XEKBuildSignatureSchema(CXEKSchemaSet* set)
{
    using S = CXEKSchema;
    using Data = CXEKSignatureData;
    // RelatedPage and RelatedAnchor bind to members of XEKRelatedList; only the record itself
    // binds to the signature data. Both are optional, so a list that is present may still lack
    // either of them.
    CXEKElementDesc* related =
        S::BindChild<XEKRelatedList>(XEKElement(set, L"RelatedList", kXEKUseOptional), &Data::relatedList)
            ->AddChild(S::BindNewValue<CXEKIDConverter, int32_t>(XEKElement(set, L"RelatedPage", kXEKUseOptional),
                                                                 &XEKRelatedList::relatedPage))
            ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(
                XEKElement(set, L"RelatedAnchor", kXEKUseOptional), &XEKRelatedList::relatedAnchor));
    CXEKElementDesc* root = XEKElement(set, L"BinarySignature", kXEKUseRequired);
    // The hook sits on the root element, so FinishLoad belongs to the end of the whole signature
    // and not to one of its fields.
    S::EndHook<Data>(root, &Data::FinishLoad);
    return root
        // Required, and only its presence counts.
        ->AddAttribute(XEKAttribute(set, L"ID", kXEKUseRequired))
        ->AddChild(XEKMemberElement<CXEKAlgorithmConverter>(set, L"DigestMethod", kXEKUseRequired, &Data::digestMethod))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"DigestValue", kXEKUseRequired, &Data::digestValue))
        ->AddChild(
            XEKMemberElement<CXEKAlgorithmConverter>(set, L"SignatureMethod", kXEKUseRequired, &Data::signatureMethod))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"SignatureValue", kXEKUseRequired, &Data::signatureValue))
        ->AddChild(XEKMemberElement<CXEKCertificationTypeConverter>(set, L"CertificationType", kXEKUseRequired,
                                                                    &Data::certificationType))
        ->AddChild(
            XEKMemberElement<CXEKTextConverter>(set, L"CertificationData", kXEKUseRequired, &Data::certificationData))
        ->AddChild(related)
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"ExtData", kXEKUseOptional, &Data::extData));
}
