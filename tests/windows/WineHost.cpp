/*
 * Runs the Windows build's host under Wine for the tests. WinePrefix makes a prefix once, under an
 * inter-process lock named from the folder's path. Before each run, WineHost checks that Wine, the
 * build and the prefix are there. It then rewrites path arguments as Z: paths and turns CR LF into
 * line feeds. Console runs share one prefix without a display; editor runs also take a second
 * lock, so only one at a time uses the editor prefix's wineserver.
 */
#include "WineHost.h"

#include <gtest/gtest.h>

namespace
{
// prepare writes this marker only after make succeeds, so a folder without it counts as half-made
// and is rebuilt.
const char* const readyMarker = "kelvra-prefix-ready";

/** The name of a lock that one test process holds while it works on a folder that the others
    use too. */
juce::String lockNameFor(const juce::File& folder, const juce::String& purpose)
{
    // Hashing the full path gives each folder its own lock, so the console and editor prefixes
    // never block each other; the purpose keeps the prefix lock and the editor lock of the same
    // folder apart.
    return "kelvra-" + purpose + "-" + juce::String::toHexString(folder.getFullPathName().hashCode64());
}

juce::String failureOf(const juce::String& step, const HostTest::HostRun& run)
{
    // An empty text means success, so callers chain steps by testing isNotEmpty.
    if (run.exitCode == 0)
        return {};
    return step + " failed (exit code " + juce::String(run.exitCode) + "): " + run.output;
}
} // namespace

//==============================================================================
WinePrefix::WinePrefix(juce::File folderIn)
    : folder(std::move(folderIn))
{
}

juce::StringArray WinePrefix::environment(bool withDisplay) const
{
    juce::StringArray command{"env"};
    // With env -u DISPLAY, a wineserver started by this command has no display to keep.
    if (!withDisplay)
        command.addArray({"-u", "DISPLAY"});
    command.addArray({"WINEPREFIX=" + folder.getFullPathName(), "WINEDEBUG=-all"});
    return command;
}

juce::String WinePrefix::prepare() const
{
    // The lock covers both the marker check and the whole make, so parallel processes wait and
    // then find the marker instead of building the prefix twice.
    juce::InterProcessLock lock(lockNameFor(folder, "wine-prefix"));
    const juce::InterProcessLock::ScopedLockType holder(lock);

    if (folder.getChildFile(readyMarker).existsAsFile())
        return {};

    // A prefix left half-made by an interrupted run is made again from nothing.
    folder.deleteRecursively();
    if (!folder.createDirectory())
        return "cannot create the Wine prefix " + folder.getFullPathName();

    if (const auto error = make(); error.isNotEmpty())
    {
        // A failed make leaves no folder behind, so the next prepare starts over cleanly.
        folder.deleteRecursively();
        return error;
    }
    return folder.getChildFile(readyMarker).create() ? juce::String()
                                                     : "cannot mark the Wine prefix as ready";
}

juce::String WinePrefix::make() const
{
    auto boot = environment(false);
    // No Wine Mono or Gecko: their installers would ask, and nothing here needs them.
    boot.addArray({"WINEDLLOVERRIDES=mscoree,mshtml=", "wineboot", "--init"});
    // A first boot takes some seconds, more on a busy machine.
    if (const auto error = failureOf("wineboot", HostTest::runCommand(boot, 300000)); error.isNotEmpty())
        return error;

    auto noCrashDialog = environment(false);
    noCrashDialog.addArray({"wine", "reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog",
                            "/t", "REG_DWORD", "/d", "0", "/f"});
    if (const auto error = failureOf("turning off Wine's crash dialog", HostTest::runCommand(noCrashDialog));
        error.isNotEmpty())
        return error;

    auto wait = environment(false);
    wait.addArray({"wineserver", "--wait"});
    // Waiting lets the wineserver from the boot end before a later run starts one with its own
    // display.
    return failureOf("waiting for the wineserver to end", HostTest::runCommand(wait));
}

//==============================================================================
WineHost::WineHost(juce::File hostIn, juce::File pluginIn, const juce::File& prefixes)
    : host(std::move(hostIn))
    , plugin(std::move(pluginIn))
    , consolePrefix(prefixes.getChildFile("console"))
    , editorPrefix(prefixes.getChildFile("editor"))
{
}

juce::String WineHost::windowsPath(const juce::String& path)
{
    // For example, /tmp/x/a.wav becomes Z:\tmp\x\a.wav.
    return "Z:" + path.replaceCharacter('/', '\\');
}

bool WineHost::ready(const WinePrefix& prefix) const
{
    juce::String error;
    if (HostTest::findOnPath("wine") == juce::File())
        error = "wine not found (Debian packages wine and wine64, see scripts/setup.sh)";
    else if (!host.existsAsFile() || !plugin.isDirectory())
        error = "the Windows build is missing (" + host.getFullPathName() + ", " + plugin.getFullPathName() +
                "): make it with scripts/build-windows.sh";
    else
        error = prefix.prepare();

    if (error.isNotEmpty())
        ADD_FAILURE() << error;
    // The reason is reported here, so run and runUnderXvfb simply return an empty HostRun.
    return error.isEmpty();
}

juce::StringArray WineHost::command(const juce::StringArray& arguments) const
{
    juce::StringArray command{"wine", host.getFullPathName(), "--plugin",
                              windowsPath(plugin.getFullPathName())};
    for (const auto& argument : arguments)
        command.add(argument.startsWithChar('/') ? windowsPath(argument) : argument);
    return command;
}

HostTest::HostRun WineHost::withLineFeeds(HostTest::HostRun run)
{
    run.output = run.output.replace("\r\n", "\n");
    return run;
}

HostTest::HostRun WineHost::run(const juce::StringArray& arguments) const
{
    if (!ready(consolePrefix))
        return {};

    auto line = consolePrefix.environment(false);
    line.addArray(command(arguments));
    return withLineFeeds(HostTest::runCommand(line));
}

HostTest::HostRun WineHost::runUnderXvfb(const juce::StringArray& arguments) const
{
    if (!ready(editorPrefix))
        return {};

    // Runs that open the editor take turns, since each wineserver keeps the display it started
    // with.
    juce::InterProcessLock lock(lockNameFor(editorPrefix.getFolder(), "wine-editor"));
    const juce::InterProcessLock::ScopedLockType holder(lock);

    // The program, then the end of the wineserver (and of Wine's desktop process) that started
    // with this display, before xvfb-run takes the display away.
    auto line = editorPrefix.environment(true);
    line.addArray(
        {"sh", "-c", "\"$@\"; status=$?; wineserver --kill; wineserver --wait; exit $status", "sh"});
    line.addArray(command(arguments));
    return withLineFeeds(HostTest::runCommandUnderXvfb(line));
}

const WineHost& windowsBuildsHost()
{
    // A function-local static builds the host once, on first call, and every caller shares it.
    static const WineHost host{juce::File(KELVRA_WINDOWS_HOST_PATH), juce::File(KELVRA_WINDOWS_PLUGIN_PATH),
                               juce::File(KELVRA_WINE_PREFIXES)};
    return host;
}
