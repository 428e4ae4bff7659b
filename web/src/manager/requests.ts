// The request table: every relay operation goes out with a fresh `rid` and
// waits for the `result` that carries it back.
import type { ResultMessage } from '../relay/server-messages';
import { telemetryRecord } from '../relay/builders';
import type { ClientErrorCode } from '../relay/labels';
import { DIAGNOSTIC, recordDiagnostic } from './diagnostics';
import { RequestFailure, emptyAckQueue, setOrRemove } from './state';
import type { Manager } from './state';

export const MAX_PENDING = 32;
export const REQUEST_TIMEOUT_MS = 8_000;

export const DISCONNECTED = 'DISCONNECTED';
export const CAPACITY = 'CAPACITY';
export const TIMEOUT = 'TIMEOUT';

export type RelayMessage = { op?: unknown } & Record<string, unknown>;

/** Sends one operation; resolves with its successful result, or fails with a code. */
export function request(m: Manager, message: RelayMessage): Promise<ResultMessage> {
  if (!m.snapshot.connected) return Promise.reject(new RequestFailure(DISCONNECTED));
  if (m.requests.size >= MAX_PENDING) return Promise.reject(new RequestFailure(CAPACITY));
  const rid = m.env.uuid();
  return new Promise<ResultMessage>((resolve, reject) => {
    const timer = m.env.setTimeout(() => {
      if (m.requests.get(rid)?.timer !== timer) return;
      m.requests.delete(rid);
      recordDiagnostic(m, DIAGNOSTIC.timeout);
      reject(new RequestFailure(TIMEOUT));
    }, REQUEST_TIMEOUT_MS);
    m.requests.set(rid, { resolve, reject, timer });
    const { rid: _replaced, ...fields } = message;
    m.env.invoke('socket_send', { message: { ...fields, rid } }).catch(() => {
      const entry = m.requests.get(rid);
      if (!entry) return;
      m.env.clearTimeout(entry.timer);
      m.requests.delete(rid);
      reject(new RequestFailure(DISCONNECTED));
    });
  });
}

/** Completes the request that a `result` answers; unknown or finished ones are ignored. */
export function settle(m: Manager, result: ResultMessage): void {
  const entry = m.requests.get(result.rid);
  if (!entry) return;
  m.requests.delete(result.rid);
  m.env.clearTimeout(entry.timer);
  if (result.ok === true) {
    entry.resolve(result);
    return;
  }
  setOrRemove(m.snapshot, 'traceId', result.traceId);
  recordDiagnostic(m, DIAGNOSTIC.serverError, result.traceId);
  entry.reject(new RequestFailure(typeof result.error === 'string' ? result.error : String(result.error)));
}

/** Ends every pending request with "DISCONNECTED" and drops the acknowledgements not yet sent. */
export function rejectAllPending(m: Manager): void {
  // The next letters' sync acknowledges its letters again.
  m.acks = emptyAckQueue();
  const entries = [...m.requests.values()];
  m.requests.clear();
  for (const entry of entries) {
    m.env.clearTimeout(entry.timer);
    entry.reject(new RequestFailure(DISCONNECTED));
  }
}

/** Tells the relay about a script failure of this copy; only while connected, failure ignored. */
export function reportClientError(m: Manager, code: ClientErrorCode): void {
  if (!m.snapshot.connected) return;
  request(m, telemetryRecord(m.env.uuid(), code)).catch(() => undefined);
}
