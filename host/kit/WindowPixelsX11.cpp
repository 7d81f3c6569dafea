#include "kit/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>

// Xlib's headers define macros that collide with JUCE names.
#undef None
#undef Status
#undef Bool

namespace
{
std::atomic<int> lastXErrorCode{0};

int recordXError(Display*, XErrorEvent* event)
{
    lastXErrorCode = event->error_code;
    return 0;
}

/** Our own connection to the display: window IDs are valid across connections, so the editor's
    window can be read without reaching into JUCE's connection. */
class DisplayConnection
{
public:
    DisplayConnection()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    Display* const display;
};
} // namespace

namespace WindowPixels
{
juce::String prepare()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0)
        return "no X display for the editor (run under xvfb-run, or set DISPLAY)";

    // Xlib thread-safe, and X errors recorded instead of ending the process (Xlib's default),
    // before JUCE's or the plug-in's own handlers are installed on top and later restored to it.
    XInitThreads();
    XSetErrorHandler(recordXError);

    const DisplayConnection probe;
    if (probe.display == nullptr)
        return juce::String("cannot open the X display ") + name;

    return {};
}

Grab read(void* nativeWindow)
{
    const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(nativeWindow));

    DisplayConnection connection;
    if (connection.display == nullptr)
        return {{}, "cannot open the X display"};

    lastXErrorCode = 0;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection.display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return {{}, "the editor's window is not on screen"};

    XImage* xImage = XGetImage(connection.display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(connection.display, 0);
    if (xImage == nullptr || lastXErrorCode != 0)
        return {{},
                "reading the editor's window failed (X error " + juce::String(lastXErrorCode.load()) + ")"};

    const auto channel = [](unsigned long pixel, unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        const auto value = (pixel >> shift) & mask;
        return static_cast<juce::uint8>(mask == 0 ? 0 : value * 255 / mask);
    };

    juce::Image image(juce::Image::RGB, attributes.width, attributes.height, false);
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel(xImage, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour(channel(pixel, xImage->red_mask),
                                                   channel(pixel, xImage->green_mask),
                                                   channel(pixel, xImage->blue_mask)));
            }
    }
    XDestroyImage(xImage);
    return {image, {}};
}
} // namespace WindowPixels
