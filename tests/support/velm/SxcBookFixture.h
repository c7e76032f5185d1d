// A test with a codec holding the four-root book schema of SxcTestSchemas.h
// and the declaration indices of that schema.
#pragma once

#include <gtest/gtest.h>

#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"

class SxcBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_schema = SxcBookSchema(&k, SxcTestId(7));
        SxcLoadSchema(m_codec, m_schema);
        ASSERT_NE(m_codec.GetSchemaRef()->Schema(), nullptr);
    }

    SxcBookSchemaIndex k{};
    SxcSchemaBuilder m_schema;
    CSXCCodec m_codec;
};
