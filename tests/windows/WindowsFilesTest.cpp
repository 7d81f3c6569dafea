// The Windows build's files as Windows and a user get them: the bundle's module exports the
// three VST3 entry points, and it and kelvra-host.exe import nothing but Windows' own DLLs (the
// C and C++ runtimes, zlib, libpng and libjpeg are linked in), so they load on any Windows; the
// zip to hand over unpacks to exactly the bundle.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const juce::File windowsBundle{KELVRA_WINDOWS_PLUGIN_PATH};

juce::File moduleOf(const juce::File& bundle)
{
    return bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
}

/** What a Windows loader reads from a PE file's headers. */
struct PortableExecutable
{
    std::set<juce::String> exports;
    std::set<juce::String> imports; // DLL names in lower case
};

PortableExecutable readHeaders(const juce::File& file)
{
    const auto objdump = HostTest::findOnPath("x86_64-w64-mingw32-objdump");
    if (objdump == juce::File())
    {
        ADD_FAILURE() << "x86_64-w64-mingw32-objdump not found (Debian package binutils-mingw-w64-x86-64)";
        return {};
    }
    if (!file.existsAsFile())
    {
        ADD_FAILURE() << file.getFullPathName()
                      << " is missing: make the Windows build with scripts/build-windows.sh";
        return {};
    }

    const auto run = HostTest::runCommand({objdump.getFullPathName(), "-p", file.getFullPathName()});
    EXPECT_EQ(run.exitCode, 0) << run.output;

    PortableExecutable headers;
    bool inExportNames = false;
    for (const auto& line : juce::StringArray::fromLines(run.output))
    {
        if (line.trim().startsWith("DLL Name:"))
            headers.imports.insert(
                line.fromFirstOccurrenceOf("DLL Name:", false, false).trim().toLowerCase());

        // The export table lists "[   n] Name" under this heading, up to the next blank line.
        if (line.startsWith("[Ordinal/Name Pointer] Table"))
            inExportNames = true;
        else if (inExportNames && line.trim().isEmpty())
            inExportNames = false;
        else if (inExportNames)
            headers.exports.insert(line.fromFirstOccurrenceOf("]", false, false).trim());
    }
    return headers;
}

/** The Windows system DLLs that JUCE's modules use. Anything else would have to be shipped or
    installed next to the plug-in, which a VST3 bundle cannot rely on. */
const std::set<juce::String> windowsSystemDlls{
    "advapi32.dll", "comdlg32.dll", "dxgi.dll",     "gdi32.dll",   "imm32.dll",   "kernel32.dll",
    "msvcrt.dll",   "ole32.dll",    "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll",  "wininet.dll",  "winmm.dll",    "ws2_32.dll",  "wsock32.dll",
};

void expectOnlySystemImports(const PortableExecutable& headers)
{
    EXPECT_TRUE(headers.imports.count("kernel32.dll") == 1) << "no imports read";
    for (const auto& dll : headers.imports)
        EXPECT_TRUE(windowsSystemDlls.count(dll) == 1) << dll << " is not a Windows system DLL";
}

TEST(WindowsFiles, TheModuleExportsTheVst3EntryPointsAndImportsOnlySystemDlls)
{
    const auto headers = readHeaders(moduleOf(windowsBundle));
    EXPECT_EQ(headers.exports, (std::set<juce::String>{"GetPluginFactory", "InitDll", "ExitDll"}));
    expectOnlySystemImports(headers);
}

TEST(WindowsFiles, TheHostImportsOnlySystemDlls)
{
    expectOnlySystemImports(readHeaders(juce::File(KELVRA_WINDOWS_HOST_PATH)));
}

TEST(WindowsFiles, TheZipUnpacksToExactlyTheBundle)
{
    const juce::File zipFile(KELVRA_WINDOWS_ZIP_PATH);
    ASSERT_TRUE(zipFile.existsAsFile()) << zipFile.getFullPathName();
    juce::ZipFile zip(zipFile);

    const auto module = moduleOf(windowsBundle);
    const auto inside = windowsBundle.getFileName() + "/Contents/x86_64-win/" + module.getFileName();

    std::set<juce::String> files;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!zip.getEntry(i)->filename.endsWithChar('/'))
            files.insert(zip.getEntry(i)->filename);
    EXPECT_EQ(files, std::set<juce::String>{inside});

    const auto* entry = zip.getEntry(inside);
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<juce::InputStream> packed(zip.createStreamForEntry(*entry));
    ASSERT_NE(packed, nullptr);
    juce::MemoryBlock unpacked;
    packed->readIntoMemoryBlock(unpacked);

    juce::MemoryBlock built;
    ASSERT_TRUE(module.loadFileAsData(built));
    EXPECT_TRUE(unpacked == built) << "the zip holds another build of the module";
}
} // namespace
