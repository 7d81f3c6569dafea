/*
 * Implements the flanger plug-in's processor around a parameter tree of ten parameters, the
 * flanger engine and a pre-delay line. Any parameter change calls updateParameters, which reads
 * the seven values the engine uses from the tree's atomic raw values and publishes them to the
 * engine. On the audio thread, processBlock narrows the buffer to the output channels and
 * processAudio turns it into dry and wet copies: the wet copy runs through the pre-delay, the
 * engine and the colour stage, then is blended with the dry copy by "mix" and scaled by "output".
 * State is saved as the tree's XML; a restore cleans NaN values, fills in unnamed parameters with
 * their present values and hands the result to the tolerance object. prepareToPlay sizes the dry
 * and wet buffers and must run before blocks so those copies need not allocate.
 */
#include "processor/KelvraAudioProcessor.h"

#include "editor/KelvraAudioProcessorEditor.h"
#include "processor/ColourStage.h"
#include "processor/ParameterIds.h"
#include "processor/StateTextGuard.h"

#include <cmath>

namespace
{
const juce::String productName{"Thrisk Morvane Analog Flanger"};

// Used when there is no play head, no position, no BPM, or a BPM of zero or below.
constexpr double defaultTempoBpm = 120.0;

// The parameter tree's type. A restore accepts only a root tag equal to it ignoring letter case,
// so the tree's type never differs from it in more than letter case either: a restore checks
// against this constant rather than reading the tree, which another restore may be replacing.
constexpr const char* treeType = "PARAMETERS";
} // namespace

// Binds each reference to the tree's own atomic once, so the audio thread reads parameters without
// any lookup; the references live as long as the tree does.
KelvraAudioProcessor::RawValues::RawValues(juce::AudioProcessorValueTreeState& tree)
    : delay(*tree.getRawParameterValue(ParameterIds::delay))
    , lfo(*tree.getRawParameterValue(ParameterIds::lfo))
    , sync(*tree.getRawParameterValue(ParameterIds::sync))
    , width(*tree.getRawParameterValue(ParameterIds::width))
    , speed(*tree.getRawParameterValue(ParameterIds::speed))
    , speedSynced(*tree.getRawParameterValue(ParameterIds::speedSynced))
    , feedback(*tree.getRawParameterValue(ParameterIds::feedback))
    , color(*tree.getRawParameterValue(ParameterIds::color))
    , mix(*tree.getRawParameterValue(ParameterIds::mix))
    , output(*tree.getRawParameterValue(ParameterIds::output))
{
}

// Members are built in declaration order, so the tree exists before raw and tolerance read from
// it.
KelvraAudioProcessor::KelvraAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    , parameters(*this, nullptr, treeType, createParameterLayout())
    , tempoDivisionNames{"1/64 T", "1/64",   "1/64 D", "1/32 T", "1/32",  "1/32 D", "1/16 T",
                         "1/16",   "1/16 D", "1/8 T",  "1/8",    "1/8 D", "1/4 T",  "1/4",
                         "1/4 D",  "1/2 T",  "1/2",    "1/2 D",  "1 BAR"}
    , raw(parameters)
    , tolerance(parameters)
{
    // All ten parameters are listened to, including delay, mix and output, which the engine does
    // not take: a change to any of them republishes the seven engine values.
    for (auto* id : {&ParameterIds::delay, &ParameterIds::lfo, &ParameterIds::sync, &ParameterIds::width,
                     &ParameterIds::speed, &ParameterIds::speedSynced, &ParameterIds::feedback,
                     &ParameterIds::color, &ParameterIds::mix, &ParameterIds::output})
        parameters.addParameterListener(*id, this);
}

