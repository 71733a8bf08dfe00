// A device context that draws into a 32-bit pixel buffer.
//
// The operations and their pixel rules are those the renderer relies on:
// figures leave out their right and bottom edges, a line leaves out its end
// point, pen widths are logical units scaled by the mapping (at least one
// pixel), and nothing is ever written outside the buffer.
#pragma once

#include "gdi/mapping.h"
#include "gdi/objects.h"
#include "gdi/pixel_buffer.h"
#include "gdi/raster.h"
#include "gdi/types.h"

#include <string_view>
#include <vector>

namespace gdi {

// What the context knows about the screen it stands for. The caller passes
// it in; the layer never reads a display itself.
struct ScreenMetrics {
    int width = 0;        // SM_CXSCREEN, in pixels
    int height = 0;       // SM_CYSCREEN, in pixels
    int paletteSize = 0;  // SIZEPALETTE: 0 for a display without a palette
};

class DeviceContext {
public:
    DeviceContext(PixelBuffer target, ScreenMetrics screen);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Selects an object and returns the one of its kind selected before.
    // An object that was never created is not selected: the result is null.
    Pen* SelectObject(Pen& pen);
    Brush* SelectObject(Brush& brush);
    Font* SelectObject(Font& font);

    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void MoveTo(int x, int y);
    // Where one logical unit is more than a pixel wide or tall, lines in
    // neighbouring units leave no gap between them: the pixels between two
    // vertical lines one unit apart, or between two horizontal lines one unit
    // apart that share columns, belong to the left or upper line. A line with
    // no line in the unit beside it keeps its pen's width.
    void LineTo(int x, int y);

    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    // Text in the selected font, its cell's top-left corner at (x, y), the
    // cells filled with the background colour. The bytes are Windows-1252.
    void TextOut(int x, int y, std::string_view text);

    int SetMapMode(int mode);
    void SetViewportOrg(int x, int y);
    void SetWindowExt(int cx, int cy);
    void SetViewportExt(int cx, int cy);

    int GetDeviceCaps(int index) const;
    int GetSystemMetrics(int index) const;

    // Vertical lines whose bodies cover the same rows are gathered and
    // written row by row, which is many times faster than stepping down each
    // column. Every other drawing operation writes them out first, and so do
    // Flush() and the destructor: read the target only after one of these.
    //
    // Flush() also ends a drawing: a horizontal line drawn after it does not
    // join the rows of those drawn before it (see LineTo).
    void Flush();

    const Mapping& mapping() const { return mapping_; }
    Point currentPosition() const { return position_; }
    const PixelBuffer& target() const { return target_; }

private:
    // Vertical lines waiting to be written: their bodies all cover rows
    // [top, bottom), and column x takes row[x] where covered[x] is set (the
    // last line wins); unit[x] is the logical x that line was drawn at.
    struct PendingColumns {
        int top = 0;
        int bottom = 0;
        int left = 0;
        int right = -1;  // columns [left, right] may be covered
        std::vector<Pixel> row;
        std::vector<unsigned char> covered;
        std::vector<int> unit;
        bool empty() const { return right < left; }
    };
    void AddVerticalLine(int x, int unit, int y0, int y1, const raster::PenTip& tip, Pixel value);
    bool AddColumns(int x0, int x1, int unit, int top, int bottom, Pixel value);
    void CloseGapsBetweenNeighbouringUnits();
    void WritePendingColumns();

    // The horizontal lines of logical row `unit` whose path lies on one pixel
    // row, drawn last in one pen width: the columns their widest rows cover
    // and the rows their pen covers, both included. Kept for each pixel row,
    // for the current drawing only.
    struct RowLines {
        unsigned drawing = 0;
        int unit = 0;
        int left = 0, right = -1;
        int top = 0, bottom = -1;
    };
    void JoinNeighbouringRows(int row, const RowLines& line, Pixel value);
    const RowLines* LinesOfUnitAt(int row, long long unit) const;

    template <class T>
    T* Swap(T*& slot, T& object);
    template <class Figure>
    void DrawFigure(Figure figure, int left, int top, int right, int bottom);
    int DevicePenWidth() const;
    // The tip of a pen `width` pixels wide, made again only when the width
    // changes: lines come by the thousand, mostly in one width.
    const raster::PenTip& PenTipOf(int width);
    int DeviceFontHeight(const Font& font) const;

    PixelBuffer target_;
    ScreenMetrics screen_;
    Mapping mapping_;
    Point position_;
    Pen* pen_;
    Brush* brush_;
    Font* font_;
    COLORREF textColour_ = RGB(0, 0, 0);
    COLORREF bkColour_ = RGB(255, 255, 255);
    PendingColumns pending_;
    std::vector<RowLines> rowLines_;  // one per pixel row of the target
    raster::PenTip tip_{1};
    unsigned drawing_ = 1;
};

}  // namespace gdi
