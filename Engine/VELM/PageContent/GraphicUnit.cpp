/*
 * Frees what a graphic unit owns; the includes give delete the complete types it needs.
 */
#include "Engine/VELM/PageContent/GraphicUnit.h"

#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"

CXEKGraphicUnit::~CXEKGraphicUnit()
{
    delete name;
    delete actions;
    delete annot;
    XEKDeleteOwnedList(customObject);
}
