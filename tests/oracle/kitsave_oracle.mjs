// Saves every DWG and DXF sample with kitsave in each of the five versions and has the
// independent reader read the copies. Each copy must read without a critical error. A copy
// of a DWG sample must hold the layers, blocks, layouts and entity counts by type of its
// source, as the independent reader finds them in the source (entities the copy holds as
// proxies counted as proxies), and its underlays with their fields, and a copy in the sample's own version must give every entity,
// table record and object the same fields as the source (but for what the reader is known to
// misread; see sameFields). The independent reader does not read DXF: a copy of a DXF
// sample must hold the layers, layouts and number of underlays ours finds in the source,
// and the blocks, entity counts and underlays the independent reader finds in its 2010 copy (but for what either
// version left out or wrote as proxies).
//   node kitsave_oracle.mjs KITSAVE KITDUMP DWG_FIXTURES_DIR OUT_DIR [DXF_FIXTURES_DIR]
// Exits 77 (skipped) when the samples or the reader are not installed.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { basename, join, relative } from 'node:path';
import { cpus } from 'node:os';
import { dwgFiles, filesEndingIn, forEachFile, readWithOracle, run, skipUnlessReady } from './oracle_common.mjs';

const [kitsave, kitdump, fixtures, outDir, dxfFixtures] = process.argv.slice(2);
const versions = ['2010', '2007', '2004', '2000', 'R14'];
skipUnlessReady(fixtures);

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const kProxy = 'ACAD_PROXY_ENTITY';

// What one copy must hold, from what the independent reader and ours find in the source.
function compare(source, copy, ours, leftOut, asProxy) {
  if (copy.error !== undefined) return [`read error ${copy.error}`];
  const faults = [];
  for (const key of ['layers', 'blocks'])
    if (!same(copy[key], source[key])) faults.push(`${key}: copy ${JSON.stringify(copy[key])}, source ${JSON.stringify(source[key])}`);
  // Files from before layouts hold none; the database gives them model space and one
  // paper layout, as programs that read them do, and copies keep those.
  // (Where the reader misses the source's underlays that ours finds, the copy must hold as many.)
  if (source.underlays.length || !ours.underlays) {
    if (!same(copy.underlays, source.underlays))
      faults.push(`underlays: copy ${JSON.stringify(copy.underlays)}, source ${JSON.stringify(source.underlays)}`);
  } else if (copy.underlays.length !== ours.underlays) {
    faults.push(`underlays: copy ${copy.underlays.length}, ${ours.underlays} in the source`);
  }
  const layouts = source.layouts.length ? source.layouts : ours.layouts;
  if (!same(copy.layouts, layouts)) faults.push(`layouts: copy ${JSON.stringify(copy.layouts)}, expected ${JSON.stringify(layouts)}`);
  // Entities written as proxies: none of their classes is left, and the copy holds the
  // source's proxies and them (unless some of a class were left out instead). The
  // independent reader counts some entities once and some twice (model space and its
  // block's list) and misses classes it does not know, so the count is bounded: at least
  // one for each, at most two.
  if (asProxy.size) {
    let least = source.entities[kProxy] ?? 0, known = !leftOut.has(kProxy);
    for (const [t, n] of asProxy) {
      if (t !== kProxy) least += n;
      if (leftOut.has(t)) known = false;
      if (t !== kProxy && copy.entities[t]) faults.push(`${t}: copy ${copy.entities[t]}, all written as proxies`);
    }
    const got = copy.entities[kProxy] ?? 0;
    if (known && (got < least || got > 2 * least)) faults.push(`${kProxy}: copy ${got}, expected ${least} to ${2 * least}`);
  }
  for (const t of new Set([...Object.keys(source.entities), ...Object.keys(copy.entities)])) {
    if (leftOut.has(t)) continue;
    if (asProxy.size && (asProxy.has(t) || t === kProxy)) continue;
    if (leftOut.has('tables as references') && (t === 'ACAD_TABLE' || t === 'INSERT')) continue;
    // A type the independent reader misses in the source (ours finds it there) has no
    // count to compare the copy's with.
    if (!source.entities[t] && ours.types.has(t)) continue;
    if ((copy.entities[t] ?? 0) !== (source.entities[t] ?? 0))
      faults.push(`${t}: copy ${copy.entities[t] ?? 0}, source ${source.entities[t] ?? 0}`);
  }
  // (Unless the independent reader misses the source's tables.)
  if (leftOut.has('tables as references') && (source.entities.ACAD_TABLE || !ours.types.has('ACAD_TABLE'))) {
    const count = (e, t) => e[t] ?? 0;
    const lost = count(source.entities, 'ACAD_TABLE') - count(copy.entities, 'ACAD_TABLE');
    const gained = count(copy.entities, 'INSERT') - count(source.entities, 'INSERT');
    if (lost < 0 || lost !== gained) faults.push(`tables as references: ${lost} tables fewer, ${gained} references more`);
  }
  return faults;
}

