#include "Classes/Kit/Thing.h"
