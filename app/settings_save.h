// The save of the settings file, from the main thread as the main window
// closes, or from whichever thread learns that the program is being ended.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace app {

class SettingsSave {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Writes the file's bytes, or says why it does not; called from any
    // thread, one call at a time.
    using Write = std::function<void(const Bytes&)>;

    explicit SettingsSave(Write write);

    // On the main thread: takes the bytes that render::Settings() would be
    // saved as now, ready for SaveKept.
    void Keep();
    // On the main thread: keeps the settings as they stand and writes them.
    void Save();
    // On any thread: writes the bytes last kept. It reads nothing that the
    // main thread may be changing, so a thread that learns the program is
    // about to end may save while the main thread runs on.
    void SaveKept();

private:
    const Write write_;
    std::mutex keptMutex_;  // guards kept_
    Bytes kept_;
    std::mutex writeMutex_;  // one write at a time
};

}  // namespace app
