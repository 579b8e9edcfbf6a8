// Reads the DWG files our writer makes with an independent reader (a WebAssembly build of
// LibreDWG, run as a black box) and checks that each copy opens without a critical error
// and holds the layers, blocks, layouts and entity counts by type of its source.
//
//   (cd tests/oracle && npm ci) once, then
//   node tests/oracle/kitsave_oracle.mjs --kitsave build/tools/kitsave --fixtures ../shared/fixtures --out /tmp/copies
//
// Prints one line per file and version, then "N passed, N failed".
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));

if (!existsSync(join(here, 'node_modules/@mlightcad/libredwg-web'))) {
  console.log('skipped: the oracle is not installed (npm ci in tests/oracle)');
  process.exit(77);
}

function read(path) {
  try {
    return JSON.parse(execFileSync(process.execPath, [join(here, 'dwg_read.mjs'), path], { encoding: 'utf8' }));
  } catch (e) {
    return { error: `reader crashed: ${String(e.stderr ?? e.message).split('\n').find((l) => /Error/.test(l)) ?? 'exit'}` };
  }
}

const fixtures = args.fixtures;
if (!fixtures || !existsSync(fixtures)) {
  console.log(`skipped: no fixtures at ${fixtures}`);
  process.exit(77);
}
const out = args.out;
mkdirSync(out, { recursive: true });
const files = [];
(function walk(dir) {
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else if (name.toLowerCase().endsWith('.dwg')) files.push(p);
  }
})(join(fixtures, 'drawings', 'dwg'));

const versions = ['2010', '2007', '2004', '2000', 'R14'];
let passed = 0, failed = 0;
for (const src of files) {
  const source = read(src);
  if (source.error !== undefined) continue;  // a source the oracle cannot read tells nothing
  for (const v of versions) {
    const copy = join(out, `${basename(src, '.dwg')}-${v}.dwg`);
    const label = `${src.slice(fixtures.length + 1)} as ${v}`;
    let leftOut = new Set();
    try {
      const report = execFileSync(args.kitsave, [src, copy, '--version', v], { encoding: 'utf8' });
      for (const m of report.matchAll(/^left out: (\S+) \d+$/gm)) leftOut.add(m[1]);
      if (/^tables written as block references/m.test(report)) leftOut.add('ACAD_TABLE').add('INSERT');
    } catch (e) {
      console.log(`FAIL ${label}: kitsave: ${e.stderr ?? e.message}`);
      ++failed;
      continue;
    }
    const got = read(copy);
    const problems = [];
    if (got.error !== undefined) problems.push(`read error ${got.error}`);
    else {
      for (const key of ['layers', 'blocks', 'layouts'])
        if (JSON.stringify(got[key]) !== JSON.stringify(source[key]))
          problems.push(`${key}: ${JSON.stringify(got[key])} != ${JSON.stringify(source[key])}`);
      const types = new Set([...Object.keys(source.entities), ...Object.keys(got.entities)]);
      for (const t of types) {
        if (leftOut.has(t)) continue;
        if ((got.entities[t] ?? 0) !== (source.entities[t] ?? 0))
          problems.push(`${t}: ${got.entities[t] ?? 0} != ${source.entities[t] ?? 0}`);
      }
    }
    if (problems.length) {
      console.log(`FAIL ${label}: ${problems.join('; ')}`);
      ++failed;
    } else {
      console.log(`ok ${label}`);
      ++passed;
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
