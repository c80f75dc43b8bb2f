"""Compares what a surface shows with a golden picture stored as a text grid.

  surface_check.py window SHOT.rgb SCALE GOLDEN
      SHOT.rgb: raw 8-bit RGB of exactly the window (34*SCALE x 23*SCALE pixels). Every pixel
      of every cell must have the cell's colour.
  surface_check.py terminal CAPTURE GOLDEN [COLS ROWS]
      CAPTURE: `tmux capture-pane -e -p` output. The first ROWS text rows (default 12) of COLS
      cells (default 34) must be upper half blocks whose foreground is the upper pixel and whose
      background is the lower one; the rows past the golden picture's last must be black.

On a mismatch it prints the expected and the actual grid side by side and exits with 1.
"""

import re
import sys

COLS, ROWS = 34, 23
UPPER_HALF = "\u2580"


def load_golden(path):
    legend, grid = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#") or not line:
                continue
            parts = line.split()
            if len(parts) == 4:
                legend[parts[0]] = tuple(int(v) for v in parts[1:])
            else:
                grid.append(line)
    if len(grid) != ROWS or any(len(row) != COLS for row in grid):
        sys.exit(f"{path}: the picture must be {ROWS} rows of {COLS} characters")
    return legend, grid


def name_of(legend, colour):
    for char, value in legend.items():
        if value == colour:
            return char
    return "?"


def report(expected, actual, unknown):
    if expected == actual:
        return 0
    print("expected".ljust(COLS + 3) + "actual")
    for want, got in zip(expected, actual):
        mark = "  " if want == got else " <"
        print(f"{want}   {got}{mark}")
    for note in unknown[:10]:
        print(note)
    return 1


def check_window(shot_path, scale, golden_path):
    legend, golden = load_golden(golden_path)
    width = COLS * scale
    data = open(shot_path, "rb").read()
    if len(data) != width * ROWS * scale * 3:
        sys.exit(f"{shot_path}: {len(data)} bytes, not a {width}x{ROWS * scale} RGB picture")
    actual, unknown = [], []
    for row in range(ROWS):
        line = ""
        for col in range(COLS):
            colours = set()
            for y in range(row * scale, (row + 1) * scale):
                for x in range(col * scale, (col + 1) * scale):
                    i = (y * width + x) * 3
                    colours.add(tuple(data[i:i + 3]))
            if len(colours) == 1:
                colour = colours.pop()
                char = name_of(legend, colour)
                if char == "?":
                    unknown.append(f"cell {row},{col}: colour {colour}")
            else:
                char = "#"
                unknown.append(f"cell {row},{col}: mixed colours {sorted(colours)}")
            line += char
        actual.append(line)
    return report(golden, actual, unknown)


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def decode_capture(text, cols, rows):
    """Returns rows of (character, foreground, background) per cell; None is the default."""
    fg = bg = None
    cells = []
    for line in text.split("\n")[:rows]:
        row = []
        pos = 0
        while pos < len(line) and len(row) < cols:
            match = SGR.match(line, pos)
            if match:
                values = [int(v) if v else 0 for v in re.split("[;:]", match.group(1))]
                i = 0
                while i < len(values):
                    v = values[i]
                    if v == 0:
                        fg = bg = None
                    elif v == 39:
                        fg = None
                    elif v == 49:
                        bg = None
                    elif v in (38, 48) and i + 4 < len(values) and values[i + 1] == 2:
                        colour = tuple(values[i + 2:i + 5])
                        if v == 38:
                            fg = colour
                        else:
                            bg = colour
                        i += 4
                    i += 1
                pos = match.end()
                continue
            row.append((line[pos], fg, bg))
            pos += 1
        cells.append(row)
    return cells


def check_terminal(capture_path, golden_path, cols, rows):
    legend, golden = load_golden(golden_path)
    cells = decode_capture(open(capture_path, encoding="utf-8").read(), cols, rows)
    # The last text row's lower half lies below the picture and shows black.
    padded = golden + ["." * COLS]
    expected = [padded[y][:cols] for y in range(2 * rows)]
    actual = [[" "] * cols for _ in range(2 * rows)]
    unknown = []
    for text_row in range(rows):
        row = cells[text_row] if text_row < len(cells) else []
        for col in range(cols):
            if col >= len(row) or row[col][0] != UPPER_HALF:
                shown = repr(row[col][0]) if col < len(row) else "nothing"
                unknown.append(f"text cell {text_row},{col}: {shown}, not an upper half block")
                actual[2 * text_row][col] = actual[2 * text_row + 1][col] = "#"
                continue
            _, fg, bg = row[col]
            for y, colour in ((2 * text_row, fg), (2 * text_row + 1, bg)):
                char = name_of(legend, colour) if colour else "?"
                if char == "?":
                    unknown.append(f"pixel {y},{col}: colour {colour}")
                actual[y][col] = char
    return report(expected, ["".join(line) for line in actual], unknown)


def main(argv):
    if len(argv) >= 5 and argv[1] == "window":
        return check_window(argv[2], int(argv[3]), argv[4])
    if len(argv) in (4, 6) and argv[1] == "terminal":
        cols, rows = (int(argv[4]), int(argv[5])) if len(argv) == 6 else (COLS, (ROWS + 1) // 2)
        return check_terminal(argv[2], argv[3], cols, rows)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
