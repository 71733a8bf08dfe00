// One frame of a PipeWire video stream, read into memory: the way a
// desktop's screen cast hands over what it shows (mutter's ScreenCast, the
// desktop portal's).
#pragma once

#include "gdi/pixel_buffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace app {

// Connects to the session's PipeWire, or through `remote` (a connection
// that the desktop portal opened, taken over), asks node `node` for frames
// of 32-bit pixels in memory (BGRx or BGRA) and calls `done` once, from the
// event loop, with the first frame, or with an empty image and `why`. Gives
// up after `boundMilliseconds`. The returned object ends the stream when
// deleted; `done` is not called after that.
class PipeWireFrame {
public:
    using Done = std::function<void(gdi::Image frame, std::string why)>;
    static std::unique_ptr<PipeWireFrame> Read(std::uint32_t node, int boundMilliseconds, Done done,
                                               int remote = -1);
    virtual ~PipeWireFrame() = default;
};

}  // namespace app
