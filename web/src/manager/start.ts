// The manager page's start: the hidden window's only job.
import { connect } from './connection';
import { DIAGNOSTIC, recordDiagnostic } from './diagnostics';
import { browserEnv } from './env';
import type { ManagerEnv } from './env';
import { handleControl } from './control-handler';
import { reportClientError } from './requests';
import { createManager } from './state';
import type { Manager } from './state';
import { EXPIRY_SWEEP_MS, handleWire, sweepExpired } from './wire';

interface NativeInfo {
  server: string;
  hidden: boolean;
}

/**
 * Starts the page and resolves once the first connect step has ended. Nothing
 * is published before that step's "connecting"; a failure before it rejects
 * and the page boot reports it.
 */
export async function startManager(env: ManagerEnv = browserEnv()): Promise<Manager> {
  const info = (await env.invoke('native_info')) as NativeInfo;
  const m = createManager(env, info.server, info.hidden === true);
  env.onPageFailures(
    () => {
      recordDiagnostic(m, DIAGNOSTIC.clientError);
      reportClientError(m, DIAGNOSTIC.clientError);
    },
    () => {
      recordDiagnostic(m, DIAGNOSTIC.unhandledRejection);
      reportClientError(m, DIAGNOSTIC.unhandledRejection);
    },
  );
  await env.listen('wire', (payload) => void handleWire(m, payload));
  await env.listen('control', (payload) => void handleControl(m, payload));
  env.setInterval(() => sweepExpired(m), EXPIRY_SWEEP_MS);
  // Showing the pet is not worth giving up the connection for: a refusal is passed over.
  await env.invoke('pet_visible', { visible: !m.hidden }).catch(() => undefined);
  await connect(m);
  return m;
}
