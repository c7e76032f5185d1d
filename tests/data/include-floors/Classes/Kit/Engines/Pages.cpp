#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/View.h"
#include "Platform/System/MoviePlayer.h"
