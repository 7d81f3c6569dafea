#pragma once

#include <juce_core/juce_core.h>

/** The state blob as the plug-in frames it, and what a freshly constructed processor saves. */
namespace StateBlobs
{
/** The parameter tree of a fresh processor: the tree's own (ID) order, and each default as its
    range computes it, which puts "lfo" and "speed" on the floats just below 4 and 0.2. */
inline const char* const defaultXml =
    R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="color" value="100.0"/>)"
    R"(<PARAM id="delay" value="0.0"/><PARAM id="feedback" value="50.0"/><PARAM id="lfo" value="3.999999761581421"/>)"
    R"(<PARAM id="mix" value="50.0"/><PARAM id="output" value="0.0"/><PARAM id="speed" value="0.199999988079071"/>)"
    R"(<PARAM id="speedSynced" value="18.0"/><PARAM id="sync" value="0.0"/><PARAM id="width" value="0.0"/>)"
    R"(</PARAMETERS>)";

/** The framing: "VC2!", a little-endian length field (the text's length unless given), the text,
    and a zero byte. */
inline juce::MemoryBlock frame(const juce::String& xml, juce::int64 lengthField = -1,
                               bool withZeroByte = true)
{
    const auto text = xml.toStdString();
    const auto length =
        static_cast<juce::uint32>(lengthField < 0 ? static_cast<juce::int64>(text.size()) : lengthField);

    juce::MemoryBlock block;
    block.append("VC2!", 4);
    const juce::uint8 lengthBytes[] = {
        static_cast<juce::uint8>(length), static_cast<juce::uint8>(length >> 8),
        static_cast<juce::uint8>(length >> 16), static_cast<juce::uint8>(length >> 24)};
    block.append(lengthBytes, 4);
    block.append(text.data(), text.size());
    if (withZeroByte)
        block.append("", 1);
    return block;
}
} // namespace StateBlobs
