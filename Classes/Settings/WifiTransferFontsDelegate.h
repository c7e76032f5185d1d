// What the wifi font upload tells the screen it was shown over: the upload
// screen sits a floor above the settings, so the font list, which asks for
// it, declares here what it answers. Both messages are optional; a
// receiver that takes neither keeps the empty defaults.
//
// Main thread only.
#pragma once

class WifiTransferFontsDelegate {
public:
    virtual ~WifiTransferFontsDelegate() = default;

    // The upload screen went away: fonts may have come in.
    virtual void refreshFontList() {}
    // The upload ended.
    virtual void recoverGroupIDWifiClosed() {}
};
