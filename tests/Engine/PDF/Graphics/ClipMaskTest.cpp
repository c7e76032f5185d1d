/*
 * Checks a mask that records saves and restores as a row of bits and plays them back on a canvas,
 * one event per Draw call. Tests fill the mask through Record or directly, and most then call
 * ClearRange to close it. Playback is judged by how the canvas's save count moves from its
 * starting value.
 */
#include "Engine/PDF/Graphics/ClipMask.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Writes the events in recorded order, 1 for a save and 0 for a restore.
std::string Bits(const CDPKClipMask& mask)
{
    std::string bits;
    for (int i = 0; i < mask.GetEventCount(); ++i)
        bits += mask.BitAt(i) ? '1' : '0';
    return bits;
}

// Records the content's q and Q operators as the interpreter does, then
// closes the run.
void Record(CDPKClipMask& mask, const std::string& operators)
{
    for (char op : operators) {
        if (op == 'q')
            mask.RecordSave();
        else
            mask.PushBit();
    }
}

// The canvas is created from target and device, so both must be declared before it. The destructor
// body releases it while they still exist.
struct DeviceCanvas {
    PixelTarget target{8, 8};
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
    ~DeviceCanvas() { device.ReleaseCanvas(canvas); }
    int Play(CDPKClipMask& mask)
    {
        return mask.Draw(&device, canvas, DPKMatrix{}, nullptr, 0, nullptr, nullptr, nullptr);
    }
};

} // namespace

TEST(ClipMaskTest, RecordsSavesAndMatchedRestores)
{
    // padded is the number of restores ClearRange adds for saves left open. For "Qq" the leading Q
    // matches no save and is dropped, q records 1, and closing adds one 0, giving "10".
    const struct {
        const char* operators;
        const char* recorded;
        int padded;
    } cases[] = {
        {"qqQ", "1100", 1}, {"Qq", "10", 1}, {"qQQQ", "10", 0}, {"", "", 0}, {"qqqQQQ", "111000", 0},
    };
    for (const auto& c : cases) {
        CDPKClipMask mask;
        Record(mask, c.operators);
        EXPECT_EQ(mask.ClearRange(), c.padded) << c.operators;
        EXPECT_EQ(Bits(mask), c.recorded) << c.operators;
        EXPECT_TRUE(mask.IsClosed());
    }
    CDPKClipMask mask;
    // PushBit returns 1 only when an open save is there to match, so the second restore after one
    // save returns 0.
    EXPECT_EQ(mask.PushBit(), 0);
    mask.RecordSave();
    EXPECT_EQ(mask.PushBit(), 1);
    EXPECT_EQ(mask.PushBit(), 0);
}

TEST(ClipMaskTest, PlayingSavesAndRestoresTheDeviceClip)
{
    DeviceCanvas page;
    ASSERT_NE(page.canvas, nullptr);
    CDPKClipMask mask;
    Record(mask, "qqQ");
    mask.ClearRange();
    const int base = page.canvas->SaveCount();
    // Closing "qqQ" gives 1100, two saves followed by two restores.
    const int expected[] = {base + 1, base + 2, base + 1, base};
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(page.Play(mask), 1);
        EXPECT_EQ(page.canvas->SaveCount(), expected[step]) << step;
    }
    // A closed mask rewinds for the next rendering of the same list.
    EXPECT_EQ(mask.GetPlayPosition(), 0);
    page.Play(mask);
    EXPECT_EQ(page.canvas->SaveCount(), base + 1);
}

TEST(ClipMaskTest, ClosedMaskPlaysAgainFromTheStart)
{
    DeviceCanvas page;
    CDPKClipMask mask;
    Record(mask, "q");
    mask.ClearRange();
    const int base = page.canvas->SaveCount();
    // "q" closes to "10", so the third call starts over with the save.
    const int expected[] = {base + 1, base, base + 1};
    for (int step = 0; step < 3; ++step) {
        page.Play(mask);
        EXPECT_EQ(page.canvas->SaveCount(), expected[step]) << step;
    }
}

TEST(ClipMaskTest, OpenMaskStopsAtItsEndAndNullDeviceChangesNothing)
{
    DeviceCanvas page;
    CDPKClipMask mask;
    mask.RecordSave();
    // Without a device the position stays put, so the next Play still finds the save.
    EXPECT_EQ(mask.Draw(nullptr, page.canvas, DPKMatrix{}, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(mask.GetPlayPosition(), 0);
    EXPECT_EQ(page.Play(mask), 1);
    // This mask was never closed, so at its end it returns 0 and stays at position 1 instead of
    // rewinding.
    EXPECT_EQ(page.Play(mask), 0);
    EXPECT_EQ(mask.GetPlayPosition(), 1);
}

}  // namespace ORVIA_UNITY_ID
