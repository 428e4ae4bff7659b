import { act, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PLACEHOLDER_SERVER, initialSnapshot } from './snapshot';
import type { Snapshot } from './snapshot';
import { SNAPSHOTS_PER_SECOND, SNAPSHOT_BURST, startingSnapshot, subscribeSnapshot, useSnapshot } from './subscription';
import type { SubscriptionDeps } from './subscription';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise<void>((r) => setTimeout(r, 0));

/** A stand-in for the window shell whose listen and get_snapshot settle when the test says. */
function fakeShell() {
  const calls: string[] = [];
  const listening = deferred<void>();
  const answer = deferred<unknown>();
  let handler: ((payload: unknown) => void) | undefined;
  const deps: SubscriptionDeps = {
    insideShell: true,
    search: '',
    startedAt: 1,
    listen: async (event, h) => {
      calls.push(`listen ${event}`);
      await listening.promise;
      handler = h;
      return () => calls.push('unlisten');
    },
    invoke: async (cmd, args) => {
      calls.push(`invoke ${cmd} ${JSON.stringify(args)}`);
      return answer.promise;
    },
  };
  return {
    calls,
    deps,
    listening,
    answer,
    // Delivers an event even after unlisten, as one already on its way would be.
    publish: (payload: unknown) => handler?.(payload),
  };
}

const snap = (server: string, extra: Partial<Snapshot> = {}): Snapshot => ({ ...initialSnapshot(server), ...extra });

