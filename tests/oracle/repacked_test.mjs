// Writes every DWG sample back with dwgrepack and has the independent reader read the
// source and the copy, each in a process of its own (a reader that fails may leave its
// module unusable): the copy must read as well as the source, with the same layers,
// blocks, layouts and entity counts by type.
//   node repacked_test.mjs DWGREPACK FIXTURES_DIR OUT_DIR
// Exits 77 (skipped) when the samples or the reader are not installed.
import { mkdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { dwgFiles, forEachFile, readWithOracle, run, skipUnlessReady } from './oracle_common.mjs';

const [repack, fixtures, outDir] = process.argv.slice(2);
skipUnlessReady(fixtures);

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
let passed = 0, failed = 0;
await forEachFile(files, 4, async (file) => {
  const faults = await check(file);
  if (faults.length) {
    failed++;
    for (const f of faults) console.log(`FAIL ${f}`);
  } else {
    passed++;
  }
});
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
