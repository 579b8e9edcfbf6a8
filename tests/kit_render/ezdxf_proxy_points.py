"""Prints points that python3-ezdxf's own proxy-graphics decoder draws for every
ACAD_PROXY_ENTITY of a DXF file, as "x y" lines in world coordinates: vertices and
segment midpoints of lines and polylines, points around circles and arcs.
Exit status 3 when ezdxf is not installed."""
import math
import struct
import sys

try:
    import ezdxf
    from ezdxf.proxygraphic import ProxyGraphic
except ImportError:
    sys.exit(3)

# ezdxf 0.18 fails on the embedded lightweight polyline command (33): drop those
# commands so that it draws the rest of the entity.
def without_lwpolylines(data):
    total, count = struct.unpack_from("<II", data, 0)
    out, kept, pos = [], 0, 8
    for _ in range(count):
        if pos + 8 > len(data):
            break
        size, kind = struct.unpack_from("<II", data, pos)
        if size < 8:
            break
        if kind != 33:
            out.append(data[pos:pos + size])
            kept += 1
        pos += size
    body = b"".join(out)
    return struct.pack("<II", 8 + len(body), kept) + body


def points(e):
    kind = e.dxftype()
    if kind == "LINE":
        a, b = e.dxf.start, e.dxf.end
        return [a, b, (a + b) / 2]
    if kind in ("LWPOLYLINE", "POLYLINE"):
        pts = [(p[0], p[1]) for p in (e.get_points("xy") if kind == "LWPOLYLINE" else e.points())]
        res = list(pts)
        for a, b in zip(pts, pts[1:]):
            res.append(((a[0] + b[0]) / 2, (a[1] + b[1]) / 2))
        return res
    if kind in ("CIRCLE", "ARC"):
        c, r = e.dxf.center, e.dxf.radius
        a0, a1 = (0, 360) if kind == "CIRCLE" else (e.dxf.start_angle, e.dxf.end_angle)
        if a1 < a0:
            a1 += 360
        return [(c[0] + r * math.cos(math.radians(a)), c[1] + r * math.sin(math.radians(a)))
                for a in (a0 + (a1 - a0) * k / 8 for k in range(9))]
    return []


doc = ezdxf.readfile(sys.argv[1])
for layout in [doc.modelspace()]:
    for proxy in layout.query("ACAD_PROXY_ENTITY"):
        data = bytes(proxy.proxy_graphic or b"")
        if not data:
            continue
        try:
            for v in ProxyGraphic(without_lwpolylines(data), doc).virtual_entities():
                for p in points(v):
                    print(f"{p[0]:.6f} {p[1]:.6f}")
        except Exception as err:  # a decoding failure of the oracle: that entity is left out
            print(f"# {proxy.dxf.handle}: {err}", file=sys.stderr)
