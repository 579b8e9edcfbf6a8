"""Writes, with python3-ezdxf, the DXF drawings the underlay and multiline-text tests
draw, into the folder given (which also holds the PDF the underlays show, "page.pdf"):
  found.dxf      a PDF underlay of page.pdf, named by a foreign absolute path
  page2.dxf      the second page of page.pdf
  dark.dxf       the third page of page.pdf (black)
  adjusted.dxf   the same with its colours adjusted for the background
  clipped.dxf    page.pdf clipped to the right half of its first page
  missing.dxf    a PDF underlay of a file that is nowhere, clipped to a rectangle
  unframed.dxf   a PDF underlay of a file that is nowhere, with no clip boundary
  dwf.dxf        a DWF underlay, clipped to a rectangle
  mtext.dxf      multiline text at each of the nine attachment points, with and without
                 a closing paragraph break, one to a layer "A<attachment><0|1>"
Usage: ezdxf_underlays.py FOLDER PAGE_WIDTH_IN PAGE_HEIGHT_IN
Exit status 3 when ezdxf is not installed."""
import os
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(3)

folder = sys.argv[1]
page_w, page_h = float(sys.argv[2]), float(sys.argv[3])


def underlay(name, file, fmt="pdf", page="1", clip=None, insert=(0, 0), scale=1.0, flags=None):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    definition = doc.add_underlay_def(file, fmt=fmt, name=page)
    u = msp.add_underlay(definition, insert=insert, scale=(scale, scale, scale))
    if clip:
        u.boundary_path = clip
        u.dxf.flags = 1 | 2  # clipping on, underlay on
    if flags is not None:
        u.dxf.flags = flags
    # A marker far from the page: the view holds both.
    msp.add_line((-1, -1), (-1.0001, -1))
    doc.saveas(os.path.join(folder, name))


underlay("found.dxf", "C:\\plans\\sheets\\page.pdf")
underlay("page2.dxf", "page.pdf", page="2")
underlay("dark.dxf", "page.pdf", page="3")
underlay("adjusted.dxf", "page.pdf", page="3", flags=2 | 8)
underlay("clipped.dxf", "page.pdf", clip=[(page_w / 2, 0), (page_w, page_h)])
underlay("missing.dxf", "gone/missing.pdf", clip=[(0, 0), (page_w, page_h)])
underlay("unframed.dxf", "nowhere.pdf")
underlay("dwf.dxf", "page.dwf", fmt="dwf", page="Sheet1", clip=[(0, 0), (page_w, page_h)])

doc = ezdxf.new("R2010")
msp = doc.modelspace()
for attachment in range(1, 10):
    for closed in (0, 1):
        layer = "A%d%d" % (attachment, closed)
        doc.layers.add(layer)
        msp.add_mtext("HEH" + ("\\P" if closed else ""),
                      dxfattribs={"layer": layer, "char_height": 10, "attachment_point": attachment,
                                  "insert": (0, 0), "width": 200})
doc.saveas(os.path.join(folder, "mtext.dxf"))