KelvraAudioProcessor::~KelvraAudioProcessor()
{
    // Unregistered in the body, which runs before the members are destroyed, so the tree cannot
    // call back into a processor being torn down.
    for (auto* id : {&ParameterIds::delay, &ParameterIds::lfo, &ParameterIds::sync, &ParameterIds::width,
                     &ParameterIds::speed, &ParameterIds::speedSynced, &ParameterIds::feedback,
                     &ParameterIds::color, &ParameterIds::mix, &ParameterIds::output})
        parameters.removeParameterListener(*id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout KelvraAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    namespace Id = ParameterIds;

    // A linear range with a step of 0.01 and no skew, shared by the eight continuous parameters.
    const auto plain = [](const juce::String& id, int versionHint, const juce::String& name, float start,
                          float end, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, versionHint}, name,
                                                           Range{start, end, 0.01f}, defaultValue);
    };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    // Milliseconds, converted to samples per block in processAudio.
    list.push_back(plain(Id::delay, 2, Id::delayName, 0.0f, 200.0f, 0.0f));
    list.push_back(plain(Id::lfo, 2, Id::lfoName, 0.2f, 50.0f, 4.0f));
    list.push_back(
        std::make_unique<juce::AudioParameterBool>(juce::ParameterID{Id::sync, 1}, Id::syncName, false));
    list.push_back(plain(Id::width, 1, Id::widthName, 0.0f, 180.0f, 0.0f));
    list.push_back(plain(Id::speed, 1, Id::speedName, 0.0f, 20.0f, 0.2f));
    // Whole steps 0..18 index tempoDivisionNames; the default 18 shows as "1 BAR". The text
    // lambdas capture this and are only called when the host or editor asks for text.
    list.push_back(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{Id::speedSynced, 1}, Id::speedSyncedName, Range{0.0f, 18.0f, 1.0f}, 18.0f,
        juce::AudioParameterFloatAttributes()
            .withLabel({})
            .withCategory(juce::AudioProcessorParameter::genericParameter)
            .withStringFromValueFunction([this](float value, int maximumStringLength)
                                         { return speedSyncedToText(value, maximumStringLength); })
            .withValueFromStringFunction([this](const juce::String& text)
                                         { return speedSyncedFromText(text); })));
    list.push_back(plain(Id::feedback, 1, Id::feedbackName, 0.0f, 100.0f, 50.0f));
    list.push_back(plain(Id::color, 1, Id::colorName, 0.0f, 100.0f, 100.0f));
    list.push_back(plain(Id::mix, 1, Id::mixName, 0.0f, 100.0f, 50.0f));
    // Decibels, turned into a linear gain at the end of processAudio: +6 dB is about 1.995, 0 dB
    // is 1.
    list.push_back(plain(Id::output, 1, Id::outputName, -24.0f, 24.0f, 0.0f));

    return {list.begin(), list.end()};
}

juce::String KelvraAudioProcessor::speedSyncedToText(float value, int /*maximumStringLength*/) const
{
    // The framework only passes whole numbers 0..18; anything else still names a real division.
    int index = 0;
    // Values of 18 or more give 18; values between 0 and 18 are truncated, so 7.9 gives 7, "1/16";
    // zero, negatives and NaN fail both tests and give 0, "1/64 T".
    if (value >= static_cast<float>(numTempoDivisions - 1))
        index = numTempoDivisions - 1;
    else if (value > 0.0f)
        index = static_cast<int>(value);

    return juce::String::fromUTF8(tempoDivisionNames[static_cast<std::size_t>(index)]);
}

float KelvraAudioProcessor::speedSyncedFromText(const juce::String& text) const
{
    // A linear search with an exact, case-sensitive comparison, so "1/8" matches index 10 but "1/8
    // " or "1/8t" match nothing.
    for (int index = 0; index < numTempoDivisions; ++index)
        if (juce::String::fromUTF8(tempoDivisionNames[static_cast<std::size_t>(index)]) == text)
            return static_cast<float>(index);

    // Any unrecognised text falls back to the last division.
    return static_cast<float>(numTempoDivisions - 1);
}

void KelvraAudioProcessor::parameterChanged(const juce::String&, float)
{
    updateParameters();
}

void KelvraAudioProcessor::updateParameters()
{
    // Another thread may change a parameter after our reads and publish before we do; our publish
    // would then leave its value stale until the next change. Reading again after publishing, and
    // publishing again while anything moved, makes the last publish carry every latest value.
    auto values = readEngineParameters();
    // Ends only once two reads in a row agree, so a burst of changes from another thread can
    // repeat the loop.
    for (;;)
    {
        engine.publishParameters(values);
        const auto again = readEngineParameters();
        if (again.sameAs(values))
            return;
        values = again;
    }
}

