import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NOW, flush, startedManager } from './native.fixture';
import type { FakeNative } from './native.fixture';
import { publish } from './publish';
import { PUBLISH_BURST, PUBLISHES_PER_SECOND } from './state';

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
});

const codeMessage = (i: number) => ({ type: 'pair.code', code: String(10_000_000 + i), expires: NOW + 600_000 });

/** Makes every publish wait until the test answers it, and counts how many wait at once. */
function holdPublishes(fake: FakeNative) {
  const open: Array<{ answer: () => void; fail: () => void }> = [];
  let most = 0;
  fake.answer(
    'publish',
    () =>
      new Promise<null>((resolve, reject) => {
        open.push({ answer: () => resolve(null), fail: () => reject('发布失败') });
        most = Math.max(most, open.length);
      }),
  );
  return {
    open,
    most: () => most,
    async answerNext() {
      open.shift()?.answer();
      await flush();
    },
    async failNext() {
      open.shift()?.fail();
      await flush();
    },
  };
}

describe('publishing under a burst of relay messages', () => {
  it.each([1, 2, 3, 10, 500])('%i messages in a row: the last publish carries the state after all of them', async (n) => {
    const { m, fake } = await startedManager();
    const published = fake.published.length;
    for (let i = 1; i <= n; i++) fake.emit('wire', codeMessage(i));
    await flush();
    expect(m.snapshot.code).toBe(String(10_000_000 + n));
    expect(fake.lastPublished.code).toBe(String(10_000_000 + n));
    // The first goes out at once, the rest share the one after it.
    expect(fake.published.length - published).toBe(Math.min(n, 2));
  });

  it('under a flood answered at once, publishes after the burst go at most so many a second, the last with the newest state', async () => {
    const { m, fake } = await startedManager();
    const published = fake.published.length;
    const seconds = 3;
    for (let i = 1; i <= seconds * 1000; i++) {
      fake.emit('wire', codeMessage(i));
      await vi.advanceTimersByTimeAsync(1);
    }
    const most = PUBLISH_BURST + seconds * PUBLISHES_PER_SECOND + 1;
    expect(fake.published.length - published).toBeLessThanOrEqual(most);
    // Not starved either: the rate is kept up.
    expect(fake.published.length - published).toBeGreaterThanOrEqual((seconds - 1) * PUBLISHES_PER_SECOND);
    await vi.advanceTimersByTimeAsync(1000 / PUBLISHES_PER_SECOND + 1);
    expect(m.snapshot.code).toBe(String(10_000_000 + seconds * 1000));
    expect(fake.lastPublished.code).toBe(m.snapshot.code);
    // Quiet again, the allowance fills: the next change goes at once.
    await vi.advanceTimersByTimeAsync((PUBLISH_BURST * 1000) / PUBLISHES_PER_SECOND);
    const before = fake.published.length;
    fake.emit('wire', codeMessage(1));
    await flush();
    expect(fake.published.length).toBe(before + 1);
  });

  it('keeps at most one publish with the native side and sends the newest state when it is answered', async () => {
    const { fake } = await startedManager();
    const held = holdPublishes(fake);
    const published = fake.published.length;
    for (let i = 1; i <= 50; i++) fake.emit('wire', codeMessage(i));
    await flush();
    expect(fake.published.length - published).toBe(1);
    expect(fake.lastPublished.code).toBe(String(10_000_001));
    for (let i = 51; i <= 60; i++) fake.emit('wire', codeMessage(i));
    await held.answerNext();
    expect(fake.published.length - published).toBe(2);
    expect(fake.lastPublished.code).toBe(String(10_000_060));
    await held.answerNext();
    expect(fake.published.length - published).toBe(2);
    expect(held.most()).toBe(1);
    expect(held.open).toHaveLength(0);
  });

  it('a caller that waits goes on only once a publish with its change has been answered', async () => {
    const { m, fake } = await startedManager();
    const held = holdPublishes(fake);
    const done: string[] = [];
    void publish(m).then(() => done.push('first'));
    m.snapshot.notice = 'later change';
    void publish(m).then(() => done.push('second'));
    void publish(m).then(() => done.push('third'));
    await held.answerNext();
    // The first is answered; the others wait for the publish that carries the change.
    expect(done).toEqual(['first']);
    expect(fake.lastPublished.notice).toBe('later change');
    await held.answerNext();
    expect(done).toEqual(['first', 'second', 'third']);
  });

  it('loses nothing when a publish fails: the waiting one still goes out with the whole state, and no caller is left hanging', async () => {
    const { m, fake } = await startedManager();
    const held = holdPublishes(fake);
    const settled: string[] = [];
    fake.emit('wire', codeMessage(1));
    await flush();
    fake.emit('wire', codeMessage(2));
    fake.emit('wire', { type: 'pair.pending', request: null, reason: 'rejected' });
    void publish(m).then(
      () => settled.push('resolved'),
      () => settled.push('rejected'),
    );
    await held.failNext();
    expect(fake.lastPublished).toMatchObject({ code: String(10_000_002), notice: '配对请求已拒绝' });
    await held.failNext();
    expect(settled).toEqual(['resolved']);
    // Failed or not, the next change is published at once.
    fake.emit('wire', codeMessage(3));
    await flush();
    expect(fake.lastPublished.code).toBe(String(10_000_003));
    expect(held.open).toHaveLength(1);
  });
});
