// The tests' small compositor (fake_compositor.h) as a program of its own,
// for end-to-end tests of the real program against a compositor that
// behaves as no real one does on purpose.
//
//   test_compositor SOCKET [--output NAME,MODEW,MODEH,LOGICALW,LOGICALH,SCALE,PREFERRED120]
//                   [--hold-buffers] [--hold-frames]
//
// It serves SOCKET in $XDG_RUNTIME_DIR, one output (by default "test-1",
// 1024 x 768 at scale 1), until SIGTERM or SIGINT. --hold-buffers keeps every
// buffer a client hands over; --hold-frames answers no frame callback: a
// picture that never settles on the screen. It writes "serving" on standard
// output once clients can connect.
#include "fake_compositor.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ParseOutput(const std::string& text, FakeCompositor::Output& output)
{
    std::istringstream in(text);
    std::string name;
    if (!std::getline(in, name, ',') || name.empty()) return false;
    std::vector<int> numbers;
    for (std::string field; std::getline(in, field, ',');) {
        try {
            numbers.push_back(std::stoi(field));
        } catch (...) {
            return false;
        }
    }
    if (numbers.size() != 6) return false;
    output = {name, numbers[0], numbers[1], numbers[2], numbers[3], 0, numbers[4], numbers[5]};
    return true;
}

int Usage()
{
    std::fputs("usage: test_compositor SOCKET [--output NAME,MODEW,MODEH,LOGICALW,LOGICALH,SCALE,PREFERRED120] "
               "[--hold-buffers] [--hold-frames]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    FakeCompositor::Output output{"test-1", 1024, 768, 1024, 768, 0, 1, 0};
    bool holdBuffers = false, holdFrames = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hold-buffers") holdBuffers = true;
        else if (arg == "--hold-frames") holdFrames = true;
        else if (arg == "--output" && i + 1 < argc && ParseOutput(argv[i + 1], output)) ++i;
        else return Usage();
    }
    // The signals that end it wait here, not in a handler.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    FakeCompositor compositor(argv[1], SystemKeymap(), {output});
    if (!compositor.serving()) {
        std::fprintf(stderr, "test_compositor: cannot serve %s\n", argv[1]);
        return 1;
    }
    compositor.HoldBuffers(holdBuffers);
    compositor.HoldFrames(holdFrames);
    std::puts("serving");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&ending, &signal);
    return 0;
}
