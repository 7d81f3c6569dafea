#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>
#include <string_view>

/**
    getXmlFromBinary for bytes from project files that may be damaged or foreign. JUCE 7's XML
    parser misbehaves on some texts:
    - it steps over the rest of a multi-byte UTF-8 sequence, or over the character after an
      unfinished "&#x" reference, without looking for the end of the text, and so reads past the
      end of its copy of the text;
    - it hands an unknown reference "&name;" back as its name and parses that as markup when it
      starts with '<', again past the end of the name;
    - a processing instruction ("<?") inside an element followed by text makes it roll back to
      the instruction, skip it and roll back again, without end;
    - it nests one call per element level, so a few tens of kilobytes of start tags overflow the
      stack (and so would building and saving the tree).
    So a text that is not well-formed UTF-8, holds a processing instruction anywhere but at its
    start (our own saves have only the leading XML declaration), a reference other than the five
    named ones and numeric ones of Unicode characters, or may nest elements deeper than
    maxNestingDepth (our saves nest two levels) counts as one that does not parse; any other text
    is handed to getXmlFromBinary with zero bytes after it, on which the parser stops even where
    it steps over the end. A document that repeats an attribute does not count as parsed either.

    Any thread; reads only the given bytes.
*/
namespace StateTextGuard
{
/** The text that getXmlFromBinary would parse: from offset 8, as many bytes as both the length
    field and the blob allow, up to the first zero byte. Empty when the framing (size, magic,
    length field) rejects the blob. */
inline std::string_view framedText(const void* data, int sizeInBytes) noexcept
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    const auto lengthField = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (lengthField <= 0)
        return {};

    const std::string_view text(bytes + 8,
                                static_cast<std::size_t>(juce::jmin(sizeInBytes - 8, lengthField)));
    return text.substr(0, text.find('\0'));
}

/** The number of continuation bytes that a UTF-8 lead byte announces; -1 for a byte that cannot
    start a sequence. */
inline int continuationBytes(unsigned char lead) noexcept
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

/** True when text is UTF-8 as the standard defines it: every character in its shortest form, none
    of them a surrogate or beyond U+10FFFF. The parser would turn other forms into other text, so
    that a restored document would not save as it read. */
