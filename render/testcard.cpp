// The test card: its drawing sequence, and the elements outside the circle
// (background, inner field, grid, castellated border, side blocks and their
// outlines).
#include "render/testcard.h"

#include <span>

namespace render {
namespace testcard {
namespace {

struct Rect {
    int left, top, right, bottom;
};

struct Point {
    int x, y;
};

// Moves to the first point and draws a line to each further point in turn.
void Path(PatternContext& pc, std::span<const Point> points)
{
    pc.dc.MoveTo(points.front().x, points.front().y);
    for (const Point& p : points.subspan(1)) pc.dc.LineTo(p.x, p.y);
}

// The background around the inner field (70, 20)–(3130, 2360): top, bottom,
// left and right.
constexpr Rect kBorderStrip[] = {
    {0, 0, 3199, 20},
    {0, 2360, 3199, 2399},
    {0, 20, 70, 2360},
    {3130, 20, 3199, 2360},
};

// The corner blocks of the border, in the order they are drawn.
constexpr Rect kCornerBlocks[] = {
    {0, 0, 70, 20},
    {3130, 0, 3199, 20},
    {3130, 2360, 3199, 2399},
    {0, 2360, 70, 2399},
};

struct SideBlock {
    Colour colour;
    Rect rect;
};

// The coloured blocks at each side, in the order they are drawn: an inner
// block at the top, an outer column from the top to the centre line, an inner
// block at the bottom, an outer column from the centre line down; left side
// first. The outer columns cover the 10 units by which the inner blocks reach
// into them.
constexpr SideBlock kSideBlocks[] = {
    {Colour::SteelBlue, {420, 200, 610, 560}},
    {Colour::Teal,      {250, 200, 430, 1190}},
    {Colour::Brown,     {420, 1820, 610, 2180}},
    {Colour::Rose,      {250, 1190, 430, 2180}},
    {Colour::SteelBlue, {2590, 200, 2780, 560}},
    {Colour::Olive,     {2770, 200, 2950, 1190}},
    {Colour::Brown,     {2590, 1820, 2780, 2180}},
    {Colour::Violet,    {2770, 1190, 2950, 2180}},
};

// The outer edge of each side's blocks, along grid lines.
constexpr Point kLeftOutline[] = {
    {250, 200}, {610, 200}, {610, 560}, {430, 560}, {430, 1820},
    {610, 1820}, {610, 2180}, {250, 2180}, {250, 200},
};
constexpr Point kRightOutline[] = {
    {2590, 200}, {2950, 200}, {2950, 2180}, {2590, 2180}, {2590, 1820},
    {2770, 1820}, {2770, 560}, {2590, 560}, {2590, 200},
};

}  // namespace

// The black background, (0, 0)–(3199, 2399), with the Black pen and brush
// that DrawPattern selected. The inner field, drawn next, covers all of it
// but the border strip, so only the strip is drawn: four rectangles with the
// background's outer edges and the inner field's edges, which leave the same
// pixels black at any mapping while filling the buffer once, not twice.
void DrawBackground(PatternContext& pc)
{
    for (const Rect& r : kBorderStrip) pc.dc.Rectangle(r.left, r.top, r.right, r.bottom);
}

// What stays black around the inner field is the border strip.
void DrawInnerField(PatternContext& pc)
{
    pc.SelectBrushAndPen(Colour::Grey50);
    pc.dc.Rectangle(70, 20, 3130, 2360);
}

// The grid lines run through the border strip to the edges of the canvas.
void DrawGrid(PatternContext& pc)
{
    pc.dc.SelectObject(pc.LinePen());
    for (int x = 70; x < 3199; x += 180) pc.Line(x, 0, x, 2399);
    for (int y = 20; y < 2399; y += 180) pc.Line(0, y, 3199, y);
}

// White blocks in the border strip between every other pair of grid lines,
// with a white block in each corner: white and black cells alternate along
// every edge. Their outline is the 1-unit White pen, whatever the lines.
void DrawCastellatedBorder(PatternContext& pc)
{
    pc.SelectBrushAndPen(Colour::White);
    for (int x = 250; x < 2950; x += 360) {
        pc.dc.Rectangle(x, 0, x + 180, 20);
        pc.dc.Rectangle(x, 2360, x + 180, 2399);
    }
    for (int y = 200; y < 2180; y += 360) {
        pc.dc.Rectangle(0, y, 70, y + 180);
        pc.dc.Rectangle(3130, y, 3199, y + 180);
    }
    for (const Rect& r : kCornerBlocks) pc.dc.Rectangle(r.left, r.top, r.right, r.bottom);
}

// Each block outlined in its colour's pen, a shade lighter than its brush.
void DrawSideBlocks(PatternContext& pc)
{
    for (const SideBlock& block : kSideBlocks) {
        pc.SelectBrushAndPen(block.colour);
        pc.dc.Rectangle(block.rect.left, block.rect.top, block.rect.right, block.rect.bottom);
    }
}

void DrawSideOutlines(PatternContext& pc)
{
    pc.dc.SelectObject(pc.LinePen());
    Path(pc, kLeftOutline);
    Path(pc, kRightOutline);
}

namespace {

// The drawing sequence: every element covers what was drawn before it.
constexpr void (*kDrawingSequence[])(PatternContext&) = {
    DrawBackground,         //  1
    DrawInnerField,         //  2
    DrawGrid,               //  3
    DrawCastellatedBorder,  //  4 with the corner blocks
    DrawBottomCap,          //  5
    DrawLowerCaptionBand,   //  6
    DrawGreyStepBand,       //  7
    DrawGreySteps,          //  8
    DrawGratingBand,        //  9
    DrawColourBarBand,      // 10
    DrawColourBars,         // 11
    DrawFrequencyGratings,  // 12
    DrawCentreBand,         // 13
    DrawCentreRectangle,    // 14
    DrawCentreCross,        // 15
    DrawTickMarks,          // 16
    DrawPulseBand,          // 17
    DrawPulseBlocks,        // 18
    DrawWhiteBand,          // 19
    DrawNarrowBlackBar,     // 20
    DrawUpperCaptionBand,   // 21
    DrawTopCap,             // 22
    DrawSideBlocks,         // 23
    DrawSideOutlines,       // 24
    DrawCaptions,           // 25
};

}  // namespace
}  // namespace testcard

void DrawTestCard(PatternContext& pc)
{
    for (auto step : testcard::kDrawingSequence) step(pc);
}

}  // namespace render
