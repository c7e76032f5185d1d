// The views' geometry for the engines (Classes/Kit/Engines/Base/ViewGeometry.h):
// installed before main in every program that makes the kit's page views,
// the views the controller hands the engines.
#pragma once

// Installs it (again: it is the one geometry); the page view calls it, which
// also keeps this part of the views in every program that makes page views.
void MKInstallPageViewGeometry();
