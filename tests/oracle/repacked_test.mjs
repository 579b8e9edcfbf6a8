// Writes every DWG sample back with dwgrepack and has the independent reader read the
// source and the copy, each in a process of its own (a reader that fails may leave its
// module unusable): the copy must read as well as the source, with the same layers,
// blocks, layouts and entity counts by type.
//   node repacked_test.mjs DWGREPACK FIXTURES_DIR OUT_DIR
// Exits 77 (skipped) when the samples or the reader are not installed.
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
const [repack, fixtures, outDir] = process.argv.slice(2);

if (!existsSync(join(here, 'node_modules/@mlightcad/libredwg-web'))) {
  console.log('SKIP: the independent reader is not installed (npm ci in tests/oracle)');
  process.exit(77);
}
if (!fixtures || !existsSync(fixtures)) {
  console.log(`SKIP: no DWG samples at ${fixtures}`);
  process.exit(77);
}

function dwgFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out.push(...dwgFiles(p));
    else if (name.toLowerCase().endsWith('.dwg')) out.push(p);
  }
  return out;
}

async function readWithOracle(file) {
  try {
    const { stdout } = await run(process.execPath, [join(here, 'dwg_oracle.mjs'), file], { maxBuffer: 1 << 26 });
    return JSON.parse(stdout.trim().split('\n').pop());
  } catch (e) {
    return { error: `reader crashed: ${e.message.split('\n')[0]}` };
  }
}

async function check(src) {
  const name = relative(fixtures, src).replaceAll('/', '_');
  const copy = join(outDir, name);
  try {
    await run(repack, [src, copy]);
  } catch (e) {
    return [`${name}: dwgrepack failed: ${(e.stderr || e.message).trim()}`];
  }
  const [a, b] = await Promise.all([readWithOracle(src), readWithOracle(copy)]);
  const faults = [];
  for (const key of ['error', 'layers', 'blocks', 'layouts', 'entities']) {
    const x = JSON.stringify(a[key]), y = JSON.stringify(b[key]);
    if (x !== y) faults.push(`${name}: ${key} differ: source ${x}, copy ${y}`);
  }
  return faults;
}

mkdirSync(outDir, { recursive: true });
const files = dwgFiles(fixtures);
let passed = 0, failed = 0, next = 0;
async function worker() {
  while (next < files.length) {
    const faults = await check(files[next++]);
    if (faults.length) {
      failed++;
      for (const f of faults) console.log(`FAIL ${f}`);
    } else {
      passed++;
    }
  }
}
await Promise.all(Array.from({ length: 4 }, worker));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
