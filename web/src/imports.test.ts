// @vitest-environment node
// The page's modules import downwards only: a module that reaches itself again through its
// imports (an import circle) depends on the order the bundle happens to evaluate them in.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const src = fileURLToPath(new URL('.', import.meta.url));

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** The files a module names in its `import … from` and `export … from` lines, type-only ones too. */
function importsOf(text: string, from: string): string[] {
  const specifiers = [...text.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s*['"](\.[^'"]+)['"]/gms)].map((m) => m[1]);
  return specifiers.flatMap((specifier) => {
    const base = join(dirname(from), specifier);
    const found = [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')].find(
      (path) => existsSync(path) && /\.tsx?$/.test(path),
    );
    return found ? [found] : [];
  });
}

/** Every group of modules that reach one another (Tarjan's strongly connected components). */
function circles(graph: Map<string, string[]>): string[][] {
  const order = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  const visit = (node: string) => {
    order.set(node, order.size);
    low.set(node, order.get(node)!);
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!order.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node)!, low.get(next)!));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node)!, order.get(next)!));
      }
    }
    if (low.get(node) !== order.get(node)) return;
    const group: string[] = [];
    let member: string;
    do {
      member = stack.pop()!;
      onStack.delete(member);
      group.push(member);
    } while (member !== node);
    if (group.length > 1 || (graph.get(node) ?? []).includes(node)) found.push(group.sort());
  };
  for (const node of graph.keys()) if (!order.has(node)) visit(node);
  return found;
}

describe('the page modules', () => {
  it.each([
    ['no imports', { a: [], b: [] }, []],
    ['a chain', { a: ['b'], b: ['c'], c: [] }, []],
    ['a module that imports itself', { a: ['a'] }, [['a']]],
    ['two that import each other', { a: ['b'], b: ['a'] }, [['a', 'b']]],
    ['a long circle beside a chain', { a: ['b'], b: ['c'], c: ['a'], d: ['a'] }, [['a', 'b', 'c']]],
  ])('find the circles in %s', (_, edges, expected) => {
    expect(circles(new Map(Object.entries(edges)))).toEqual(expected);
  });

  it('read type-only and re-exporting imports as imports', () => {
    const from = join(src, 'panel', 'x.ts');
    const text = "import type { SectionProps } from './section-props';\nexport { panelSlots } from './slots';\n";
    expect(importsOf(text, from).map((path) => relative(src, path))).toEqual([
      join('panel', 'section-props.ts'),
      join('panel', 'slots.tsx'),
    ]);
  });

  it('import no circle', () => {
    const graph = new Map(sourceFiles(src).map((file) => [file, importsOf(readFileSync(file, 'utf8'), file)]));
    expect(graph.size).toBeGreaterThan(100);
    expect(circles(graph).map((group) => group.map((file) => relative(src, file)))).toEqual([]);
  });
});
