// Reads one DWG with the independent reader and prints what the oracle compares, as JSON:
// its layers, blocks, layouts and entity counts by type, or {"error": ...}. Runs in a
// process of its own, so that a reader that fails badly takes only this file down.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Dwg_File_Type, LibreDwg } from '@mlightcad/libredwg-web';

const here = dirname(fileURLToPath(import.meta.url));
const libredwg = await LibreDwg.create(join(here, 'node_modules/@mlightcad/libredwg-web/wasm/'));
const print = console.log;
// The reader reports problems through the console; codes from 128 on are critical.
const lines = [];
console.log = (...m) => lines.push(m.join(' '));
let result;
try {
  const dwg = libredwg.dwg_read_data(readFileSync(process.argv[2]), Dwg_File_Type.DWG);
  const code = lines.map((l) => /error code: (\d+)/.exec(l)).filter(Boolean).map((m) => Number(m[1]))[0] ?? 0;
  if (!dwg || code >= 128) {
    result = { error: code || 'no data' };
  } else {
    const db = libredwg.convert(dwg);
    libredwg.dwg_free(dwg);
    const names = (table) => (db.tables?.[table]?.entries ?? []).map((e) => e.name).sort();
    const counts = {};
    for (const e of db.entities ?? []) counts[e.type] = (counts[e.type] ?? 0) + 1;
    result = {
      layers: names('LAYER'),
      blocks: names('BLOCK_RECORD'),
      layouts: (db.objects?.LAYOUT ?? []).map((l) => l.layoutName).sort(),
      entities: counts,
    };
  }
} catch (e) {
  result = { error: `reader failed: ${e.message}` };
}
print(JSON.stringify(result));
