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
    juce::MemoryBlock blob;
    blob.append("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian(
        static_cast<juce::uint32>(lengthField.value_or(static_cast<juce::int32>(text.size()))));
    blob.append(&length, 4);
    blob.append(text.data(), text.size());
    blob.append("", 1);
    return blob;
}

bool isSafe(const juce::MemoryBlock& blob)
{
    return StateTextGuard::isSafeToParse(blob.getData(), static_cast<int>(blob.getSize()));
}

struct TextCase
{
    const char* name;
    std::string text;
    bool safe;
};

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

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
    {"InstructionInsideElement", "<P><?x?> 777</P>", false},
    {"InstructionAfterRoot", "<PARAMETERS/><?x?>", false},
    {"SecondDeclaration", declaration + declaration + "<PARAMETERS/>", false},
    {"BadBytesAfterZeroByte", std::string("<PARAMETERS/>") + '\0' + "\xff<?", true},
};

class StateTextGuardText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(StateTextGuardText, JudgesTheFramedText)
{
    EXPECT_EQ(isSafe(framed(GetParam().text)), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateTextGuardText, ::testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StateTextGuardFraming, LooksOnlyAtTheTextThatTheFramingSelects)
{
    const std::string text = "<PARAMETERS/>\xff";

    EXPECT_FALSE(isSafe(framed(text)));
    EXPECT_TRUE(isSafe(framed(text, static_cast<int>(text.size()) - 1))) << "length field ends before it";
    EXPECT_TRUE(isSafe(framed(text, 0))) << "no text at all";
    EXPECT_TRUE(isSafe(framed(text, -2))) << "negative length field";

    auto cut = framed(text);
    EXPECT_TRUE(StateTextGuard::isSafeToParse(cut.getData(), 8)) << "too short to hold a text";
    EXPECT_TRUE(StateTextGuard::isSafeToParse(nullptr, 100));
}

// Without the guard, the first of these reads past the end of the parser's copy of the text and
// the second never returns.
TEST(StateTextGuardRestore, UnsafeTextsLeaveTheStateAsItWas)
{
    KelvraAudioProcessor processor;
    juce::MemoryBlock before;
    processor.getStateInformation(before);

    for (const auto& text : {std::string("<N\xfa"), std::string("<?UT-8\"?> <P><?xme8\"?> 777")})
    {
        const auto blob = framed(text, 0x119);
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

        juce::MemoryBlock after;
        processor.getStateInformation(after);
        EXPECT_EQ(after, before);
    }
}
} // namespace
