// A fake native side for the manager page's tests: it records every command
// and delivers events, with answers that each test can replace.
import { vi } from 'vitest';
import type { ActionKind } from '../relay/labels';
import type { Action } from '../relay/records';
import type { Snapshot } from '../relay/snapshot';
import type { ManagerEnv } from './env';
import { startManager } from './start';
import type { Manager } from './state';

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

export const SERVER = 'http://127.0.0.1:4318';

export class FakeNative {
  /** Every command and every env step, in order. */
  log: string[] = [];
  calls: Call[] = [];
  answers = new Map<string, Answer>();
  listeners = new Map<string, Array<(payload: unknown) => void>>();
  onError: () => void = () => undefined;
  onRejection: () => void = () => undefined;
  info = { hidden: false, interactive: true, opacity: 1, profile: 'qa', server: SERVER };
  random = 0.5;
  private uuids = 0;

  constructor() {
    this.answers.set('native_info', () => ({ ...this.info }));
    this.answers.set('diagnostic_export', () => '/home/qa/Desktop/lumoth-diagnostics.json');
  }

  /** Replaces the answer of a command; a thrown string becomes its error. */
  answer(cmd: string, answer: Answer): void {
    this.answers.set(cmd, answer);
  }

  fail(cmd: string, error: string): void {
    this.answers.set(cmd, () => {
      throw error;
    });
  }

  callsOf(cmd: string): Call[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  /** Snapshots handed to `publish`, in order. */
  get published(): Snapshot[] {
    return this.callsOf('publish').map((c) => c.args.snapshot as Snapshot);
  }

  get lastPublished(): Snapshot {
    const all = this.published;
    if (all.length === 0) throw new Error('nothing published');
    return all[all.length - 1];
  }

  /** What `get_snapshot` would answer: null before the first publish. */
  get storedSnapshot(): Snapshot | null {
    const all = this.published;
    return all.length === 0 ? null : all[all.length - 1];
  }

  /** Messages handed to `socket_send`. */
  get sent(): Array<Record<string, unknown>> {
    return this.callsOf('socket_send').map((c) => c.args.message as Record<string, unknown>);
  }

  sentOps(op: string): Array<Record<string, unknown>> {
    return this.sent.filter((m) => m.op === op);
  }

  diagnostics(): Array<Record<string, unknown>> {
    return this.callsOf('diagnostic_record').map((c) => c.args);
  }

  emit(event: string, payload: unknown): void {
    for (const l of this.listeners.get(event) ?? []) l(payload);
  }

  /** Answers a sent request by its op (the latest one unless `index` says otherwise). */
  reply(op: string, fields: Record<string, unknown> = { ok: true }, index = -1): void {
    const list = this.sentOps(op);
    const message = list.at(index);
    if (!message) throw new Error(`no ${op} sent`);
    this.emit('wire', { type: 'result', rid: message.rid, ...fields });
  }

  env(): ManagerEnv {
    return {
      invoke: async (cmd, args = {}) => {
        this.log.push(cmd);
        // As the native side gets them: written out as JSON text when the command is made.
        this.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
        const answer = this.answers.get(cmd);
        return answer ? answer(args) : null;
      },
      listen: async (event, handler) => {
        this.log.push(`listen:${event}`);
        const list = this.listeners.get(event) ?? [];
        list.push(handler);
        this.listeners.set(event, list);
        return () => undefined;
      },
      now: () => Date.now(),
      random: () => this.random,
      uuid: () => `00000000-0000-4000-8000-${String(++this.uuids).padStart(12, '0')}`,
      setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
      clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
      setInterval: (fn, ms) => {
        this.log.push(`interval:${ms}`);
        return globalThis.setInterval(fn, ms);
      },
      onPageFailures: (onError, onRejection) => {
        this.log.push('page-failures');
        this.onError = onError;
        this.onRejection = onRejection;
      },
    };
  }
}

/** Lets pending promise chains run without moving the fake clock. */
export async function flush(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

export const PAIR = { id: 'pair-1', peerId: 'user-b' };
export const NOW = Date.UTC(2025, 4, 20, 8, 0, 0);

export function profile(activity: 'free' | 'focus' | 'meeting' | 'rest' = 'free') {
  return { avatar: 'cloud', nickname: '小云朵', color: 'peach', mood: 'normal', activity, expires: 0, updated: 0 };
}

export function stateMessage(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    type: 'state',
    dnd: false,
    receive: true,
    paired: PAIR,
    profile: profile(),
    peerProfile: { ...profile(), nickname: 'TA' },
    days: [],
    peerOnline: true,
    peerAvailable: true,
    ...fields,
  };
}

let actionCount = 0;
export function action(kind: ActionKind, fields: Record<string, unknown> = {}): Action {
  actionCount += 1;
  return {
    id: `10000000-0000-4000-8000-${String(actionCount).padStart(12, '0')}`,
    pairId: PAIR.id,
    kind,
    at: Date.now(),
    expires: Date.now() + 60_000,
    ...fields,
  } as Action;
}

/** A started manager page, connected (a `state` delivered) unless told otherwise. */
export async function startedManager(
  options: { connected?: boolean; state?: Record<string, unknown>; setup?: (f: FakeNative) => void } = {},
): Promise<{ m: Manager; fake: FakeNative }> {
  const fake = new FakeNative();
  options.setup?.(fake);
  const m = await startManager(fake.env());
  if (options.connected !== false) {
    fake.emit('wire', stateMessage(options.state));
    await flush();
  }
  return { m, fake };
}
