// The binary schema of the toy binding tree (BindToy.h), so that the same
// book can be stored as binary XML and bound through the binary part parser.
#pragma once

#include "support/velm/SxcSchemaBuilder.h"

SxcSchemaBuilder ToyBookSchema(SxcId id = SxcTestId(90));
