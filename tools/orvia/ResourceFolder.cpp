/*
 * Chooses the temporary folder and ties the engine set's start and stop to one object's lifetime.
 */
#include "tools/orvia/ResourceFolder.h"

#include "Engine/Set/EngineSet.h"
#include "tools/orvia/CommandText.h"

std::string TemporaryFolder(const char* variable)
{
    return variable != nullptr && *variable != 0 ? std::string(variable) : std::string("/tmp");
}

CEngineSetStart::CEngineSetStart(const std::string& resourceRoot, const std::string& temporaryFolder)
    : m_status(EngineSetStart(WidenArgument(resourceRoot).c_str(), WidenArgument(temporaryFolder).c_str()))
{
}

CEngineSetStart::~CEngineSetStart()
{
    // Only a start that returned 0 is paired with a stop.
    if (m_status == 0)
        EngineSetStop();
}
