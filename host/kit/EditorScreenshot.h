#pragma once

#include "kit/WindowPixels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    Photographs a hosted plug-in's editor the way it appears on screen. A hosted VST3 editor is a
    separate native window embedded in the host's window, so rendering the host's component tree
    (createComponentSnapshot) only shows black; instead the editor is put on the desktop in its
    own top-level window, the message loop runs until the plug-in has painted, and the window's
    pixels are read back from the window system (WindowPixels), which includes the embedded window.

    Threads: the message thread. prepareDisplay() must run before anything in the process
    opens the display (that is, before the juce::ScopedJuceInitialiser_GUI exists).
*/
class EditorScreenshot
{
public:
    /** Gets the window system ready for reading windows back (WindowPixels::prepare). Returns
        an error text when there is no display to open. */
    static juce::String prepareDisplay();

    using Result = WindowPixels::Grab;

    /** Opens the editor, lets it paint for at least settleMilliseconds (longer until its
        picture is steady), captures it and closes it: show(), grab() and close() in one. */
    static Result capture(juce::AudioProcessor& plugin, int settleMilliseconds = 500);

    /** Puts an editor on the screen in its own top-level window with its top-left corner at
        topLeft, as a host opens a plug-in's window. Windows that overlap hide each other's
        pixels, so editors that are grabbed while open together need places of their own. */
    static void show(juce::AudioProcessorEditor& editor, juce::Point<int> topLeft = {});

    /** Captures an editor that show() put on the screen, leaving it open: runs the message loop
        for at least settleMilliseconds, then until two grabs agree (or a few seconds passed). */
    static Result grab(juce::AudioProcessorEditor& editor, int settleMilliseconds = 500);

    /** Takes the editor off the screen and deletes it, as a host does when it closes the window. */
    static void close(juce::AudioProcessor& plugin, std::unique_ptr<juce::AudioProcessorEditor> editor);

    /** Writes a PNG; replaces the target only once the file is complete. Returns an error text. */
    static juce::String writePng(const juce::Image& image, const juce::File& file);
};
