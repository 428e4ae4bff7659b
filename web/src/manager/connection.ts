// One connection attempt, the state-sync watchdog and the back-off between attempts.
import { connectFailureText } from '../relay/errors';
import { DIAGNOSTIC, recordDiagnostic } from './diagnostics';
import { failureMessage } from './env';
import { publish } from './publish';
import { rejectAllPending } from './requests';
import { pairScopedReset, stopRetryTimer, stopWatchdog } from './state';
import type { Manager } from './state';

export const STATE_SYNC_TIMEOUT_MS = 10_000;
export const MAX_RETRIES = 10;
export const RETRY_BASE_MS = 1_000;
export const RETRY_CAP_MS = 30_000;
export const RETRY_JITTER_MS = 500;

export const WATCHDOG_TEXT = '连接状态同步超时，正在重试';
export const RETRIES_EXHAUSTED_TEXT = '多次连接失败，请检查服务并点击重新连接';

/** The wait before retry n (0-based), with r uniform in [0, 1). */
export function retryDelay(n: number, r: number): number {
  return Math.min(RETRY_CAP_MS, RETRY_BASE_MS * 2 ** n) + r * RETRY_JITTER_MS;
}

/**
 * One connection attempt; does nothing while another holds the claim or a change of
 * server is in progress. An attempt whose claim was ended (a change of server) finishes
 * silently: the address it was opening is no longer the page's.
 */
export async function connect(m: Manager): Promise<void> {
  if (m.connectGuard || m.suspended) return;
  m.connectGuard = true;
  const attempt = ++m.attempt;
  const current = () => m.attempt === attempt;
  try {
    stopWatchdog(m);
    m.snapshot.connecting = true;
    delete m.snapshot.error;
    await publish(m);
    if (!current()) return;
    try {
      await m.env.invoke('socket_open');
    } catch (f) {
      if (!current()) return;
      m.snapshot.connected = false;
      m.snapshot.connecting = false;
      m.snapshot.error = connectFailureText(failureMessage(f));
      recordDiagnostic(m, DIAGNOSTIC.networkError);
      await publish(m);
      if (current()) scheduleRetry(m);
      return;
    }
    // A `state` that came while `socket_open` was answering has already connected us.
    if (current() && !m.snapshot.connected && !m.suspended) startWatchdog(m);
  } finally {
    if (current()) m.connectGuard = false;
  }
}

/** Ends the running attempt's claim, so that the next connect starts at once. */
export function endAttempt(m: Manager): void {
  m.attempt += 1;
  m.connectGuard = false;
}

function startWatchdog(m: Manager): void {
  stopWatchdog(m);
  const timer = m.env.setTimeout(() => {
    if (m.watchdog !== timer) return;
    m.watchdog = null;
    void watchdogFired(m);
  }, STATE_SYNC_TIMEOUT_MS);
  m.watchdog = timer;
}

async function watchdogFired(m: Manager): Promise<void> {
  if (m.snapshot.connected || m.suspended) return;
  m.snapshot.error = WATCHDOG_TEXT;
  pairScopedReset(m.snapshot);
  rejectAllPending(m);
  await publish(m);
  await m.env.invoke('socket_close').catch(() => undefined);
  scheduleRetry(m);
}

/** The back-off step after a lost or failed connection. */
export function scheduleRetry(m: Manager): void {
  if (m.suspended) return;
  if (m.retryCount >= MAX_RETRIES) {
    m.snapshot.connecting = false;
    m.snapshot.error = RETRIES_EXHAUSTED_TEXT;
    void publish(m);
    return;
  }
  stopRetryTimer(m);
  const timer = m.env.setTimeout(() => {
    if (m.retryTimer !== timer) return;
    m.retryTimer = null;
    void connect(m);
  }, retryDelay(m.retryCount, m.env.random()));
  m.retryTimer = timer;
  m.retryCount += 1;
}
