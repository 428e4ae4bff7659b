import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MailScene, mailSceneRemaining } from './MailScene';

afterEach(cleanup);

const T0 = 1_700_000_000_000;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

const advance = (ms: number) => act(() => {
    vi.advanceTimersByTime(ms);
  });

describe('mail scene age window', () => {
  it.each([
    [0, 5000],
    [4900, 100],
    [5000, 0],
    [5001, null],
    [-1000, 6000],
    [Number.NaN, null],
  ])('an event %i ms old may show for %s ms', (age, remaining) => {
    expect(mailSceneRemaining({ id: 'a', at: T0 - age }, T0)).toBe(remaining);
  });

  it('shows nothing without an event', () => {
    expect(mailSceneRemaining(null, T0)).toBeNull();
    const { container } = render(<MailScene mode="receive" />);
    expect(container.innerHTML).toBe('');
  });

  it('an event 4,900 ms old shows for about 100 ms', () => {
    const { container } = render(<MailScene mode="receive" event={{ id: 'a', at: T0 - 4900, count: 1 }} />);
    const scene = container.querySelector('.mail-scene')!;
    expect(scene.getAttribute('class')).toBe('mail-scene mail-receive');
    expect(scene.getAttribute('role')).toBe('status');
    advance(99);
    expect(container.querySelector('.mail-scene')).not.toBeNull();
    advance(1);
    expect(container.querySelector('.mail-scene')).toBeNull();
  });

  it('an event 5,001 ms old never shows', () => {
    const { container } = render(<MailScene mode="receive" event={{ id: 'a', at: T0 - 5001 }} />);
    expect(container.querySelector('.mail-scene')).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('the same event again does not restart the scene; a new id does', () => {
    const { container, rerender } = render(<MailScene mode="receive" event={{ id: 'a', at: T0, count: 2 }} />);
    advance(3000);
    rerender(<MailScene mode="receive" event={{ id: 'a', at: T0, count: 2 }} />);
    advance(2000);
    expect(container.querySelector('.mail-scene')).toBeNull();
    rerender(<MailScene mode="receive" event={{ id: 'b', at: Date.now() - 1000, count: 3 }} />);
    expect(container.querySelector('.mail-caption')!.textContent).toBe('小信使送来心意啦 · 3 封');
    advance(3999);
    expect(container.querySelector('.mail-scene')).not.toBeNull();
    advance(1);
    expect(container.querySelector('.mail-scene')).toBeNull();
  });

  it('a new event replaces a showing one and the old hide timer is cancelled', () => {
    const { container, rerender } = render(<MailScene mode="receive" event={{ id: 'a', at: T0 }} />);
    advance(4000);
    rerender(<MailScene mode="receive" event={{ id: 'b', at: Date.now() }} />);
    advance(1500);
    expect(container.querySelector('.mail-scene')).not.toBeNull();
    expect(vi.getTimerCount()).toBe(1);
  });

  it('follows an injected clock', () => {
    const now = () => T0 + 10_000;
    const { container } = render(<MailScene mode="receive" event={{ id: 'a', at: T0 }} now={now} />);
    expect(container.querySelector('.mail-scene')).toBeNull();
  });

  it('removing the scene cancels its timer', () => {
    const { unmount } = render(<MailScene mode="send" event={{ id: 'a', at: T0 }} />);
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('mail scene content', () => {
  it.each([
    [1, '小信使送来心意啦'],
    [2, '小信使送来心意啦 · 2 封'],
    [undefined, '小信使送来心意啦'],
  ])('receive with count %s reads %s', (count, caption) => {
    const { container } = render(<MailScene mode="receive" event={{ id: 'a', at: T0, count }} />);
    const scene = container.querySelector('.mail-scene')!;
    expect([...scene.children].map((c) => c.getAttribute('class'))).toEqual(['cupid-courier', 'flying-letter', 'mail-caption']);
    expect(scene.querySelector('.flying-letter')!.textContent).toBe('♡');
    expect(scene.querySelector('.mail-caption')!.textContent).toBe(caption);
    expect(scene.querySelector('.cupid-courier')!.getAttribute('aria-label')).toBe('爱心小信使');
  });

  it('send mode shows the posting figure first; without a profile the default cloud figure', () => {
    const { container } = render(<MailScene mode="send" event={{ id: 'a', at: T0 }} />);
    const scene = container.querySelector('.mail-scene')!;
    expect(scene.getAttribute('class')).toBe('mail-scene mail-send');
    expect([...scene.children].map((c) => c.getAttribute('class'))).toEqual(['posting-pet', 'cupid-courier', 'flying-letter', 'mail-caption']);
    expect(scene.querySelector('.posting-pet .pet-art')!.getAttribute('class')).toBe('pet-art idle mood-normal activity-free');
    expect(scene.querySelector('.flying-letter')!.textContent).toBe('✉');
    expect(scene.querySelector('.mail-caption')!.textContent).toBe('折好心意，交给小信使');
  });

  it('send mode draws the sender’s own character', () => {
    const { container } = render(<MailScene mode="send" event={{ id: 'a', at: T0 }} profile={{ avatar: 'cool-cat' }} />);
    expect(container.querySelector('.posting-pet .cool-cat')).not.toBeNull();
  });
});
