#include "kit/EditorScreenshot.h"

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

/** The window's pixels as an RGB image, or an invalid image with the reason. */
EditorScreenshot::Result grabWindow(::Window window)
{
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
bool isOneColour(const juce::Image& image)
{
    const auto first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

juce::String EditorScreenshot::prepareDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0)
        return "no X display for the editor (run under xvfb-run, or set DISPLAY)";

    XInitThreads();
    XSetErrorHandler(recordXError);

    const DisplayConnection probe;
    if (probe.display == nullptr)
        return juce::String("cannot open the X display ") + name;

    return {};
}

EditorScreenshot::Result EditorScreenshot::capture(juce::AudioProcessor& plugin, int settleMilliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return {{}, "the plug-in has no editor"};

    show(*editor);
    auto result = grab(*editor, settleMilliseconds);
    close(plugin, std::move(editor));
    return result;
}

void EditorScreenshot::show(juce::AudioProcessorEditor& editor, juce::Point<int> topLeft)
{
    editor.setTopLeftPosition(topLeft);
    editor.addToDesktop(0);
    editor.setVisible(true);
}

EditorScreenshot::Result EditorScreenshot::grab(juce::AudioProcessorEditor& editor, int settleMilliseconds)
{
    // The plug-in paints its embedded window from the same message loop, some time after the
    // window appears; on a busy machine that takes longer. Keep looking until two grabs agree
    // and show more than one colour (or give up after a few seconds and keep the last grab).
    auto* messageManager = juce::MessageManager::getInstance();
    messageManager->runDispatchLoopUntil(settleMilliseconds);

    Result result{{}, "the editor did not get a window"};
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            break;

        auto grab = grabWindow(
            static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())));
        const bool settled = grab.image.isValid() && result.image.isValid() && !isOneColour(grab.image) &&
                             sameImage(grab.image, result.image);
        result = std::move(grab);
        if (settled)
            break;

        messageManager->runDispatchLoopUntil(250);
    }
    return result;
}

void EditorScreenshot::close(juce::AudioProcessor& plugin, std::unique_ptr<juce::AudioProcessorEditor> editor)
{
    if (editor == nullptr)
        return;

    editor->removeFromDesktop();
    plugin.editorBeingDeleted(editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

juce::String EditorScreenshot::writePng(const juce::Image& image, const juce::File& file)
{
    if (file.getParentDirectory().createDirectory().failed())
        return "cannot create the folder of " + file.getFullPathName();

    const juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile());
        juce::PNGImageFormat png;
        if (!stream.openedOk() || !png.writeImageToStream(image, stream))
            return "cannot write " + temporary.getFile().getFullPathName();
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        return "cannot move the finished screenshot to " + file.getFullPathName();

    return {};
}
