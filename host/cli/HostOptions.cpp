/*
 * Turns the command-line arguments into HostOptions in two passes. First, a table of flags and
 * valued options consumes the arguments from left to right; its handlers write straight into a
 * local HostOptions and return an error text. Then the combined result is checked for options that
 * contradict or depend on each other. The first error from either pass is returned instead of any
 * options, and --help skips the second pass. usage() holds its help text by hand, apart from this
 * table, so a new option needs an entry in both places.
 */
#include "cli/HostOptions.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>

namespace
{
// Accepts only text that strtod consumes whole after trimming and that is finite. " 2.5 " gives
// 2.5, while "2s", "", "inf" and "nan" give nothing.
std::optional<double> parseFinite(const juce::String& text)
{
    const auto s = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseWholeNumber(const juce::String& text)
{
    const auto value = parseFinite(text);
    // Allows whole values up to 1e9 in size, so the int cast cannot overflow. "24.0" is accepted
    // as 24, but "24.5" is not.
    if (!value || *value != std::floor(*value) || std::abs(*value) > 1.0e9)
        return std::nullopt;
    return static_cast<int>(*value);
}

/** "id=value" into its two halves; the value may itself contain '='. */
std::optional<HostOptions::Assignment> splitAssignment(const juce::String& text)
{
    // Splits at the first '='. An index of -1 (no '=') or 0 (empty id) is refused, and "a=b=c"
    // gives id "a" and value "b=c".
    const int equals = text.indexOfChar('=');
    if (equals <= 0)
        return std::nullopt;
    return HostOptions::Assignment{text.substring(0, equals).trim(), text.substring(equals + 1).trim()};
}

/** Reads the option list; each handler takes the option's value and returns an error text. */
class OptionParser
{
public:
    using Handler = std::function<juce::String(const juce::String& value)>;
    using Flag = std::function<void()>;

    // Registering a name twice replaces the earlier handler.
    void option(const juce::String& name, Handler handler) { options[name] = std::move(handler); }
    void flag(const juce::String& name, Flag handler) { flags[name] = std::move(handler); }

    /** An option whose value is a number from low to high, a whole one for an integer target. */
    template <typename Target>
    void number(const juce::String& name, double low, double high, Target& target, const juce::String& what)
    {
        // Bounds are inclusive, so --amplitude 1 passes and 1.01 fails. The whole-number test
        // applies only when Target is an integral type. target is captured by reference and must
        // outlive the handler.
        option(name,
               [&target, low, high, what](const juce::String& value)
               {
                   const auto number = parseFinite(value);
                   if (!number || *number < low || *number > high ||
                       (std::is_integral_v<Target> && *number != std::floor(*number)))
                       return "'" + value + "' is not " + what + " (" + juce::String(low) + " to " +
                              juce::String(high) + ")";

                   target = static_cast<Target>(*number);
                   return juce::String();
               });
    }

    /** An option whose value is a path, relative to the working folder. */
    void file(const juce::String& name, juce::File& target)
    {
        option(name,
               [&target](const juce::String& value)
               {
                   // The path is resolved when the option is read, against the working folder at
                   // that moment.
                   target = juce::File::getCurrentWorkingDirectory().getChildFile(value);
                   return juce::String();
               });
    }

    juce::String parse(const juce::StringArray& arguments)
    {
        for (int i = 0; i < arguments.size(); ++i)
        {
            const auto& name = arguments[i];
            // Flags are looked up first and take no value. Any other name must be a registered
            // option followed by one more argument.
            if (const auto f = flags.find(name); f != flags.end())
            {
                f->second();
                continue;
            }

            const auto o = options.find(name);
            if (o == options.end())
                return "unknown option '" + name + "' (see --help)";

            if (i + 1 >= arguments.size())
                return name + " needs a value";

            // The next argument is consumed as the value whatever it looks like, so --output
            // --quiet names a file called --quiet. A repeated option runs its handler again, which
            // overwrites a single value or appends to a list.
            const auto error = o->second(arguments[++i]);
            if (error.isNotEmpty())
                return name + ": " + error;
        }
        return {};
    }

private:
    std::map<juce::String, Handler> options;
    std::map<juce::String, Flag> flags;
};
} // namespace

ParsedHostOptions HostOptions::parse(const juce::StringArray& arguments)
{
    HostOptions o;
    // Uses the build's own bundle unless --plugin replaces it.
    o.plugin = juce::File(KELVRA_DEFAULT_PLUGIN_PATH);

    OptionParser parser;
    parser.flag("--help", [&] { o.help = true; });
    parser.flag("-h", [&] { o.help = true; });
    parser.flag("--describe", [&] { o.describe = true; });
    parser.flag("--list-parameters", [&] { o.listParameters = true; });
    parser.flag("--quiet", [&] { o.quiet = true; });
    // Flags and options act in argument order: --no-playhead --tempo 90 ends with a tempo of 90,
    // while --tempo 90 --no-playhead ends with none.
    parser.flag("--no-playhead", [&] { o.tempo.reset(); });

    parser.file("--plugin", o.plugin);
    parser.file("--input", o.input);
    parser.file("--output", o.output);
    parser.file("--load-state", o.loadState);
    parser.file("--save-state", o.saveState);
    parser.file("--screenshot", o.screenshot);
    parser.option("--signal",
                  [&](const juce::String& v)
                  {
                      o.signal = TestSignals::kindFromName(v);
                      return o.signal ? juce::String()
                                      : "unknown signal '" + v + "' (" +
                                            TestSignals::kindNames().joinIntoString(", ") + ")";
                  });
    parser.option("--length",
                  [&](const juce::String& v)
                  {
                      o.length = TimeArgument::parse(v);
                      return o.length ? juce::String()
                                      : "'" + v + "' is not a length (e.g. 2, 2s, 500ms, 96000smp)";
                  });
    parser.number("--amplitude", 0.0, 1.0, o.amplitude, "an amplitude");
    parser.number("--frequency", 0.01, 100000.0, o.frequency, "a frequency in Hz");
    parser.option("--layout",
                  [&](const juce::String& v)
                  {
                      if (v == "mono" || v == "stereo")
                      {
                          // Only the exact lower-case words are accepted.
                          o.inputChannels = v == "mono" ? 1 : 2;
                          return juce::String();
                      }
                      return "unsupported layout '" + v +
                             "': the input is mono or stereo, the output always stereo";
                  });
    parser.number("--rate", lowestSampleRate, highestSampleRate, o.sampleRate,
                  "a supported sample rate in Hz");
    parser.number("--block", 1.0, 65536.0, o.blockSize, "a supported block size in samples");
    parser.number("--tempo", 1.0, 999.0, o.tempo, "a tempo in bpm");
    parser.option("--bits",
                  [&](const juce::String& v)
                  {
                      const auto b = parseWholeNumber(v);
                      // Goes through parseWholeNumber, so "24.0" passes as 24; 32 selects float
                      // samples.
                      if (!b || (*b != 16 && *b != 24 && *b != 32))
                          return "unsupported WAV sample size '" + v + "' (16, 24 or 32 for float)";
                      o.bitsPerSample = *b;
                      return juce::String();
                  });
    parser.option("--set",
                  [&](const juce::String& v)
                  {
                      const auto a = splitAssignment(v);
                      // splitAssignment already refuses an empty id; an empty value is refused
                      // here.
                      if (!a || a->value.isEmpty())
                          return "'" + v + "' is not id=value";
                      o.assignments.push_back(*a);
                      return juce::String();
                  });
    parser.option("--automate",
                  [&](const juce::String& v)
                  {
                      const auto a = splitAssignment(v);
                      const int at = a ? a->id.indexOfChar('@') : -1;
                      if (!a || at <= 0 || a->value.isEmpty())
                          return "'" + v + "' is not id@time=value (e.g. feedback@1.5s=80)";

                      const auto time = TimeArgument::parse(a->id.substring(at + 1));
                      if (!time)
                          return "'" + a->id.substring(at + 1) +
                                 "' is not a time (e.g. 1.5, 1.5s, 250ms, 72000smp)";

                      o.automation.push_back({a->id.substring(0, at).trim(), *time, a->value});
                      return juce::String();
                  });

    if (const auto error = parser.parse(arguments); error.isNotEmpty())
        return {std::nullopt, error};

    // Help returns before the combination checks, so --help together with conflicting options
    // still succeeds.
    if (o.help)
        return {o, {}};

    // The checks run in this order and only the first failure is reported.
    if (o.input != juce::File() && o.signal)
        return {std::nullopt, "give either --input or --signal, not both"};

    if (o.rendersAudio() && o.output == juce::File())
        return {std::nullopt, "no --output file for the render"};

    if (o.output != juce::File() && !o.rendersAudio())
        return {std::nullopt,
                "nothing to render into " + o.output.getFileName() + ": give --input FILE or --signal KIND"};

    if (!o.automation.empty() && !o.rendersAudio())
        return {std::nullopt, "--automate needs a render (--input or --signal)"};

    // A run with only --load-state or only --set leaves nothing behind and is refused.
    if (!o.rendersAudio() && !o.describe && !o.listParameters && o.saveState == juce::File() &&
        o.screenshot == juce::File())
        return {std::nullopt, "nothing to do (see --help)"};

    return {o, {}};
}

juce::String HostOptions::usage()
{
    return R"(kelvra-host: a command-line plug-in host for the VST3 build.

Usage: kelvra-host [options]

  --plugin PATH            the .vst3 bundle (default: this build's bundle)
  --describe               print what a host sees of the plug-in: identity, category, the
                           bus layouts it accepts
  --list-parameters        print the plug-in's parameters (after --load-state and --set)

  --input FILE.wav         process a mono or stereo WAV file, or
  --signal KIND            generate impulse, sine, noise, chord or silence
  --length TIME            length of the generated signal (default 2s)
  --amplitude A            peak of the generated signal, 0 to 1
  --frequency HZ           frequency of the sine (default 440)
  --output FILE.wav        write the plug-in's stereo output here
  --bits 16|24|32          output sample size (default 32, float)

  --layout mono|stereo     input bus layout (default: the file's, or stereo)
  --rate HZ                sample rate (default: the file's, or 48000)
  --block N                block size in samples (default 512)
  --tempo BPM              the play head's tempo (default 120)
  --no-playhead            give the plug-in no play head at all

  --set ID=VALUE           set a parameter before the render, in its own units or by
                           value name: --set mix=100 --set speedSynced="1/4" --set sync=on
  --automate ID@TIME=VALUE change a parameter during the render: --automate feedback@1.5s=80
  --load-state FILE        restore a state saved by --save-state (before --set)
  --save-state FILE        save the plug-in's state after the render
  --screenshot FILE.png    open the plug-in's editor in a window and save its pixels
  --quiet                  no progress or summary

TIME is a number with an optional unit: s (default), ms or smp (samples).
Nothing is written unless everything succeeds; errors exit with a non-zero status.
)";
}
