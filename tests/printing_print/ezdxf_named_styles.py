"""Writes a drawing in named-plot-style mode with python3-ezdxf: layers and entities
that name their plot styles (by layer, by their own name, by block), for the print tests.
Exit status 3 when ezdxf is not installed.

Layer RED (colour 1) plots with style "Blue"; layer GREEN (colour 3) with "Normal".
  - a square of lines on RED, style by layer                -> Blue
  - a square of lines on GREEN, own style "Black"           -> Black
  - a square of lines on GREEN, style by layer              -> Normal (stays green)
  - a block of lines with style by block, inserted on GREEN
    with its own style "Blue"                               -> Blue
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(3)

doc = ezdxf.new('R2010')
doc.header['$PSTYLEMODE'] = 0
names = doc.rootdict['ACAD_PLOTSTYLENAME']


def style(name):
    if name not in names:
        holder = doc.objects.add_placeholder(owner=names.dxf.handle)
        names[name] = holder
    return names[name].dxf.handle


doc.layers.add('RED', color=1).dxf.plotstyle_handle = style('Blue')
doc.layers.add('GREEN', color=3).dxf.plotstyle_handle = style('Normal')
black = style('Black')
blue = style('Blue')

msp = doc.modelspace()


def square(space, x, y, size, attribs):
    pts = [(x, y), (x + size, y), (x + size, y + size), (x, y + size)]
    lines = []
    for i in range(4):
        lines.append(space.add_line(pts[i], pts[(i + 1) % 4], dxfattribs=attribs))
    return lines


square(msp, 0, 0, 40, {'layer': 'RED'})
for line in square(msp, 60, 0, 40, {'layer': 'GREEN'}):
    line.dxf.plotstyle_handle = black
square(msp, 0, 60, 40, {'layer': 'GREEN'})
block = doc.blocks.new('SQ')
by_block = [line.dxf.handle for line in square(block, 0, 0, 40, {'layer': '0', 'color': 0})]
ref = msp.add_blockref('SQ', (60, 60), dxfattribs={'layer': 'GREEN', 'color': 3})
ref.dxf.plotstyle_handle = blue
doc.saveas(sys.argv[1])

# ezdxf 0.18 leaves out the plot style's kind (group 380) of an entity: the block's lines are
# marked "by block" in the file it wrote, after each one's layer.
with open(sys.argv[1], encoding='utf-8') as f:
    lines = f.read().split('\n')
out = []
i = 0
current = None
while i < len(lines):
    code, value = lines[i], lines[i + 1] if i + 1 < len(lines) else ''
    out += [code, value]
    if code.strip() == '5':
        current = value.strip()
    if code.strip() == '8' and current in by_block:
        out += ['380', '1']
        current = None
    i += 2
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    f.write('\n'.join(out))
