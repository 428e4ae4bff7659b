// Handing the snapshot to the other windows.
import type { Manager } from './state';

/**
 * Publishes the snapshot as it stands now (absent fields left out) and
 * resolves once a publish made at or after this call has been answered.
 *
 * At most one publish is in flight. A call made while one is waits for the
 * next, which copies the snapshot only when it goes out: a burst of changes
 * costs two publishes, not one per change, and the last carries them all.
 * The pages only ever need the newest snapshot, so the intermediate ones are
 * never missed; under a flood of relay messages publishing each of them
 * outpaced the pages' rendering and piled up garbage in the web process.
 * For the same reason, after a burst of `PUBLISH_BURST` publishes they go at
 * most `PUBLISHES_PER_SECOND` times a second: the one due waits for its turn,
 * still taking in every change made meanwhile.
 *
 * A failed publish is not retried: the next one carries the whole state, and
 * callers that wait must still go on, so this never rejects.
 */
export function publish(m: Manager): Promise<void> {
  const p = m.publisher;
  if (p.sending) {
    // One promise for all of them: under a flood of relay messages a promise
    // each lived until the next publish, long enough to reach the old generation.
    if (!p.next) {
      let resolve = () => {};
      const done = new Promise<void>((r) => (resolve = r));
      p.next = { done, resolve };
    }
    return p.next.done;
  }
  p.sending = true;
  return whenAllowed(m);
}

function whenAllowed(m: Manager): Promise<void> {
  const wait = m.publisher.allowance.take(m.env.now());
  if (wait === 0) return send(m);
  return new Promise((resolve) => m.env.setTimeout(() => resolve(whenAllowed(m)), wait));
}

async function send(m: Manager): Promise<void> {
  const p = m.publisher;
  try {
    // The bridge writes the snapshot out as JSON text within this call, so it
    // goes as it stands now; a copy made here first doubled the cost of a
    // large snapshot.
    await m.env.invoke('publish', { snapshot: m.snapshot });
  } catch {
    // The next publish carries the state.
  }
  const next = p.next;
  p.next = null;
  if (!next) {
    p.sending = false;
    return;
  }
  // Still sending: calls made from here on wait for the publish after this one.
  void whenAllowed(m).then(next.resolve);
}
