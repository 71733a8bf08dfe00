// The grid of 180-unit squares, alone and with a circle behind it.
#include "render/canvas.h"
#include "render/pattern_context.h"

namespace render {
namespace {

constexpr int kSquare = 180;
constexpr int kFirstColumn = 70;  // 70 units on the left, 69 on the right
constexpr int kFirstRow = 20;     // 20 units at the top, 39 at the bottom

// The circle's box: diameter 2180, centre (1600, 1200).
constexpr int kCircleLeft = 510;
constexpr int kCircleTop = 110;
constexpr int kCircleRight = 2690;
constexpr int kCircleBottom = 2290;

// The whole canvas in the Black pen and brush selected on entry, so its
// outline is one unit wide whatever the line thickness.
void DrawBackground(PatternContext& pc)
{
    pc.dc.Rectangle(0, 0, kCanvasRight, kCanvasBottom);
}

// 18 vertical lines, then 14 horizontal ones, in the selected pen.
void DrawLines(PatternContext& pc)
{
    for (int x = kFirstColumn; x < kCanvasRight; x += kSquare) pc.Line(x, 0, x, kCanvasBottom);
    for (int y = kFirstRow; y < kCanvasBottom; y += kSquare) pc.Line(0, y, kCanvasRight, y);
}

}  // namespace

void DrawGrid(PatternContext& pc)
{
    DrawBackground(pc);
    pc.dc.SelectObject(pc.LinePen());
    DrawLines(pc);
}

// The circle is outlined in LinePen and filled with the Black brush, which is
// still selected; the lines run across it.
void DrawGridCircle(PatternContext& pc)
{
    DrawBackground(pc);
    pc.dc.SelectObject(pc.LinePen());
    pc.dc.Ellipse(kCircleLeft, kCircleTop, kCircleRight, kCircleBottom);
    DrawLines(pc);
}

}  // namespace render
