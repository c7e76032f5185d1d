// The store screens' waiting overlay: a dark rounded 200 x 200 square with a
// spinner and "STRING_LOADING", centred on the view it will cover and
// keeping its place when that view is resized.
#pragma once

#include "Platform/Views/View.h"

pf::ViewPtr MakeStoreWaitingOverlay(const pf::CView& over);
