// The binding schemas of one pair of format version and profile, kept by a
// process-wide registry for the life of the process.
#pragma once

#include <cstdint>

class CXEKSchemaSet {
public:
    // The set of the pair, made on first request; null without memory.
    static CXEKSchemaSet* Get(int32_t version, int32_t profile);

    int32_t GetVersion() const { return m_version; }
    int32_t GetProfile() const { return m_profile; }

    CXEKSchemaSet(int32_t version, int32_t profile) : m_version(version), m_profile(profile) {}

private:
    int32_t m_version;
    int32_t m_profile;
};
