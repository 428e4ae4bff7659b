// How the pet and panel pages follow the snapshot that the manager page publishes.
import { dequal } from 'dequal/lite';
import { useEffect, useState } from 'preact/hooks';
import { queryParam } from '../boot';
import { createAllowance } from '../common/allowance';
import { keepUnchanged } from '../common/keep-unchanged';
import * as shell from '../shell';
import type { Unlisten } from '../shell';
import { demoSnapshot, initialSnapshot } from './snapshot';
import type { Snapshot } from './snapshot';

export const SNAPSHOT_EVENT = 'snapshot';
export const GET_SNAPSHOT = 'get_snapshot';

/**
 * How many snapshots a view takes at once, and how many a second after that.
 * Each renders the whole view; under a flood of relay messages rendering every
 * one kept the web process busy and growing. Once the burst is spent, only the
 * newest snapshot waits for its turn.
 */
export const SNAPSHOT_BURST = 50;
export const SNAPSHOTS_PER_SECOND = 60;

/** The moment this page's script started; the demo's weather and game are stamped with it. */
export const pageStartedAt = Date.now();

export interface SubscriptionDeps {
  insideShell: boolean;
  listen: (event: string, handler: (payload: unknown) => void) => Promise<Unlisten>;
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  /** The page address's query, for `preview` and `avatar`. */
  search: string;
  startedAt: number;
}

function defaultDeps(): SubscriptionDeps {
  return {
    insideShell: shell.insideShell,
    listen: shell.listen,
    invoke: shell.invoke,
    search: typeof window === 'undefined' ? '' : window.location.search,
    startedAt: pageStartedAt,
  };
}

/** What the pages show before anything arrives: the demo only in the browser preview that asks for it. */
export function startingSnapshot(deps: Pick<SubscriptionDeps, 'insideShell' | 'search' | 'startedAt'>): Snapshot {
  if (!deps.insideShell && queryParam(deps.search, 'preview') === 'companion') {
    const avatar = queryParam(deps.search, 'avatar') === 'cool-cat' ? 'cool-cat' : 'cloud';
    return demoSnapshot({ avatar, startedAt: deps.startedAt });
  }
  return initialSnapshot(null);
}

export interface SnapshotSubscription {
  /** The snapshot held now. */
  current(): Snapshot;
  /** Stops listening; anything that arrives afterwards is ignored. */
  unsubscribe(): void;
  /**
   * Settles once the listener is in place and `get_snapshot` has answered
   * (at once in the browser preview); rejects when either native call fails.
   */
  ready: Promise<void>;
}

function isRecord(value: unknown): value is Snapshot {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Holds the latest snapshot and calls `onChange` with each new one. Listens to
 * the event before asking `get_snapshot`, so no publish in between is missed.
 */
export function subscribeSnapshot(
  onChange: (snapshot: Snapshot) => void,
  overrides: Partial<SubscriptionDeps> = {},
): SnapshotSubscription {
  const deps = { ...defaultDeps(), ...overrides };
  let held = startingSnapshot(deps);
  let stopped = false;
  let eventSeen = false;
  let unlisten: Unlisten | undefined;
  const allowance = createAllowance(SNAPSHOT_BURST, SNAPSHOTS_PER_SECOND, Date.now());
  let timer: ReturnType<typeof setTimeout> | undefined;

  const show = () => {
    timer = undefined;
    if (stopped) return;
    const wait = allowance.take(Date.now());
    if (wait > 0) {
      timer = setTimeout(show, wait);
      return;
    }
    onChange(held);
  };

  const replace = (payload: unknown) => {
    // Every arrival replaces the whole state; a value that is no object would break every view.
    if (stopped || !isRecord(payload)) return;
    // The manager publishes after every relay message, also those that change nothing.
    if (dequal(payload, held)) return;
    held = payload;
    if (timer === undefined) show();
  };

  const follow = async () => {
    const off = await deps.listen(SNAPSHOT_EVENT, (payload) => {
      if (stopped) return;
      eventSeen = true;
      replace(payload);
    });
    if (stopped) {
      off();
      return;
    }
    unlisten = off;
    const answer = await deps.invoke(GET_SNAPSHOT, {});
    // Once an event has arrived it is at least as new as the answer: any publish
    // the answer could hold that is newer comes as an event too.
    if (eventSeen || answer === null || answer === undefined) return;
    replace(answer);
  };

  const ready = deps.insideShell
    ? follow().catch((failure: unknown) => {
        if (!stopped) throw failure;
      })
    : Promise.resolve();

  return {
    current: () => held,
    unsubscribe: () => {
      if (stopped) return;
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
      unlisten?.();
      unlisten = undefined;
    },
    ready,
  };
}

/**
 * The snapshot for a view, re-rendered on each arrival. Its parts that did not change are
 * the previous snapshot's, so a view can skip what reads only those.
 */
export function useSnapshot(overrides?: Partial<SubscriptionDeps>): Snapshot {
  const [snapshot, setSnapshot] = useState<Snapshot>(() => startingSnapshot({ ...defaultDeps(), ...overrides }));
  useEffect(() => {
    const subscription = subscribeSnapshot((next) => setSnapshot((previous) => keepUnchanged(previous, next)), overrides);
    // `ready` is left unobserved: a failing native call surfaces as an unhandled
    // rejection, which the panel reports like any other script failure.
    return () => subscription.unsubscribe();
  }, []); // one subscription for the view's whole life
  return snapshot;
}
