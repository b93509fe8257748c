/*
 * Reads the screen's pixels and sends left clicks and key presses through the windowing system,
 * with one implementation per platform chosen at compile time. On Windows, GDI copies the screen
 * into a memory bitmap that is read back as 32-bit rows, and SendInput queues the input. On X11,
 * each call opens its own display connection, reads the root window or fakes events through XTest,
 * and closes the connection before returning. No state is kept between calls.
 */
#include "ScreenInput.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <X11/extensions/XTest.h>
#endif

#include <vector>

namespace vlmn::test
{

#if JUCE_WINDOWS

juce::Image screenPixels (juce::Rectangle<int> area)
{
    const int w = area.getWidth(), h = area.getHeight();
    // An empty or inverted area returns a null image before any GDI handle is taken.
    if (w <= 0 || h <= 0)
        return {};

    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    HBITMAP bitmap = CreateCompatibleBitmap (screen, w, h);
    auto* old = SelectObject (memory, bitmap);
    const bool copied = BitBlt (memory, 0, 0, w, h, screen, area.getX(), area.getY(), SRCCOPY) != 0;
    // The bitmap is deselected before GetDIBits, which must not read a bitmap still selected into
    // a device context.
    SelectObject (memory, old);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> rows ((size_t) w * (size_t) h);
    // GetDIBits returns the count of scan lines copied, so this is true only when the blit worked
    // and all h rows arrived.
    const bool read = copied && GetDIBits (memory, bitmap, 0, (UINT) h, rows.data(), &info, DIB_RGB_COLORS) == h;

    // The handles are released on both paths, in reverse order of creation.
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    if (! read)
        return {};

    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = rows[(size_t) y * (size_t) w + (size_t) x];
            // Each 32-bit BI_RGB value holds blue in the low byte, then green, then red, and the
            // top byte is ignored. For example, 0x00FF8040 gives red 0xFF, green 0x80 and blue
            // 0x40.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
        }
    return image;
}

bool clickOnScreen (juce::Point<int> point)
{
    if (! SetCursorPos (point.x, point.y))
        return false;
    INPUT input[2] {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // The click succeeds only if both events were inserted.
    return SendInput (2, input, sizeof (INPUT)) == 2;
}

bool doubleClickOnScreen (juce::Point<int> point)
{
    if (! SetCursorPos (point.x, point.y))
        return false;
    INPUT input[4] {};
    for (int i = 0; i < 4; ++i)
    {
        input[i].type = INPUT_MOUSE;
        // Even indices press and odd ones release, so the order is down, up, down, up.
        input[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    return SendInput (4, input, sizeof (INPUT)) == 4;
}

bool typeOnScreen (const juce::String& text)
{
    for (auto c : text)
    {
        INPUT input[2] {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the character goes in wScan and wVk stays zero, so no
        // keyboard-layout lookup is made.
        input[0].ki.wScan = input[1].ki.wScan = (WORD) c;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        // Stops at the first character that fails; earlier characters have already been typed.
        if (SendInput (2, input, sizeof (INPUT)) != 2)
            return false;
    }
    return true;
}

#else

juce::Image screenPixels (juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay (nullptr);
    // The connection is closed on the empty-area path too, so none is left open.
    if (display == nullptr || area.isEmpty())
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return {};
    }

    XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;
    if (shot != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // The shifts take red from bits 16–23, green from 8–15 and blue from 0–7 of the
                // returned pixel value.
                const auto p = XGetPixel (shot, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
            }
        XDestroyImage (shot);
    }
    XCloseDisplay (display);
    return image;
}

namespace
{
// The pointer moved to `point`, then `clicks` presses and releases of the
// left button sent in one go.
bool clickTimes (juce::Point<int> point, int clicks)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    if (ok)
    {
        XTestFakeMotionEvent (display, -1, point.x, point.y, CurrentTime);
        // Flushing the motion first makes the presses land at the new position.
        XSync (display, False);
        for (int i = 0; i < clicks; ++i)
        {
            // Button 1 is the left button. True presses it and False releases it.
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
        }
        XSync (display, False);
    }
    XCloseDisplay (display);
    return ok;
}
} // namespace

bool clickOnScreen (juce::Point<int> point) { return clickTimes (point, 1); }
bool doubleClickOnScreen (juce::Point<int> point) { return clickTimes (point, 2); }

bool typeOnScreen (const juce::String& text)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    for (int i = 0; ok && i < text.length(); ++i)
    {
        const auto code = XKeysymToKeycode (display, XStringToKeysym (text.substring (i, i + 1).toRawUTF8()));
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        // Syncing after each character sends the key events in text order before the next lookup.
        XSync (display, False);
    }
    XCloseDisplay (display);
    // Returns true whenever XTest is present, even if some character mapped to no key.
    return ok;
}

#endif

} // namespace vlmn::test
