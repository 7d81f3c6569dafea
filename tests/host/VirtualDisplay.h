#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/**
    A private virtual X display (Xvfb from Debian's xvfb package) for a test process that opens
    plug-in editors itself, and DISPLAY set to it. Xvfb claims its display number atomically
    and reports when it is ready (-displayfd), so test processes started in parallel take
    different numbers without any waiting on time.

    The server ends with this object; it also ends by itself when its last client disconnects
    (-terminate), and this object stays connected for its whole life, so a test process that
    crashes leaves no server behind.

    Create it before anything opens the X display (before the juce::ScopedJuceInitialiser_GUI)
    and destroy it after JUCE has shut down. Main thread only.
*/
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /** Empty once the display is up and DISPLAY names it; otherwise why it is not. */
    const juce::String& getError() const { return error; }

private:
    enum class Start
    {
        ready,
        taken, // another server has the display number
        failed
    };

    juce::String start();
    Start startServer(int display);
    void stopServer();

    pid_t server = -1;
    void* connection = nullptr; // the Display* that keeps the server alive
    juce::String error;
};
