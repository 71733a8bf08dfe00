// The renderer's single entry.
#pragma once

#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"

#include <cstdint>
#include <string>

namespace render {

// Draws one pattern into `dc`, whose mapping the caller has set so that the
// canvas 0–3199 × 0–2399 fills the target. Builds the whole colour set from
// the channel masks (only their low 8 bits count), draws, then restores the
// context's pen, brush and font and frees all it made. Keeps nothing between
// calls. Only the captions' bytes are read: they are Windows-1252.
void DrawPattern(gdi::DeviceContext& dc, std::int32_t pattern, std::int32_t redMask,
                 std::int32_t greenMask, std::int32_t blueMask, std::int32_t showText,
                 std::int32_t thickLines, std::string topCaption, std::string bottomCaption);

// What every window and image does to show the settings: maps the canvas over
// width × height pixels of `dc` as `fit` says, then draws the pattern that
// `settings` choose with its channels, captions and line thickness.
void DrawSettings(gdi::DeviceContext& dc, int width, int height, CanvasFit fit,
                  const DisplaySettings& settings);

}  // namespace render
