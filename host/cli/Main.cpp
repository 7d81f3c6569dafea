/*
 * Parses the command line into HostOptions, reports parse errors and --help before any GUI exists,
 * prepares the display only when a screenshot is wanted, then returns what HostCommand's run()
 * returns.
 */
#include "cli/HostCommand.h"
#include "cli/HostOptions.h"
#include "kit/EditorScreenshot.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    auto parsed = HostOptions::parse(arguments);
    if (!parsed.options)
    {
        std::cerr << "kelvra-host: error: " << parsed.error << std::endl;
        // Exit code 2 marks a malformed command line, apart from 1 for a display that cannot be
        // prepared.
        return 2;
    }

    if (parsed.options->help)
    {
        std::cout << HostOptions::usage();
        return 0;
    }

    // The X display has to be set up before JUCE (or the plug-in) opens it.
    if (parsed.options->screenshot != juce::File())
    {
        if (const auto error = EditorScreenshot::prepareDisplay(); error.isNotEmpty())
        {
            std::cerr << "kelvra-host: error: " << error << std::endl;
            return 1;
        }
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return HostCommand(std::move(*parsed.options)).run();
}