// Delay, mix and output are not part of the hand-over: processAudio reads them from the atomics
// itself.
EngineParameters KelvraAudioProcessor::readEngineParameters() const
{
    EngineParameters p;
    p.lfoDepth = raw.lfo.load();
    // The bool parameter's raw value is 0 or 1.
    p.syncEnabled = raw.sync.load() != 0.0f;
    p.lfoWidth = raw.width.load();
    p.lfoSpeed = raw.speed.load();

    // The parameter's step of 1 keeps it on the whole numbers 0..18.
    const float division = raw.speedSynced.load();
    // The clamp keeps the index within the 19 divisions even for an out-of-range raw value; NaN
    // fails the test and gives 0.
    p.divisionIndex = division > 0.0f ? static_cast<int>(juce::jmin(division, 18.0f)) : 0;

    p.feedbackAmount = raw.feedback.load();
    p.colorAmount = raw.color.load();
    return p;
}

//==============================================================================
const juce::String KelvraAudioProcessor::getName() const
{
    return productName;
}

double KelvraAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool KelvraAudioProcessor::acceptsMidi() const
{
    return false;
}

bool KelvraAudioProcessor::producesMidi() const
{
    return false;
}

bool KelvraAudioProcessor::isMidiEffect() const
{
    return false;
}

int KelvraAudioProcessor::getNumPrograms()
{
    return 1;
}

int KelvraAudioProcessor::getCurrentProgram()
{
    return 0;
}

void KelvraAudioProcessor::setCurrentProgram(int) {}

const juce::String KelvraAudioProcessor::getProgramName(int)
{
    return {};
}

void KelvraAudioProcessor::changeProgramName(int, const juce::String&) {}

bool KelvraAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    // Mono or stereo in, always stereo out: a mono input is copied to the second channel in
    // processAudio.
    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessorEditor* KelvraAudioProcessor::createEditor()
{
    return new KelvraAudioProcessorEditor(*this, parameters);
}

bool KelvraAudioProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
void KelvraAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const std::unique_ptr<juce::XmlElement> xml(state.createXml());
    // The host receives the tree's XML in JUCE's binary wrapper, which setStateInformation reads
    // back through StateTextGuard.
    copyXmlToBinary(*xml, destData);
}

void KelvraAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = StateTextGuard::readXml(data, sizeInBytes);
    // The root tag is compared with the constant, ignoring letter case, so "parameters" is
    // accepted as well; anything unreadable leaves the current state untouched.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(treeType))
        return;

    auto newState = juce::ValueTree::fromXml(*xml);

    // A "value" that reads as NaN would become the parameter's value unclamped and silence the
    // effect with NaN samples: such a parameter takes its default, as if it had no value.
    for (auto child : newState)
        if (parameters.getParameter(child.getProperty("id").toString()) != nullptr &&
            std::isnan(static_cast<double>(child.getProperty("value"))))
            child.removeProperty("value", nullptr);

    // A child whose NaN value was removed above still names its parameter, so that parameter takes
    // its default; only IDs absent from the document keep their present values.
    keepUnnamedParameters(newState);
    // Goes through the tolerance object instead of the tree's own replaceState, so values within
    // float tolerance change nothing.
    tolerance.replaceState(newState);
}

void KelvraAudioProcessor::keepUnnamedParameters(juce::ValueTree& newState) const
{
    // A parameter that the document does not name keeps its present value. JUCE 7's tree would
    // append an empty child for it and thereby reset it to its default; appending the child with
    // the present value, in ID order as the tree would, keeps the value and the saved layout.
    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ids.add(ranged->getParameterID());
    // Sorted by String's case-sensitive order: color, delay, feedback, lfo, mix, output, speed,
    // speedSynced, sync, width.
    std::sort(ids.begin(), ids.end(), [](const juce::String& a, const juce::String& b) { return a < b; });

    for (const auto& id : ids)
    {
        // Only the presence of a child with this ID counts; a child without a "value" still counts
        // as named.
        if (newState.getChildWithProperty("id", id).isValid())
            continue;

        juce::ValueTree child("PARAM");
        child.setProperty("id", id, nullptr);
        // The lookup cannot fail, since the ID came from the processor's own parameters.
        child.setProperty("value", static_cast<double>(parameters.getRawParameterValue(id)->load()), nullptr);
        newState.appendChild(child, nullptr);
    }
}

