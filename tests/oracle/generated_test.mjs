// Saves drawings made here (with ezdxf: 5,000 groups and 20,000 dictionary entries) in the
// five versions and checks the copies as kitsave_oracle.mjs checks the DXF samples.
//   node generated_test.mjs KITSAVE KITDUMP OUT_DIR
// Exits 77 (skipped) when ezdxf or the independent reader is not installed.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [kitsave, kitdump, outDir] = process.argv.slice(2);
const python = '/usr/bin/python3';
if (!existsSync(python) || spawnSync(python, ['-c', 'import ezdxf']).status !== 0) {
  console.log('SKIP: python3-ezdxf is not installed');
  process.exit(77);
}
const drawings = join(outDir, 'drawings'), none = join(outDir, 'no-dwg');
mkdirSync(drawings, { recursive: true });
mkdirSync(none, { recursive: true });
const made = spawnSync(python, [join(here, 'many_dictionaries.py'), join(drawings, 'many_dictionaries.dxf'), '5000', '20000'], { stdio: 'inherit' });
if (made.status !== 0) process.exit(1);
const checked = spawnSync(process.execPath, [join(here, 'kitsave_oracle.mjs'), kitsave, kitdump, none, join(outDir, 'copies'), drawings], { stdio: 'inherit' });
process.exit(checked.status ?? 1);
