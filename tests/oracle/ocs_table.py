# Writes a drawing whose entities store points in their own coordinate system (OCS), each
# kind twice: extrusion (0,0,-1), as mirrored geometry has it, and a tilted extrusion.
# Prints, as JSON by handle, the kind and the OCS points and elevations ezdxf reads back
# from the file written.
#   python3 ocs_table.py OUT.dxf
import json
import math
import sys

import ezdxf

out = sys.argv[1]
doc = ezdxf.new('R2010')
msp = doc.modelspace()
block = doc.blocks.new('MARK')
block.add_line((0, 0), (1, 1))
block.add_attdef('TAG', (0.5, 0.25), dxfattribs={'height': 0.2})
tilted = (0.3, -0.4, math.sqrt(1 - 0.25))
for k, extrusion in enumerate([(0, 0, -1), tilted]):
    dx = 100 * k
    ex = {'extrusion': extrusion}
    msp.add_arc((10 + dx, 5, 2), 3, 30, 120, dxfattribs=ex)
    msp.add_circle((10 + dx, 5, 2), 2, dxfattribs=ex)
    msp.add_text('OCS', dxfattribs={**ex, 'insert': (4 + dx, 6, 1), 'height': 1.5, 'rotation': 20})
    t = msp.add_text('FIT', dxfattribs={**ex, 'insert': (4 + dx, 9, 1), 'height': 1, 'halign': 2, 'align_point': (9 + dx, 10, 1)})
    ref = msp.add_blockref('MARK', (20 + dx, 10, 3), dxfattribs={**ex, 'rotation': 15})
    ref.add_attrib('TAG', 'A1', (20.5 + dx, 10.25, 3), dxfattribs={**ex, 'height': 0.5})
    msp.add_solid([(30 + dx, 0, 4), (34 + dx, 0, 4), (30 + dx, 3, 4), (34 + dx, 3, 4)], dxfattribs=ex)
    msp.add_trace([(40 + dx, 0, 5), (44 + dx, 0, 5), (40 + dx, 2, 5), (44 + dx, 2, 5)], dxfattribs=ex)
    msp.add_lwpolyline([(50 + dx, 0), (55 + dx, 0, 0, 0, 0.5), (55 + dx, 4)], dxfattribs={**ex, 'elevation': 6})
    h = msp.add_hatch(color=3, dxfattribs={**ex, 'elevation': (0, 0, 7)})
    h.paths.add_polyline_path([(60 + dx, 0), (64 + dx, 0), (64 + dx, 4), (60 + dx, 4)], is_closed=True)
    d = msp.add_radius_dim(center=(70 + dx, 5), radius=3, angle=45, dxfattribs=ex)
    d.render()
doc.saveas(out)

# What ezdxf reads from the file written: the points the entity stores (group 10 and its
# siblings) as they stand, without conversion.
doc = ezdxf.readfile(out)
found = {}
for e in doc.modelspace():
    kind = e.dxftype()
    d = {'kind': kind, 'extrusion': list(e.dxf.get('extrusion', (0, 0, 1)))}
    for name in ('center', 'insert', 'align_point', 'vtx0', 'vtx1', 'vtx2', 'vtx3', 'defpoint', 'text_midpoint'):
        if e.dxf.hasattr(name):
            d[name] = list(e.dxf.get(name))
    if kind == 'LWPOLYLINE':
        d['elevation'] = e.dxf.elevation
        d['points'] = [list(p[:2]) for p in e.get_points('xy')]
    if kind == 'HATCH':
        d['elevation'] = e.dxf.elevation[2]
    found[e.dxf.handle] = d
    if kind == 'INSERT':
        for a in e.attribs:
            found[a.dxf.handle] = {'kind': 'ATTRIB', 'extrusion': list(a.dxf.extrusion), 'insert': list(a.dxf.insert)}
print(json.dumps(found))
