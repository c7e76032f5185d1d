/*
 * Chooses the work folder, testing the pointer before reading through it.
 */
#include "tools/ResourceFolder.h"

std::string TemporaryFolder(const char* variable)
{
    return variable != nullptr && *variable != 0 ? std::string(variable) : std::string("/tmp");
}
