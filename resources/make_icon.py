#!/usr/bin/env python3
"""Draws Tavlin.ico, the program's icon: two logic waveforms on a dark screen.

Writes a Windows icon file with 16, 32 and 48 pixel images (32-bit BGRA with an
AND mask), using nothing but the standard library, so the file comes out the
same byte for byte on every run:

    python3 resources/make_icon.py resources/Tavlin.ico
"""
import struct
import sys

SIZES = (16, 32, 48)
GRID = 16  # the drawing is laid out on a 16 x 16 grid and scaled per size

SCREEN = (0x17, 0x20, 0x2C)
BEZEL = (0x5A, 0x6E, 0x8A)
GRID_LINE = (0x28, 0x35, 0x47)
TRACE_1 = (0x3D, 0xDC, 0x84)
TRACE_2 = (0xFF, 0xB3, 0x00)

# Each trace is a path of grid points, drawn one grid unit thick.
TRACES = (
    (TRACE_1, ((2, 6), (4, 6), (4, 3), (7, 3), (7, 6), (9, 6), (9, 3), (12, 3), (12, 6), (13, 6))),
    (TRACE_2, ((2, 12), (3, 12), (3, 9), (6, 9), (6, 12), (10, 12), (10, 9), (13, 9))),
)
GRID_COLUMNS = (4, 8, 12)  # faint division lines, only where there is room for them


def rounded_square_coverage(size, radius, px, py):
    """Part of pixel (px, py) inside a size x size square with rounded corners."""
    samples = 4
    inside = 0
    for sy in range(samples):
        for sx in range(samples):
            x = px + (sx + 0.5) / samples
            y = py + (sy + 0.5) / samples
            cx = min(max(x, radius), size - radius)
            cy = min(max(y, radius), size - radius)
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                inside += 1
    return inside / (samples * samples)


def segment_cells(start, end):
    """Grid cells covered by one horizontal or vertical step of a path."""
    (x0, y0), (x1, y1) = start, end
    for gy in range(min(y0, y1), max(y0, y1) + 1):
        for gx in range(min(x0, x1), max(x0, x1) + 1):
            yield gx, gy


def draw(size):
    """Returns rows of (r, g, b, a) pixels, top row first."""
    scale = size // GRID
    bezel = max(1, round(size / 24))
    radius = size * 3 / GRID
    pixels = [[None] * size for _ in range(size)]
    for py in range(size):
        for px in range(size):
            coverage = rounded_square_coverage(size, radius, px, py)
            inner = rounded_square_coverage(size - 2 * bezel, radius - bezel, px - bezel, py - bezel)
            colour = SCREEN if inner == 1 else BEZEL
            pixels[py][px] = colour + (round(255 * coverage),)

    def fill_cell(gx, gy, colour, width=scale):
        for py in range(gy * scale, gy * scale + scale):
            for px in range(gx * scale, gx * scale + width):
                pixels[py][px] = colour + (255,)

    if size > GRID:
        for gx in GRID_COLUMNS:
            for gy in range(2, GRID - 2):
                fill_cell(gx, gy, GRID_LINE, width=1)
    for colour, path in TRACES:
        for start, end in zip(path, path[1:]):
            for gx, gy in segment_cells(start, end):
                fill_cell(gx, gy, colour)
    return pixels


def dib(pixels):
    """An icon image: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    size = len(pixels)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row_bytes = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row_bytes)
        for px, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def icon_file(sizes):
    images = [dib(draw(size)) for size in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "Tavlin.ico"
    with open(target, "wb") as f:
        f.write(icon_file(SIZES))
