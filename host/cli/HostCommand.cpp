/*
 * Runs one kelvra-host invocation as a fixed list of member steps, each returning an empty string
 * on success or an error text that ends the run with exit status 1. The steps hand their results
 * on through members. prepareInput sets sampleRate, inputChannels and the input buffer, and
 * loadPlugin creates the plugin that every later step dereferences. buildAutomation and render
 * rely on the input's length, and render and captureEditor fill the members the three writing
 * steps at the end consume. A step whose option was not given returns at once with no error.
 */
#include "cli/HostCommand.h"

#include "kit/EditorScreenshot.h"
#include "kit/FixedTempoPlayHead.h"
#include "kit/HostedParameters.h"
#include "kit/OfflineRenderer.h"
#include "kit/PluginLoader.h"
#include "kit/PluginSummary.h"
#include "kit/StateFiles.h"
#include "kit/WavFiles.h"

#include <iostream>

namespace
{
// Generated signals last two seconds unless --length is given. Renders longer than ten minutes are
// refused; at 48000 Hz that cap is 28,800,000 samples, which still fits the int cast in
// prepareInput.
constexpr double defaultLengthSeconds = 2.0;
constexpr double longestRenderSeconds = 600.0;

/** Prints the render's progress on stderr about once a second, but only once it takes that long. */
class ProgressReport
{
public:
    explicit ProgressReport(bool enabled)
        : enabled(enabled)
    {
    }

    // Takes the fraction done and prints it rounded to a whole percent, so 0.374 prints as 37 %.
    // Calls within 1000 ms of the last print, or of construction, print nothing.
    void operator()(double fraction)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (!enabled || now - lastPrint < 1000.0)
            return;
        lastPrint = now;
        std::cerr << "kelvra-host: rendering " << juce::roundToInt(fraction * 100.0) << " %" << std::endl;
    }

private:
    const bool enabled;
    // Starts at construction time rather than zero, so a render that finishes within its first
    // second prints no progress at all.
    double lastPrint = juce::Time::getMillisecondCounterHiRes();
};
} // namespace

HostCommand::HostCommand(HostOptions optionsIn)
    : options(std::move(optionsIn))
{
}

HostCommand::~HostCommand() = default;

void HostCommand::report(const juce::String& message) const
{
    if (!options.quiet)
        std::cout << message << std::endl;
}

int HostCommand::run()
{
    // Everything that can fail on bad input comes before the first file is written.
    using Step = juce::String (HostCommand::*)();
    // The order carries dependencies: restoreState runs before applyAssignments so --set values
    // override a loaded state, buildAutomation needs the input length from prepareInput, and
    // listParameters shows values after both.
    const Step steps[] = {
        &HostCommand::prepareInput,     &HostCommand::loadPlugin,      &HostCommand::restoreState,
        &HostCommand::applyAssignments, &HostCommand::buildAutomation, &HostCommand::describePlugin,
        &HostCommand::listParameters,   &HostCommand::render,          &HostCommand::captureEditor,
        &HostCommand::writeAudio,       &HostCommand::writeScreenshot, &HostCommand::saveState};

    for (const auto step : steps)
    {
        // The first non-empty error stops the loop, so no later step runs and nothing after the
        // failing step is written.
        if (const auto error = (this->*step)(); error.isNotEmpty())
        {
            std::cerr << "kelvra-host: error: " << error << std::endl;
            return 1;
        }
    }
    return 0;
}

