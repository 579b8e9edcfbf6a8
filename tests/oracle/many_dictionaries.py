# Writes a drawing with many groups (each of one line) and many dictionary entries (in
# dictionaries of a thousand variables each, under one dictionary of the root) as a
# 2010 DXF, with ezdxf.
#   python3 many_dictionaries.py OUT.dxf GROUPS ENTRIES
import sys

import ezdxf

out, groups, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for i in range(groups):
    doc.groups.new(f'G{i}').extend([msp.add_line((i, 0), (i, 1))])
many = doc.rootdict.add_new_dict('ZK_MANY')
for k in range(0, entries, 1000):
    sub = many.add_new_dict(f'PART{k // 1000}')
    for j in range(k, min(k + 1000, entries)):
        sub.add_dict_var(f'V{j}', str(j))
doc.saveas(out)
