// Underlays in DWG copies as an independent writer and reader see them: python3-ezdxf
// makes a DXF drawing with PDF, DWF and DGN underlays (see ezdxf_underlays.py), kitsave
// saves it in the five versions, and the independent reader must find in each copy the
// underlays, with their fields and definitions, that ezdxf reads from the DXF. A 2007 copy
// saved again as 2010 keeps them too.
//   node underlay_oracle.mjs KITSAVE OUT_DIR
// Exits 77 (skipped) when ezdxf or the reader is not installed.
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readWithOracle, run, skipUnlessReady } from './oracle_common.mjs';

const [kitsave, outDir] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
skipUnlessReady(here);
mkdirSync(outDir, { recursive: true });

const script = join(here, 'ezdxf_underlays.py');
const dxf = join(outDir, 'underlays.dxf');
let expected;
try {
  await run('/usr/bin/python3', [script, 'make', dxf]);
  expected = JSON.parse((await run('/usr/bin/python3', [script, 'dump', dxf])).stdout);
} catch (e) {
  if (e.code === 3) {
    console.log('SKIP: /usr/bin/python3 has no ezdxf');
    process.exit(77);
  }
  throw e;
}

const order = (list) => [...list].sort((a, b) => (a.type + a.ins_pt.x).localeCompare(b.type + b.ins_pt.x));
// Where two readings differ, by path; numbers within a relative 1e-9.
function differences(a, b, path = 'underlays', out = []) {
  if (typeof a === 'number' && typeof b === 'number') {
    if (Math.abs(a - b) > 1e-9 * Math.max(1, Math.abs(a), Math.abs(b))) out.push(`${path}: ${a} -> ${b}`);
  } else if (a && b && typeof a === 'object' && typeof b === 'object') {
    for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) differences(a[k], b[k], `${path}.${k}`, out);
  } else if (a !== b) {
    out.push(`${path}: ${JSON.stringify(a)} -> ${JSON.stringify(b)}`);
  }
  return out;
}

let failed = 0;
const check = async (label, copy) => {
  const got = await readWithOracle(copy);
  const faults = got.error !== undefined ? [`read error ${got.error}`] : differences(order(expected), order(got.underlays ?? []));
  if (faults.length) ++failed;
  console.log(`${faults.length ? 'FAIL' : 'ok'} ${label}${faults.length ? ': ' + faults.slice(0, 6).join('; ') : ''}`);
};
for (const v of ['2010', '2007', '2004', '2000', 'R14']) {
  const copy = join(outDir, `underlays-${v}.dwg`);
  await run(kitsave, [dxf, copy, '--version', v]);
  await check(`copy as ${v}`, copy);
}
const again = join(outDir, 'underlays-2007-2010.dwg');
await run(kitsave, [join(outDir, 'underlays-2007.dwg'), again, '--version', '2010']);
await check('2007 copy saved as 2010', again);
console.log(`${expected.length} underlays, ${failed} copies wrong`);
process.exit(failed ? 1 : 0);
