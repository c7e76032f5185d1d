// The schema of the package root part "/__main.xml".
#include <new>

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"

namespace {

using S = CXEKSchema;

// Fixes the arguments that hold for each element of this part: all profiles and never deprecated.
// The version defaults to kXEKSince10, and the two later elements, ModifierInfo and CustomInfo,
// pass their own.
CXEKElementDesc* Element(CXEKSchemaSet* set, const wchar_t* name, int occurs, int32_t since = kXEKSince10)
{
    return S::AddElement(set, name, occurs, kXEKAllProfiles, since, kXEKNeverDeprecated);
}

CXEKAttributeDesc* Attribute(CXEKSchemaSet* set, const wchar_t* name, int use)
{
    return S::AddAttribute(set, name, use, kXEKAllProfiles, kXEKSince10, kXEKNeverDeprecated);
}

// An element whose text is converted into a member of the parent.
template <class Parent>
CXEKElementDesc* TextElement(CXEKSchemaSet* set, const wchar_t* name, int occurs, CWideString Parent::*member)
{
    // BindMember gives back the element it was handed, so the result can go straight into
    // AddChild. Parent is deduced from the member pointer, which has to belong to the class bound
    // to the enclosing element.
    return S::BindMember<CXEKTextConverter>(Element(set, name, occurs), member);
}

CXEKElementDesc* CreatorInfo(CXEKSchemaSet* set)
{
    CXEKElementDesc* info =
        S::BindChild<CXEKCreatorInfo>(Element(set, L"CreatorInfo", kXEKUseOptional), &CXEKDocInfo::creatorInfo);
    // The hook names child and parent, CXEKCreatorInfo and CXEKDocInfo, and this pair has to agree
    // with the member that BindChild was given.
    S::StartHook<CXEKCreatorInfo, CXEKDocInfo>(info, &CXEKNode::SetParent);
    return info->AddChild(TextElement(set, L"Creator", kXEKUseRequired, &CXEKCreatorInfo::creator))
        ->AddChild(TextElement(set, L"CreationDate", kXEKUseRequired, &CXEKCreatorInfo::creationDate))
        ->AddChild(TextElement(set, L"Version", kXEKUseRequired, &CXEKCreatorInfo::version))
        ->AddChild(TextElement(set, L"CreatorID", kXEKUseOptional, &CXEKCreatorInfo::creatorID));
}

CXEKElementDesc* ModifierInfo(CXEKSchemaSet* set)
{
    // ModDate and Version below are members of CXEKModifierInfo, apart from the ModDate of DocInfo
    // and the Version of CreatorInfo, so equal tags end in different places.
    CXEKElementDesc* info = S::BindChild<CXEKModifierInfo>(Element(set, L"ModifierInfo", kXEKUseOptional, kXEKSince12),
                                                           &CXEKDocInfo::modifierInfo);
    S::StartHook<CXEKModifierInfo, CXEKDocInfo>(info, &CXEKNode::SetParent);
    return info->AddChild(TextElement(set, L"Modifier", kXEKUseRequired, &CXEKModifierInfo::modifier))
        ->AddChild(TextElement(set, L"ModDate", kXEKUseRequired, &CXEKModifierInfo::modDate))
        ->AddChild(TextElement(set, L"Version", kXEKUseRequired, &CXEKModifierInfo::version))
        ->AddChild(TextElement(set, L"ModifierID", kXEKUseOptional, &CXEKModifierInfo::modifierID));
}

CXEKElementDesc* CustomInfo(CXEKSchemaSet* set)
{
    // Each CustomInfo becomes one XEKStringPairRecord with a required name and a required value.
    // Like DocRevision it has no hooks, and nothing in these descriptions keeps two entries from
    // having the same ItemName.
    CXEKElementDesc* item = S::BindChild<XEKStringPairRecord>(
        Element(set, L"CustomInfo", kXEKUseRepeatable, kXEKSince11), &CXEKDocInfo::customInfo);
    return item
        ->AddAttribute(S::BindMember<CXEKTextConverter>(Attribute(set, L"ItemName", kXEKUseRequired),
                                                        &XEKStringPairRecord::itemName))
        ->AddAttribute(S::BindMember<CXEKTextConverter>(Attribute(set, L"ItemValue", kXEKUseRequired),
                                                        &XEKStringPairRecord::itemValue));
}

CXEKElementDesc* DocInfo(CXEKSchemaSet* set)
{
    CXEKElementDesc* info =
        S::BindChild<CXEKDocInfo>(Element(set, L"DocInfo", kXEKUseRequired), &CXEKDocEntry::docInfo);
    S::StartHook<CXEKDocInfo, CXEKDocEntry>(info, &CXEKNode::SetParent);
    S::EndHook<CXEKDocInfo>(info, &CXEKDocInfo::FinishLoad);
    // DocID is the one child that must be present. DocInfo itself is required by DocBody, so a
    // body needs at least a DocInfo with a DocID in it.
    return info->AddChild(TextElement(set, L"DocID", kXEKUseRequired, &CXEKDocInfo::docID))
        ->AddChild(TextElement(set, L"Title", kXEKUseOptional, &CXEKDocInfo::title))
        ->AddChild(TextElement(set, L"Author", kXEKUseOptional, &CXEKDocInfo::author))
        ->AddChild(TextElement(set, L"Subject", kXEKUseOptional, &CXEKDocInfo::subject))
        ->AddChild(TextElement(set, L"Keywords", kXEKUseOptional, &CXEKDocInfo::keywords))
        ->AddChild(CreatorInfo(set))
        ->AddChild(TextElement(set, L"ModDate", kXEKUseOptional, &CXEKDocInfo::modDate))
        ->AddChild(ModifierInfo(set))
        ->AddChild(TextElement(set, L"DocType", kXEKUseOptional, &CXEKDocInfo::docType))
        ->AddChild(TextElement(set, L"Cover", kXEKUseOptional, &CXEKDocInfo::cover))
        ->AddChild(CustomInfo(set))
        ->AddChild(TextElement(set, L"Metadata", kXEKUseOptional, &CXEKDocInfo::metadata));
}

CXEKElementDesc* RevisionTrack(CXEKSchemaSet* set)
{
    // Tags and classes are shifted by one level here: the element RevisionTrack is a
    // CXEKDocRevision, and the element DocRevision inside it is an XEKRevisionPair stored in that
    // object's docRevision member. Go by the binding and not by the tag when following a revision
    // from file to model.
    CXEKElementDesc* pair = S::BindChild<XEKRevisionPair>(Element(set, L"DocRevision", kXEKUseRequiredRepeatable),
                                                          &CXEKDocRevision::docRevision);
    pair->AddAttribute(S::BindMember<CXEKIntConverter>(Attribute(set, L"PhysicalSeqNumber", kXEKUseRequired),
                                                       &XEKRevisionPair::physicalSeqNumber))
        ->AddAttribute(S::BindMember<CXEKIntConverter>(Attribute(set, L"RevisionNumber", kXEKUseRequired),
                                                       &XEKRevisionPair::revisionNumber));
    CXEKElementDesc* track = S::BindChild<CXEKDocRevision>(Element(set, L"RevisionTrack", kXEKUseRepeatable),
                                                           &CXEKPackageRoot::revisionTrack);
    S::StartHook<CXEKDocRevision, CXEKPackageRoot>(track, &CXEKNode::SetParent);
    S::EndHook<CXEKDocRevision>(track, &CXEKDocRevision::FinishLoad);
    return track->AddChild(pair);
}

CXEKElementDesc* DocBody(CXEKSchemaSet* set)
{
    CXEKElementDesc* body =
        S::BindChild<CXEKDocEntry>(Element(set, L"DocBody", kXEKUseRequiredRepeatable), &CXEKPackageRoot::docBody);
    S::StartHook<CXEKDocEntry, CXEKPackageRoot>(body, &CXEKNode::SetParent);
    // This end hook is given the parent type as well, where those of DocInfo and RevisionTrack are
    // given the object type alone, so the signature of FinishLoad has to suit this form of
    // EndHook.
    S::EndHook<CXEKDocEntry, CXEKPackageRoot>(body, &CXEKDocEntry::FinishLoad);
    return body->AddChild(TextElement(set, L"SecDescription", kXEKUseOptional, &CXEKDocEntry::secDescription))
        ->AddChild(TextElement(set, L"DocRoot", kXEKUseRequired, &CXEKDocEntry::docRoot))
        ->AddChild(DocInfo(set));
}

} // namespace

