import { act, cleanup, fireEvent, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoredDay } from '../relay/records';
import type { Room, Suggestion } from '../relay/room-records';
import { PROPOSAL_WAIT_MS } from './SuggestionCard';
import { makeRoom, memory, PEER, renderRoom, roomSnapshot, SELF, T0, uid } from './panel.fixture';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'Date'] });
  vi.setSystemTime(T0);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const type = (el: Element, value: string) => fireEvent.input(el, { target: { value } });
const proposalBox = () => screen.getByPlaceholderText('例如：我们都喜欢清淡一点的晚餐') as HTMLTextAreaElement;
/** Lets the hand-off settle and the effects run. */
const settle = () => act(async () => undefined);

function openWe(room: Room, extra = {}) {
  const view = renderRoom(roomSnapshot(room, extra));
  fireEvent.click(button('我们'));
  return view;
}

const memorySuggestion = (text: string, sources = [uid(1)]): Suggestion => ({ kind: 'memory', text, sources });
const daySuggestion = (title: string, date: string): Suggestion => ({
  kind: 'day',
  day: { title, date, kind: 'anniversary', annual: true, remind: 3 },
  sources: [uid(4)],
});
const storedDay = (title: string, date: string, creator: string): StoredDay => ({
  id: uid(70),
  title,
  date,
  kind: 'anniversary',
  annual: true,
  remind: 3,
  accepted: false,
  creator,
});

