// The crypt filter that the Crypt stage of a stream's decode chain owns lives
// with the security handler that makes it; the file layer includes it from
// here.
#pragma once

#include "Engine/PDF/Security/CryptFilter.h"
