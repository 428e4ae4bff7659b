// What a copy reports: a user's problem report, answered with a ticket, and
// the page's own client errors.
import { randomInt } from 'node:crypto';
import { oneOf, optional, uuid } from './checks.mjs';

export function reportOps() {
  return {
    'diagnostic.report': {
      unpaired: true,
      fields: { category: oneOf(['connection', 'message', 'game', 'display', 'other']), traceId: optional(uuid) },
      run: () => ({ ticket: `T-${randomInt(100_000, 999_999)}` }),
    },
    'telemetry.record': {
      unpaired: true,
      fields: { id: uuid, event: oneOf(['client.error']), code: oneOf(['CLIENT_ERROR', 'UNHANDLED_REJECTION']) },
      run: () => ({}),
    },
  };
}
