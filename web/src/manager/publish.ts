// Handing the snapshot to the other windows.
import type { Manager } from './state';

/**
 * Publishes the snapshot as it stands now (absent fields left out). A failed
 * publish is not retried: the next one carries the whole state, and callers
 * that wait must still go on, so this never rejects.
 */
export async function publish(m: Manager): Promise<void> {
  const snapshot: unknown = JSON.parse(JSON.stringify(m.snapshot));
  try {
    await m.env.invoke('publish', { snapshot });
  } catch {
    // The next publish carries the state.
  }
}