describe('memories block', () => {
  it('shows its headings and asks the AI only while it is available', () => {
    const { container, sent } = openWe(makeRoom());
    const block = container.querySelector('.room-memories')!;
    expect([...block.querySelectorAll('h3')].map((h) => h.textContent)).toEqual(['记得你们的事', '我们都记得的小事']);
    fireEvent.click(button('整理喜好与约定'));
    fireEvent.click(button('提取纪念日'));
    expect(sent()).toEqual([
      { op: 'ai.assist', purpose: 'memory' },
      { op: 'ai.assist', purpose: 'dates' },
    ]);
  });

  it.each([
    ['busy', { busy: true }, {}],
    ['the partner has not consented', { peer: { chatAI: false, tasks: true } }, {}],
    ['the AI is not configured', { aiReady: false }, {}],
    ['not connected', {}, { connected: false }],
  ])('the AI buttons are off while %s', (_, room, snapshot) => {
    openWe(makeRoom(room), snapshot);
    expect(button('整理喜好与约定').disabled).toBe(true);
    expect(button('提取纪念日').disabled).toBe(true);
  });

  it('the AI buttons stay on when today’s quota is used up', () => {
    openWe(makeRoom({ quota: { used: 20, limit: 20 } }));
    expect(button('整理喜好与约定').disabled).toBe(false);
  });

  it('each memory shows its state and the actions that fit it', () => {
    const { container, sent } = openWe(
      makeRoom({ memories: [memory(1, '都爱清淡', PEER), memory(2, '周五看电影', SELF), memory(3, '一起养猫', PEER, true)] }),
    );
    const items = [...container.querySelectorAll('.room-memories > .room-memory')];
    expect(items.map((i) => i.querySelector('p')!.textContent)).toEqual(['都爱清淡', '周五看电影', '一起养猫']);
    expect(items.map((i) => i.querySelector('small')!.textContent)).toEqual(['TA邀请你确认', '等TA确认', '双方已确认']);
    expect(items.map((i) => [...i.querySelectorAll('button')].map((b) => b.textContent))).toEqual([['我也记得', '删除'], ['删除'], ['删除']]);
    fireEvent.click(within(items[0] as HTMLElement).getByRole('button', { name: '我也记得' }));
    expect(sent().at(-1)).toEqual({ op: 'memory.accept', id: uid(1) });
    fireEvent.click(within(items[2] as HTMLElement).getByRole('button', { name: '删除' }));
    expect(screen.getByRole('group', { name: '删除确认' }).textContent).toContain('删除这条共同记忆？');
    fireEvent.click(button('确认'));
    expect(sent().at(-1)).toEqual({ op: 'memory.delete', id: uid(3) });
  });

  it('memory buttons are off while not connected', () => {
    openWe(makeRoom({ memories: [memory(1, '都爱清淡', PEER)] }), { connected: false });
    expect(button('我也记得').disabled).toBe(true);
    expect(button('删除').disabled).toBe(true);
  });

  it('a proposal goes out as typed and the box clears once my memory with exactly that text shows up', () => {
    const { last, update } = openWe(makeRoom());
    expect(button('请TA一起确认').disabled).toBe(true);
    type(proposalBox(), '  ');
    expect(button('请TA一起确认').disabled).toBe(true);
    type(proposalBox(), ' 都爱清淡 ');
    fireEvent.click(button('请TA一起确认'));
    expect(last()).toEqual({ op: 'memory.propose', text: ' 都爱清淡 ' });
    update(roomSnapshot(makeRoom({ memories: [memory(1, '都爱清淡', PEER)] })));
    expect(proposalBox().value).toBe(' 都爱清淡 ');
    update(roomSnapshot(makeRoom({ memories: [memory(1, '都爱清淡', PEER), memory(2, '都爱清淡', SELF)] })));
    expect(proposalBox().value).toBe('');
  });

  it('typing the text of one of my memories leaves the box alone until that text is proposed', () => {
    // An input method commits "晚饭" on its way to "晚饭后散步".
    const { update } = openWe(makeRoom({ memories: [memory(1, '晚饭', SELF)] }));
    type(proposalBox(), '晚饭');
    expect(proposalBox().value).toBe('晚饭');
    update(roomSnapshot(makeRoom({ memories: [memory(1, '晚饭', SELF)] })));
    expect(proposalBox().value).toBe('晚饭');
    type(proposalBox(), '晚饭后散步');
    expect(proposalBox().value).toBe('晚饭后散步');
  });

  it('a memory of mine that was already there when I proposed its text does not count as the answer', () => {
    const { update } = openWe(makeRoom({ memories: [memory(1, '晚饭', SELF)] }));
    type(proposalBox(), '晚饭');
    fireEvent.click(button('请TA一起确认'));
    update(roomSnapshot(makeRoom({ memories: [memory(1, '晚饭', SELF)] })));
    expect(proposalBox().value).toBe('晚饭');
  });

  it('text typed after proposing stays when the proposal shows up; the next identical text is not cleared', () => {
    const { update } = openWe(makeRoom());
    type(proposalBox(), '周末爬山');
    fireEvent.click(button('请TA一起确认'));
    type(proposalBox(), '周末爬山，带水');
    update(roomSnapshot(makeRoom({ memories: [memory(3, '周末爬山', SELF)] })));
    expect(proposalBox().value).toBe('周末爬山，带水');
    type(proposalBox(), '周末爬山');
    update(roomSnapshot(makeRoom({ memories: [memory(3, '周末爬山', SELF)] })));
    expect(proposalBox().value).toBe('周末爬山');
  });
});

