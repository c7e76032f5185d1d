#include "Platform/Views/View.h"
