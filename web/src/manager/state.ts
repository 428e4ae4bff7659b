// The manager page's private state: one record for the page's whole life.
import { initialSnapshot } from '../relay/snapshot';
import { createAllowance } from '../common/allowance';
import type { Allowance } from '../common/allowance';
import type { Snapshot } from '../relay/snapshot';
import type { ResultMessage } from '../relay/server-messages';
import type { Reception } from './actions';
import type { ManagerEnv, TimerHandle } from './env';

/**
 * How many publishes go at once, and how many a second after that. The pages
 * render at most 60 snapshots a second, so more publishes than that under a
 * flood of relay messages only copy the snapshot for nothing, and each copy
 * (written out here, read back by the native side and by every page) was
 * most of the garbage the web process piled up.
 */
export const PUBLISH_BURST = 100;
export const PUBLISHES_PER_SECOND = 60;

export interface PendingRequest {
  resolve(result: ResultMessage): void;
  reject(failure: RequestFailure): void;
  timer: TimerHandle;
}

/** A failed request; `message` is its code ("DISCONNECTED", "CAPACITY", "TIMEOUT" or the relay's). */
export class RequestFailure extends Error {
  constructor(code: string) {
    super(code);
    this.name = 'RequestFailure';
  }
}

/**
 * "received" acknowledgements waiting to go, oldest first and each id once,
 * and how many are out. An id whose action is no longer held is dropped at
 * its turn, and whenever more ids wait than the page holds actions.
 */
export interface AckQueue {
  waiting: Set<string>;
  sending: number;
}

export function emptyAckQueue(): AckQueue {
  return { waiting: new Set(), sending: 0 };
}

/**
 * The page's publishes: at most one is with the native side or waiting for
 * its turn; while it is, the callers that come share the one that follows it.
 */
export interface Publisher {
  sending: boolean;
  /**
   * The publish after the one in flight, which every caller that comes
   * meanwhile shares; null while none has asked for it.
   */
  next: { done: Promise<void>; resolve: () => void } | null;
  /** When the next publish may go. */
  allowance: Allowance;
}

export interface Manager {
  env: ManagerEnv;
  /** The shared state; changed in place, replaced whole only by a change of server. */
  snapshot: Snapshot;
  /** The user hid the pet; not a snapshot field. */
  hidden: boolean;
  retryCount: number;
  /** Held by the running connection attempt. */
  connectGuard: boolean;
  /** Counts attempts; an attempt whose number is no longer current has lost its claim. */
  attempt: number;
  /** Set only while a change of server is in progress. */
  suspended: boolean;
  retryTimer: TimerHandle | null;
  watchdog: TimerHandle | null;
  /** Ids of the actions the last "letters.sync" kept. */
  seenLetters: Set<string>;
  requests: Map<string, PendingRequest>;
  /** "received" acknowledgements on their way out. */
  acks: AckQueue;
  publisher: Publisher;
}

export function createManager(env: ManagerEnv, server: string, hidden: boolean): Manager {
  return {
    env,
    snapshot: initialSnapshot(server),
    hidden,
    retryCount: 0,
    connectGuard: false,
    attempt: 0,
    suspended: false,
    retryTimer: null,
    watchdog: null,
    seenLetters: new Set(),
    requests: new Map(),
    acks: emptyAckQueue(),
    publisher: {
      sending: false,
      next: null,
      allowance: createAllowance(PUBLISH_BURST, PUBLISHES_PER_SECOND, env.now()),
    },
  };
}

/** Sets a snapshot field, or removes it when the value is missing or null. */
export function setOrRemove<K extends keyof Snapshot>(snapshot: Snapshot, key: K, value: unknown): void {
  if (value === undefined || value === null) delete snapshot[key];
  else snapshot[key] = value as Snapshot[K];
}

/** The flags that the gesture rule reads: two from the snapshot, the hidden flag from the page. */
export function reception(m: Manager): Reception {
  return { dnd: m.snapshot.dnd, hidden: m.hidden, receive: m.snapshot.receive };
}

export function stopWatchdog(m: Manager): void {
  if (m.watchdog !== null) m.env.clearTimeout(m.watchdog);
  m.watchdog = null;
}

export function stopRetryTimer(m: Manager): void {
  if (m.retryTimer !== null) m.env.clearTimeout(m.retryTimer);
  m.retryTimer = null;
}

/** Clears everything that belongs to one pairing; publishes nothing. */
export function pairScopedReset(s: Snapshot): void {
  s.actions = [];
  delete s.delivery;
  delete s.outbound;
  s.days = [];
  delete s.game;
  delete s.room;
  delete s.place;
  delete s.peerPlace;
  s.receipts = {};
  s.receiptOrder = [];
  s.reads = [];
  s.replied = [];
  delete s.code;
  delete s.request;
}
