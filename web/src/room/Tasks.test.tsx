import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Room, Task } from '../relay/room-records';
import { makeRoom, PEER, renderRoom, roomSnapshot, SELF, task, uid } from './panel.fixture';

const savedTz = process.env.TZ;
beforeEach(() => {
  process.env.TZ = 'Asia/Shanghai';
});
afterEach(() => {
  cleanup();
  process.env.TZ = savedTz;
});

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const maybe = (name: string) => screen.queryByRole('button', { name }) as HTMLButtonElement | null;
const type = (el: Element, value: string) => fireEvent.input(el, { target: { value } });
const byLabel = (label: string) => screen.getByLabelText(label) as HTMLTextAreaElement;
const fold = (c: Element) => c.querySelector<HTMLDetailsElement>('details.room-icebreaker')!;
const card = (c: Element) => c.querySelector<HTMLElement>('.room-task');
const withTasks = (tasks: Task[], extra: Partial<Room> = {}) => roomSnapshot(makeRoom({ tasks, ...extra }));

describe('icebreaker fold', () => {
  it('starts closed and lays out its start', () => {
    const { container, sent } = renderRoom(withTasks([]));
    const f = fold(container);
    expect(f.open).toBe(false);
    expect(f.querySelector('summary')!.textContent).toBe('让小助手帮忙破冰');
    expect(f.querySelector('h3')!.textContent).toBe('派小家伙跑一趟');
    expect(card(container)).toBeNull();
    expect(f.querySelector('.room-task-list')).toBeNull();
    fireEvent.click(button('找一段共同回忆，帮我开口'));
    expect(sent()).toEqual([{ op: 'ai.assist', purpose: 'recall' }]);
  });

  it('the recall button needs the AI to be available', () => {
    renderRoom(withTasks([], { peer: { chatAI: false, tasks: true } }));
    expect(button('找一段共同回忆，帮我开口').disabled).toBe(true);
  });

  it('opens while the partner’s invitation waits and closes when none does', () => {
    const { container, update } = renderRoom(withTasks([task(1, { mine: true, phase: 'pending' })]));
    expect(fold(container).open).toBe(false);
    update(withTasks([task(1, { mine: false, phase: 'pending' })]));
    expect(fold(container).open).toBe(true);
    update(withTasks([task(1, { mine: false, phase: 'active' })]));
    expect(fold(container).open).toBe(false);
  });

  it('starts closed again each time the chat tab is shown, open while invited', () => {
    const { container, update } = renderRoom(withTasks([]));
    const f = fold(container);
    f.open = true;
    fireEvent(f, new Event('toggle'));
    fireEvent.click(button('我们'));
    fireEvent.click(button('聊天'));
    expect(fold(container).open).toBe(false);
    update(withTasks([task(1, { mine: false, phase: 'pending' })]));
    fireEvent.click(button('我们'));
    fireEvent.click(button('聊天 · 新邀请'));
    expect(fold(container).open).toBe(true);
  });

  it('准备一个任务 sends the goal as typed and keeps it', () => {
    const { last } = renderRoom(withTasks([]));
    const goal = byLabel('这次想解决什么？');
    expect(goal.maxLength).toBe(500);
    expect(goal.placeholder).toBe('例如：我想重新开口，但不知道怎么表达歉意');
    expect(button('准备一个任务').disabled).toBe(true);
    type(goal, '  ');
    expect(button('准备一个任务').disabled).toBe(true);
    type(goal, ' 想道歉 ');
    fireEvent.click(button('准备一个任务'));
    expect(last()).toEqual({ op: 'task.create', goal: ' 想道歉 ' });
    expect(goal.value).toBe(' 想道歉 ');
  });

  it('lists the tasks, shows the first, and the selected one until it goes', () => {
    const tasks = [task(1, { mine: true, phase: 'draft', goal: '目标一' }), task(2, { mine: false, phase: 'active', goal: '目标二' })];
    const { container, update } = renderRoom(withTasks(tasks));
    const list = () => [...container.querySelectorAll('.room-task-list button')];
    expect(list().map((b) => b.textContent)).toEqual(['我的委托 · 准备委托', 'TA的邀请 · 交流中']);
    expect(list().map((b) => b.className)).toEqual(['selected', '']);
    expect(card(container)!.querySelector('.eyebrow')!.textContent).toBe('准备委托 · 3/14 09:05');
    fireEvent.click(list()[1]);
    expect(list().map((b) => b.className)).toEqual(['', 'selected']);
    expect(card(container)!.textContent).toContain('确认的任务目标：目标二');
    update(withTasks([tasks[0]]));
    expect(card(container)!.textContent).toContain('确认的任务目标：目标一');
    update(withTasks([]));
    expect(card(container)).toBeNull();
  });

  it('the task list still works while not connected', () => {
    const tasks = [task(1), task(2, { goal: '目标二' })];
    const { container } = renderRoom(roomSnapshot(makeRoom({ tasks }), { connected: false }));
    fireEvent.click(container.querySelectorAll('.room-task-list button')[1]);
    expect(card(container)!.textContent).toContain('目标二');
    expect(button('准备一个任务').disabled).toBe(true);
  });
});