//==============================================================================
void KelvraAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(maximumExpectedSamplesPerBlock),
                                      static_cast<juce::uint32>(getTotalNumOutputChannels())};

    preDelay.prepare(spec);
    // Two seconds of headroom; the delay parameter's 200 ms at 48000 Hz needs only 9600 samples.
    preDelay.setMaximumDelayInSamples(static_cast<int>(2.0 * sampleRate));
    preDelay.reset();

    engine.prepare(spec);

    const int channels = getTotalNumOutputChannels();
    // Guards against a negative block size before sizing the copies.
    const int samples = juce::jmax(0, maximumExpectedSamplesPerBlock);
    dry.setSize(channels, samples);
    wet.setSize(channels, samples);

    // Republishes after engine.prepare, so the engine starts with the current values.
    updateParameters();
}

void KelvraAudioProcessor::releaseResources() {}

void KelvraAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int outs = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();

    // With a mono input, channel 1 holds no input and is cleared before processAudio copies
    // channel 0 into it.
    for (int ch = getTotalNumInputChannels(); ch < outs; ++ch)
        buffer.clear(ch, 0, numSamples);

    // A non-owning view over the host's channel pointers, limited to the output channels, so
    // processAudio writes straight into the host buffer.
    juce::AudioBuffer<float> outputs(buffer.getArrayOfWritePointers(), outs, numSamples);
    processAudio(outputs);
}

void KelvraAudioProcessor::processAudio(juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();

    if (ins == 1 && outs == 2)
        buffer.copyFrom(1, 0, buffer, 0, 0, n);

    for (int ch = juce::jmax(ins, 2); ch < outs; ++ch)
        buffer.clear(ch, 0, n);

    double tempo = defaultTempoBpm;
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 0.0)
                    tempo = *bpm;

    // With reallocation avoided, a block no longer than the size from prepareToPlay reuses the
    // existing storage.
    dry.makeCopyOf(buffer, true);
    wet.makeCopyOf(buffer, true);

    const float delayMs = raw.delay.load();
    // For example 10 ms at 44100 Hz: 0.01 × 44100 = 441 samples, set once for the whole block.
    const float delaySamples = static_cast<float>(static_cast<double>(delayMs / 1000.0f) * getSampleRate());
    preDelay.setDelay(delaySamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = wet.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
        {
            // Each channel keeps its own delay history inside the line, so channels can be
            // processed one after the other.
            preDelay.pushSample(ch, samples[i]);
            samples[i] = preDelay.popSample(ch);
        }
    }

    engine.tempoBpm = static_cast<float>(tempo);

    // An empty block skips the engine and colour; the wet copy stays as the pre-delay left it.
    if (n > 0 && numChannels > 0)
    {
        engine.numSamples = n;
        engine.update();

        // At most two channels are flanged, matching the stereo layout.
        const int flangedChannels = juce::jmin(numChannels, 2);
        for (int ch = 0; ch < flangedChannels; ++ch)
            engine.processChannel(wet.getReadPointer(ch), wet.getWritePointer(ch), ch);

        applyColour(wet, flangedChannels);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* drySamples = dry.getReadPointer(ch);
        const float* wetSamples = wet.getReadPointer(ch);
        float* out = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
        {
            // Read per sample: a mix change from another thread applies from the next sample.
            const float m = raw.mix.load() / 100.0f;
            // At mix 50, m is 0.5 and each output sample is half dry and half wet.
            out[i] = (1.0f - m) * drySamples[i] + m * wetSamples[i];
        }
    }

    // Applied to the whole buffer after mixing, so it scales the dry and wet parts alike.
    buffer.applyGain(juce::Decibels::decibelsToGain(raw.output.load()));
}

void KelvraAudioProcessor::applyColour(juce::AudioBuffer<float>& wetBuffer, int numChannelsToColour)
{
    // The colour smoother steps once per sample of each channel: channel 0's samples first, then
    // channel 1 continues the ramp where channel 0 left it.
    for (int ch = 0; ch < numChannelsToColour; ++ch)
    {
        const ColourStage stage;
        float* samples = wetBuffer.getWritePointer(ch);

        const int n = wetBuffer.getNumSamples();
        auto& amount = engine.colorAmount;

        // While the colour amount is ramping, each sample takes its own value; at rest one value
        // serves the channel, and 100 becomes a scale of 1.0.
        if (amount.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
                samples[i] = stage.process(samples[i], amount.getNextValue());
        }
        else
        {
            // At rest every step returns the same amount: divide it once for the channel.
            stage.processScaled(samples, n, amount.getNextValue() / 100.0f);
        }
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point the format layer calls to create each instance; the caller owns the returned
    // processor.
    return new KelvraAudioProcessor();
}
