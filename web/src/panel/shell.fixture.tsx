// A stand-in window shell for the panel's tests: records every native call and control
// message and delivers events when the test says.
import { act, render } from '@testing-library/preact';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';
import type { PanelDeps } from './deps';
import { PanelPage } from './PanelPage';
import type { PanelSections } from './section-props';

export interface FakeShellOptions {
  insideShell?: boolean;
  search?: string;
  nativeInfo?: unknown;
  /** What get_snapshot answers; null before the manager's first publish. */
  published?: Snapshot | null;
  /** Commands that fail with this error string. */
  failing?: Record<string, string>;
  sendFails?: string;
  /** Stands in for the wait on the keys typed before a click; none by default. */
  keysArrived?: PanelDeps['keysArrived'];
}

export function fakeShell(options: FakeShellOptions = {}) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  // Kept loose so that tests can read any operation's fields.
  const sent: Array<Record<string, unknown> & { op: string }> = [];
  const listening = new Map<string, Array<(payload: unknown) => void>>();
  const errorTarget = new EventTarget();
  let ids = 0;
  const deps: PanelDeps = {
    insideShell: options.insideShell ?? true,
    search: options.search ?? '',
    startedAt: Date.now(),
    invoke: async (cmd, args = {}) => {
      calls.push({ cmd, args });
      if (options.failing?.[cmd] !== undefined) throw options.failing[cmd];
      if (cmd === 'native_info') {
        return options.nativeInfo ?? { hidden: false, interactive: false, opacity: 1, profile: 'default', server: 'https://r.example' };
      }
      if (cmd === 'get_snapshot') return options.published ?? null;
      return null;
    },
    listen: async (event, handler) => {
      calls.push({ cmd: `listen ${event}`, args: {} });
      const list = listening.get(event) ?? [];
      list.push(handler);
      listening.set(event, list);
      return () => listening.set(event, (listening.get(event) ?? []).filter((h) => h !== handler));
    },
    send: async (message) => {
      sent.push(message);
      if (options.sendFails !== undefined) throw options.sendFails;
    },
    randomId: () => `0000000${++ids}-aaaa-4bbb-8ccc-dddddddddddd`,
    errorTarget: errorTarget as unknown as PanelDeps['errorTarget'],
    keysArrived: options.keysArrived ?? (() => null),
  };
  return {
    deps,
    calls,
    sent,
    errorTarget,
    /** Native commands only, without the event listeners. */
    commands: () => calls.filter((c) => !c.cmd.startsWith('listen ')).map((c) => c.cmd),
    listeners: (event: string) => listening.get(event)?.length ?? 0,
    emit: async (event: string, payload: unknown) => {
      await act(async () => {
        for (const h of listening.get(event) ?? []) h(payload);
      });
    },
  };
}

/** Lets pending promise callbacks run and the page re-render. */
export const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

export async function renderPanel(shell: ReturnType<typeof fakeShell>, sections?: PanelSections) {
  const view = render(<PanelPage deps={shell.deps} sections={sections} />);
  await settle();
  return view;
}

export const snap = (extra: Partial<Snapshot> = {}): Snapshot => ({ ...initialSnapshot('https://r.example'), ...extra });
export const paired = { id: 'pair-1', peerId: 'peer-1' };
export const live = (extra: Partial<Snapshot> = {}): Snapshot =>
  snap({ connected: true, paired, peerOnline: true, peerAvailable: true, ...extra });
