// @vitest-environment node
// The test helpers live beside the code they stand in for, where Vitest finds them; the
// page bundle the program embeds must hold none of them.
import { readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, type Rolldown } from 'vite';
import { describe, expect, it } from 'vitest';

const web = fileURLToPath(new URL('..', import.meta.url));
const src = join(web, 'src');

/** Test files and the helpers only tests import: fake-*, testing.*, test-*. */
const isTestOnly = (name: string) => /\.test\.tsx?$|^fake-|^testing\.tsx?$|^test-/.test(name);

function testOnlyFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return testOnlyFiles(path);
    return isTestOnly(entry.name) ? [path] : [];
  });
}

/** The production build, as `vite build` makes it, kept in memory. */
async function bundledModules(): Promise<string[]> {
  const result = await build({
    root: web,
    configFile: join(web, 'vite.config.ts'),
    logLevel: 'silent',
    build: { write: false },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
  return outputs.flatMap((out) => out.output.flatMap((part) => (part.type === 'chunk' ? part.moduleIds : [])));
}

describe('the page bundle', () => {
  it('holds no test helper', { timeout: 120_000 }, async () => {
    const helpers = testOnlyFiles(src).map((path) => relative(web, path));
    // The names this check looks for must still match the helpers that exist.
    expect(helpers).toEqual(
      expect.arrayContaining([
        'src/manager/fake-native.ts',
        'src/panel/fake-shell.tsx',
        'src/pet/testing.ts',
        'src/room/testing.tsx',
        'src/update/testing.ts',
        'src/letters/test-storage.ts',
      ]),
    );
    const bundled = (await bundledModules()).filter((id) => id.startsWith(src)).map((id) => relative(web, id));
    expect(bundled).toContain('src/main.tsx');
    expect(bundled.filter((id) => helpers.includes(id))).toEqual([]);
  });
});
