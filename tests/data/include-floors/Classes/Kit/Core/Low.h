#pragma once
#include "Classes/Kit/Scene/Top.h"
