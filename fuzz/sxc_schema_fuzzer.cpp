// Binary schema files: the whole input is a ".bsg" file. A schema is either
// refused or complete: every reference it holds points into its own table,
// its optional counts agree with its lists, and its roots are sorted.
#include <cstdint>
#include <memory>

#include "Engine/VELM/SXC/SXCSchema.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < static_cast<size_t>(kSXCSchemaIdOffset))
        return 0;
    // Parsed outside the process-wide cache, which keeps every schema.
    const std::shared_ptr<const CSXCSchema> schema = CSXCSchema::Parse(CByteSpan(data, size).Sub(kSXCSchemaIdOffset));
    if (!schema)
        return 0;
    FuzzGatePassed();
    auto inTable = [&](const SXCDecl* d) { return d != nullptr && schema->DeclAt(d->index) == d; };
    for (int32_t i = 0; i < schema->DeclCount(); ++i) {
        const SXCDecl* d = schema->DeclAt(i);
        FUZZ_CHECK(d->index == i);
        int32_t optional = 0;
        for (const SXCDecl* a : d->attributes) {
            FUZZ_CHECK(inTable(a));
            optional += a->IsOptional() ? 1 : 0;
        }
        FUZZ_CHECK(optional == d->OptionalAttributeCount());
        optional = 0;
        for (const SXCDecl* p : d->particles) {
            FUZZ_CHECK(inTable(p));
            optional += p->IsOptional() ? 1 : 0;
        }
        FUZZ_CHECK(optional == d->OptionalParticleCount());
        FUZZ_CHECK(d->kind != kSXCAttribute || (d->maxOccurs == 1 && d->particles.empty()));
    }
    for (int32_t r = 0; r < schema->RootCount(); ++r) {
        const SXCDecl* root = schema->RootAt(r);
        FUZZ_CHECK(inTable(root));
        FUZZ_CHECK(r == 0 || !(root->name < schema->RootAt(r - 1)->name));
        FUZZ_CHECK(schema->RootPosition(root) <= r);
        FUZZ_CHECK(schema->FindRoot(root->name) != nullptr);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
