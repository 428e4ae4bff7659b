// What the benchmarks make the test relay send to the program: a paired
// state with a room of chat messages, days and letters, and the time from
// the relay's send until the panel has rendered it. The time runs until the
// panel's page has stopped changing its DOM (its last mutation); the
// program's pages and the benchmark share the clock.
import { randomUUID } from 'node:crypto';
import { waitFor } from '../../tests/e2e/harness.mjs';

const QUIET_MS = 400;
const BENCH_PAIR = 'bench-pair';
const BENCH_PEER = 'bench-peer';
const BENCH_DAYS = 100;

/** A paired state whose room holds `chat` messages, beside `days` days. */
export function benchState(self, chat, days = BENCH_DAYS) {
  const profile = { nickname: '小满', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0 };
  const messages = Array.from({ length: chat }, (_, i) => ({
    id: `bench-${i}`,
    sender: i % 2 ? BENCH_PEER : self,
    text: `第 ${i} 条消息：今天也要好好吃饭`,
    at: 1_700_000_000_000 + i * 60_000,
    citations: [],
  }));
  return {
    type: 'state',
    dnd: false,
    receive: true,
    paired: { id: BENCH_PAIR, peerId: BENCH_PEER },
    profile,
    peerProfile: { ...profile, nickname: '阿遥' },
    days: Array.from({ length: days }, (_, i) => ({
      id: `bench-day-${i}`,
      title: `第 ${i} 个日子`,
      date: `2030-${String(1 + (i % 12)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
      kind: 'anniversary',
      annual: true,
      remind: 3,
      accepted: true,
      creator: self,
    })),
    peerOnline: true,
    peerAvailable: true,
    room: {
      self,
      mine: { chatAI: false, tasks: false },
      peer: { chatAI: false, tasks: false },
      aiReady: false,
      quota: { used: 0, limit: 20 },
      busy: false,
      chat: messages,
      memories: [],
      tasks: [],
    },
  };
}

/** A live action of the bench's pair: a note unless `kind` says otherwise. */
export function benchAction(kind = 'note', fields = {}) {
  const at = Date.now();
  return { id: randomUUID(), pairId: BENCH_PAIR, kind, at, expires: at + 3_600_000, ...fields };
}

export function benchLetter(text = '晚上一起散步吧') {
  return benchAction('note', { text });
}

/** The letters' sync holding `count` new letters. */
export function benchLetters(count, text = undefined) {
  return { type: 'letters.sync', actions: Array.from({ length: count }, () => benchLetter(text)), reads: [], replied: [] };
}

/**
 * Sends `message` from the relay; resolves with the panel's times, in ms from
 * the send. With `changes: false` the message may leave the panel as it is:
 * it resolves once the panel has been still for a moment.
 */
export async function relayToRender(app, relay, user, message, { timeout = 30000, changes = true } = {}) {
  await app.door.eval(
    'panel',
    `window.__benchLast = 0;
     window.__benchEvent = 0;
     // After the page's own listener: the payload is parsed and handed to the page.
     window.__benchListener ??= window.__LUMOTH_INTERNALS__.listen('snapshot', () => {
       window.__benchEvent ||= performance.timeOrigin + performance.now();
     });
     window.__benchObserver ??= new MutationObserver(() => {
       window.__benchLast = performance.timeOrigin + performance.now();
     });
     window.__benchObserver.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
     return true;`,
  );
  const sent = Date.now();
  relay.push(user, message);
  let last = 0;
  let steadySince = Date.now();
  await waitFor(
    async () => {
      const now = await app.door.eval('panel', 'return window.__benchLast');
      if (now !== last) [last, steadySince] = [now, Date.now()];
      return (last > 0 || !changes) && Date.now() - steadySince > QUIET_MS;
    },
    { what: 'the panel to render the snapshot', timeout, interval: 50 },
  );
  const event = await app.door.eval('panel', 'window.__benchObserver.disconnect(); return window.__benchEvent;');
  return { event: event - sent, last: last - sent };
}
