// What the checks that run the independent reader share: the skip when it or the samples
// are missing, the samples, and one file read in a reader process of its own (reading
// some files leaves the reader's module unusable for the next).
import { execFile } from 'node:child_process';
import { existsSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

export const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));

// Exits 77 (skipped) when the reader or the samples are not installed.
export function skipUnlessReady(fixtures) {
  if (!existsSync(join(here, 'node_modules/@mlightcad/libredwg-web'))) {
    console.log('SKIP: the independent reader is not installed (npm ci in tests/oracle)');
    process.exit(77);
  }
  if (!fixtures || !existsSync(fixtures)) {
    console.log(`SKIP: no DWG samples at ${fixtures}`);
    process.exit(77);
  }
}

// The files under dir (and its folders) whose names end in suffix, in name order.
export function filesEndingIn(dir, suffix) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out.push(...filesEndingIn(p, suffix));
    else if (name.toLowerCase().endsWith(suffix)) out.push(p);
  }
  return out;
}

export const dwgFiles = (dir) => filesEndingIn(dir, '.dwg');

// What the independent reader finds in file (see dwg_oracle.mjs; fields: every object's fields).
export async function readWithOracle(file, fields = false) {
  try {
    const args = [join(here, 'dwg_oracle.mjs'), ...(fields ? ['--fields'] : []), file];
    const { stdout } = await run(process.execPath, args, { maxBuffer: 1 << 28 });
    return JSON.parse(stdout.trim().split('\n').pop());
  } catch (e) {
    return { error: `reader crashed: ${e.message.split('\n')[0]}` };
  }
}

// Runs check over the files, a few at a time.
export async function forEachFile(files, workers, check) {
  let next = 0;
  const worker = async () => {
    while (next < files.length) await check(files[next++]);
  };
  await Promise.all(Array.from({ length: workers }, worker));
}
