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

/** Test files and the helpers only tests import: *.test.ts(x) and *.fixture.ts(x). */
const isTestOnly = (name: string) => /\.(test|fixture)\.tsx?$/.test(name);

function testOnlyFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return testOnlyFiles(path);
    return isTestOnly(entry.name) ? [path] : [];
  });
}

/** The production build, as `vite build` makes it, kept in memory; made once for every check here. */
let built: Promise<Rolldown.OutputChunk[]> | null = null;
function bundleChunks(): Promise<Rolldown.OutputChunk[]> {
  built ??= build({
    root: web,
    configFile: join(web, 'vite.config.ts'),
    logLevel: 'silent',
    build: { write: false },
  }).then((result) => {
    const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
    return outputs.flatMap((out) => out.output.filter((part): part is Rolldown.OutputChunk => part.type === 'chunk'));
  });
  return built;
}

async function bundledModules(): Promise<string[]> {
  return (await bundleChunks()).flatMap((chunk) => chunk.moduleIds);
}

/**
 * The source modules a page of `role` runs before it can paint: the entry, the role's own
 * chunks (the entry imports each role's code on demand) and everything they import statically.
 */
function startGraph(chunks: Rolldown.OutputChunk[], roleModules: string[]): string[] {
  const byFile = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const entry = chunks.find((chunk) => chunk.isEntry)!;
  const roots = [entry, ...chunks.filter((chunk) => roleModules.includes(relative(web, chunk.facadeModuleId ?? '')))];
  const seen = new Set<Rolldown.OutputChunk>();
  const visit = (chunk: Rolldown.OutputChunk) => {
    if (seen.has(chunk)) return;
    seen.add(chunk);
    for (const file of chunk.imports) visit(byFile.get(file)!);
  };
  roots.forEach(visit);
  expect(roots.length).toBe(roleModules.length + 1);
  return [...seen].flatMap((chunk) => chunk.moduleIds).map((id) => relative(web, id));
}

describe('the page bundle', () => {
  it('holds no test helper', { timeout: 120_000 }, async () => {
    const helpers = testOnlyFiles(src).map((path) => relative(web, path));
    // The names this check looks for must still match the helpers that exist.
    expect(helpers).toEqual(
      expect.arrayContaining([
        'src/manager/native.fixture.ts',
        'src/panel/shell.fixture.tsx',
        'src/pet/snapshots.fixture.ts',
        'src/room/panel.fixture.tsx',
        'src/update/platform.fixture.ts',
        'src/letters/storage.fixture.ts',
      ]),
    );
    const bundled = (await bundledModules()).filter((id) => id.startsWith(src)).map((id) => relative(web, id));
    expect(bundled).toContain('src/main.tsx');
    expect(bundled.filter((id) => helpers.includes(id))).toEqual([]);
  });
});

// The schema library and the schemas are the largest part of the page's code: the panel and
// the pet paint without them, and load them when a form or an update check needs them. The
// manager page checks every message from the relay with them from its start.
const SCHEMA_MODULES = [
  'node_modules/zod/',
  'src/relay/bounded.ts',
  'src/relay/fields.ts',
  'src/relay/records.ts',
  'src/relay/room-records.ts',
  'src/relay/operations.ts',
  'src/relay/server-messages.ts',
  'src/update/answers.ts',
];
/** What the manager page checks the relay's messages with. */
const INBOUND_CHECKS = ['node_modules/zod/v4/core/schemas.js', 'src/relay/records.ts', 'src/relay/room-records.ts', 'src/relay/server-messages.ts'];
const schemaModulesIn = (graph: string[]) => graph.filter((id) => SCHEMA_MODULES.some((m) => id.startsWith(m)));

describe('the start of each page', () => {
  it.each([
    ['panel', false, ['src/panel/index.ts', 'src/update/index.ts']],
    ['pet', false, ['src/pet/index.ts']],
    ['manager', true, ['src/manager/index.ts']],
  ])('%s page: the schemas are in its start graph: %s', { timeout: 120_000 }, async (_, withSchemas, roleModules) => {
    const graph = startGraph(await bundleChunks(), roleModules);
    expect(graph).toEqual(expect.arrayContaining(['src/main.tsx', ...roleModules]));
    if (withSchemas) expect(schemaModulesIn(graph)).toEqual(expect.arrayContaining(INBOUND_CHECKS));
    else expect(schemaModulesIn(graph)).toEqual([]);
  });
});