CXEKElementDesc* XEKBuildMainSchema(CXEKSchemaSet* set)
{
    // The root is not bound to a member, as it has no parent in this schema; its attributes and
    // children are tied directly to members of CXEKPackageRoot. RevisionTrack may be absent, while
    // at least one DocBody is required.
    CXEKElementDesc* root = Element(set, L"__main", kXEKUseRequired);
    return root
        ->AddAttribute(
            S::BindMember<CXEKVersionConverter>(Attribute(set, L"Version", kXEKUseRequired), &CXEKPackageRoot::version))
        ->AddAttribute(S::BindMember<CXEKPhysicalModelConverter>(Attribute(set, L"PhysicalModel", kXEKUseRequired),
                                                                 &CXEKPackageRoot::physicalModel))
        ->AddAttribute(S::BindMember<CXEKProfileConverter>(Attribute(set, L"SubsetType", kXEKUseRequired),
                                                           &CXEKPackageRoot::subsetType))
        ->AddChild(RevisionTrack(set))
        ->AddChild(DocBody(set));
}

// Describes the root tag alone: the same three attributes, converters and members as
// XEKBuildMainSchema, but no children and no schema set. The two lists have to be changed
// together, or the header would be read by other rules than the full part.
CXEKElementDesc* XEKBuildMainHeader()
{
    CXEKElementDesc* root = XEKMainElementDesc();
    // Failure to allocate is turned into a null result that the caller must check; any other
    // exception passes through.
    try {
        root->AddAttribute(CXEKSchema::BindMember<CXEKVersionConverter>(CXEKSchema::AddHeaderAttribute(L"Version"),
                                                                        &CXEKPackageRoot::version));
        root->AddAttribute(CXEKSchema::BindMember<CXEKPhysicalModelConverter>(
            CXEKSchema::AddHeaderAttribute(L"PhysicalModel"), &CXEKPackageRoot::physicalModel));
        root->AddAttribute(CXEKSchema::BindMember<CXEKProfileConverter>(CXEKSchema::AddHeaderAttribute(L"SubsetType"),
                                                                        &CXEKPackageRoot::subsetType));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return root;
}