describe('task card by phase', () => {
  const buttonsOf = (c: Element) => [...card(c)!.querySelectorAll('button')].map((b) => b.textContent);

  it('the partner’s pending invitation: accept, decline or end', () => {
    const { container, sent } = renderRoom(withTasks([task(1, { mine: false, phase: 'pending' })]));
    expect(buttonsOf(container)).toEqual(['愿意和小助手聊聊', '这次先不聊', '结束这次任务']);
    expect(card(container)!.textContent).toContain('接受任务后，才开始私聊。');
    fireEvent.click(button('愿意和小助手聊聊'));
    fireEvent.click(button('这次先不聊'));
    fireEvent.click(button('结束这次任务'));
    expect(sent()).toEqual([
      { op: 'task.respond', id: uid(1), accept: true },
      { op: 'task.respond', id: uid(1), accept: false },
      { op: 'task.close', id: uid(1) },
    ]);
  });

  it('my pending task: only the end button and no talk', () => {
    const { container } = renderRoom(withTasks([task(1, { mine: true, phase: 'pending' })]));
    expect(buttonsOf(container)).toEqual(['结束这次任务']);
    expect(card(container)!.textContent).toContain('接受任务后，才开始私聊。');
    expect(screen.queryByLabelText('只和小助手说')).toBeNull();
  });

  it('my draft while the partner takes no tasks: the invitation is off, the talk open', () => {
    const { container } = renderRoom(withTasks([task(1)], { peer: { chatAI: true, tasks: false } }));
    expect(button('确认目标，邀请TA').disabled).toBe(true);
    expect(card(container)!.textContent).toContain('TA尚未开启接收破冰任务。');
    expect(card(container)!.textContent).toContain('从你愿意说的部分开始。');
    expect(byLabel('只和小助手说')).toBeTruthy();
  });

  it('my draft: the goal editor invites with the goal as typed, after confirmation', () => {
    const { container, sent } = renderRoom(withTasks([task(1, { goal: '想道歉' })]));
    expect(card(container)!.textContent).not.toContain('TA尚未开启接收破冰任务。');
    const goal = byLabel('发给TA前，确认可以让TA看到的目标');
    expect(goal.value).toBe('想道歉');
    expect(goal.maxLength).toBe(500);
    fireEvent.click(button('确认目标，邀请TA'));
    expect(screen.getByRole('group', { name: '确认目标，邀请TA确认' }).textContent).toContain('这段目标会发给TA，对方可以决定是否接受。确认邀请？');
    type(goal, ' 想好好道歉 ');
    expect(maybe('确认')).toBeNull();
    fireEvent.click(button('确认目标，邀请TA'));
    fireEvent.click(button('确认'));
    expect(sent()).toEqual([{ op: 'task.invite', id: uid(1), goal: ' 想好好道歉 ' }]);
    type(goal, '   ');
    expect(button('确认目标，邀请TA').disabled).toBe(true);
  });

  it.each([
    ['busy', { busy: true }, true],
    ['the AI not configured', { aiReady: false }, true],
    ['the chat consent off', { mine: { chatAI: false, tasks: true }, peer: { chatAI: false, tasks: true } }, false],
  ])('和小助手聊聊 while %s: disabled %s', (_, extra, disabled) => {
    renderRoom(withTasks([task(1)], extra));
    type(byLabel('只和小助手说'), '发生了什么');
    expect(button('和小助手聊聊').disabled).toBe(disabled);
  });

  it('a talk goes out as typed and the box clears once my turn shows up', () => {
    const t = task(1);
    const { last, update } = renderRoom(withTasks([t]));
    const talk = byLabel('只和小助手说');
    expect(talk.maxLength).toBe(2000);
    expect(button('和小助手聊聊').disabled).toBe(true);
    type(talk, ' 昨天吵架了 ');
    fireEvent.click(button('和小助手聊聊'));
    expect(last()).toEqual({ op: 'task.talk', id: uid(1), text: ' 昨天吵架了 ' });
    update(withTasks([{ ...t, turns: [{ role: 'assistant', text: '昨天吵架了' }] }]));
    expect(talk.value).toBe(' 昨天吵架了 ');
    update(withTasks([{ ...t, turns: [{ role: 'user', text: '昨天吵架了' }, { role: 'assistant', text: '说说看' }] }]));
    expect(byLabel('只和小助手说').value).toBe('');
  });

  it('the private talk shows my turns and the assistant’s', () => {
    const { container } = renderRoom(withTasks([task(1, { turns: [{ role: 'user', text: '我' }, { role: 'assistant', text: '嗯' }] })]));
    const turns = [...card(container)!.querySelectorAll('.room-chat article')];
    expect(turns.map((a) => [a.className, a.querySelector('small')!.textContent])).toEqual([
      ['room-message mine', '我'],
      ['room-message assistant', '小助手 · AI'],
    ]);
    expect(screen.queryByRole('button', { name: '选作待转达草稿' })).toBeNull();
  });

  it('active: a long turn fills the share box with its first 500 units, sent after confirmation', () => {
    const long = '长'.repeat(1200);
    const { container, sent } = renderRoom(withTasks([task(1, { phase: 'active', turns: [{ role: 'assistant', text: long }] })]));
    expect(card(container)!.textContent).toContain('还没有转达内容。');
    fireEvent.click(button('选作待转达草稿'));
    const share = byLabel('准备转达的具体内容');
    expect(share.value).toBe('长'.repeat(500));
    type(share, '我想说对不起');
    fireEvent.click(button('确认转达这段话'));
    expect(screen.getByRole('group', { name: '确认转达这段话确认' }).textContent).toContain('确认把上方这段具体内容转达给另一方？');
    fireEvent.click(button('确认'));
    expect(sent()).toEqual([{ op: 'task.share', id: uid(1), text: '我想说对不起' }]);
    expect(share.value).toBe('我想说对不起');
  });

  it('active: shares name who passed them on', () => {
    const shares = [
      { from: SELF, text: '对不起' },
      { from: PEER, text: '没关系' },
    ];
    const { container } = renderRoom(withTasks([task(1, { phase: 'active', shares })]));
    const quotes = [...card(container)!.querySelectorAll('blockquote')];
    expect(quotes.map((q) => [q.querySelector('small')!.textContent, q.querySelector('p')!.textContent])).toEqual([
      ['我确认转达', '对不起'],
      ['TA确认转达', '没关系'],
    ]);
  });

  it('active: proposing a next step, and agreeing to the partner’s exact text', () => {
    const t = task(1, { phase: 'active' });
    const { container, sent, update } = renderRoom(withTasks([t]));
    const next = byLabel('提议下一步') as unknown as HTMLInputElement;
    expect(next.maxLength).toBe(300);
    expect(button('请对方确认小约定').disabled).toBe(true);
    type(next, ' 今晚九点聊 ');
    fireEvent.click(button('请对方确认小约定'));
    expect(sent().at(-1)).toEqual({ op: 'task.agree', id: uid(1), text: ' 今晚九点聊 ' });
    update(withTasks([{ ...t, proposal: { from: SELF, text: '今晚九点聊' } }]));
    expect(card(container)!.querySelector('.notice')!.textContent).toBe('待确认的小约定：今晚九点聊');
    expect(maybe('我也同意')).toBeNull();
    update(withTasks([{ ...t, proposal: { from: PEER, text: '明早散步 ' } }]));
    fireEvent.click(button('我也同意'));
    expect(sent().at(-1)).toEqual({ op: 'task.agree', id: uid(1), text: '明早散步 ' });
  });

  it('an agreed task shows the agreement and no end button', () => {
    const { container } = renderRoom(withTasks([task(1, { phase: 'agreed', agreement: '今晚九点聊' })]));
    expect(card(container)!.querySelector('p.notice')!.textContent).toBe('双方确认：今晚九点聊');
    expect(maybe('结束这次任务')).toBeNull();
    expect(maybe('请对方确认小约定')).toBeNull();
    expect(screen.queryByLabelText('只和小助手说')).toBeNull();
  });

  it.each(['declined', 'closed'] as const)('a %s task offers nothing', (phase) => {
    const { container } = renderRoom(withTasks([task(1, { phase, mine: false })]));
    expect(buttonsOf(container)).toEqual([]);
  });

  it('every sending control of an active task is off while not connected', () => {
    const t = task(1, { phase: 'active', mine: false, proposal: { from: PEER, text: '散步' }, turns: [{ role: 'user', text: '嗯' }] });
    renderRoom(roomSnapshot(makeRoom({ tasks: [t] }), { connected: false }));
    type(byLabel('只和小助手说'), '说');
    type(byLabel('准备转达的具体内容'), '转');
    type(byLabel('提议下一步'), '步');
    for (const name of ['和小助手聊聊', '确认转达这段话', '我也同意', '请对方确认小约定', '结束这次任务']) {
      expect(button(name).disabled).toBe(true);
    }
    expect(button('选作待转达草稿').disabled).toBe(false);
  });
});
