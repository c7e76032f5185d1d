/*
 * Works out which parser callbacks a relay answers. The target's feed events are read on each call
 * and passed through a table of event and callback pairs, one table per parser.
 */
#include "Classes/BookStore/Screens/FeedListParseRelay.h"

namespace {

struct FeedRelayBit {
    uint32_t event;
    uint32_t callback;
};

// A callback bit is set when its event bit is: kEntry | kEnd (0x81) gives kDidParseBookList |
// kParseXmlEnd, and no events give 0.
template <size_t N>
uint32_t FeedRelayBits(uint32_t events, const FeedRelayBit (&table)[N])
{
    uint32_t bits = 0;
    for (const FeedRelayBit& bit : table) {
        if (events & bit.event)
            bits |= bit.callback;
    }
    return bits;
}

} // namespace

uint32_t OPDSFeedParseRelay::answeredCallbacks() const
{
    using T = FeedListParseTarget;
    static constexpr FeedRelayBit kBits[] = {
        {T::kEntry, kDidParseBookList},   {T::kBooks, kIsBookList},
        {T::kNext, kDidParseNextRequest}, {T::kSearch, kDidParseSearchRequest},
        {T::kPages, kTotalPages},         {T::kFailed, kParseBookListFailed},
        {T::kEnd, kParseXmlEnd},
    };
    return FeedRelayBits(m_target.feedEvents(), kBits);
}

uint32_t ShucangFeedParseRelay::answeredCallbacks() const
{
    using T = FeedListParseTarget;
    // Differs from the OPDS table in one row: kCount stands where that one has kPages.
    static constexpr FeedRelayBit kBits[] = {
        {T::kEntry, kDidParseBookList},   {T::kBooks, kIsBookList},
        {T::kNext, kDidParseNextRequest}, {T::kSearch, kDidParseSearchRequest},
        {T::kCount, kTotalCount},         {T::kFailed, kParseBookListFailed},
        {T::kEnd, kParseXmlEnd},
    };
    return FeedRelayBits(m_target.feedEvents(), kBits);
}
