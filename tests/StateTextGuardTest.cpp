/*
 * Tests the guard that screens saved-state text before it is parsed: isSafeText judges XML text
 * against rules on byte encoding, references, processing instructions and nesting depth;
 * framedText picks out the text a state blob frames; readXml parses only text the guard accepts.
 * Table cases run as gtest value-parameterised suites, each named by its own name field. A final
 * test feeds damaged blobs to a processor and requires the state it saves to stay byte-for-byte
 * the same.
 */
#include "processor/StateTextGuard.h"
#include "processor/KelvraAudioProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
/** A state blob around text, its length field as the framework writes it unless given. */
juce::MemoryBlock framed(const std::string& text, std::optional<juce::int32> lengthField = std::nullopt)
{
    // Layout: four magic bytes, a four-byte length that swapIfBigEndian keeps little-endian on any
    // host, the text, then a zero byte. A given length field may disagree with the text, and a
    // negative one keeps its bit pattern through the unsigned cast.
    juce::MemoryBlock blob;
    blob.append("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian(
        static_cast<juce::uint32>(lengthField.value_or(static_cast<juce::int32>(text.size()))));
    blob.append(&length, 4);
    blob.append(text.data(), text.size());
    blob.append("", 1);
    return blob;
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Depth equals levels; nested(2) is "<a><a></a></a>".
std::string nested(int levels)
{
    return repeated("<a>", levels) + repeated("</a>", levels);
}

// Many elements at a single depth, to show that breadth is not counted as depth.
std::string manySiblings(int count)
{
    std::string text = "<PARAMETERS>";
    for (int i = 0; i < count; ++i)
        text += "<PARAM id=\"x\" value=\"1\"/>";
    return text + "</PARAMETERS>";
}

// The declaration with a trailing space, as it appears in saved-state text.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

//==============================================================================
struct TextCase
{
    const char* name;
    std::string text;
    // The verdict isSafeText must give for text.
    bool safe;
};

// The cases fix the rules: text must be complete well-formed UTF-8; a declaration may appear only
// once and only first, and any other processing instruction is refused; references must be the
// named ones (the upper-case &AMP; passes too) or numeric ones to a nonzero, non-surrogate code
// point no higher than 10FFFF; nesting may reach 32 levels but not 33, and neither tags inside
// comments nor tag lookalikes inside quoted values change the count.
const TextCase textCases[] = {
    {"OwnSave", declaration + "<PARAMETERS><PARAM id=\"mix\" value=\"50.0\"/></PARAMETERS>", true},
    {"DeclarationAfterWhiteSpace", " \n\t" + declaration + "<PARAMETERS/>", true},
    {"NoDeclaration", "<PARAMETERS/>", true},
    {"CompleteMultiByteCharacters", "<PARAMETERS note=\"\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e\"/>", true},
    {"TextEndsInsideTwoByteSequence", "<PARAMETERS>\xc3", false},
    {"TextEndsInsideFourByteSequence", "<N\xf0\x9d", false},
    {"LeadByteWithoutContinuation", "<PARAMETERS note=\"\xe2x\"/>", false},
    {"BareContinuationByte", "<PARAMETERS note=\"\x80\"/>", false},
    {"ByteThatStartsNothing", "<N\xfa", false},
    {"OverlongForm",
     "<P\xc0\xad"
     "A/>",
     false},
    {"EncodedSurrogate", "<P a=\"\xed\xa0\x80\"/>", false},
    {"BeyondUnicode", "<P a=\"\xf4\x90\x80\x80\"/>", false},
    {"InstructionInsideElement", "<P><?x?> 777</P>", false},
    {"InstructionAfterRoot", "<PARAMETERS/><?x?>", false},
    {"SecondDeclaration", declaration + declaration + "<PARAMETERS/>", false},
    {"NamedReferences", "<P a=\"&amp;&lt;&gt;&quot;&apos;&AMP;\"/>", true},
    {"NumericReferences", "<P a=\"&#65;&#x41;&#X10FFFF;\">&#233;</P>", true},
    {"UnknownReference", "<P>&<a>x;</P>", false},
    {"UnfinishedReference", "<P>&#x", false},
    {"ReferenceBeyondUnicode", "<P a=\"&#x110000;\"/>", false},
    {"ReferenceToASurrogate", "<P a=\"&#55296;\"/>", false},
    {"ReferenceToZero", "<P a=\"&#0;\"/>", false},
    {"ThirtyTwoLevels", nested(32), true},
    {"ThirtyThreeLevels", nested(33), false},
    {"UnclosedLevels", "<a><b><c>" + nested(30), false},
    {"ManySiblings", manySiblings(500), true},
    {"StartTagsInsideCommentsCountNot", "<a><!-- <b><b><b> -->" + nested(31) + "</a>", true},
    {"EndTagsInsideQuotesCloseNothing", "<a x=\"</a></a></a>\">" + nested(32) + "</a>", false},
    {"SelfClosingLookalikesInQuotes", repeated("<a x=\"/>\">", 33), false},
    {"QuoteAfterAnUnquotedValue", "<P><a b=c\"" + nested(40) + "\"></P>", false},
    {"NamesWithOtherLetters", repeated("<a\xc3\xa9>", 33), false},
    {"CommentsInsideTags", repeated("<a <!-- --> b=\"1\" <!-- -->>", 33), false},
    {"SelfClosingAttributesAtOneLevel", "<P>" + repeated("<a b=\"1\" c='2' />", 100) + "</P>", true},
};

class StateTextGuardText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(StateTextGuardText, JudgesTheText)
{
    EXPECT_EQ(StateTextGuard::isSafeText(GetParam().text), GetParam().safe);
}

// The generator makes each case name the test name, so names must stay unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StateTextGuardText, ::testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
struct FramingCase
{
    const char* name;
    juce::MemoryBlock blob;
    int sizeInBytes; // -1: the whole blob
    // The text framedText should return; empty when the frame is refused.
    std::string text;
};

// Overwrites the four magic bytes of an otherwise correct frame.
juce::MemoryBlock withMagic(const char* magic, const std::string& text)
{
    auto blob = framed(text);
    blob.copyFrom(magic, 0, 4);
    return blob;
}

// Worked cases: length 4 over "<P/>xyz" keeps "<P/>"; length 1000 keeps only the bytes present; a
// size of 12 is the 8 header bytes plus 4 text bytes; an embedded zero byte ends the text; 8 bytes
// hold only the header and give nothing.
const FramingCase framingCases[] = {
    {"WholeText", framed("<P/>"), -1, "<P/>"},
    {"LengthFieldCutsTheText", framed("<P/>xyz", 4), -1, "<P/>"},
    {"LengthFieldBeyondTheData", framed("<P/>", 1000), -1, "<P/>"},
    {"BlobEndsBeforeTheLengthField", framed("<P/>xyz"), 12, "<P/>"},
    {"ZeroByteEndsTheText", framed(std::string("<P/>") + '\0' + "\xff"), -1, "<P/>"},
    {"ZeroLengthField", framed("<P/>", 0), -1, ""},
    {"NegativeLengthField", framed("<P/>", -4), -1, ""},
    {"WrongMagic", withMagic("!2CV", "<P/>"), -1, ""},
    {"TooShortForAText", framed("<P/>"), 8, ""},
};

class StateTextGuardFraming : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(StateTextGuardFraming, SelectsTheTextThatTheFrameworkWouldParse)
{
    const auto& c = GetParam();
    // A size shorter than the blob stands for a truncated blob handed to the guard.
    const int size = c.sizeInBytes >= 0 ? c.sizeInBytes : static_cast<int>(c.blob.getSize());
    EXPECT_EQ(StateTextGuard::framedText(c.blob.getData(), size), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateTextGuardFraming, ::testing::ValuesIn(framingCases),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
TEST(StateTextGuardRead, GivesWhatTheFrameworkGivesForAWellFormedBlob)
{
    const auto blob =
        framed(declaration + "<PARAMETERS a=\"1\"><PARAM id=\"mix\" value=\"7.5\"/></PARAMETERS>");

    const auto guarded = StateTextGuard::readXml(blob.getData(), static_cast<int>(blob.getSize()));
    const auto plain =
        juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    ASSERT_NE(guarded, nullptr);
    ASSERT_NE(plain, nullptr);
    // false keeps attribute order significant, so the guard's result must match the plain parse
    // exactly, attributes in the same order.
    EXPECT_TRUE(guarded->isEquivalentTo(plain.get(), false));
}

// Both texts are refused for the repeated attribute alone, whatever its values.
TEST(StateTextGuardRead, RefusesARepeatedAttribute)
{
    for (const char* text : {"<PARAMETERS><PARAM id=\"color\" value=\"nan\" value=\"nan\"/></PARAMETERS>",
                             "<PARAMETERS a=\"1\" a=\"2\"/>"})
    {
        const auto blob = framed(text);
        EXPECT_EQ(StateTextGuard::readXml(blob.getData(), static_cast<int>(blob.getSize())), nullptr) << text;
    }
}

// Each of these once ended a restore badly inside the parser: a read past the end of the text,
// an endless loop, a stack overflow, a NaN let through by a repeated attribute.
TEST(StateTextGuardRestore, DamagedBlobsLeaveTheStateAsItWas)
{
    // The first three reuse texts the table refuses, with a length field other than their own; the
    // fourth nests 100000 levels, far beyond 32; the fifth repeats an attribute.
    const juce::MemoryBlock damaged[] = {
        framed("<N\xfa", 0x119),
        framed("<?UT-8\"?> <P><?xme8\"?> 777", 0x119),
        framed("<P>&#x", 0x119),
        framed("<PARAMETERS>" + nested(100000)),
        framed("<PARAMETERS><PARAM id=\"color\" value=\"nan\" value=\"nan\"/></PARAMETERS>"),
    };

    KelvraAudioProcessor processor;
    juce::MemoryBlock before;
    // Captured once, so every restore is compared with the original state and a change left by one
    // blob would also fail the checks after it.
    processor.getStateInformation(before);

    for (const auto& blob : damaged)
    {
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

        juce::MemoryBlock after;
        processor.getStateInformation(after);
        // MemoryBlock equality compares contents, so the saved state must match byte for byte.
        EXPECT_EQ(after, before);
    }
}
} // namespace
