"""python3-ezdxf as an independent writer and reader of underlays.
  ezdxf_underlays.py make FILE.dxf   writes a drawing with PDF, DWF and DGN underlays:
                                     moved, scaled, turned, tilted, clipped by rectangles
                                     and polygons, two sharing a definition
  ezdxf_underlays.py dump FILE.dxf   prints as JSON the underlays ezdxf reads from it, in
                                     the form dwg_oracle.mjs gives them
Exit status 3 when ezdxf is not installed."""
import json
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(3)

KINDS = {"PDFUNDERLAY": "pdf", "DWFUNDERLAY": "dwf", "DGNUNDERLAY": "dgn"}


def make(path):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    pdf = doc.add_underlay_def("C:\\plans\\site plan.pdf", fmt="pdf", name="2")
    dwf = doc.add_underlay_def("..\\sheets\\detail.dwf", fmt="dwf", name="Sheet 3")
    dgn = doc.add_underlay_def("/srv/models/bridge.dgn", fmt="dgn", name="Default")
    u = msp.add_underlay(pdf, insert=(100.5, -20.25, 0), scale=(2, 3, 1), rotation=30)
    u.boundary_path = [(1, 1), (5, 4)]
    u.dxf.flags = 1 | 2 | 4
    u.dxf.contrast = 60
    u.dxf.fade = 25
    u = msp.add_underlay(pdf, insert=(-7, 8, 1.5), scale=(0.5, 0.5, 0.5))
    u.dxf.flags = 2
    u = msp.add_underlay(dwf, insert=(3, 4, 0), scale=(10, 10, 10), rotation=-45)
    u.boundary_path = [(0, 0), (6, 0), (6, 2), (3, 5), (0, 2)]
    u.dxf.flags = 1 | 2 | 8
    u = msp.add_underlay(dgn, insert=(1, 2, 3), scale=(1, 1, 1))
    u.dxf.extrusion = (0, 0.6, 0.8)
    u.dxf.flags = 0
    doc.saveas(path)


def dump(path):
    doc = ezdxf.readfile(path)
    out = []
    for e in doc.modelspace():
        if e.dxftype() not in KINDS:
            continue
        d = e.dxf
        definition = doc.entitydb.get(d.underlay_def_handle)
        pt = lambda v: {"x": v[0], "y": v[1], "z": v[2]}
        u = {"type": e.dxftype(), "ins_pt": pt(d.insert),
             "scale": {"x": d.scale_x, "y": d.scale_y, "z": d.scale_z},
             "angle": d.rotation * 3.141592653589793 / 180, "extrusion": pt(d.extrusion),
             "flag": d.flags, "contrast": d.contrast, "fade": d.fade,
             "clip": [{"x": v[0], "y": v[1]} for v in e.boundary_path],
             "definition": {"file": definition.dxf.filename, "item": definition.dxf.name} if definition else None}
        out.append(u)
    out.sort(key=lambda u: json.dumps(u, sort_keys=False))
    print(json.dumps(out))


{"make": make, "dump": dump}[sys.argv[1]](sys.argv[2])
