"""Prints what python3-ezdxf's plot-style reader makes of CTB/STB files, one
line per table and per style, for the printing tests to compare with ours.
Exit status 3 when ezdxf is not installed."""
import sys

try:
    from ezdxf.addons import acadctb
except ImportError:
    sys.exit(3)


def g(v):
    return "%.6g" % float(v)


for path in sys.argv[1:]:
    t = acadctb.load(path)
    lws = list(t.lineweights)
    print("table|%s|%s|%s|%s|%d|%s" % (t.description, g(t.scale_factor), int(bool(t.apply_factor)),
                                       int(t.custom_lineweight_display_units), len(lws),
                                       ",".join(g(w) for w in lws)))
    if path.lower().endswith(".ctb"):
        styles = [t[aci] for aci in range(1, 256)]
    else:
        styles = [t[name] for name in sorted(t.keys())]  # by name: file order is not kept
    for s in styles:
        print("style|%s|%s|%s|%06X|%d|%d|%d|%d|%s|%d|%d|%d|%d|%d|%d" % (
            s.name, s.localized_name, s.description, s._mode_color & 0xFFFFFF, s._color_policy,
            s.physical_pen_number, s.virtual_pen_number, s.screen, g(s.linepattern_size), s.linetype,
            int(bool(s.adaptive_linetype)), s.lineweight, s.fill_style, s.end_style, s.join_style))
