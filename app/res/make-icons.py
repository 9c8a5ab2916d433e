#!/usr/bin/env python3
"""Draws the program's icons: the program icon (a blue card with a white
envelope and signal bars), the navigation entry icon and the toolbar button.
Run from this folder; writes icons/*.png and icons/hicolor/<size>.png. Standard library only."""
import os
import struct
import zlib

SAMPLES = 4  # per axis, for anti-aliasing
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def write_png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width


def render(size, layers):
    """layers: list of (inside(x, y) in unit coordinates, colour(x, y) -> rgb)."""
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = (i + (si + 0.5) / SAMPLES) / size
                    y = (j + (sj + 0.5) / SAMPLES) / size
                    colour = None
                    for inside, paint in layers:
                        if inside(x, y):
                            colour = paint(x, y)
                    if colour:
                        for k in range(3):
                            acc[k] += colour[k]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(255 * acc[3] / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def blue(x, y):
    # Top light, bottom dark, like the program's own gradient.
    top, bottom = (90, 165, 245), (20, 90, 200)
    return tuple(round(top[k] + (bottom[k] - top[k]) * y) for k in range(3))


WHITE = lambda x, y: (255, 255, 255)
DARK = lambda x, y: (20, 70, 160)
ORANGE = lambda x, y: (255, 170, 40)


def envelope(x0, y0, x1, y1, line):
    body = lambda x, y: x0 <= x <= x1 and y0 <= y <= y1
    flap = lambda x, y: (near_segment(x, y, x0, y0, (x0 + x1) / 2, (y0 + y1) / 2 + 0.02, line)
                         or near_segment(x, y, x1, y0, (x0 + x1) / 2, (y0 + y1) / 2 + 0.02, line))
    return body, flap


def program_icon(size):
    card = lambda x, y: rounded_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.18)
    body, flap = envelope(0.16, 0.34, 0.70, 0.76, 0.035)
    bars = [lambda x, y, k=k: 0.76 + k * 0.065 <= x <= 0.80 + k * 0.065 and 0.62 - k * 0.12 <= y <= 0.76
            for k in range(3)]
    layers = [(card, blue), (body, WHITE), (flap, DARK)]
    layers += [(b, ORANGE) for b in bars]
    return render(size, layers)


def navigation_icon(size):
    body, flap = envelope(0.06, 0.22, 0.94, 0.80, 0.07)
    frame = lambda x, y: body(x, y) and not (0.12 <= x <= 0.88 and 0.28 <= y <= 0.74)
    return render(size, [(body, WHITE), (frame, DARK), (flap, DARK)])


def toolbar_icon(size):
    ring = lambda x, y: 0.14 <= ((x - 0.5) ** 2 + (y - 0.5) ** 2) ** 0.5 <= 0.40
    dot = lambda x, y: ((x - 0.5) ** 2 + (y - 0.5) ** 2) ** 0.5 <= 0.08
    return render(size, [(ring, blue), (dot, DARK)])


if __name__ == "__main__":
    write_png("icons/OstrelCardSms.png", 128, program_icon(128))
    write_png("icons/navigation.png", 16, navigation_icon(16))
    write_png("icons/toolbar.png", 16, toolbar_icon(16))
    # The program icon at the sizes desktops look up in the hicolor theme.
    os.makedirs("icons/hicolor", exist_ok=True)
    for size in ICON_SIZES:
        write_png(f"icons/hicolor/{size}.png", size, program_icon(size))
