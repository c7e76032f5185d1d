// Where the front end finds the engine's resource folder ("Resource/", with
// the fonts, hyphenation patterns and language data) and its temporary
// folder. The resource lookup is the application bundle's
// (Platform/Foundation/Bundle.h): named by the environment variable
// ORVIA_RESOURCE_DIR when it is set, else next to the binary, in the binary's
// parent folder (the build tree keeps the binary in tools/ and the folder
// beside tools/), else at the build's own path.
#pragma once

#include "Platform/Foundation/Bundle.h"

#include <string>

using pf::BinaryFolder;
using pf::FindResourceRoot;
using pf::IsResourceFolder;

// The temporary folder the engines are handed for their work files: the
// value of TMPDIR when it is set and not empty (null: not set), else "/tmp".
std::string TemporaryFolder(const char* variable);

// The engines started once through the engine set (Engine/Set/EngineSet.h)
// on the folders found, for as long as a command runs; an empty resource
// root starts them on the current directory.
class CEngineSetStart {
public:
    CEngineSetStart(const std::string& resourceRoot, const std::string& temporaryFolder);
    ~CEngineSetStart();
    CEngineSetStart(const CEngineSetStart&) = delete;
    CEngineSetStart& operator=(const CEngineSetStart&) = delete;
    int Status() const { return m_status; }

private:
    int m_status;
};
