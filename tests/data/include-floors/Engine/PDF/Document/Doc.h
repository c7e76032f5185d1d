#pragma once
#include "Engine/Base/EngineResult.h"
