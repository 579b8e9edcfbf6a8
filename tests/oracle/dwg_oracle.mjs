// Reads DWG files with an independent reader and prints, per file, one line of JSON:
// whether it read, the layers, blocks, layouts, and the entity counts by type (model
// space and all blocks).  node dwg_oracle.mjs FILE...
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Dwg_File_Type, LibreDwg } from '@mlightcad/libredwg-web';

const here = dirname(fileURLToPath(import.meta.url));
const libredwg = await LibreDwg.create(join(here, 'node_modules/@mlightcad/libredwg-web/wasm/'));

function countTypes(entities, into) {
  for (const e of entities || []) into[e.type] = (into[e.type] || 0) + 1;
}

for (const file of process.argv.slice(2)) {
  const out = { file };
  try {
    const bytes = readFileSync(file);
    const data = libredwg.dwg_read_data(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length), Dwg_File_Type.DWG);
    if (data === undefined || data === 0) {
      out.error = 'not read';
    } else {
      const db = libredwg.convert(data);
      libredwg.dwg_free(data);
      out.layers = db.tables.LAYER.entries.map((l) => l.name).sort();
      out.blocks = db.tables.BLOCK_RECORD.entries.map((b) => b.name).sort();
      out.layouts = db.objects.LAYOUT.map((l) => l.layoutName).sort();
      const counts = {};
      countTypes(db.entities, counts);
      for (const b of db.tables.BLOCK_RECORD.entries) countTypes(b.entities, counts);
      out.entities = Object.fromEntries(Object.entries(counts).sort());
    }
  } catch (e) {
    out.error = String(e && e.message ? e.message : e);
  }
  console.log(JSON.stringify(out));
}
