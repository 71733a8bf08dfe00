#!/usr/bin/python3
"""Says where a screenshot differs from the picture expected, and whether it
is the expected picture shifted by one column.

    where_differs.py SHOT EXPECTED

Both pictures are read through ImageMagick's `convert` (any format it
reads) and must be of the same size. Prints one line: the pixels that
differ, the columns and rows they span, and, where every differing row is
the expected row moved one column right (or left) from some column on, the
first such column. Exits 1 when the pictures cannot be read or differ in
size.
"""
import subprocess
import sys


def read(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True)
    width, height = (int(n) for n in size.stdout.split())
    pixels = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True)
    return width, height, pixels.stdout


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: where_differs.py SHOT EXPECTED")
    try:
        width, height, shot = read(sys.argv[1])
        expected_width, expected_height, expected = read(sys.argv[2])
    except (subprocess.CalledProcessError, ValueError) as error:
        sys.exit(f"where_differs.py: {error}")
    if (width, height) != (expected_width, expected_height):
        sys.exit(f"where_differs.py: {width}x{height} against {expected_width}x{expected_height}")
    row_bytes = width * 3
    differing = differing_rows = 0
    columns = [width, -1]
    rows = [height, -1]
    shift_from = {1: [], -1: []}  # rows that are the expected one shifted, from where
    for y in range(height):
        a = shot[y * row_bytes:(y + 1) * row_bytes]
        b = expected[y * row_bytes:(y + 1) * row_bytes]
        if a == b:
            continue
        pixels = [x for x in range(width) if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]]
        differing += len(pixels)
        differing_rows += 1
        columns = [min(columns[0], pixels[0]), max(columns[1], pixels[-1])]
        rows = [min(rows[0], y), max(rows[1], y)]
        first = pixels[0] * 3
        # Moved right: the shot's x is the expected x - 1 from `first` on
        # (the last expected column falls off); moved left: x + 1.
        if first >= 3 and a[first:] == b[first - 3:-3]:
            shift_from[1].append(pixels[0])
        elif a[first:-3] == b[first + 3:]:
            shift_from[-1].append(pixels[0])
    if differing == 0:
        print("0 pixels differ")
        return
    line = (f"{differing} pixels differ, in columns {columns[0]}..{columns[1]} "
            f"and rows {rows[0]}..{rows[1]}")
    moved = shift_from[1] + shift_from[-1]
    if len(moved) == differing_rows:
        # On a checkerboard a move right and a move left look the same.
        way = ("right" if not shift_from[-1] else "left" if not shift_from[1] else "sideways")
        line += (f"; each of those rows is the expected one moved one column {way} "
                 f"from column {min(moved)}..{max(moved)} on")
    print(line)


if __name__ == "__main__":
    main()
