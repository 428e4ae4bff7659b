import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmButton } from './ConfirmButton';

afterEach(cleanup);

function setup(props: { context?: string; disabled?: boolean } = {}) {
  const action = vi.fn();
  const ui = (p: { context?: string; disabled?: boolean }) => (
    <ConfirmButton label="删除" message="删除这条消息？" context={p.context} disabled={p.disabled ?? false} onConfirm={action} />
  );
  const view = render(ui(props));
  return { action, rerender: (p: { context?: string; disabled?: boolean }) => view.rerender(ui(p)) };
}

const ask = () => fireEvent.click(screen.getByRole('button', { name: '删除' }));
const asking = () => screen.queryByRole('group', { name: '删除确认' });

describe('confirm button', () => {
  it('asks in place, then runs the action once on 确认 and returns to rest', () => {
    const { action } = setup();
    ask();
    const group = asking()!;
    expect(group.className).toBe('notice confirm');
    expect(group.querySelector('p')!.textContent).toBe('删除这条消息？');
    expect(screen.queryByRole('button', { name: '删除' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '确认' }));
    expect(action).toHaveBeenCalledTimes(1);
    expect(asking()).toBeNull();
    expect(screen.getByRole('button', { name: '删除' })).toBeTruthy();
  });

  it('取消 returns to rest and never runs the action', () => {
    const { action } = setup();
    ask();
    fireEvent.click(screen.getByRole('button', { name: '取消' }));
    expect(asking()).toBeNull();
    expect(action).not.toHaveBeenCalled();
  });

  it('is disabled at rest by the flag', () => {
    setup({ disabled: true });
    expect((screen.getByRole('button', { name: '删除' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ['the context changes', { context: 'a' }, { context: 'ab' }],
    ['the flag turns on', { context: 'a', disabled: false }, { context: 'a', disabled: true }],
  ])('withdraws the question when %s', (_, before, after) => {
    const { action, rerender } = setup(before);
    ask();
    expect(asking()).not.toBeNull();
    rerender(after);
    expect(asking()).toBeNull();
    expect(action).not.toHaveBeenCalled();
  });

  it('keeps asking through a re-rendering with the same context and flag', () => {
    const { rerender } = setup({ context: 'a' });
    ask();
    rerender({ context: 'a' });
    expect(asking()).not.toBeNull();
  });
});
