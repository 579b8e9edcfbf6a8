// Entities that store points in their own coordinate system (OCS), made by ezdxf with the
// extrusion (0,0,-1) of mirrored geometry and with a tilted one (ocs_table.py), saved by
// kitsave in the five versions: the independent reader must find in every copy the points
// ezdxf reads from the source, and kitrender must draw every copy as it draws the source.
//   node ocs_test.mjs KITSAVE KITRENDER OUT_DIR
// Exits 77 (skipped) when ezdxf, ImageMagick or the independent reader is not installed.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readWithOracle, run } from './oracle_common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [kitsave, kitrender, outDir] = process.argv.slice(2);
const python = '/usr/bin/python3';
if (!existsSync(join(here, 'node_modules/@mlightcad/libredwg-web'))) {
  console.log('SKIP: the independent reader is not installed (npm ci in tests/oracle)');
  process.exit(77);
}
if (!existsSync(python) || spawnSync(python, ['-c', 'import ezdxf']).status !== 0) {
  console.log('SKIP: python3-ezdxf is not installed');
  process.exit(77);
}
if (spawnSync('compare', ['-version']).status !== 0) {
  console.log('SKIP: ImageMagick is not installed');
  process.exit(77);
}
mkdirSync(outDir, { recursive: true });
const source = join(outDir, 'ocs.dxf');
const expected = JSON.parse(execFileSync(python, [join(here, 'ocs_table.py'), source]).toString());

// The reader's points of each kind, as [ezdxf name, the reader's field, its coordinates].
const xyz = ['x', 'y', 'z'], xy = ['x', 'y'];
const fieldsOf = {
  ARC: [['center', (o) => o.center, xyz]],
  CIRCLE: [['center', (o) => o.center, xyz]],
  TEXT: [['insert', (o) => o.startPoint, xy], ['align_point', (o) => o.endPoint, xy]],
  ATTRIB: [['insert', (o) => o.text?.startPoint, xy]],
  INSERT: [['insert', (o) => o.insertionPoint, xyz]],
  SOLID: [0, 1, 2, 3].map((i) => [`vtx${i}`, (o) => o[`corner${i + 1}`], xy]),
  TRACE: [0, 1, 2, 3].map((i) => [`vtx${i}`, (o) => o[`corner${i + 1}`], xy]),
  DIMENSION: [['defpoint', (o) => o.definitionPoint, xyz], ['text_midpoint', (o) => o.textPoint, xy]],
};
const near = (a, b) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b));

// Faults of one copy's entity against what ezdxf read from the source. The reader lists
// no traces and gives no hatch elevation: those are compared by their drawing only.
function compare(handle, want, got) {
  if (!got) return want.kind === 'TRACE' ? [] : [`${want.kind} ${handle}: missing`];
  const faults = [];
  const ext = got.extrusionDirection ?? got.text?.extrusionDirection;
  if (ext && !(ext.x === 0 && ext.y === 0 && ext.z === 0) && !xyz.every((c, i) => near(ext[c], want.extrusion[i])))
    faults.push(`${want.kind} ${handle}: extrusion ${JSON.stringify(ext)}, source ${JSON.stringify(want.extrusion)}`);
  for (const [name, pick, coords] of fieldsOf[want.kind] ?? []) {
    if (!want[name]) continue;
    const p = pick(got);
    if (!p || !coords.every((c, i) => near(p[c], want[name][i])))
      faults.push(`${want.kind} ${handle} ${name}: copy ${JSON.stringify(p)}, source ${JSON.stringify(want[name])}`);
  }
  if (want.kind === 'LWPOLYLINE') {
    if (!near(got.elevation ?? NaN, want.elevation)) faults.push(`${want.kind} ${handle} elevation: copy ${got.elevation}, source ${want.elevation}`);
  }
  if (want.kind === 'LWPOLYLINE') {
    const pts = (got.vertices ?? []).map((v) => [v.x, v.y]);
    if (pts.length !== want.points.length || pts.some((p, i) => !near(p[0], want.points[i][0]) || !near(p[1], want.points[i][1])))
      faults.push(`LWPOLYLINE ${handle} points: copy ${JSON.stringify(pts)}, source ${JSON.stringify(want.points)}`);
  }
  return faults;
}

const picture = (file) => {
  const png = file.replace(/\.(dxf|dwg)$/, '.png');
  execFileSync(kitrender, [file, '-o', png, '--size', '1200x400']);
  return png;
};
const differingPixels = (a, b) => {
  const r = spawnSync('compare', ['-metric', 'AE', a, b, 'null:']);
  return Number(r.stderr.toString().trim().split(/\s/)[0]);
};

let failed = 0;
const drawn = picture(source);
for (const v of ['2010', '2007', '2004', '2000', 'R14']) {
  const copy = join(outDir, `ocs-${v}.dwg`);
  await run(kitsave, [source, copy, '--version', v]);
  const read = await readWithOracle(copy, true);
  const faults = [];
  if (read.error !== undefined) faults.push(`read error ${read.error}`);
  else {
    // Attributes are listed with their references too; any listing will do.
    const all = read.fields;
    const byHandle = new Map();
    for (const o of Object.values(all)) {
      byHandle.set(o.handle, o);
      for (const a of o.attribs ?? []) if (!byHandle.has(a.handle)) byHandle.set(a.handle, a);
    }
    for (const [h, want] of Object.entries(expected)) faults.push(...compare(h, want, byHandle.get(h)));
  }
  const pixels = differingPixels(drawn, picture(copy));
  if (pixels !== 0) faults.push(`drawn otherwise than the source: ${pixels} pixels differ`);
  if (faults.length) {
    ++failed;
    console.log(`FAIL ocs as ${v}: ${faults.slice(0, 12).join('; ')}`);
  } else {
    console.log(`ok ocs as ${v}`);
  }
}
process.exit(failed ? 1 : 0);