async function ourReading(src) {
  const { stdout } = await run(kitdump, ['--json', src], { maxBuffer: 1 << 28 });
  const d = JSON.parse(stdout);
  const types = new Set();
  let underlays = 0;
  for (const l of d.layouts ?? []) {
    for (const t of Object.keys(l.entities ?? {})) types.add(t);
    for (const t of ['PDFUNDERLAY', 'DWFUNDERLAY', 'DGNUNDERLAY']) underlays += l.entities?.[t] ?? 0;
  }
  return { layouts: (d.layouts ?? []).map((l) => l.name).sort(), layers: (d.layers ?? []).map((l) => l.name).sort(), types, underlays };
}

// Saves src in the five versions: the copies written, with what each left out and wrote
// as proxies; a failed save is a line in lines.
async function saveCopies(src, name, lines) {
  const copies = [], leftOuts = [], asProxies = [];
  for (const v of versions) {
    const copy = join(outDir, `${name}-${v}.dwg`);
    const leftOut = new Set(), asProxy = new Map();
    try {
      const { stdout } = await run(kitsave, [src, copy, '--version', v]);
      for (const m of stdout.matchAll(/^left out: (\S+) \d+$/gm)) leftOut.add(m[1]);
      for (const m of stdout.matchAll(/^written as proxy: (\S+) (\d+)$/gm)) asProxy.set(m[1], Number(m[2]));
      // Tables a version cannot hold with their cells become block references: the
      // tables the copy lacks must be the references it gains.
      if (/^tables written as block references/m.test(stdout)) leftOut.add('tables as references');
      copies.push(copy);
      leftOuts.push(leftOut);
      asProxies.push(asProxy);
    } catch (e) {
      lines.push(`FAIL ${name} as ${v}: kitsave: ${(e.stderr || e.message).trim()}`);
    }
  }
  return { copies, leftOuts, asProxies };
}

const label = (name, copy) => `${name} as ${basename(copy, '.dwg').split('-').pop()}`;

// One copy's outcome into result: passed, or failed with a line that says why.
function count(result, copyLabel, faults) {
  if (faults.length) {
    ++result.failed;
    result.lines.push(`FAIL ${copyLabel}: ${faults.join('; ')}`);
  } else {
    ++result.passed;
  }
}

// Paths of fields not compared: the reader's decoding of extended data, of dictionary
// names before 2007 and of image clipping boundaries gives garbage for the samples
// themselves, as does its reading of a multileader's last field in 2010; the modeler data
// field is an address, not data. A 3D solid's history the
// reader finds in no copy, though it is where the format puts it; R14 dictionaries' owner
// flag it guesses from how their handles are encoded, which differs between writers.
const kNotCompared = /\.xdata(\.|$)|^DICTIONARY [^.]*\.entries\.|\.clippingBoundaryPath\.|^(3DSOLID|REGION|BODY) [^.]*\.data$|\.historyObjectSoftId$|^MULTILEADER [^.]*\.bottomTextAttachmentDirection$/;
const kNotComparedR14 = /^DICTIONARY [^.]*\.isHardOwner$/;

// The fields of a same-version copy that differ from the source's: a line per path, with
// how often and the first values.
function sameFields(source, copy, r14, writtenOtherwise) {
  const seen = new Map();
  const differ = (path, a, b) => {
    const key = path.replace(/^(\S+) [0-9A-F]+/, '$1').replace(/\.\d+(?=\.|$)/g, '.N');
    const had = seen.get(key);
    if (had) ++had.n;
    else seen.set(key, { n: 1, first: `${JSON.stringify(a)?.slice(0, 60)} -> ${JSON.stringify(b)?.slice(0, 60)}` });
  };
  const walk = (a, b, path) => {
    if (kNotCompared.test(path) || (r14 && kNotComparedR14.test(path))) return;
    if (typeof a === 'number' && typeof b === 'number') {
      if (Math.abs(a - b) > 1e-9 * Math.max(1, Math.abs(a), Math.abs(b))) differ(path, a, b);
    } else if (a && b && typeof a === 'object' && typeof b === 'object') {
      for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) walk(a[k], b[k], `${path}.${k}`);
    } else if (a !== b && !(a == null && path.endsWith('.styleName'))) {
      // (A text with no style names the standard one in copies.)
      differ(path, a, b);
    }
  };
  for (const [key, a] of Object.entries(source)) {
    if (writtenOtherwise.has(key.split(' ')[0])) continue;
    const b = copy[key];
    if (!b) {
      differ(`${key} missing`, a.type ?? key, null);
    } else if (key.startsWith('LAYER ') && b.off && a.colorIndex > 0 && b.colorIndex === 256) {
      // An off layer whose sample (of another program) keeps its colour positive: copies
      // negate it as DXF files and the other samples do, which the reader takes as off.
      walk({ ...a, off: 0, colorIndex: 0, standardFlag: 0 }, { ...b, off: 0, colorIndex: 0, standardFlag: 0 }, key);
    } else {
      walk(a, b, key);
    }
  }
  return [...seen].map(([k, v]) => `${k} (${v.n}x, first ${v.first})`);
}

