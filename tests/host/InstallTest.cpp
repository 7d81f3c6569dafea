// `cmake --install` puts the bundle where VST3 hosts look for it (KELVRA_VST3_INSTALL_DIR,
// ~/.vst3 unless configured otherwise), as a complete bundle that a host loads. The install runs
// into a scratch folder (DESTDIR), so the test leaves the user's own ~/.vst3 alone.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(Install, PutsTheWholeBundleIntoTheVst3FolderWhereAHostLoadsIt)
{
    const HostTest::ScratchFolder scratch;
    const juce::File destination(scratch.path("") + KELVRA_VST3_INSTALL_DIR);
    const juce::File built(KELVRA_PLUGIN_PATH);

    const auto install = HostTest::runCommand(
        {"env", "DESTDIR=" + scratch.path(""), KELVRA_CMAKE_COMMAND, "--install", KELVRA_BUILD_DIR});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const auto installed = destination.getChildFile(built.getFileName());
    ASSERT_TRUE(installed.isDirectory()) << install.output;

    // Every file of the built bundle, byte for byte, and nothing else.
    const auto builtFiles = built.findChildFiles(juce::File::findFiles, true);
    ASSERT_FALSE(builtFiles.isEmpty());
    EXPECT_EQ(installed.findChildFiles(juce::File::findFiles, true).size(), builtFiles.size());
    for (const auto& file : builtFiles)
    {
        const auto copy = installed.getChildFile(file.getRelativePathFrom(built));
        EXPECT_TRUE(copy.existsAsFile() && copy.hasIdenticalContentTo(file)) << copy.getFullPathName();
    }

    const auto described = HostTest::NativeHost(juce::File(KELVRA_HOST_PATH), installed).run({"--describe"});
    EXPECT_EQ(described.exitCode, 0) << described.output;
    EXPECT_TRUE(described.output.contains("Thrisk Morvane Analog Flanger")) << described.output;
}
} // namespace
