#pragma once
#include "Platform/Foundation/Low.h"
