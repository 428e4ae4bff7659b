import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { useResetOn, type Change } from './reset-on';

afterEach(cleanup);

/** A view of the hook that records every value it rendered and hands out its setters. */
function harness(firstKey: string) {
  const seen: string[] = [];
  const setters: Array<(change: Change<string>) => void> = [];
  let starts = 0;
  function View({ k }: { k: string }) {
    const [value, set] = useResetOn(k, () => {
      starts++;
      return `start of ${k}`;
    });
    seen.push(value);
    setters.push(set);
    return <p>{value}</p>;
  }
  const view = render(<View k={firstKey} />);
  return {
    seen,
    starts: () => starts,
    shown: () => view.container.textContent,
    set: (change: Change<string>) => act(() => setters[setters.length - 1](change)),
    setterOf: (index: number) => setters[index],
    key: (k: string) => view.rerender(<View k={k} />),
  };
}

describe('a value that starts again on a key', () => {
  it('keeps what was set while the key stays', () => {
    const h = harness('a');
    h.set('typed');
    h.key('a');
    expect(h.shown()).toBe('typed');
    expect(h.starts()).toBe(1);
  });

  it('starts again in the very render that sees a new key', () => {
    const h = harness('a');
    h.set('typed');
    h.seen.length = 0;
    h.key('b');
    expect(h.seen).toEqual(['start of b']);
    expect(h.shown()).toBe('start of b');
  });

  it('starts again when an earlier key comes back', () => {
    const h = harness('a');
    h.set('typed');
    h.key('b');
    h.key('a');
    expect(h.shown()).toBe('start of a');
  });

  it('lets several changes in one handler all hold', () => {
    const h = harness('a');
    act(() => {
      const set = h.setterOf(0);
      set((v) => `${v}+1`);
      set((v) => `${v}+2`);
    });
    expect(h.shown()).toBe('start of a+1+2');
  });

  it('ignores a late change from a setter of an earlier key, even once that key is back', () => {
    const h = harness('a');
    const late = h.setterOf(0);
    h.key('b');
    act(() => late('stale'));
    expect(h.shown()).toBe('start of b');
    h.key('a');
    act(() => late('stale'));
    expect(h.shown()).toBe('start of a');
  });
});
