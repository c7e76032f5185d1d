// The schema of a Page part.
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"

namespace {

using S = CXEKSchema;

// The attributes all four animation kinds share.
template <class Kind>
CXEKElementDesc* Animation(CXEKSchemaSet* set, const wchar_t* name)
{
    // Each of the four kinds is bound to the same member, CXEKAnimationSet::animations, so one
    // member takes them all and Kind decides which class goes with a tag. The shared attributes
    // lie in CXEKAnimation, which is why their pointers go through S::Of<Kind>.
    CXEKElementDesc* animation = XEKWithParentHook<Kind, CXEKAnimationSet>(
        S::BindChild<Kind>(XEKElement(set, name, kXEKUseRepeatable), &CXEKAnimationSet::animations));
    const struct {
        const wchar_t* name;
        CWideString CXEKAnimation::*member;
    } texts[] = {{L"From", &CXEKAnimation::from}, {L"To", &CXEKAnimation::to}, {L"By", &CXEKAnimation::by}};
    for (const auto& text : texts) {
        animation->AddAttribute(
            XEKMemberAttribute<CXEKTextConverter>(set, text.name, kXEKUseOptional, S::Of<Kind>(text.member)));
    }
    // All five members are CDuration, so one table can hold them, though RepeatCount is read by
    // another rule. The flag marks that row.
    const struct {
        const wchar_t* name;
        CDuration CXEKAnimation::*member;
        bool repeatCount;
    } times[] = {{L"Begin", &CXEKAnimation::begin, false},
                 {L"End", &CXEKAnimation::end, false},
                 {L"Duration", &CXEKAnimation::duration, false},
                 {L"RepeatCount", &CXEKAnimation::repeatCount, true},
                 {L"RepeatDuration", &CXEKAnimation::repeatDuration, false}};
    for (const auto& time : times) {
        CXEKAttributeDesc* attribute = XEKAttribute(set, time.name, kXEKUseOptional);
        // The converter is a template argument and cannot be taken from the table at run time, so
        // both calls are written out. Begin has false in its row and gets CXEKTimeConverter;
        // RepeatCount has true and gets CXEKRepeatCountConverter. The attribute is made before the
        // branch and added after it, so the two paths share the rest.
        if (time.repeatCount)
            S::BindMember<CXEKRepeatCountConverter>(attribute, S::Of<Kind>(time.member));
        else
            S::BindMember<CXEKTimeConverter>(attribute, S::Of<Kind>(time.member));
        animation->AddAttribute(attribute);
    }
    return animation
        ->AddAttribute(
            XEKMemberAttribute<CXEKAnimFillConverter>(set, L"Fill", kXEKUseOptional, S::Of<Kind>(&CXEKAnimation::fill)))
        ->AddAttribute(XEKMemberAttribute<CXEKAnimAdditiveConverter>(set, L"Additive", kXEKUseOptional,
                                                                     S::Of<Kind>(&CXEKAnimation::additive)))
        ->AddAttribute(XEKMemberAttribute<CXEKAnimAccumulateConverter>(set, L"Accumulate", kXEKUseOptional,
                                                                       S::Of<Kind>(&CXEKAnimation::accumulate)));
}

// Serves the kinds that need an AttributeName, which therefore must derive from
// CXEKAttributeAnimation. MotionAnimation is built from Animation directly and has an optional
// Path instead.
template <class Kind>
CXEKElementDesc* NamedAnimation(CXEKSchemaSet* set, const wchar_t* name)
{
    return Animation<Kind>(set, name)->AddAttribute(
        XEKMemberAttribute<CXEKTextConverter>(set, L"AttributeName", kXEKUseRequired,
                                              S::Of<Kind>(&CXEKAttributeAnimation::attributeName)));
}

CXEKElementDesc* TimeLine(CXEKSchemaSet* set)
{
    CXEKElementDesc* motion =
        Animation<CXEKMotionAnimation>(set, L"MotionAnimation")
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Path", kXEKUseOptional, &CXEKMotionAnimation::path))
            ->AddAttribute(XEKMemberAttribute<CXEKRotateTypeConverter>(set, L"RotateType", kXEKUseOptional,
                                                                       &CXEKMotionAnimation::rotateType))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"RotateAngle", kXEKUseOptional,
                                                                   &CXEKMotionAnimation::rotateAngle));
    // RefIDList and Trigger are required, but none of the four animation children is, so a set can
    // name its objects and hold no animation. The value type std::vector<int> has to be one that
    // CXEKIntListConverter can fill.
    CXEKElementDesc* animationSet =
        XEKWithParentHook<CXEKAnimationSet, CXEKPageAnimation>(
            S::BindChild<CXEKAnimationSet>(XEKElement(set, L"Animation", kXEKUseRequiredRepeatable),
                                           &CXEKPageAnimation::sets))
            ->AddAttribute(S::BindNewValue<CXEKIntListConverter, std::vector<int>>(
                XEKAttribute(set, L"RefIDList", kXEKUseRequired), &CXEKAnimationSet::refIDList))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTriggerConverter>(set, L"Trigger", kXEKUseRequired, &CXEKAnimationSet::trigger))
            ->AddChild(NamedAnimation<CXEKSimpleAnimation>(set, L"SimpleAnimation"))
            ->AddChild(NamedAnimation<CXEKSetAnimation>(set, L"SetAnimation"))
            ->AddChild(motion)
            ->AddChild(NamedAnimation<CXEKColorAnimation>(set, L"ColorAnimation"));
    // Three levels are nested here, TimeLine, Animation and the single animations, and the parent
    // hook of each names the class above it: CXEKPage, CXEKPageAnimation and CXEKAnimationSet.
    return XEKWithParentHook<CXEKPageAnimation, CXEKPage>(
               S::BindChild<CXEKPageAnimation>(XEKElement(set, L"TimeLine", kXEKUseOptional, kXEKSince12),
                                               &CXEKPage::timeLine))
        // The ID is written back: a TimeLine read without it would lose it.
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseOptional,
                                                           S::Of<CXEKPageAnimation>(&CXEKIdObject::id)))
        ->AddChild(animationSet);
}

} // namespace

CXEKElementDesc* XEKBuildPageSchema(CXEKSchemaSet* set)
{
    // Area is embedded in the page. It is kept in a variable because XEKAddPageAreaBoxes fills it
    // in place, in a statement of its own, before the chain below adds it.
    CXEKElementDesc* area = S::BindEmbedded(XEKElement(set, L"Area", kXEKUseOptional), &CXEKPage::area);
    XEKAddPageAreaBoxes(set, area);
    // The Page element itself is not bound; it is the root of its part, and the bindings below it
    // go directly to members of CXEKPage. Template is one attribute read as a list of integers,
    // while PageRes is a repeatable element with one string in each.
    return XEKElement(set, L"Page", kXEKUseRequired)
        ->AddAttribute(S::BindNewValue<CXEKIntListConverter, std::vector<int>>(
            XEKAttribute(set, L"Template", kXEKUseOptional), &CXEKPage::templateIDs))
        ->AddChild(area)
        ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(XEKElement(set, L"PageRes", kXEKUseRepeatable),
                                                                   &CXEKPage::pageRes))
        ->AddChild(XEKBuildContentElement(set, L"Content", kXEKUseOptional, &CXEKPage::content))
        ->AddChild(XEKBuildActionsElement(set, &CXEKPage::actions))
        ->AddChild(TimeLine(set));
}