describe('AI suggestion cards', () => {
  it('none without suggestions', () => {
    const { container } = openWe(makeRoom());
    expect(container.querySelector('.suggestion')).toBeNull();
  });

  it('a source button locates its message in the chat tab’s search list', () => {
    const { container, sent } = openWe(makeRoom({ suggestions: [memorySuggestion('都爱清淡', [uid(1), uid(2), uid(3)])] }));
    const sources = screen.getAllByRole('button', { name: '查看来源' });
    expect(sources).toHaveLength(3);
    fireEvent.click(sources[2]);
    expect(sent()).toEqual([{ op: 'chat.locate', id: uid(3) }]);
    expect(container.querySelector('.room-tabs .selected')!.textContent).toBe('聊天');
    expect(button('回到聊天')).toBeTruthy();
    expect(screen.getByRole('log').textContent).toBe('还没有找到对应消息，或原消息已经删除、过期。');
  });

  it('a memory suggestion: edit, confirm, wait, then done once my memory shows up', async () => {
    const room = makeRoom({ suggestions: [memorySuggestion('都爱清淡')] });
    const { container, sent, update } = openWe(room);
    const card = container.querySelector('article.room-memory.suggestion')!;
    expect(card.querySelector('strong')!.textContent).toBe('AI建议 · 共同记忆');
    const box = screen.getByRole('textbox', { name: '修改AI建议' }) as HTMLInputElement;
    expect(box.value).toBe('都爱清淡');
    expect(box.maxLength).toBe(300);
    expect(screen.queryByLabelText('修改建议日期')).toBeNull();
    type(box, ' 都爱清淡的晚餐 ');
    fireEvent.click(button('核对好了，请TA确认'));
    expect(screen.getByRole('group', { name: '核对好了，请TA确认确认' }).textContent).toContain('把这段内容作为共同记忆提议发给TA？');
    fireEvent.click(button('确认'));
    await settle();
    expect(sent()).toEqual([{ op: 'memory.propose', text: ' 都爱清淡的晚餐 ' }]);
    expect(button('核对好了，请TA确认').disabled).toBe(true);
    update(roomSnapshot({ ...room, memories: [memory(5, '都爱清淡的晚餐', SELF)] }));
    await settle();
    expect(container.querySelector('.suggestion')).toBeNull();
    expect(screen.getByText('已提交，等待TA确认。').className).toBe('muted');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PROPOSAL_WAIT_MS * 2);
    });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('gives up 10 s after the last snapshot without the proposal, and can be confirmed again', async () => {
    const room = makeRoom({ suggestions: [memorySuggestion('都爱清淡')] });
    const { update, sent } = openWe(room);
    fireEvent.click(button('核对好了，请TA确认'));
    fireEvent.click(button('确认'));
    await settle();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PROPOSAL_WAIT_MS - 1000);
    });
    update(roomSnapshot({ ...room, memories: [memory(5, '别的', SELF)] }));
    await settle();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PROPOSAL_WAIT_MS - 1000);
    });
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(screen.getByRole('alert').textContent).toBe('暂未确认提交成功，请查看连接状态后重试。');
    expect(button('核对好了，请TA确认').disabled).toBe(false);
    fireEvent.click(button('核对好了，请TA确认'));
    fireEvent.click(button('确认'));
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(sent()).toHaveLength(2);
  });

  it('a failed hand-off ends the waiting at once', async () => {
    const view = renderRoom(roomSnapshot(makeRoom({ suggestions: [memorySuggestion('都爱清淡')] })), { sendFails: '无权限' });
    fireEvent.click(button('我们'));
    fireEvent.click(button('核对好了，请TA确认'));
    fireEvent.click(button('确认'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('提交未完成，请重试');
    expect(button('核对好了，请TA确认').disabled).toBe(false);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PROPOSAL_WAIT_MS * 2);
    });
    expect(screen.getByRole('alert').textContent).toBe('提交未完成，请重试');
    expect(view.sent()).toHaveLength(1);
  });

  it('editing the text while asking withdraws the question without sending', () => {
    const { sent } = openWe(makeRoom({ suggestions: [memorySuggestion('都爱清淡')] }));
    fireEvent.click(button('核对好了，请TA确认'));
    type(screen.getByRole('textbox', { name: '修改AI建议' }), '都爱清淡！');
    expect(screen.queryByRole('button', { name: '确认' })).toBeNull();
    expect(sent()).toEqual([]);
  });

  it.each([
    ['an impossible date', '纪念日', '2023-02-29'],
    ['a date before 1900', '纪念日', '1899-12-31'],
    ['a date after 2199', '纪念日', '2200-01-01'],
    ['a blank title', '   ', '2024-05-20'],
    ['no date', '纪念日', ''],
  ])('a day suggestion with %s cannot be confirmed', (_, title, date) => {
    openWe(makeRoom({ suggestions: [daySuggestion('在一起', '2024-05-20')] }));
    type(screen.getByRole('textbox', { name: '修改AI建议' }), title);
    type(screen.getByLabelText('修改建议日期'), date);
    expect(button('核对好了，请TA确认').disabled).toBe(true);
  });

  it('a day suggestion sends day.add with the trimmed title and waits for my day', async () => {
    const room = makeRoom({ suggestions: [daySuggestion('在一起', '2024-05-20')] });
    const { container, sent, update } = openWe(room);
    expect(container.querySelector('.suggestion strong')!.textContent).toBe('AI建议 · 共同日子');
    const box = screen.getByRole('textbox', { name: '修改AI建议' }) as HTMLInputElement;
    expect(box.maxLength).toBe(24);
    expect((screen.getByLabelText('修改建议日期') as HTMLInputElement).value).toBe('2024-05-20');
    type(box, ' 在一起纪念日 ');
    type(screen.getByLabelText('修改建议日期'), '2024-05-21');
    fireEvent.click(button('核对好了，请TA确认'));
    expect(screen.getByRole('group', { name: '核对好了，请TA确认确认' }).textContent).toContain('把这个日期作为共同日子提议发给TA？');
    fireEvent.click(button('确认'));
    await settle();
    expect(sent()).toEqual([
      { op: 'day.add', day: { title: '在一起纪念日', date: '2024-05-21', kind: 'anniversary', annual: true, remind: 3 } },
    ]);
    update(roomSnapshot(room, { days: [storedDay('在一起纪念日', '2024-05-20', SELF)] }));
    await settle();
    expect(screen.queryByText('已提交，等待TA确认。')).toBeNull();
    update(roomSnapshot(room, { days: [storedDay('在一起纪念日', '2024-05-21', PEER)] }));
    await settle();
    expect(screen.queryByText('已提交，等待TA确认。')).toBeNull();
    update(roomSnapshot(room, { days: [storedDay('在一起纪念日', '2024-05-21', SELF)] }));
    await settle();
    expect(screen.getByText('已提交，等待TA确认。')).toBeTruthy();
  });

  it('a card keeps its state while its suggestion stays, and goes with it', async () => {
    const first = memorySuggestion('都爱清淡');
    const second = memorySuggestion('周五看电影', [uid(2)]);
    const { container, update } = openWe(makeRoom({ suggestions: [first, second] }));
    fireEvent.click(screen.getAllByRole('button', { name: '核对好了，请TA确认' })[0]);
    fireEvent.click(button('确认'));
    await settle();
    update(roomSnapshot(makeRoom({ suggestions: [first, second], memories: [memory(5, '都爱清淡', SELF)] })));
    await settle();
    expect(screen.getByText('已提交，等待TA确认。')).toBeTruthy();
    expect(container.querySelectorAll('.suggestion')).toHaveLength(1);
    update(roomSnapshot(makeRoom({ suggestions: [second], memories: [memory(5, '都爱清淡', SELF)] })));
    expect(screen.queryByText('已提交，等待TA确认。')).toBeNull();
    expect((screen.getByRole('textbox', { name: '修改AI建议' }) as HTMLInputElement).value).toBe('周五看电影');
  });

  it('a card keeps its state when its suggestion comes back with its keys in another order', async () => {
    const first = memorySuggestion('都爱清淡');
    const { update } = openWe(makeRoom({ suggestions: [first] }));
    fireEvent.click(button('核对好了，请TA确认'));
    fireEvent.click(button('确认'));
    await settle();
    const reordered: Suggestion = { sources: [uid(1)], text: '都爱清淡', kind: 'memory' };
    update(roomSnapshot(makeRoom({ suggestions: [reordered], memories: [memory(5, '都爱清淡', SELF)] })));
    await settle();
    expect(screen.getByText('已提交，等待TA确认。')).toBeTruthy();
  });

  it('confirming is off while not connected', () => {
    openWe(makeRoom({ suggestions: [memorySuggestion('都爱清淡')] }), { connected: false });
    expect(button('核对好了，请TA确认').disabled).toBe(true);
  });
});
