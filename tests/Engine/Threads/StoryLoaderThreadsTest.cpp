// The story loader's worker against its callers: paragraphs asked for at
// random places of a long story, and the structure document destroyed at
// random moments of the parse, parked or just woken. The worker must be
// stopped, woken and joined before the story it binds into goes; under
// ThreadSanitizer (`make tsan`) and AddressSanitizer any unguarded access or
// freed paragraph shows.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmStoryBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(StoryLoaderThreads, DestroyedAtAnyMomentOfTheParse)
{
    VelmStorySpec spec;
    spec.sections = 2;
    spec.paragraphsPerGroup = 150;
    spec.styles = false;
    VelmBookContent content;
    content.pages.resize(2);
    spec.pageIDs = {VelmBookPageID(content, 0), VelmBookPageID(content, 1)};
    const uint32_t total = static_cast<uint32_t>(VelmStoryParagraphCount(spec));
    VelmOpenedBook book(content.pages, {}, 200, 200, VelmStructureRootXml(spec));
    auto* owner = dynamic_cast<CXEKDoc*>(book.Doc());
    ASSERT_NE(owner, nullptr);
    CXEKDocContext* context = owner->GetContext();
    std::mt19937 random(57);
    for (int round = 0; round < 40; ++round) {
        auto doc = std::make_unique<CXEKStructureDoc>(owner, 0, owner->structureRoot.GetString());
        ASSERT_EQ(doc->Load(), 0);
        const uint32_t wanted = random() % (total + 50);
        if (round % 4 != 0) {
            const int answer = doc->GetContent()->EnsureParagraph(wanted, nullptr);
            EXPECT_EQ(answer == 0, wanted < total) << wanted;
            if (wanted < total) {
                EXPECT_EQ(doc->GetContent()->GetStoryItem(wanted)->GetTypeCode(), 50);
            }
        }
        if (round % 2 != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        doc.reset();
        EXPECT_EQ(context->GetStructureDoc(), nullptr);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
