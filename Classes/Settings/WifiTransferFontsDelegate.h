// What the fonts transfer screen tells the font list that opened it: the
// user font folder changed (read it again), and the screen closed (the
// library gets back the group it showed). Both optional.
#pragma once

class WifiTransferFontsDelegate {
public:
    virtual ~WifiTransferFontsDelegate() = default;
    virtual void refreshFontList() {}
    virtual void recoverGroupIDWifiClosed() {}
};
