#include "Engine/VELM/Interactive/Animation.h"

CXEKAnimationSet::~CXEKAnimationSet()
{
    delete refIDList;
    XEKDeleteOwnedList(animations);
}

CXEKPageAnimation::~CXEKPageAnimation() { XEKDeleteOwnedList(animation); }
