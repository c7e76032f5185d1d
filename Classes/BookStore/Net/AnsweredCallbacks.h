// The store's delegate interfaces have optional callbacks, and what a
// sender does can depend on whether its receiver implements one (a parser
// alerts the user itself for a failure its delegate does not take). So a
// receiver names the callbacks it answers, as a set of bits, and senders
// call no other: a default that does nothing is never taken for an answer.
#pragma once

#include <cstdint>

template <typename Callback>
class AnsweredCallbacks {
public:
    virtual ~AnsweredCallbacks() = default;

    // The callbacks this receiver answers (a set of Callback bits).
    virtual uint32_t answeredCallbacks() const = 0;
    bool answers(Callback callback) const { return (answeredCallbacks() & static_cast<uint32_t>(callback)) != 0; }
};
