#pragma once

#include <juce_core/juce_core.h>

/**
    Screens the XML text of a state blob before JUCE 7's XML parser sees it. Project files may be
    damaged or foreign, and two kinds of text make that parser misbehave:
    - malformed UTF-8: the parser steps over the rest of a multi-byte sequence without looking for
      the end of the text, so a text that ends inside one is read past the end of its copy;
    - a processing instruction ("<?") inside an element followed by text: the parser rolls back
      to the instruction, skips it, rolls back again, and never ends.
    Our own saves hold neither (their only processing instruction is the leading XML declaration),
    so a text that does is treated like one that does not parse.

    Any thread; reads only the given bytes.
*/
namespace StateTextGuard
{
/** The number of continuation bytes that a UTF-8 lead byte announces; -1 for a byte that cannot
    start a sequence. */
inline int continuationBytes(juce::uint8 lead) noexcept
{
    if (lead < 0x80)
        return 0;
    if ((lead & 0xe0) == 0xc0)
        return 1;
    if ((lead & 0xf0) == 0xe0)
        return 2;
    if ((lead & 0xf8) == 0xf0)
        return 3;
    return -1;
}

/** True when text, up to length bytes or its first zero byte, is well-formed UTF-8 and holds no
    processing instruction other than one that only white space precedes. */
inline bool isSafeText(const juce::uint8* text, int length) noexcept
{
    bool onlyWhiteSpaceSoFar = true;

    for (int i = 0; i < length && text[i] != 0;)
    {
        const int extra = continuationBytes(text[i]);
        if (extra < 0 || i + extra >= length)
            return false;

        for (int k = 1; k <= extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

        if (text[i] == '<' && i + 1 < length && text[i + 1] == '?' && !onlyWhiteSpaceSoFar)
            return false;

        onlyWhiteSpaceSoFar =
            onlyWhiteSpaceSoFar && juce::CharacterFunctions::isWhitespace(static_cast<char>(text[i]));
        i += extra + 1;
    }
    return true;
}

/** True when the text that getXmlFromBinary would take from this blob (min(length field,
    size - 8) bytes from offset 8) is safe to parse. A blob too short to hold a text counts as
    safe: the framing check rejects it on its own. */
inline bool isSafeToParse(const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;

    const auto* bytes = static_cast<const juce::uint8*>(data);
    const auto lengthField = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    return isSafeText(bytes + 8, juce::jmin(sizeInBytes - 8, lengthField));
}
} // namespace StateTextGuard
