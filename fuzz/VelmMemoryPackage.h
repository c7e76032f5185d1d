// One VELM package for the life of a fuzzing process, made empty on first
// use; each input writes and removes its parts in it.
#pragma once

#include <memory>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "fuzz/FuzzTarget.h"

// parent: the folder for the package's temporary files (null: none).
inline CVPKPackage* VelmFuzzPackage(const wchar_t* parent)
{
    static std::unique_ptr<CVPKPackage> package;
    if (!package) {
        const VPKPackageParams params{parent, L"/nonexistent-resources/", 0, 1, 0};
        CVPKPackage* made = nullptr;
        FUZZ_CHECK(CreatePackage(1, &params, &made) == 0);
        package.reset(made);
        FUZZ_CHECK(package->Create(CWideString(), 16, 0x102, 4, 0) == 0);
    }
    return package.get();
}
