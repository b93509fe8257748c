#pragma once

// A drop target of another program on the same X display: a window that
// takes part in the XDND protocol (accepts copies, asks for text/uri-list on
// the drop) and a pointer driven by the XTest extension, as a user's mouse
// would be. No X11 header leaks out of here: their macros clash with the
// framework's and the test framework's names.

#include <memory>
#include <string>

namespace vlmn::test
{

class XdndReceiver
{
public:
    // A window at (x, y, w, h) of the default screen of $DISPLAY.
    XdndReceiver (int x, int y, int w, int h);
    ~XdndReceiver();

    // False when there is no display or no XTest extension.
    bool isReady() const;

    // Handles what arrived: enter, position (answered with "accept, copy"),
    // drop (asks for the data), the data itself.
    void pump();

    bool wasEntered() const;
    bool wasDropped() const;
    // The text/uri-list the drop delivered; empty until it arrived.
    std::string receivedUriList() const;

    // The pointer, through XTest.
    void movePointer (int x, int y);
    void pressButton();
    void releaseButton();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace vlmn::test