describe('snapshot subscription inside the shell', () => {
  it('listens first and asks get_snapshot once, only when the listener is in place', async () => {
    const shell = fakeShell();
    const sub = subscribeSnapshot(() => {}, shell.deps);
    await flush();
    expect(shell.calls).toEqual(['listen snapshot']);
    shell.listening.resolve();
    await flush();
    expect(shell.calls).toEqual(['listen snapshot', 'invoke get_snapshot {}']);
    shell.answer.resolve(null);
    await sub.ready;
    expect(shell.calls).toHaveLength(2);
  });

  it('keeps the initial snapshot while nothing has been published', async () => {
    const shell = fakeShell();
    const seen: Snapshot[] = [];
    const sub = subscribeSnapshot((s) => seen.push(s), shell.deps);
    shell.listening.resolve();
    shell.answer.resolve(null);
    await sub.ready;
    expect(sub.current()).toStrictEqual(initialSnapshot(PLACEHOLDER_SERVER));
    expect(seen).toEqual([]);
  });

  it('takes the answer of get_snapshot whole', async () => {
    const shell = fakeShell();
    const seen: Snapshot[] = [];
    const sub = subscribeSnapshot((s) => seen.push(s), shell.deps);
    const published = snap('https://a.example', { connected: true, notice: 'hi' });
    shell.listening.resolve();
    shell.answer.resolve(published);
    await sub.ready;
    expect(sub.current()).toBe(published);
    expect(seen).toEqual([published]);
  });

  it('replaces the state whole on every event, without merging', async () => {
    const shell = fakeShell();
    const sub = subscribeSnapshot(() => {}, shell.deps);
    shell.listening.resolve();
    shell.answer.resolve(snap('https://a.example', { error: 'old', paired: { id: 'p', peerId: 'q' } }));
    await sub.ready;
    const next = snap('https://b.example', { connecting: true });
    shell.publish(next);
    expect(sub.current()).toBe(next);
    expect(sub.current().error).toBeUndefined();
    expect(sub.current().paired).toBeUndefined();
  });

  it('misses no publish between listening and the answer, and an older answer does not undo it', async () => {
    const shell = fakeShell();
    const sub = subscribeSnapshot(() => {}, shell.deps);
    shell.listening.resolve();
    await flush();
    const newer = snap('https://new.example');
    shell.publish(newer);
    shell.answer.resolve(snap('https://old.example'));
    await sub.ready;
    expect(sub.current()).toBe(newer);
    const later = snap('https://later.example');
    shell.publish(later);
    expect(sub.current()).toBe(later);
  });

  it('ignores events and a late answer after unsubscribing, and stops listening once', async () => {
    const shell = fakeShell();
    const seen: Snapshot[] = [];
    const sub = subscribeSnapshot((s) => seen.push(s), shell.deps);
    shell.listening.resolve();
    await flush();
    sub.unsubscribe();
    sub.unsubscribe();
    expect(shell.calls.filter((c) => c === 'unlisten')).toHaveLength(1);
    shell.publish(snap('https://event.example'));
    shell.answer.resolve(snap('https://answer.example'));
    await sub.ready;
    expect(seen).toEqual([]);
    expect(sub.current().server).toBe(PLACEHOLDER_SERVER);
  });

  it('unsubscribing before the listener is in place stops it at once and asks nothing', async () => {
    const shell = fakeShell();
    const sub = subscribeSnapshot(() => {}, shell.deps);
    sub.unsubscribe();
    shell.listening.resolve();
    await sub.ready;
    expect(shell.calls).toEqual(['listen snapshot', 'unlisten']);
  });

  const changes: Array<[string, (s: Snapshot) => void]> = [
    ['a top-level value', (s) => (s.connected = false)],
    ['a field added', (s) => (s.notice = 'hi')],
    ['a field removed', (s) => delete s.error],
    ['a nested value', (s) => (s.receipts.a = 'shown')],
    ['an entry added to a list', (s) => s.receiptOrder.push('b')],
    ['the order of a list', (s) => s.receiptOrder.reverse()],
  ];
  it.each(changes)('passes over an unchanged snapshot, but hands on one where %s changed', async (_, change) => {
    const shell = fakeShell();
    const seen: Snapshot[] = [];
    const sub = subscribeSnapshot((s) => seen.push(s), shell.deps);
    const first = snap('https://a.example', {
      connected: true,
      error: 'x',
      receipts: { a: 'sending', c: 'stored' },
      receiptOrder: ['a', 'c'],
    });
    shell.listening.resolve();
    shell.answer.resolve(first);
    await sub.ready;
    // The manager publishes after relay messages that change nothing: the view is not rendered again.
    shell.publish(structuredClone(first));
    expect(seen).toEqual([first]);
    expect(sub.current()).toBe(first);
    const next = structuredClone(first);
    change(next);
    shell.publish(next);
    expect(seen).toEqual([first, next]);
    expect(sub.current()).toBe(next);
  });

  describe('under a flood of snapshots', () => {
    afterEach(() => {
      vi.useRealTimers();
    });

    const flooded = async () => {
      vi.useFakeTimers({ now: 1_000_000 });
      const shell = fakeShell();
      const seen: string[] = [];
      const sub = subscribeSnapshot((s) => seen.push(s.code ?? ''), shell.deps);
      shell.listening.resolve();
      shell.answer.resolve(null);
      await sub.ready;
      return { shell, seen, sub, code: (i: number) => snap('https://a.example', { code: String(10_000_000 + i) }) };
    };

    it.each([1, SNAPSHOT_BURST, SNAPSHOT_BURST + 1, 2_000])(
      '%i snapshots at once: the view ends on the last of them, rendering a bounded number',
      async (n) => {
        const { shell, seen, sub, code } = await flooded();
        for (let i = 1; i <= n; i++) shell.publish(code(i));
        // What the page holds is always the newest, whether shown yet or not.
        expect(sub.current().code).toBe(String(10_000_000 + n));
        expect(seen).toHaveLength(Math.min(n, SNAPSHOT_BURST));
        await vi.advanceTimersByTimeAsync(1_000);
        expect(seen.at(-1)).toBe(String(10_000_000 + n));
        expect(seen.length).toBeLessThanOrEqual(Math.min(n, SNAPSHOT_BURST + 1));
        sub.unsubscribe();
      },
    );

    it('a steady flood is shown at most at the set rate, and the last one always comes', async () => {
      const { shell, seen, sub, code } = await flooded();
      let i = 0;
      // 3,000 a second for 10 seconds.
      for (let ms = 0; ms < 10_000; ms++) {
        for (let k = 0; k < 3; k++) shell.publish(code(++i));
        await vi.advanceTimersByTimeAsync(1);
      }
      expect(seen.length).toBeLessThanOrEqual(SNAPSHOT_BURST + 10 * SNAPSHOTS_PER_SECOND + 1);
      expect(seen.length).toBeGreaterThanOrEqual(10 * SNAPSHOTS_PER_SECOND - 1);
      await vi.advanceTimersByTimeAsync(1_000);
      expect(seen.at(-1)).toBe(String(10_000_000 + i));
      // Once the flood has passed, the view takes each snapshot at once again.
      await vi.advanceTimersByTimeAsync(5_000);
      const before = seen.length;
      shell.publish(code(++i));
      expect(seen).toHaveLength(before + 1);
      sub.unsubscribe();
    });

    it('nothing waiting is shown after unsubscribing', async () => {
      const { shell, seen, sub, code } = await flooded();
      for (let i = 1; i <= SNAPSHOT_BURST + 5; i++) shell.publish(code(i));
      sub.unsubscribe();
      await vi.advanceTimersByTimeAsync(1_000);
      expect(seen).toHaveLength(SNAPSHOT_BURST);
      expect(vi.getTimerCount()).toBe(0);
    });
  });

  it('ignores a payload that is no snapshot object', async () => {
    const shell = fakeShell();
    const sub = subscribeSnapshot(() => {}, shell.deps);
    shell.listening.resolve();
    shell.answer.resolve(snap('https://a.example'));
    await sub.ready;
    for (const bad of [null, 'x', 3, []]) shell.publish(bad);
    expect(sub.current().server).toBe('https://a.example');
  });

  it('reports a failing native call through ready, but not after unsubscribing', async () => {
    const failing = { ...fakeShell().deps, listen: () => Promise.reject(new Error('no bridge')) };
    await expect(subscribeSnapshot(() => {}, failing).ready).rejects.toThrow('no bridge');

    const shell = fakeShell();
    const sub = subscribeSnapshot(() => {}, shell.deps);
    shell.listening.resolve();
    await flush();
    sub.unsubscribe();
    shell.answer.reject('此窗口无权限');
    await expect(sub.ready).resolves.toBeUndefined();
  });

  it('ignores the preview query inside the shell', () => {
    expect(startingSnapshot({ insideShell: true, search: '?preview=companion', startedAt: 1 })).toStrictEqual(
      initialSnapshot(null),
    );
  });
});

