#include "Engine/PDF/Document/Doc.h"
