// Where the tests find the built site, the native build and the repository's files. Both
// builds are named by environment variables when they are not in their usual folders.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = process.env.VORNELLE_SITE ?? path.join(repo, 'build/web/site');
export const native = process.env.VORNELLE_NATIVE ?? path.join(repo, 'build/release');
export const reference = path.join(native, 'tests/web/web_reference');
export const renderer = path.join(native, 'vornelle-render');
export const scenarios = path.join(repo, 'tests/web/scenarios.txt');
export const golden = path.join(repo, 'tests/golden');

// Fails with what to build when a needed file is missing, rather than with a stack trace.
export function need(file, what) {
  if (!existsSync(file)) throw new Error(`${file} is missing: ${what}`);
  return file;
}
