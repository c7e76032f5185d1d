#include "Engine/VELM/Document/Doc.h"

#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Interactive/Actions.h"

XEKCommonData::~XEKCommonData()
{
    delete publicRes;
    XEKDeleteOwnedList(templatePage);
    delete preferredReadingMode;
}

CXEKExtensionList::~CXEKExtensionList() { XEKDeleteOwnedList(extPart); }

CXEKDoc::~CXEKDoc()
{
    delete commonData;
    delete pages;
    delete outlines;
    delete actions;
    delete extension;
}
