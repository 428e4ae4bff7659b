import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PetTheatre } from './PetTheatre';
import { pageTimers } from './timers';

afterEach(cleanup);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function state(container: Element) {
  const box = container.querySelector('.pet-theatre')!;
  const art = box.querySelector('.pet-art')!;
  return {
    classes: box.getAttribute('class'),
    drawn: art.getAttribute('aria-label')!.split(' · ')[1],
    caption: box.querySelector('.theatre-caption')?.textContent ?? null,
    hearts: box.querySelector('.hug-hearts') ? [...box.querySelectorAll('.hug-hearts span')].map((s) => s.textContent).join('') : null,
  };
}

const advance = (ms: number) => act(() => {
    vi.advanceTimersByTime(ms);
  });

describe('pet theatre phases', () => {
  const hug = (pose: string) => [
    [0, `pet-theatre theatre-${pose} phase-0`, 'idle', '先张开双手', '♡♥♡'],
    [599, `pet-theatre theatre-${pose} phase-0`, 'idle', '先张开双手', '♡♥♡'],
    [600, `pet-theatre theatre-${pose} phase-1`, pose, '抱紧一点，再紧一点', '♡♥♡'],
    [3599, `pet-theatre theatre-${pose} phase-1`, pose, '抱紧一点，再紧一点', '♡♥♡'],
    [3600, `pet-theatre theatre-${pose} phase-2`, 'idle', '再抱一小会儿', '♡♥♡'],
    [5199, `pet-theatre theatre-${pose} phase-2`, 'idle', '再抱一小会儿', '♡♥♡'],
    [5200, `pet-theatre theatre-${pose} phase-3`, 'idle', null, null],
    [60000, `pet-theatre theatre-${pose} phase-3`, 'idle', null, null],
  ];
  const table: Record<string, Array<Array<number | string | null>>> = {
    hug: hug('hug'),
    hug_back: hug('hug_back'),
    pat: [
      [0, 'pet-theatre theatre-pat phase-0', 'idle', '手伸过来啦', null],
      [600, 'pet-theatre theatre-pat phase-1', 'pat', '轻轻摸摸，辛苦了', null],
      [3600, 'pet-theatre theatre-pat phase-2', 'idle', '再蹭一下你的手', null],
      [5200, 'pet-theatre theatre-pat phase-3', 'idle', null, null],
    ],
    water: [
      [0, 'pet-theatre theatre-water phase-0', 'water', null, null],
      [6000, 'pet-theatre theatre-water phase-0', 'water', null, null],
    ],
    idle: [[0, 'pet-theatre theatre-idle phase-0', 'idle', null, null]],
  };

  it.each(Object.keys(table))('%s plays its phases at 600, 3,600 and 5,200 ms', (pose) => {
    const { container } = render(<PetTheatre pose={pose} />);
    let at = 0;
    for (const [ms, classes, drawn, caption, hearts] of table[pose]) {
      advance((ms as number) - at);
      at = ms as number;
      expect(state(container)).toEqual({ classes, drawn, caption, hearts });
    }
  });

  it('adds large to the box and the drawing', () => {
    const { container } = render(<PetTheatre pose="idle" large />);
    expect(container.querySelector('.pet-theatre')!.getAttribute('class')).toBe('pet-theatre theatre-idle phase-0 large');
    expect(container.querySelector('.pet-art')!.getAttribute('class')).toContain('large');
  });

  it('giving the same pose again does not restart the performance', () => {
    const { container, rerender } = render(<PetTheatre pose="hug" />);
    advance(2000);
    rerender(<PetTheatre pose="hug" profile={{ mood: 'happy' }} />);
    expect(state(container).classes).toContain('phase-1');
    advance(1600);
    expect(state(container).classes).toContain('phase-2');
  });

  it('a new timers object from the caller does not restart the performance', () => {
    const { container, rerender } = render(<PetTheatre pose="pat" timers={{ ...pageTimers }} />);
    advance(700);
    rerender(<PetTheatre pose="pat" timers={{ ...pageTimers }} />);
    expect(state(container).classes).toBe('pet-theatre theatre-pat phase-1');
    expect(vi.getTimerCount()).toBe(2);
  });

  it('a new pose drops to phase 0 at once and the old timers never fire', () => {
    const { container, rerender } = render(<PetTheatre pose="hug" />);
    advance(2000);
    rerender(<PetTheatre pose="pat" />);
    expect(state(container)).toMatchObject({ classes: 'pet-theatre theatre-pat phase-0', caption: '手伸过来啦' });
    // the hug's 3,600 ms timer would fire here
    advance(1600);
    expect(state(container).classes).toBe('pet-theatre theatre-pat phase-1');
    rerender(<PetTheatre pose="water" />);
    advance(10000);
    expect(state(container)).toEqual({ classes: 'pet-theatre theatre-water phase-0', drawn: 'water', caption: null, hearts: null });
  });

  it('removing the theatre cancels its timers', () => {
    const { unmount } = render(<PetTheatre pose="pat" />);
    expect(vi.getTimerCount()).toBe(3);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('runs on injected timers', () => {
    const pending: Array<{ fn: () => void; ms: number }> = [];
    const timers = {
      setTimeout: (fn: () => void, ms: number) => pending.push({ fn, ms }),
      clearTimeout: () => undefined,
      setInterval: () => 0,
      clearInterval: () => undefined,
    };
    const { container } = render(<PetTheatre pose="hug" timers={timers} />);
    expect(pending.map((p) => p.ms)).toEqual([600, 3600, 5200]);
    act(() => pending[1].fn());
    expect(state(container).classes).toContain('phase-2');
  });
});