juce::String HostCommand::prepareInput()
{
    // A default-constructed juce::File marks an option that was not given. Output paths that name
    // an existing folder fail here, before the plug-in is even loaded.
    for (const auto& target : {options.output, options.saveState, options.screenshot})
        if (target != juce::File() && target.isDirectory())
            return target.getFullPathName() + " is a folder, not a file";

    if (options.input != juce::File())
    {
        auto read = WavFiles::read(options.input);
        if (!read.audio)
            return read.error;

        // The file's rate and channel count win. --rate and --layout only have to agree with them,
        // and a mismatch is an error rather than a conversion.
        sampleRate = read.audio->sampleRate;
        input = std::move(read.audio->samples);

        if (options.sampleRate && *options.sampleRate != sampleRate)
            return "the input is at " + juce::String(sampleRate) + " Hz, not " +
                   juce::String(*options.sampleRate) + " Hz (kelvra-host does not resample)";

        if (input.getNumChannels() != 1 && input.getNumChannels() != 2)
            return "unsupported layout: the input has " + juce::String(input.getNumChannels()) +
                   " channels (the plug-in takes mono or stereo)";

        if (options.inputChannels && *options.inputChannels != input.getNumChannels())
            return "the input has " + juce::String(input.getNumChannels()) + " channel(s), not the " +
                   juce::String(*options.inputChannels) + " of --layout";

        // Checked after the --rate comparison, so a file whose rate is both unsupported and
        // different from --rate reports the mismatch instead.
        if (sampleRate < HostOptions::lowestSampleRate || sampleRate > HostOptions::highestSampleRate)
            return options.input.getFileName() + " is at " + juce::String(sampleRate) +
                   " Hz, not a supported sample rate (" + juce::String(HostOptions::lowestSampleRate) +
                   " to " + juce::String(HostOptions::highestSampleRate) + ")";

        inputChannels = input.getNumChannels();
        return {};
    }

    // Without an input file, the rate and layout come from the options or default to 48000 Hz
    // stereo. With no --signal either, input stays an empty buffer.
    sampleRate = options.sampleRate.value_or(48000.0);
    inputChannels = options.inputChannels.value_or(2);

    if (!options.signal)
        return {};

    // Length in samples, default 2 s, which is 88200 samples at 44100 Hz. Zero, negative and
    // over-cap lengths are refused, which keeps the int cast below in range.
    const auto samples = options.length ? options.length->toSamples(sampleRate)
                                        : static_cast<juce::int64>(defaultLengthSeconds * sampleRate);
    if (samples <= 0 || samples > static_cast<juce::int64>(longestRenderSeconds * sampleRate))
        return "the length must be above 0 and at most " + juce::String(longestRenderSeconds) + " s";

    TestSignals::Settings settings;
    settings.kind = *options.signal;
    settings.sampleRate = sampleRate;
    settings.numSamples = static_cast<int>(samples);
    settings.numChannels = inputChannels;
    settings.frequency = options.frequency;
    // An impulse defaults to full scale, every other kind to half scale.
    settings.amplitude =
        options.amplitude.value_or(settings.kind == TestSignals::Kind::impulse ? 1.0f : 0.5f);
    input = TestSignals::generate(settings);
    return {};
}

juce::String HostCommand::loadPlugin()
{
    auto loaded = PluginLoader::load(options.plugin, sampleRate, options.blockSize);
    if (loaded.instance == nullptr)
        return loaded.error;

    // Offline mode is set before the layout is applied. run treats a non-empty text from
    // applyLayout as this step's failure.
    plugin = std::move(loaded.instance);
    plugin->setNonRealtime(true);
    return PluginLoader::applyLayout(*plugin, inputChannels);
}

juce::String HostCommand::restoreState()
{
    if (options.loadState == juce::File())
        return {};

    const auto read = StateFiles::read(options.loadState);
    if (!read.state)
        return read.error;

    // The bytes read are handed over as they are. setStateInformation reports no outcome, so a
    // state the plug-in rejects is not an error here.
    plugin->setStateInformation(read.state->getData(), static_cast<int>(read.state->getSize()));
    return {};
}

juce::String HostCommand::applyAssignments()
{
    // Each id=value text is resolved against the live plug-in and applied at once, in command-line
    // order, so a repeated id ends with its last value.
    const HostedParameters parameters(*plugin);
    for (const auto& assignment : options.assignments)
    {
        const auto setting = parameters.resolve(assignment.id, assignment.value);
        if (setting.parameter == nullptr)
            return setting.error;

        setting.parameter->setValueNotifyingHost(setting.normalised);
    }
    return {};
}

juce::String HostCommand::buildAutomation()
{
    const HostedParameters parameters(*plugin);
    for (const auto& point : options.automation)
    {
        const auto setting = parameters.resolve(point.id, point.value);
        if (setting.parameter == nullptr)
            return setting.error;

        const auto sample = point.time.toSamples(sampleRate);
        if (sample >= input.getNumSamples())
            return "automation of '" + point.id + "' at sample " + juce::String(sample) +
                   " lies past the end of the render (" + juce::String(input.getNumSamples()) + " samples)";

        automation.add({sample, setting.parameter, setting.normalised});
    }
    return {};
}

juce::String HostCommand::describePlugin()
{
    // Written straight to stdout, so unlike report() and the progress lines, --quiet does not
    // suppress it.
    if (options.describe)
        std::cout << PluginSummary::describe(*plugin) << std::flush;
    return {};
}

