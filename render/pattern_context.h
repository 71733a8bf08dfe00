// What every pattern is drawn with: the device context, the colour set of this
// drawing and the values DrawPattern worked out on entry.
#pragma once

#include "gdi/device_context.h"
#include "render/colour_set.h"

#include <cstdint>
#include <string>

namespace render {

struct PatternContext {
    gdi::DeviceContext& dc;
    ColourSet& set;
    Masks masks;
    std::int32_t showText;
    std::int32_t thickLines;
    const std::string& topCaption;
    const std::string& bottomCaption;
    std::int32_t lineCount;  // twice the screen width in pixels
    double lineStep;         // 3200.0 / lineCount
    gdi::Font** keptFont;    // where DrawPattern keeps the font CaptionFont replaced

    // ThickWhitePen when lines are thick, else the White pen.
    gdi::Pen& LinePen() { return thickLines != 0 ? set.thickWhitePen : set.pen(Colour::White); }

    void SelectPen(Colour c) { dc.SelectObject(set.pen(c)); }
    void SelectBrush(Colour c) { dc.SelectObject(set.brush(c)); }
    // The colour's brush, then its pen.
    void SelectBrushAndPen(Colour c)
    {
        SelectBrush(c);
        SelectPen(c);
    }

    // A move to (x1, y1) and a line to (x2, y2), which is left out.
    void Line(int x1, int y1, int x2, int y2)
    {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    }

    // Selects CaptionFont; DrawPattern selects back the font it replaced.
    void SelectCaptionFont()
    {
        gdi::Font* previous = dc.SelectObject(set.captionFont);
        if (*keptFont == nullptr) *keptFont = previous;
    }

    // Replaces ScratchPen with a new solid 1-unit pen and selects it.
    void RefillScratchPen(gdi::COLORREF colour)
    {
        set.scratchPen.DeleteObject();
        set.scratchPen.CreatePen(gdi::PS_SOLID, 1, colour);
        dc.SelectObject(set.scratchPen);
    }
    // Replaces ScratchBrush with a new solid brush and selects it.
    void RefillScratchBrush(gdi::COLORREF colour)
    {
        set.scratchBrush.DeleteObject();
        set.scratchBrush.CreateSolidBrush(colour);
        dc.SelectObject(set.scratchBrush);
    }
};

// The patterns, one function each.
void DrawGrid(PatternContext& pc);
void DrawGridCircle(PatternContext& pc);
void DrawColourBars(PatternContext& pc, std::int32_t pattern);  // codes 3, 4, 10, 11
void DrawSteps(PatternContext& pc);
void DrawSaw(PatternContext& pc);
void DrawSweep(PatternContext& pc);
void DrawTestCard(PatternContext& pc);

}  // namespace render
