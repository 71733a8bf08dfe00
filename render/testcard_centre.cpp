// Over the middle of the test card's circle: the centre rectangle, the centre
// cross and the tick marks; and the two captions.
#include "render/testcard.h"

namespace render::testcard {
namespace {

// The y end points of a vertical pair of lines, the upper drawn first: from
// upperFrom to upperTo, then from lowerFrom to lowerTo (each last point left
// out).
struct VerticalPair {
    int upperFrom, upperTo;
    int lowerFrom, lowerTo;
};

// The vertical arm of the cross. With ThickWhitePen the halves meet at the
// centre and end 4 units, half the pen's width, inside the centre
// rectangle's top and bottom; with the 1-unit pen they overlap from 1180 to
// 1200 and reach its top and bottom.
constexpr VerticalPair kCrossArmThick = {924, 1190, 1456, 1190};
constexpr VerticalPair kCrossArmThin = {920, 1200, 1460, 1180};

// The tick marks, over the height of the centre band; with ThickWhitePen
// their ends move 4 units inwards.
constexpr VerticalPair kTickThick = {1104, 1190, 1276, 1190};
constexpr VerticalPair kTickThin = {1100, 1190, 1280, 1190};

void DrawVerticalPair(PatternContext& pc, int x, const VerticalPair& pair)
{
    pc.Line(x, pair.upperFrom, x, pair.upperTo);
    pc.Line(x, pair.lowerFrom, x, pair.lowerTo);
}

// Reference points (the top-left corner of the text): 30 units right of
// each caption window's left edge and 14 below its top row.
constexpr int kTopCaptionX = 1270, kTopCaptionY = 215;
constexpr int kBottomCaptionX = 1090, kBottomCaptionY = 1835;

}  // namespace

// 86 units left and 90 right of the centre, 270 above and below it.
void DrawCentreRectangle(PatternContext& pc)
{
    pc.SelectBrushAndPen(Colour::Black);
    pc.dc.Rectangle(1514, 920, 1690, 1460);
    pc.Line(1514, 1460, 1690, 1460);
}

// The horizontal arm spans the circle's diameter, drawn from both ends
// towards the centre; the vertical arm spans the centre rectangle.
void DrawCentreCross(PatternContext& pc)
{
    pc.dc.SelectObject(pc.LinePen());
    pc.Line(520, kCentreY, kCentreX, kCentreY);
    pc.Line(2680, kCentreY, kCentreX, kCentreY);
    DrawVerticalPair(pc, kCentreX, pc.thickLines != 0 ? kCrossArmThick : kCrossArmThin);
}

// Twelve marks on the grid's vertical lines from 610 to 2590, LinePen still
// selected.
void DrawTickMarks(PatternContext& pc)
{
    const VerticalPair& tick = pc.thickLines != 0 ? kTickThick : kTickThin;
    for (int x = 610; x < 2600; x += 180) DrawVerticalPair(pc, x, tick);
}

// White text (through the channel masks) on black character cells, written
// whole: a caption wider than its window runs on over the white beside it.
// The font and colours are set whether or not the captions are shown.
void DrawCaptions(PatternContext& pc)
{
    pc.SelectCaptionFont();
    pc.dc.SetTextColor(pc.set.brush(Colour::White).colour());
    pc.dc.SetBkColor(gdi::RGB(0, 0, 0));
    if (pc.showText != 1) return;
    pc.dc.TextOut(kTopCaptionX, kTopCaptionY, pc.topCaption);
    pc.dc.TextOut(kBottomCaptionX, kBottomCaptionY, pc.bottomCaption);
}

}  // namespace render::testcard