juce::String HostCommand::listParameters()
{
    if (!options.listParameters)
        return {};

    const HostedParameters parameters(*plugin);
    const auto& description = plugin->getPluginDescription();

    std::cout << plugin->getName() << " (" << description.manufacturerName << " " << description.version
              << "), " << plugin->getParameters().size() << " parameters:\n";

    // Pads each cell to a fixed width. paddedRight never shortens, so a longer text pushes the
    // later columns to the right.
    const auto column = [](const juce::String& text, int width) { return text.paddedRight(' ', width); };
    std::cout << column("index", 7) << column("id", 14) << column("name", 15) << column("value", 10)
              << column("default", 10) << "accepts\n";

    for (auto* parameter : plugin->getParameters())
    {
        std::cout << column(juce::String(parameter->getParameterIndex()), 7)
                  << column(parameters.idOf(*parameter), 14) << column(parameter->getName(128), 15)
                  << column(parameter->getCurrentValueAsText(), 10)
                  << column(parameter->getText(parameter->getDefaultValue(), 128), 10)
                  << parameters.describeRange(*parameter) << "\n";
    }
    std::cout.flush();
    return {};
}

juce::String HostCommand::render()
{
    if (!options.rendersAudio())
        return {};

    // Prepared only here, once the rate, block size and layout are final. playHead stays null when
    // no tempo is set, as after --no-playhead.
    PluginLoader::prepare(*plugin, sampleRate, options.blockSize);

    std::unique_ptr<FixedTempoPlayHead> playHead;
    if (options.tempo)
        playHead = std::make_unique<FixedTempoPlayHead>(*options.tempo, sampleRate);

    OfflineRenderer renderer(*plugin, options.blockSize, playHead.get());
    ProgressReport progress(!options.quiet);
    rendered = renderer.render(input, automation, [&](double fraction) { progress(fraction); });
    // Lets saveState skip its own silent block, since this render has already processed blocks.
    processedAnyBlock = true;
    // The play head is owned by the local unique_ptr and dies when this step returns, so the
    // plug-in must not keep pointing at it.
    plugin->setPlayHead(nullptr);
    return {};
}

juce::String HostCommand::captureEditor()
{
    if (options.screenshot == juce::File())
        return {};

    // Captured before any file is written, so a failing editor stops the run with the WAV still
    // unwritten. The image waits in editorImage for writeScreenshot.
    auto shot = EditorScreenshot::capture(*plugin);
    if (!shot.image.isValid())
        return shot.error;

    editorImage = shot.image;
    return {};
}

juce::String HostCommand::writeAudio()
{
    if (!options.rendersAudio())
        return {};

    if (const auto error = WavFiles::write(options.output, rendered, sampleRate, options.bitsPerSample);
        error.isNotEmpty())
        return error;

    // The peak is the largest absolute sample over every channel and the whole length, turned into
    // decibels; a peak of 0.5 gives about -6.02. The duration prints with three decimals, so 96000
    // samples at 48000 Hz show as 2.000 s.
    const auto peak = juce::Decibels::toString(
        juce::Decibels::gainToDecibels(rendered.getMagnitude(0, rendered.getNumSamples())));
    report("wrote " + options.output.getFullPathName() + " (" +
           juce::String(rendered.getNumSamples() / sampleRate, 3) + " s, " + juce::String(sampleRate) +
           " Hz, stereo, peak " + peak + "FS)");
    return {};
}

juce::String HostCommand::writeScreenshot()
{
    // Valid only when captureEditor stored an image, which it does only when --screenshot was
    // given.
    if (!editorImage.isValid())
        return {};

    if (const auto error = EditorScreenshot::writePng(editorImage, options.screenshot); error.isNotEmpty())
        return error;

    report("wrote " + options.screenshot.getFullPathName() + " (" + juce::String(editorImage.getWidth()) +
           " x " + juce::String(editorImage.getHeight()) + " pixels)");
    return {};
}

juce::String HostCommand::saveState()
{
    if (options.saveState == juce::File())
        return {};

    // The silent block runs only when render did not, so a rendered plug-in is not given an extra
    // block before its state is read.
    if (!processedAnyBlock)
    {
        // A hosted VST3 shows parameter changes in its state only once it has processed a block.
        PluginLoader::prepare(*plugin, sampleRate, options.blockSize);
        OfflineRenderer(*plugin, options.blockSize, nullptr).processSilentBlock();
    }

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    if (const auto error = StateFiles::write(options.saveState, state); error.isNotEmpty())
        return error;

    report("saved the plug-in state to " + options.saveState.getFullPathName());
    return {};
}
