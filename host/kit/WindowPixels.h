#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Reads back what a top-level window shows on screen, including the child windows that other
    code put into it (a hosted plug-in's editor is such a child window, so rendering the host's own
    component tree would not show it). One implementation per window system: X11 (XGetImage on
    the window) and Windows (a copy of the window's area of the screen through GDI).

    Threads: the message thread.
*/
namespace WindowPixels
{
/** Gets the window system ready for reading windows back; must run before anything in the
    process opens a window. Returns an error text when there is no display to use. */
juce::String prepare();

struct Grab
{
    juce::Image image; // RGB; invalid on failure
    juce::String error;
};

/** The pixels of the window whose native handle (ComponentPeer::getNativeHandle) is given. */
Grab read(void* nativeWindow);
} // namespace WindowPixels
