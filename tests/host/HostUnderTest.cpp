// The command-line host tests are about this build's own kelvra-host and bundle.

#include "HostTestSupport.h"

const HostTest::HostProgram& HostTest::hostUnderTest()
{
    return thisBuildsHost();
}
