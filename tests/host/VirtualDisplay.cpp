#include "VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

VirtualDisplay::VirtualDisplay()
    : error(start())
{
}

VirtualDisplay::~VirtualDisplay()
{
    if (connection != nullptr)
        XCloseDisplay(static_cast<Display*>(connection));

    // JUCE or the plug-in may still hold a connection of their own; end the server regardless.
    stopServer();
}

VirtualDisplay::Start VirtualDisplay::startServer(int display)
{
    int readyPipe[2];
    if (pipe(readyPipe) != 0)
        return Start::failed;

    // With -displayfd, Xvfb writes the display number to its standard output once it accepts
    // clients, and exits without writing when the number is taken. Its standard error is noise.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readyPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, readyPipe[0]);
    posix_spawn_file_actions_addclose(&actions, readyPipe[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto name = ":" + juce::String(display);
    std::vector<std::string> words{"Xvfb", name.toStdString(), "-displayfd", "1", "-screen",
                                   "0",    "1280x1024x24",     "-terminate"};
    std::vector<char*> arguments;
    for (auto& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(readyPipe[1]);
    if (spawned != 0)
    {
        close(readyPipe[0]);
        server = -1;
        return Start::failed;
    }

    // Blocks until the server is ready, or reads the end of the pipe if it gave up.
    juce::String written;
    char c = 0;
    while (read(readyPipe[0], &c, 1) == 1 && c != '\n')
        written += c;
    close(readyPipe[0]);

    if (written.isNotEmpty() && written.containsOnly("0123456789") && written.getIntValue() == display)
        return Start::ready;

    stopServer();
    return Start::taken;
}

void VirtualDisplay::stopServer()
{
    if (server <= 0)
        return;

    kill(server, SIGTERM);
    int status = 0;
    while (waitpid(server, &status, 0) < 0 && errno == EINTR)
    {
    }
    server = -1;
}

juce::String VirtualDisplay::start()
{
    // Display numbers well away from :0, which JUCE connects to when DISPLAY is not set (as in
    // other tests' processes), and from the :99 upwards that xvfb-run -a tries. Parallel test
    // processes that pick the same number find it taken and move on.
    const int first = 1000 + static_cast<int>(getpid() % 1000);
    int display = first;
    for (auto start = startServer(display); start != Start::ready; start = startServer(++display))
        if (start == Start::failed || display == first + 50)
            return "Xvfb did not start (Debian package xvfb, see scripts/setup.sh)";

    const auto name = ":" + juce::String(display);
    setenv("DISPLAY", name.toRawUTF8(), 1);

    // Xlib has to be made thread-safe before its first connection in the process.
    XInitThreads();
    connection = XOpenDisplay(nullptr);
    if (connection == nullptr)
        return "cannot connect to Xvfb on display " + name;

    return {};
}
