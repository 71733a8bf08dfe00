// Watching another process's open files, to stop it in the middle of a write.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace test_support {

// Waits until `pid` has a regular file in `folder` open with bytes in it,
// that is, until it is writing there. False when the process is gone or
// `limit` has passed first.
inline bool WaitUntilWriting(pid_t pid, const std::filesystem::path& folder, std::chrono::seconds limit)
{
    namespace fs = std::filesystem;
    const std::string prefix = folder.string() + "/";
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < deadline;) {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            std::error_code unreadable;
            const std::string target = fs::read_symlink(fd.path(), unreadable).string();
            struct stat st {};
            if (!unreadable && target.rfind(prefix, 0) == 0 && ::stat(fd.path().c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_size > 0)
                return true;
        }
        if (error) return false;  // the process is gone
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

}  // namespace test_support
