// Page tests that expect a failure to be left unhandled (the page reports it so) collect the
// process's unhandled rejections in place of the runner's, which would fail the run.
import { setImmediate as nextCheckPhase } from 'node:timers/promises';

export interface Rejections {
  /** The reasons reported so far, in order. */
  readonly reasons: unknown[];
  /**
   * Settles once Node has reported every rejection left unhandled by the work started so far:
   * it reports them when the microtasks of a turn have run, before the loop's next check phase.
   */
  reported(): Promise<void>;
}

/** Runs `body` with unhandled rejections collected, then gives the runner its listeners back. */
export async function withUnhandledRejections(body: (rejections: Rejections) => Promise<void>): Promise<void> {
  const saved = process.listeners('unhandledRejection');
  process.removeAllListeners('unhandledRejection');
  const reasons: unknown[] = [];
  process.on('unhandledRejection', (reason) => reasons.push(reason));
  try {
    await body({ reasons, reported: () => nextCheckPhase() });
  } finally {
    process.removeAllListeners('unhandledRejection');
    for (const listener of saved) process.on('unhandledRejection', listener);
  }
}