// The version a DWG sample was written in, as kitsave names it, or none.
function sampleVersion(src) {
  const sig = readFileSync(src).subarray(0, 6).toString('latin1');
  return { AC1014: 'R14', AC1015: '2000', AC1018: '2004', AC1021: '2007', AC1024: '2010' }[sig];
}

async function checkDwg(src) {
  const name = relative(fixtures, src).replaceAll('/', '_').replace(/\.dwg$/i, '');
  const lines = [];
  const { copies, leftOuts, asProxies } = await saveCopies(src, name, lines);
  const source = await readWithOracle(src);
  if (source.error !== undefined) return { skipped: 1, lines: [`skip ${name}: the independent reader refuses the source (${source.error})`] };
  const ours = await ourReading(src);
  const result = { passed: 0, failed: versions.length - copies.length, lines };
  const own = sampleVersion(src);
  for (let i = 0; i < copies.length; ++i) {
    const copy = await readWithOracle(copies[i]);
    const faults = compare(source, copy, ours, leftOuts[i], asProxies[i]);
    if (!faults.length && label(name, copies[i]).endsWith(` as ${own}`)) {
      const [a, b] = [await readWithOracle(src, true), await readWithOracle(copies[i], true)];
      const otherwise = new Set([...leftOuts[i], ...asProxies[i].keys()]);
      if (a.fields && b.fields) faults.push(...sameFields(a.fields, b.fields, own === 'R14', otherwise).slice(0, 8));
      else if (a.fields) faults.push(`fields: ${b.error}`);
    }
    count(result, label(name, copies[i]), faults);
  }
  return result;
}

// What a copy of a DXF sample must hold (see the top): faults, none when it holds them.
function compareCopies(copy, reference, ours, skip) {
  if (copy.error !== undefined) return [`read error ${copy.error}`];
  const faults = [];
  if (!same(copy.layers, ours.layers)) faults.push(`layers: copy ${JSON.stringify(copy.layers)}, source ${JSON.stringify(ours.layers)}`);
  if (!same(copy.layouts, ours.layouts)) faults.push(`layouts: copy ${JSON.stringify(copy.layouts)}, source ${JSON.stringify(ours.layouts)}`);
  if (copy.underlays.length !== ours.underlays || !same(copy.underlays, reference.underlays))
    faults.push(`underlays: copy ${JSON.stringify(copy.underlays)}, ${ours.underlays} in the source`);
  if (!same(copy.blocks, reference.blocks)) faults.push(`blocks: copy ${JSON.stringify(copy.blocks)}, 2010 copy ${JSON.stringify(reference.blocks)}`);
  for (const t of new Set([...Object.keys(reference.entities), ...Object.keys(copy.entities)]))
    if (!skip.has(t) && (copy.entities[t] ?? 0) !== (reference.entities[t] ?? 0))
      faults.push(`${t}: copy ${copy.entities[t] ?? 0}, 2010 copy ${reference.entities[t] ?? 0}`);
  return faults;
}

async function checkDxf(src) {
  const name = 'dxf_' + relative(dxfFixtures, src).replaceAll('/', '_').replace(/\.dxf$/i, '');
  const lines = [];
  const { copies, leftOuts, asProxies } = await saveCopies(src, name, lines);
  const ours = await ourReading(src);
  const result = { passed: 0, failed: versions.length - copies.length, lines };
  const reads = [];
  for (const c of copies) reads.push(await readWithOracle(c));
  const ref = reads.findIndex((r) => r.error === undefined);
  // What a version left out or wrote as proxies has no count to compare with another's.
  const skip = (i) => {
    const s = new Set([kProxy, ...leftOuts[i], ...leftOuts[ref], ...asProxies[i].keys(), ...asProxies[ref].keys()]);
    if (s.has('tables as references')) s.add('ACAD_TABLE').add('INSERT');
    return s;
  };
  for (let i = 0; i < copies.length; ++i) {
    const faults = ref < 0 ? [`read error ${reads[i].error}`] : compareCopies(reads[i], reads[ref], ours, skip(i));
    count(result, label(name, copies[i]), faults);
  }
  return result;
}

mkdirSync(outDir, { recursive: true });
const files = dwgFiles(fixtures);
if (dxfFixtures && existsSync(dxfFixtures)) files.push(...filesEndingIn(dxfFixtures, '.dxf'));
let passed = 0, failed = 0, skipped = 0;
const started = Date.now();
await forEachFile(files, Math.max(1, Math.min(6, cpus().length)), async (file) => {
  const r = await (file.toLowerCase().endsWith('.dxf') ? checkDxf(file) : checkDwg(file));
  passed += r.passed ?? 0;
  failed += r.failed ?? 0;
  skipped += r.skipped ?? 0;
  for (const l of r.lines) console.log(l);
});
console.log(`${passed} copies passed, ${failed} failed, ${skipped} sources the reader refuses (${((Date.now() - started) / 1000).toFixed(0)} s)`);
process.exit(failed ? 1 : 0);