inline bool isWellFormedUtf8(std::string_view text) noexcept
{
    constexpr juce::uint32 shortestForm[] = {0, 0x80, 0x800, 0x10000};

    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = continuationBytes(lead);
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
            return false;

        auto code = static_cast<juce::uint32>(lead & (0x7f >> extra));
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3fu);
        }

        if (code < shortestForm[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

/** True when a processing instruction follows anything but white space. */
inline bool hasLateInstruction(std::string_view text) noexcept
{
    const auto start = text.find_first_not_of(" \t\n\v\f\r");
    return start != std::string_view::npos && text.find("<?", start + 1) != std::string_view::npos;
}

/** Moves i past white space and comments, as the parser skips them between the parts of a tag.
    (Instructions, which it skips too, are refused before this is used.) */
inline void skipSpaceAndComments(std::string_view text, std::size_t& i) noexcept
{
    for (;;)
    {
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;

        if (text.compare(i, 4, "<!--") != 0)
            return;

        const auto end = text.find("-->", i + 4);
        i = end == std::string_view::npos ? text.size() : end + 3;
    }
}

/** Moves i past a name made of the ASCII characters that the parser takes for names. Its names
    may go on with other letters; a scan that stops short only takes the tag for an open one. */
inline void skipName(std::string_view text, std::size_t& i) noexcept
{
    const auto isNameChar = [](char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    };

    while (i < text.size() && isNameChar(text[i]))
        ++i;
}

/** Reads a start tag from just after its '<' the way the parser does, and moves i past it. False
    when the parser reads no children for it: the tag ends with "/>", or an attribute's '=' has no
    quote after it (the parser ends the element there). True otherwise: the tag ends with '>', or
    it is something this scan does not follow, which it takes for an open element to be safe. */
inline bool startTagOpensElement(std::string_view text, std::size_t& i) noexcept
{
    skipSpaceAndComments(text, i); // the parser allows a gap after '<'
    skipName(text, i);

    for (;;)
    {
        skipSpaceAndComments(text, i);
        if (text.compare(i, 2, "/>") == 0)
        {
            i += 2;
            return false;
        }
        if (i >= text.size())
            return true;
        if (text[i] == '>')
        {
            ++i;
            return true;
        }

        const auto nameStart = i;
        skipName(text, i);
        skipSpaceAndComments(text, i);
        if (i == nameStart || i >= text.size() || text[i] != '=')
            return true;

        skipSpaceAndComments(text, ++i);
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return false;

        const auto closingQuote = text.find(text[i], i + 1);
        i = closingQuote == std::string_view::npos ? text.size() : closingQuote + 1;
    }
}

/** An upper bound of how deeply the parser nests elements in text: it steps over comments, CDATA
    sections, instructions and declarations as the parser does, reads start tags as above, and
    takes every end tag for one level back. */
inline int nestingDepthBound(std::string_view text) noexcept
{
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;

    // True when the construct at i starts with opener; i then moves past the closer that ends it.
    const auto stepOver = [&](std::string_view opener, std::string_view closer)
    {
        if (text.compare(i, opener.size(), opener) != 0)
            return false;

        const auto found = text.find(closer, i + opener.size());
        i = found == std::string_view::npos ? text.size() : found + closer.size();
        return true;
    };

    while ((i = text.find('<', i)) != std::string_view::npos)
    {
        if (stepOver("<!--", "-->") || stepOver("<![CDATA[", "]]>") || stepOver("<?", "?>") ||
            stepOver("<!", ">"))
            continue;

        if (stepOver("</", ">"))
        {
            depth = std::max(0, depth - 1);
            continue;
        }

        // The element itself is one level of the parser, its children one more.
        deepest = std::max(deepest, depth + 1);
        ++i;
        if (startTagOpensElement(text, i))
            ++depth;
    }
    return deepest;
}

/** True when name (the text between '&' and ';') is a reference that the parser resolves on its
    own: one of the five named ones, or a numeric one that names a Unicode character. */
inline bool isKnownReference(std::string_view name) noexcept
{
    const auto sameLetters = [](char a, char b)
    {
        return juce::CharacterFunctions::toLowerCase(static_cast<unsigned char>(a)) ==
               static_cast<unsigned char>(b);
    };

    for (std::string_view named : {"amp", "quot", "apos", "lt", "gt"})
        if (name.size() == named.size() && std::equal(name.begin(), name.end(), named.begin(), sameLetters))
            return true;

    if (name.size() < 2 || name[0] != '#')
        return false;

    const bool hex = name[1] == 'x' || name[1] == 'X';
    const auto digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        return false;

    juce::uint32 code = 0;
    for (const char c : digits)
    {
        const int value = hex ? juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(c))
                              : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (value < 0)
            return false;
        code = code * (hex ? 16u : 10u) + static_cast<juce::uint32>(value);
    }
    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

/** True when every '&' starts a known reference. The parser hands any other name back as text
    and, when that starts with '<', parses it as markup, where it reads past the end again; a
    numeric reference beyond Unicode becomes bytes that are not UTF-8. */
inline bool hasOnlyKnownReferences(std::string_view text) noexcept
{
    for (auto i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1))
    {
        const auto end = text.find(';', i);
        if (end == std::string_view::npos || !isKnownReference(text.substr(i + 1, end - i - 1)))
            return false;
    }
    return true;
}

constexpr int maxNestingDepth = 32;

/** True when the parser can be trusted with text. */
inline bool isSafeText(std::string_view text) noexcept
{
    return isWellFormedUtf8(text) && !hasLateInstruction(text) && hasOnlyKnownReferences(text) &&
           nestingDepthBound(text) <= maxNestingDepth;
}

/** True when an element of the document names an attribute twice. That is not well-formed XML,
    and the tree built from it would keep both copies, reading one and saving the other. */
inline bool repeatsAnAttribute(const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add(element.getAttributeName(i));

    names.sort(false);
    for (int i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            return true;

    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute(*child))
            return true;

    return false;
}

/** What getXmlFromBinary gives for the blob, or nothing when its text is not safe to parse or
    the document repeats an attribute. */
inline std::unique_ptr<juce::XmlElement> readXml(const void* data, int sizeInBytes)
{
    const auto text = framedText(data, sizeInBytes);
    if (text.empty() || !isSafeText(text))
        return {};

    // The same text, framed again with zero bytes after it for the parser to stop on.
    constexpr int padding = 8;
    juce::MemoryBlock padded;
    padded.append("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(text.size() + padding));
    padded.append(&length, 4);
    padded.append(text.data(), text.size());
    padded.setSize(padded.getSize() + padding, true);

    auto xml = juce::AudioProcessor::getXmlFromBinary(padded.getData(), static_cast<int>(padded.getSize()));
    if (xml != nullptr && repeatsAnAttribute(*xml))
        return {};

    return xml;
}
} // namespace StateTextGuard
