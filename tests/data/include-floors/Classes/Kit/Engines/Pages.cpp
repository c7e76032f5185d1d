#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/View.h"
