// The decoded bytes a row predictor reads, as the predictor sees them.
#pragma once

#include <cstdint>

// What undoing a predictor needs of the stage it sits in: the stage's
// decoded bytes before prediction, one at a time, copied, or straight from
// the block the stage holds. The Flate and LZW stages implement it; the
// predictor sits below them and knows nothing else of a stage.
class IDPKPredictorSource {
public:
    // The next decoded byte; -1 at the end of the data.
    virtual int RawNextByte() = 0;
    // Up to n decoded bytes; the count copied.
    virtual int32_t RawRead(uint8_t* out, int32_t n) = 0;
    // The decoded bytes standing in the current block (no refill), and their
    // consumption.
    virtual const uint8_t* RawData() const = 0;
    virtual int32_t RawAvailable() const = 0;
    virtual void RawConsume(int32_t n) = 0;

protected:
    ~IDPKPredictorSource() = default;
};
