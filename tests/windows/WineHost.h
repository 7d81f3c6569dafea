#pragma once

#include "HostTestSupport.h"

/**
    A private Wine prefix (the folder that holds a Windows installation for Wine) for the tests,
    made on first use: `wineboot` without the .NET and browser installers, a crashing program
    made to exit instead of waiting on Wine's crash dialog, and the prefix's wineserver gone
    again before anything else starts, so that the next one can start with the display it needs.
    Test processes running in parallel make it once between them.
*/
class WinePrefix
{
public:
    explicit WinePrefix(juce::File folder);

    /** Makes the prefix unless it is there already; returns an error text if that fails. */
    juce::String prepare() const;

    /** The start of a command line that runs a program in this prefix with Wine's own debugging
        output off, and without an X display unless withDisplay. */
    juce::StringArray environment(bool withDisplay) const;

    const juce::File& getFolder() const { return folder; }

private:
    juce::String make() const;

    const juce::File folder;
};

/**
    kelvra-host.exe with the Windows bundle, run under Wine. The Linux file system is Wine's
    drive Z:, so paths in the arguments are handed over as Z:\... paths; Wine's CR LF line ends are
    turned into plain line feeds.

    Console runs share one prefix without a display. A wineserver keeps the display it started
    with, so runs that open the editor have their own prefix, take turns, and each starts a new
    wineserver inside its own virtual display and ends it before the display goes.
*/
class WineHost final : public HostTest::HostProgram
{
public:
    WineHost(juce::File host, juce::File plugin, const juce::File& prefixes);

    HostTest::HostRun run(const juce::StringArray& arguments) const override;
    HostTest::HostRun runUnderXvfb(const juce::StringArray& arguments) const override;

    /** The path as a Windows program under Wine sees it: /a/b is Z:\a\b. */
    static juce::String windowsPath(const juce::String& path);

private:
    /** Whether the host can run in the prefix: Wine and the Windows build are there and the
        prefix is made. Fails the test with the reason when not. */
    bool ready(const WinePrefix& prefix) const;
    juce::StringArray command(const juce::StringArray& arguments) const;
    static HostTest::HostRun withLineFeeds(HostTest::HostRun run);

    const juce::File host;
    const juce::File plugin;
    const WinePrefix consolePrefix;
    const WinePrefix editorPrefix;
};

/** The Windows build's kelvra-host and bundle (KELVRA_WINDOWS_HOST_PATH, KELVRA_WINDOWS_PLUGIN_PATH). */
const WineHost& windowsBuildsHost();
