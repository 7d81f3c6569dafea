/*
 * Captures a window's on-screen pixels with GDI: read finds the client area in screen coordinates,
 * copies that screen rectangle into a memory bitmap, reads the bitmap back as 32-bit top-down
 * pixels and converts them into a JUCE RGB image. GdiHandle ties each GDI resource to its scope,
 * so every early return releases what was already acquired.
 */
#include "kit/WindowPixels.h"

#include <windows.h>

#include <vector>

namespace
{
/** A GDI object released when it goes out of scope. */
template <typename Handle, typename Release> class GdiHandle
{
public:
    // Takes ownership of handleIn; release runs once in the destructor, and not at all for a null
    // handle, so a failed creation call needs no cleanup.
    GdiHandle(Handle handleIn, Release releaseIn)
        : handle(handleIn)
        , release(releaseIn)
    {
    }
    ~GdiHandle()
    {
        if (handle != nullptr)
            release(handle);
    }
    GdiHandle(const GdiHandle&) = delete;
    GdiHandle& operator=(const GdiHandle&) = delete;

    const Handle handle;

private:
    Release release;
};
} // namespace

namespace WindowPixels
{
juce::String prepare()
{
    // Windows always has a desktop to put windows on, and GDI needs no setting up.
    return {};
}

Grab read(void* nativeWindow)
{
    const auto window = static_cast<HWND>(nativeWindow);
    // A hidden window is refused before capture, since its area of the screen would not show it.
    if (!IsWindowVisible(window))
        return {{}, "the editor's window is not on screen"};

    RECT client{};
    // ClientToScreen turns the client origin (0,0) into the screen point BitBlt copies from.
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return {{}, "cannot find where the editor's window is"};

    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return {{}, "the editor's window has no area"};

    // The window's area of the screen rather than the window's own device context: only the
    // screen has the plug-in's child window painted into it.
    GdiHandle screen(GetDC(nullptr), [](HDC dc) { ReleaseDC(nullptr, dc); });
    GdiHandle memory(CreateCompatibleDC(screen.handle), [](HDC dc) { DeleteDC(dc); });
    GdiHandle bitmap(CreateCompatibleBitmap(screen.handle, width, height),
                     [](HBITMAP b) { DeleteObject(b); });
    // The three handles are checked together; the destructors release whichever ones were created.
    if (screen.handle == nullptr || memory.handle == nullptr || bitmap.handle == nullptr)
        return {{}, "cannot make a bitmap for the editor's pixels"};

    // The bitmap is selected only for the copy and the previous object put back, because GetDIBits
    // needs the bitmap not selected into a device context.
    const auto previous = SelectObject(memory.handle, bitmap.handle);
    const bool copied =
        BitBlt(memory.handle, 0, 0, width, height, screen.handle, origin.x, origin.y, SRCCOPY | CAPTUREBLT);
    SelectObject(memory.handle, previous);
    if (!copied)
        return {{}, "reading the editor's window failed (GDI error " + juce::String(GetLastError()) + ")"};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    // One DWORD per pixel; a 400 by 300 area needs 120000 entries.
    std::vector<DWORD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (GetDIBits(memory.handle, bitmap.handle, 0, static_cast<UINT>(height), pixels.data(), &info,
                  DIB_RGB_COLORS) != height)
        return {{}, "cannot read the editor's pixels from the bitmap"};

    juce::Image image(juce::Image::RGB, width, height, false);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Each DWORD holds blue in its low byte, then green, then red, so the shifts and
                // casts take red from bits 16-23, green from 8-15 and blue from 0-7.
                const auto pixel =
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                data.setPixelColour(x, y,
                                    juce::Colour(static_cast<juce::uint8>(pixel >> 16),
                                                 static_cast<juce::uint8>(pixel >> 8),
                                                 static_cast<juce::uint8>(pixel)));
            }
    }
    return {image, {}};
}
} // namespace WindowPixels
