/*
 * Captures a plug-in editor's on-screen pixels. capture() chains show(), which gives the editor
 * its own desktop window, grab(), which pumps the message loop and reads the window through
 * WindowPixels until two reads in a row match, and close(), which tears the editor down. The two
 * pixel-comparison helpers decide when a read counts as settled, and writePng() stores the image
 * through a temporary file.
 */
#include "kit/EditorScreenshot.h"

namespace
{
// A read that is all one colour is not accepted as settled. Pixel (0,0) is read unconditionally,
// so the caller checks isValid() first.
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
    // A read whose size differs from the previous one never counts as settled.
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
    return WindowPixels::prepare();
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

    // The loop starts with no image, so the first pass cannot settle and at least two reads
    // happen. If there is no peer on the first pass, this error text is returned.
    Result result{{}, "the editor did not get a window"};
    // Up to 20 reads are made, with 250 ms of message loop between them, after the initial settle
    // time.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            break;

        auto grab = WindowPixels::read(peer->getNativeHandle());
        const bool settled = grab.image.isValid() && result.image.isValid() && !isOneColour(grab.image) &&
                             sameImage(grab.image, result.image);
        // The newest read is kept even when it has not settled, so running out of attempts still
        // yields the latest picture.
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
    // The processor is told its editor is going away before the editor is deleted. The short
    // dispatch afterwards lets the messages queued by the removal be handled.
    plugin.editorBeingDeleted(editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

juce::String EditorScreenshot::writePng(const juce::Image& image, const juce::File& file)
{
    if (file.getParentDirectory().createDirectory().failed())
        return "cannot create the folder of " + file.getFullPathName();

    // The temporary sits beside the target. An early return leaves the target untouched, and the
    // temporary is deleted by its destructor.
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
