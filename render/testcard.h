// The elements of the test card, one function each, in the files that draw
// them: testcard.cpp the field, grid, border and sides; testcard_circle.cpp
// the circle's bands, the rectangles inside them and the frequency gratings;
// testcard_centre.cpp the centre rectangle, cross, tick marks and captions.
// DrawTestCard (testcard.cpp) calls them in the order of the drawing.
#pragma once

#include "render/pattern_context.h"

namespace render::testcard {

// The circle: centre (1600, 1190), radius 1080.
inline constexpr int kCentreX = 1600;
inline constexpr int kCentreY = 1190;

// The field, the grid, the border and the sides.
void DrawBackground(PatternContext& pc);
void DrawInnerField(PatternContext& pc);
void DrawGrid(PatternContext& pc);
void DrawCastellatedBorder(PatternContext& pc);
void DrawSideBlocks(PatternContext& pc);
void DrawSideOutlines(PatternContext& pc);

// The circle, from the bottom up as they are drawn.
void DrawBottomCap(PatternContext& pc);
void DrawLowerCaptionBand(PatternContext& pc);
void DrawGreyStepBand(PatternContext& pc);
void DrawGreySteps(PatternContext& pc);
void DrawGratingBand(PatternContext& pc);
void DrawColourBarBand(PatternContext& pc);
void DrawColourBars(PatternContext& pc);
void DrawFrequencyGratings(PatternContext& pc);
void DrawCentreBand(PatternContext& pc);
void DrawPulseBand(PatternContext& pc);
void DrawPulseBlocks(PatternContext& pc);
void DrawWhiteBand(PatternContext& pc);
void DrawNarrowBlackBar(PatternContext& pc);
void DrawUpperCaptionBand(PatternContext& pc);
void DrawTopCap(PatternContext& pc);

// Over the middle of the circle, and the captions.
void DrawCentreRectangle(PatternContext& pc);
void DrawCentreCross(PatternContext& pc);
void DrawTickMarks(PatternContext& pc);
void DrawCaptions(PatternContext& pc);

}  // namespace render::testcard
