// Which role this copy of the page plays, decided once from `view`.
import { initialSnapshot } from './relay/snapshot';
import type { Snapshot } from './relay/snapshot';

export type ViewRole = 'manager' | 'pet' | 'panel' | 'animals' | 'design';

/** First occurrence of a query parameter, compared exactly. */
export function queryParam(search: string, name: string): string | null {
  return new URLSearchParams(search).get(name);
}

/** The role to render; "manager" and "pet" only count inside the shell. */
export function chooseView(view: string | null, inside: boolean): ViewRole {
  switch (view) {
    case 'animals':
      return 'animals';
    case 'design':
      return 'design';
    case 'manager':
      return inside ? 'manager' : 'panel';
    case 'pet':
      return inside ? 'pet' : 'panel';
    default:
      return 'panel';
  }
}

/** Body class: "pet-page" whenever `view` is "pet", even in the browser preview. */
export function bodyClass(view: string | null, role: ViewRole): string | null {
  if (role === 'manager') return null;
  return view === 'pet' ? 'pet-page' : 'panel-page';
}

/** Text form of a start failure: a native error string, or "Name: message". */
export function failureText(f: unknown): string {
  if (typeof f === 'string') return f;
  if (f instanceof Error) return `${f.name}: ${f.message}`;
  return String(f);
}

export const START_FAILURE_PREFIX = '联机模块初始化失败：';

/** The snapshot that tells the other pages the manager page could not start. */
export function startFailureSnapshot(f: unknown): Snapshot {
  return { ...initialSnapshot(null), error: START_FAILURE_PREFIX + failureText(f) };
}

/** Publishes the start failure; nothing more is done when that fails too. */
export async function reportStartFailure(
  f: unknown,
  invoke: (cmd: string, args: Record<string, unknown>) => Promise<unknown>,
): Promise<void> {
  await invoke('publish', { snapshot: startFailureSnapshot(f) }).catch(() => undefined);
}
