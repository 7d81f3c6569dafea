// The command-line host tests, compiled again into the Windows tests, are about the Windows
// build's kelvra-host.exe and bundle, run under Wine.

#include "WineHost.h"

const HostTest::HostProgram& HostTest::hostUnderTest()
{
    return windowsBuildsHost();
}
