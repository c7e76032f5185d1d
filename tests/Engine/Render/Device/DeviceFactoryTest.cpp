/*
 * Checks the functions that create drawing devices and font registries: result codes, the pointer
 * handed back, and who owns it. Creation with a target is tried against buffers spoiled in one way
 * at a time, creation by kind alone needs no target, and each registry is checked for a table of
 * its own. The tests share no state, and whatever a factory returns is deleted by the test that
 * asked for it.
 */
#include "Engine/Render/Device/DeviceFactory.h"

#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "Engine/Render/Font/FontRegistry.h"

#include "support/render/PixelTarget.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

TEST(DeviceFactoryTest, CreateDrawDeviceChecksTargetThenKindThenBuffer)
{
    PixelTarget good(4, 4);
    struct Case {
        const char* name;
        int kind;
        bool nullTarget;
        // Changes one good buffer into the bad one of the case; null only in the rows that pass no
        // target.
        void (*spoil)(__EK_BITMAPBUFFER_DEV&);
        int expect;
    } cases[] = {
        {"good buffer", 1, false, [](__EK_BITMAPBUFFER_DEV&) {}, 0},
        {"null target of any kind", 5, true, nullptr, 9990048},
        {"null target", 1, true, nullptr, 9990048},
        {"zero width", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.nWidth = 0; }, 7},
        {"negative height", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.nHeight = -3; }, 7},
        {"format 3", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.nFormat = 3; }, 7},
        {"zero dpi", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.nDpi = 0; }, 7},
        {"no pixels", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.pData = nullptr; }, 9990065},
        {"no pixels and zero width", 1, false,
         [](__EK_BITMAPBUFFER_DEV& b) {
             // Two faults at once show the order of the checks: the missing pixels are reported
             // (9990065), not the zero width (7).
             b.pData = nullptr;
             b.nWidth = 0;
         },
         9990065},
        // Rows shorter than the width would make the device write past them.
        {"stride below width", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.nStride = 12; }, 7},
        {"negative stride", 1, false, [](__EK_BITMAPBUFFER_DEV& b) { b.nStride = -16; }, 7},
        {"unknown kind", 9, false, [](__EK_BITMAPBUFFER_DEV&) {}, 7},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next; the pixels
        // themselves still belong to the target above.
        __EK_BITMAPBUFFER_DEV buffer = good.buffer;
        if (c.spoil)
            c.spoil(buffer);
        // Starts non-null so that a failing call has to clear it: the check below expects null for
        // each non-zero result, and deleting null does nothing.
        CDrawDevice* device = reinterpret_cast<CDrawDevice*>(0x1);
        int result = CreateDrawDevice(c.kind, c.nullTarget ? nullptr : &buffer, &device);
        EXPECT_EQ(result, c.expect) << c.name;
        EXPECT_EQ(device != nullptr, c.expect == 0) << c.name;
        delete device;
    }
    // The reserved kind: a zero first word, else unsupported.
    int zero[2] = {0, 0}, one[2] = {1, 0};
    CDrawDevice* device = nullptr;
    EXPECT_EQ(CreateDrawDevice(2, zero, &device), 9990052);
    EXPECT_EQ(CreateDrawDevice(2, one, &device), 7);
    EXPECT_EQ(device, nullptr);
}

TEST(DeviceFactoryTest, KindFactories)
{
    for (unsigned kind : {0u, 1u}) {
        std::unique_ptr<CDrawDevice> device(CreateDrawDeviceOfKind(kind));
        ASSERT_NE(device, nullptr);
        // The device reports itself valid although it has not been given a target.
        EXPECT_EQ(device->IsValid(), 1);
        std::unique_ptr<CPDFDrawDevice> pdf(CreatePDFDrawDevice(kind));
        ASSERT_NE(pdf, nullptr);
    }
    EXPECT_EQ(CreateDrawDeviceOfKind(2), nullptr);
    EXPECT_EQ(CreatePDFDrawDevice(2), nullptr);
    std::unique_ptr<CDrawDevice> plain(CreateDrawDeviceDefault());
    EXPECT_NE(plain, nullptr);
    // Startup takes the module by address and shutdown by value; only the startup results are
    // checked, not what becomes of the 5.
    int module = 5;
    EXPECT_EQ(DrawDeviceStartup(&module), 0);
    EXPECT_EQ(DrawDeviceStartupPDF(&module, 0), 0);
    DrawDeviceShutdown(module);
    DrawDeviceShutdownPDF(module, 0);
}

// Each engine makes its own registry: every call gives a new table that knows
// no font until one is registered, owned and destroyed by the caller.
TEST(DeviceFactoryTest, FontRegistriesAreNewAndEmpty)
{
    std::unique_ptr<IFontRegistry> first(CreateFontRegistry());
    std::unique_ptr<IFontRegistry> second(CreateFontRegistry());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    CWideString path;
    EXPECT_EQ(first->FindFontFile(L"SimSun", path, nullptr), 0);
    EXPECT_EQ(first->IsListedFont(L"SimSun"), 0);

    EXPECT_EQ(first->RegisterFontFile(L"Song", L"/fonts/song.ttf"), 1);
    // Stops the test on failure, since the path compared next is only filled in when the font is
    // found.
    ASSERT_EQ(first->FindFontFile(L"Song", path, nullptr), 1);
    EXPECT_STREQ(path.GetString(), L"/fonts/song.ttf");
    // The second registry must still miss "Song" after the first has learned it, which a table
    // shared between them would fail.
    CWideString other;
    EXPECT_EQ(second->FindFontFile(L"Song", other, nullptr), 0);
}

}  // namespace ORVIA_UNITY_ID
