// Reads DWG files with the independent reader and prints one line of JSON per file: the
// layers, blocks, layouts, entity counts by type (model space and every block) and the
// underlays with their files (which the counts leave out), or {"error": ...} when the
// reader refuses the file. With --fields, the line holds instead
// every entity, table record and object the reader lists, by kind and handle, with all
// the fields it gives them. Run in a process of its own per few files, so that a reader
// that fails badly takes only those down.
//   node dwg_oracle.mjs [--fields] FILE...
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Dwg_File_Type, LibreDwg } from '@mlightcad/libredwg-web';

const here = dirname(fileURLToPath(import.meta.url));
// The reader reports problems through the console (bound when it loads); codes from 128
// on are critical.
const print = console.log;
let lines = [];
console.log = console.warn = (...m) => lines.push(m.join(' '));
const libredwg = await LibreDwg.create(join(here, 'node_modules/@mlightcad/libredwg-web/wasm/'));

function countTypes(entities, into) {
  for (const e of entities || []) into[e.type] = (into[e.type] || 0) + 1;
}

// Everything the reader lists, by kind and handle.
function allFields(db) {
  const m = {};
  const add = (key, o) => {
    if (o && o.handle !== undefined) m[key + ' ' + o.handle] = o;
  };
  for (const e of db.entities || []) add(e.type, e);
  for (const b of db.tables?.BLOCK_RECORD?.entries ?? []) for (const e of b.entities || []) add(e.type, e);
  for (const [table, t] of Object.entries(db.tables || {})) for (const r of t.entries || []) add(table, { ...r, entities: undefined });
  for (const [kind, list] of Object.entries(db.objects || {})) if (Array.isArray(list)) for (const o of list) add(kind, o);
  return m;
}

// Underlays (PDF, DWF, DGN) with the fields the reader gives them, the file and item their
// definition names, sorted.
const kUnderlayTypes = { PDFUNDERLAY: [680, 679], DWFUNDERLAY: [629, 628], DGNUNDERLAY: [623, 622] };
function underlays(data) {
  const value = (o, f) => {
    const r = libredwg.dwg_dynapi_entity_value(o, f);
    return r.success ? r.data : undefined;
  };
  const list = [];
  for (const [type, [entityType, definitionType]] of Object.entries(kUnderlayTypes)) {
    const definitions = new Map();
    for (const d of libredwg.dwg_getall_object_by_type(data, definitionType)) {
      const obj = libredwg.dwg_obj_generic_to_object(d);
      definitions.set(String(libredwg.dwg_obj_get_handle_value(obj)), { file: value(d, 'filename'), item: value(d, 'name') });
    }
    for (const e of libredwg.dwg_getall_entity_by_type(data, entityType)) {
      const u = { type };
      for (const f of ['ins_pt', 'scale', 'angle', 'extrusion', 'flag', 'contrast', 'fade']) u[f] = value(e, f);
      const n = value(e, 'num_clip_verts') ?? 0;
      u.clip = n > 0 && n < 10000 ? libredwg.dwg_ptr_to_point2d_array(value(e, 'clip_verts'), n) : [];
      const ref = value(e, 'definition_id');
      const handle = ref ? libredwg.dwg_ref_get_absref(ref) : null;
      u.definition = definitions.get(String(handle)) ?? null;
      list.push(u);
    }
  }
  return list.map((u) => JSON.stringify(u)).sort().map((j) => JSON.parse(j));
}

const args = process.argv.slice(2);
const fields = args[0] === '--fields';
for (const file of fields ? args.slice(1) : args) {
  const out = { file };
  lines = [];
  try {
    const bytes = readFileSync(file);
    const data = libredwg.dwg_read_data(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length), Dwg_File_Type.DWG);
    const code = lines.map((l) => /error code: (\d+)/.exec(l)).filter(Boolean).map((m) => Number(m[1]))[0] ?? 0;
    if (data === undefined || data === 0 || code >= 128) {
      out.error = code || 'not read';
    } else {
      const found = fields ? [] : underlays(data);
      const db = libredwg.convert(data);
      libredwg.dwg_free(data);
      if (fields) {
        out.fields = allFields(db);
        print(JSON.stringify(out, (k, v) => (typeof v === 'bigint' ? v.toString() : v)));
        continue;
      }
      const names = (table) => (db.tables?.[table]?.entries ?? []).map((e) => e.name).sort();
      out.layers = names('LAYER');
      out.blocks = names('BLOCK_RECORD');
      out.layouts = (db.objects?.LAYOUT ?? []).map((l) => l.layoutName).sort();
      const counts = {};
      countTypes(db.entities, counts);
      for (const b of db.tables?.BLOCK_RECORD?.entries ?? []) countTypes(b.entities, counts);
      out.entities = Object.fromEntries(Object.entries(counts).sort());
      out.underlays = found;
    }
  } catch (e) {
    out.error = `reader failed: ${String(e && e.message ? e.message : e)}`;
  }
  print(JSON.stringify(out));
}
