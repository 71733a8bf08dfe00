#include "messages/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace messages {

int FinishStandardOutput(const char* program)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 error != 0 ? std::strerror(error) : "write error");
    return 1;
}

}  // namespace messages
