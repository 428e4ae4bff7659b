// Entries for the local diagnostics log.
import type { Manager } from './state';

export const DIAGNOSTIC = {
  clientError: 'CLIENT_ERROR',
  unhandledRejection: 'UNHANDLED_REJECTION',
  timeout: 'TIMEOUT',
  serverError: 'SERVER_ERROR',
  networkError: 'NETWORK_ERROR',
  transportError: 'TRANSPORT_ERROR',
  authError: 'AUTH_ERROR',
} as const;

/** Never waited for; a failure to record never reaches the user. */
export function recordDiagnostic(m: Manager, code: string, trace?: string): void {
  const args: Record<string, unknown> = { code };
  if (trace !== undefined) args.trace = trace;
  m.env.invoke('diagnostic_record', args).catch(() => undefined);
}