describe('snapshot subscription in the browser preview', () => {
  const outside = (search: string) => {
    const calls: string[] = [];
    const deps: SubscriptionDeps = {
      insideShell: false,
      search,
      startedAt: 42,
      listen: async (event) => {
        calls.push(`listen ${event}`);
        return () => {};
      },
      invoke: async (cmd) => {
        calls.push(`invoke ${cmd}`);
        return null;
      },
    };
    return { calls, deps };
  };

  it.each([
    ['', false, undefined],
    ['?preview=other', false, undefined],
    ['?preview=Companion', false, undefined],
    ['?preview=companion', true, 'cloud'],
    ['?preview=companion&avatar=cool-cat', true, 'cool-cat'],
    ['?preview=companion&avatar=Cool-Cat', true, 'cloud'],
    ['?preview=companion&avatar=cool-cat&avatar=cloud', true, 'cool-cat'],
    ['?preview=x&preview=companion', false, undefined],
  ])('%s: demo %s, partner %s, and no native call', async (search, demo, avatar) => {
    const { calls, deps } = outside(search);
    const sub = subscribeSnapshot(() => {}, deps);
    await sub.ready;
    await flush();
    expect(calls).toEqual([]);
    expect(sub.current().paired !== undefined).toBe(demo);
    expect(sub.current().peerProfile?.avatar).toBe(avatar);
    expect(sub.current().server).toBe(PLACEHOLDER_SERVER);
    if (demo) expect(sub.current().game?.at).toBe(42);
    sub.unsubscribe();
  });
});

describe('useSnapshot', () => {
  afterEach(() => document.body.replaceChildren());

  function Probe({ deps }: { deps: Partial<SubscriptionDeps> }) {
    const s = useSnapshot(deps);
    return <p>{`${s.server} ${s.connected ? 'on' : 'off'} ${s.paired ? 'paired' : 'alone'}`}</p>;
  }

  it('renders each arrival and stops listening when the view goes away', async () => {
    const shell = fakeShell();
    const view = render(<Probe deps={shell.deps} />);
    expect(view.container.textContent).toBe(`${PLACEHOLDER_SERVER} off alone`);
    await act(async () => {
      shell.listening.resolve();
      shell.answer.resolve(snap('https://a.example', { connected: true }));
      await flush();
    });
    expect(view.container.textContent).toBe('https://a.example on alone');
    await act(() => shell.publish(snap('https://b.example')));
    expect(view.container.textContent).toBe('https://b.example off alone');
    view.unmount();
    expect(shell.calls).toContain('unlisten');
  });

  it('hands the view the parts of each arrival that did not change as the ones it already has', async () => {
    const shell = fakeShell();
    const seen: Snapshot[] = [];
    function Keeper() {
      seen.push(useSnapshot(shell.deps));
      return null;
    }
    render(<Keeper />);
    const first = snap('https://a.example', { connected: true, paired: { id: 'p', peerId: 'q' }, code: '11112222' });
    await act(async () => {
      shell.listening.resolve();
      shell.answer.resolve(first);
      await flush();
    });
    // A fresh copy, as every publish is parsed anew.
    await act(() => shell.publish({ ...structuredClone(first), code: '33334444' }));
    const [before, after] = seen.slice(-2);
    expect(after.code).toBe('33334444');
    expect(after).not.toBe(before);
    expect(after.paired).toBe(before.paired);
    expect(after.actions).toBe(before.actions);
    expect(after.receipts).toBe(before.receipts);
  });

  it('shows the demo in the browser preview', () => {
    const view = render(
      <Probe deps={{ insideShell: false, search: '?preview=companion', startedAt: 1 }} />,
    );
    expect(view.container.textContent).toBe(`${PLACEHOLDER_SERVER} off paired`);
  });
});
