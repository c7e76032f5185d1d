/*
 * Frees the cubic segment's optional control points; deleting a null one does nothing.
 */
#include "Engine/VELM/PageContent/PathOps.h"

CXEKPathCubicBezier::~CXEKPathCubicBezier()
{
    delete point1;
    delete point2;
}
