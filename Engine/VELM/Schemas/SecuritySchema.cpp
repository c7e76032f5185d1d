// The schema of the Security part ("Sec.xml").
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "Engine/VELM/Security/SecurityPart.h"

namespace {

using S = CXEKSchema;

// Works from the inside out: Segment first, then the SegmentTable that holds it, then the
// SegmentDescription that holds the table, because AddChild needs a child's descriptor before it
// can be added.
CXEKElementDesc* SegmentDescription(CXEKSchemaSet* set)
{
    // PageRange, EncryptMethod and Component go through BindNewValue, so a missing EncryptMethod
    // creates no string, which differs from one written as empty text.
    CXEKElementDesc* segment =
        XEKWithParentHook<CXEKSegment, CXEKSegmentTable>(
            S::BindChild<CXEKSegment>(XEKElement(set, L"Segment", kXEKUseRequiredRepeatable),
                                      &CXEKSegmentTable::segment))
            ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"SegID", kXEKUseRequired, &CXEKSegment::segID))
            ->AddAttribute(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
                XEKAttribute(set, L"PageRange", kXEKUseRequired), &CXEKSegment::pageRange))
            ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(
                XEKAttribute(set, L"EncryptMethod", kXEKUseOptional), &CXEKSegment::encryptMethod))
            ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(XEKElement(set, L"Component", kXEKUseRepeatable),
                                                                       &CXEKSegment::component));
    // Runs once the Segment's attributes and Component children are in. As segments close before
    // their table does, every segment's OnRead precedes the table's.
    S::EndHook<CXEKSegment>(segment, &CXEKSegment::OnRead);
    // The table is a member object of the description, hence BindEmbedded, but it still takes its
    // parent at the start like the elements created on reading.
    CXEKElementDesc* table = S::StartHook<CXEKSegmentTable, CXEKSegmentDescription>(
        S::BindEmbedded(XEKElement(set, L"SegmentTable", kXEKUseRequired), &CXEKSegmentDescription::segmentTable),
        &CXEKNode::SetParent);
    S::EndHook<CXEKSegmentTable>(table, &CXEKSegmentTable::OnRead);
    // The whole group may be absent, but once SegmentDescription appears it needs a SegmentMethod
    // and a table with at least one Segment.
    return XEKWithParentHook<CXEKSegmentDescription, CXEKSecurityPart>(
               S::BindChild<CXEKSegmentDescription>(XEKElement(set, L"SegmentDescription", kXEKUseOptional),
                                                    &CXEKSecurityPart::segmentDescription))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"SegmentMethod", kXEKUseRequired,
                                                       &CXEKSegmentDescription::segmentMethod))
        ->AddChild(table->AddChild(segment));
}

CXEKElementDesc* LocalSecurity(CXEKSchemaSet* set)
{
    using L = CXEKLocalSecurity;
    CXEKElementDesc* local = XEKWithParentHook<L, CXEKSecurityPart>(
        S::BindChild<L>(XEKElement(set, L"LocalSecurity", kXEKUseOptional), &CXEKSecurityPart::localSecurity));
    // An end hook that also names the parent class, so AttachDocumentID works with the enclosing
    // CXEKSecurityPart. The part's own ID, an attribute of the root's start tag, has been read by
    // then.
    S::EndHook<L, CXEKSecurityPart>(local, &L::AttachDocumentID);
    // ECK is the only optional child; the other five must be present whenever LocalSecurity is.
    return local->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"PwdMethod", kXEKUseRequired, &L::pwdMethod))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"AdminPassword", kXEKUseRequired, &L::adminPassword))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"UserPassword", kXEKUseRequired, &L::userPassword))
        ->AddChild(XEKWithParentHook<CXEKRightsObject, L>(
            S::BindChild<CXEKRightsObject>(XEKElement(set, L"RightsObject", kXEKUseRequired), &L::rightsObject)))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"CKEncryptMethod", kXEKUseRequired, &L::ckEncryptMethod))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"ECK", kXEKUseOptional, &L::eck));
}

CXEKElementDesc* Signature(CXEKSchemaSet* set)
{
    using E = CXEKSignatureEntry;
    // Here AttachToSecurityPart takes the place of the usual SetParent hook. Signature exists from
    // 1.1 on and may repeat.
    CXEKElementDesc* entry = S::StartHook<E, CXEKSecurityPart>(
        S::BindChild<E>(XEKElement(set, L"Signature", kXEKUseRepeatable, kXEKSince11), &CXEKSecurityPart::signature),
        &E::AttachToSecurityPart);
    // Must be an end hook: the path in SignatureFile is a child element's text and is not yet
    // known when Signature starts.
    S::EndHook<E>(entry, &E::LoadSignatureFile);
    return entry->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &E::id))
        ->AddAttribute(XEKMemberAttribute<CXEKSignatureTypeConverter>(set, L"Type", kXEKUseRequired, &E::type))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIntConverter>(set, L"RevisionNumber", kXEKUseRequired, &E::revisionNumber))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"TimeStamp", kXEKUseRequired, &E::timeStamp))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"SignatureFile", kXEKUseRequired, &E::signatureFile));
}

} // namespace

CXEKElementDesc* XEKBuildSecuritySchema(CXEKSchemaSet* set)
{
    // The root is bound to no parent member. Its entries name CXEKSecurityPart members, so the
    // object being read must be of that class.
    CXEKElementDesc* root = XEKElement(set, L"Security", kXEKUseRequired);
    // Runs last, after the end hooks of the segments, LocalSecurity and the signatures nested in
    // the root.
    S::EndHook<CXEKSecurityPart>(root, &CXEKSecurityPart::OnSecurityRead);
    return root->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &CXEKSecurityPart::id))
        ->AddChild(
            XEKMemberElement<CXEKTextConverter>(set, L"DigestMethod", kXEKUseRequired, &CXEKSecurityPart::digestMethod))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"EncryptMethod", kXEKUseRequired,
                                                       &CXEKSecurityPart::encryptMethod))
        ->AddChild(
            XEKMemberElement<CXEKIntConverter>(set, L"EncryptMode", kXEKUseRequired, &CXEKSecurityPart::encryptMode))
        ->AddChild(SegmentDescription(set))
        ->AddChild(LocalSecurity(set))
        ->AddChild(Signature(set));
}
