import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell, live, paired, renderPanel, settle } from '../panel/shell.fixture';
import type { RoomPanelProps } from '../panel/section-props';
import { panelSlots } from '../panel/slots';
import type { Action } from '../relay/records';
import type { Snapshot } from '../relay/snapshot';
import { quietRoom } from '../room/room.fixture';
import { memoryStorage } from './storage.fixture';
import { withUnhandledRejections } from '../rejections.fixture';

const SERVER = 'https://r.example';
const NOTE_KEY = `note:${SERVER}:pair-1:default`;
const DRAWING_KEY = `drawing:${SERVER}:pair-1:default`;
const SENT_ID = '00000001-aaaa-4bbb-8ccc-dddddddddddd';

const room = quietRoom();

/** The room panel as far as letters go: it shows the block only while there is a room. */
const sections = {
  ...panelSlots,
  StatusEditor: () => null,
  Settings: () => null,
  RoomPanel: (p: RoomPanelProps) => <section id="room">{p.snapshot.room && p.letters}</section>,
};

const T0 = new Date(2024, 2, 14, 8, 30).getTime();
const uid = (n: number) => `${String(n).padStart(8, '0')}-1111-4111-8111-111111111111`;
const action = (n: number, kind: Action['kind'], extra: Partial<Action> = {}): Action => ({
  id: uid(n),
  pairId: 'pair-1',
  kind,
  at: T0,
  expires: new Date(2024, 2, 21, 9, 5).getTime(),
  ...extra,
});

let storage: ReturnType<typeof memoryStorage>;
let scrolled: Array<{ el: Element; options: unknown }>;
const originalScroll = Element.prototype.scrollIntoView;
beforeEach(() => {
  storage = memoryStorage();
  vi.stubGlobal('localStorage', storage);
  scrolled = [];
  Element.prototype.scrollIntoView = function (this: Element, options?: unknown) {
    scrolled.push({ el: this, options });
  };
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  Element.prototype.scrollIntoView = originalScroll;
});

const state = (extra: Partial<Snapshot> = {}) => live({ room, ...extra });

async function open(published: Snapshot = state(), profile = 'default') {
  const shell = fakeShell({ published, nativeInfo: { profile, interactive: false } });
  const view = await renderPanel(shell, sections);
  return { shell, view, publish: (s: Snapshot) => shell.emit('snapshot', s) };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = () => screen.getByRole('textbox', { name: '小纸条内容' }) as HTMLTextAreaElement;
const type = (text: string) => fireEvent.input(field(), { target: { value: text } });
const heading = () => document.querySelector('.letters .composer h2')!.textContent;
const tab = (name: string) => screen.getByRole('tab', { name });

describe('note composer', () => {
  it('starts with the heading, the text tab and an empty counter', async () => {
    await open();
    expect(heading()).toBe('寄一点心意');
    expect(screen.getByRole('tablist', { name: '心意类型' })).toBeTruthy();
    expect(tab('写纸条').getAttribute('aria-selected')).toBe('true');
    expect(tab('画一画').getAttribute('aria-selected')).toBe('false');
    expect(field().placeholder).toBe('忙完记得喝水，也记得想我。');
    expect(document.querySelector('.counter')!.textContent).toBe('0 / 120');
    expect(button('送出去 ↗').disabled).toBe(true);
  });

  it.each([
    ['120 letters', 'a'.repeat(120), '120 / 120', false, true],
    ['121 letters', 'a'.repeat(121), '121 / 120', true, false],
    ['120 emoji', '😀'.repeat(120), '120 / 120', false, true],
    ['spaces and line breaks', '  \n \n ', '6 / 120', false, false],
  ])('%s: counter %s, over %s, sendable %s', async (_, text, counter, over, sendable) => {
    await open();
    type(text);
    const el = document.querySelector('.counter')!;
    expect(el.textContent).toBe(counter);
    expect(el.classList.contains('over')).toBe(over);
    expect(button('送出去 ↗').disabled).toBe(!sendable);
  });

  it('sends the note as typed, with a fresh id, and waits for its receipt', async () => {
    const { shell } = await open();
    type('  忙完了吗？\n');
    fireEvent.click(button('送出去 ↗'));
    expect(shell.sent).toEqual([{ op: 'action.send', id: SENT_ID, kind: 'note', text: '  忙完了吗？\n' }]);
    expect(button('送出去 ↗').disabled).toBe(true);
    type('又写了一句');
    expect(field().value).toBe('又写了一句');
    fireEvent.click(button('送出去 ↗'));
    expect(shell.sent).toHaveLength(1);
  });

  it.each([
    ['not connected', { connected: false }],
    ['not paired', { paired: undefined }],
  ])('cannot send while %s', async (_, extra) => {
    await open(state(extra));
    if ('paired' in extra) {
      expect(screen.queryByRole('textbox', { name: '小纸条内容' })).toBeNull();
      return;
    }
    type('你好');
    expect(button('送出去 ↗').disabled).toBe(true);
  });

  it.each(['stored', 'accepted', 'received', 'shown'] as const)('a receipt %s empties the draft, also what was typed meanwhile', async (phase) => {
    const { publish } = await open();
    type('第一句');
    fireEvent.click(button('送出去 ↗'));
    type('第一句，又补一句');
    await publish(state({ receipts: { [SENT_ID]: 'sending' }, receiptOrder: [SENT_ID] }));
    expect(field().value).toBe('第一句，又补一句');
    await publish(state({ receipts: { [SENT_ID]: phase }, receiptOrder: [SENT_ID] }));
    expect(field().value).toBe('');
    expect(storage.items.has(NOTE_KEY)).toBe(false);
    type('下一张');
    expect(button('送出去 ↗').disabled).toBe(false);
  });

  it('a failed receipt keeps the draft and the reply target and lets it go again', async () => {
    const note = action(1, 'note', { text: '晚饭吃了吗' });
    const { shell, publish } = await open(state({ actions: [note], reads: [note.id] }));
    fireEvent.click(button('回复纸条'));
    type('吃啦');
    fireEvent.click(button('送出去 ↗'));
    await publish(state({ actions: [note], reads: [note.id], receipts: { [SENT_ID]: 'failed' }, receiptOrder: [SENT_ID] }));
    expect(field().value).toBe('吃啦');
    expect(storage.items.get(NOTE_KEY)).toBe('吃啦');
    expect(heading()).toBe('回一张纸条');
    fireEvent.click(button('送出去 ↗'));
    expect(shell.sent.map((m) => m.replyTo)).toEqual([note.id, note.id]);
  });

  it('a sender that fails lets the note go again at once', () =>
    withUnhandledRejections(async (rejections) => {
      const shell = fakeShell({ published: state(), sendFails: '无权限' });
      await renderPanel(shell, sections);
      type('在吗');
      fireEvent.click(button('送出去 ↗'));
      await act(() => rejections.reported());
      expect(button('送出去 ↗').disabled).toBe(false);
      expect(field().value).toBe('在吗');
      expect(rejections.reasons).toContain('无权限');
    }));
});

describe('note drafts', () => {
  it('are written on every change and come back after a restart', async () => {
    const first = await open();
    type('明');
    expect(storage.items.get(NOTE_KEY)).toBe('明');
    type('明天见');
    expect(storage.items.get(NOTE_KEY)).toBe('明天见');
    first.view.unmount();
    await open();
    expect(field().value).toBe('明天见');
  });

  it('belong to one profile', async () => {
    storage.items.set(NOTE_KEY, '给默认身份');
    await open(state(), 'qa-b');
    expect(field().value).toBe('');
    type('给 qa-b');
    expect(storage.items.get(`note:${SERVER}:pair-1:qa-b`)).toBe('给 qa-b');
    expect(storage.items.get(NOTE_KEY)).toBe('给默认身份');
  });

  it('work in memory when storage fails', async () => {
    storage.items.set(NOTE_KEY, '读不到');
    storage.failing = true;
    const { shell } = await open();
    expect(field().value).toBe('');
    type('照样能写');
    expect(field().value).toBe('照样能写');
    fireEvent.click(button('送出去 ↗'));
    expect(shell.sent).toHaveLength(1);
  });

  it('outlive the letters block while the room panel hides it', async () => {
    const note = action(1, 'note', { text: '想你' });
    const { publish } = await open(state({ actions: [note], reads: [note.id] }));
    fireEvent.click(button('回复纸条'));
    type('我也是');
    fireEvent.click(button('送出去 ↗'));
    await publish(state({ room: undefined, actions: [note], reads: [note.id] }));
    expect(screen.queryByRole('textbox', { name: '小纸条内容' })).toBeNull();
    await publish(state({ actions: [note], reads: [note.id] }));
    expect(field().value).toBe('我也是');
    expect(heading()).toBe('回一张纸条');
    expect(button('送出去 ↗').disabled).toBe(true);
  });

  it('of the previous pair are removed when the pairing changes, and the new pair loads its own', async () => {
    const other = { id: 'pair-2', peerId: 'peer-2' };
    storage.items.set(`note:${SERVER}:pair-2:default`, '给新的人');
    const { publish } = await open();
    expect(storage.items.size).toBe(1);
    type('旧纸条');
    fireEvent.click(tab('画一画'));
    storage.items.set(DRAWING_KEY, '{"strokes":[]}');
    fireEvent.click(tab('写纸条'));
    await publish(state({ paired: other }));
    expect(storage.items.has(NOTE_KEY)).toBe(false);
    expect(storage.items.has(DRAWING_KEY)).toBe(false);
    expect(field().value).toBe('给新的人');
    await publish(state({ paired: undefined }));
    expect(storage.items.size).toBe(0);
  });

  it('are not removed by the first pair seen, nor by a profile change', async () => {
    storage.items.set(NOTE_KEY, '留着');
    storage.items.set(DRAWING_KEY, '{}');
    const { publish } = await open(state({ paired: undefined }));
    await publish(state());
    expect(field().value).toBe('留着');
    await publish(state({ connected: false }));
    expect([...storage.items.keys()].sort()).toEqual([DRAWING_KEY, NOTE_KEY]);
  });

  it('a note in flight is let go when the pairing changes', async () => {
    const { publish } = await open();
    type('路上的纸条');
    fireEvent.click(button('送出去 ↗'));
    await publish(state({ paired: { id: 'pair-2', peerId: 'peer-2' } }));
    type('新的');
    expect(button('送出去 ↗').disabled).toBe(false);
  });
});

describe('inbox', () => {
  it('is absent without actions', async () => {
    await open();
    expect(document.getElementById('inbox')).toBeNull();
  });

  it('lists every action, the last first, and counts the unread letters', async () => {
    const actions = [action(1, 'note', { text: 'a' }), action(2, 'hug'), action(3, 'drawing'), action(4, 'card', { text: 'c' })];
    await open(state({ actions, reads: [uid(1)] }));
    const inbox = document.getElementById('inbox')!;
    expect(inbox.className).toBe('card inbox');
    expect(inbox.querySelector('.section-heading')!.textContent).toBe('收到的心意 · 2 封未读信件最多 20 封 · 可随时删除');
    expect([...inbox.querySelectorAll('.received-title')].map((e) => e.textContent)).toEqual([
      '收到一张历史纸条',
      '收到一幅小画',
      '收到一个抱抱',
      '收到一张小纸条',
    ]);
  });

  it('an unread letter shows its title, dates, delete and the open button only', async () => {
    const note = action(1, 'note', { text: '秘密' });
    const { shell } = await open(state({ actions: [note] }));
    const entry = document.querySelector('#inbox .letter')!;
    expect(entry.querySelector('small')!.textContent).toBe('2024/3/14 · 3/21 09:05 到期');
    expect(entry.textContent).not.toContain('秘密');
    expect(screen.queryByRole('button', { name: '回复纸条' })).toBeNull();
    expect([...entry.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['删除', '✉ 打开这份心意']);
    fireEvent.click(button('✉ 打开这份心意'));
    fireEvent.click(button('删除这封信'));
    expect(shell.sent).toEqual([
      { op: 'ui.read', id: note.id },
      { op: 'letter.delete', id: note.id },
    ]);
  });

  it('a letter opens only once its id is in reads', async () => {
    const note = action(1, 'note', { text: '第一行\n第二行' });
    const card = action(2, 'card', { text: '历史纸条' });
    const { publish } = await open(state({ actions: [note, card] }));
    fireEvent.click(screen.getAllByRole('button', { name: '✉ 打开这份心意' })[0]);
    expect(document.querySelector('.note-text, .revealed-card')).toBeNull();
    await publish(state({ actions: [note, card], reads: [note.id, card.id] }));
    expect(document.querySelector('.note-text')!.textContent).toBe('第一行\n第二行');
    expect(document.querySelector('.revealed-card')!.textContent).toBe('历史纸条');
    expect(screen.queryByRole('button', { name: '✉ 打开这份心意' })).toBeNull();
  });

  it('a read drawing shows in the viewer and offers to draw back', async () => {
    const drawing = action(1, 'drawing', { drawing: { strokes: [{ color: '#89a48b', width: 3, points: [[1, 2], [3, 4]] }] } });
    await open(state({ actions: [drawing], reads: [drawing.id] }));
    expect(screen.getByRole('img', { name: '手绘小纸条' }).querySelector('polyline')!.getAttribute('points')).toBe('1,2 3,4');
    expect(screen.queryByRole('button', { name: '回复纸条' })).toBeNull();
    fireEvent.click(button('回一幅画'));
    expect(tab('画一画').getAttribute('aria-selected')).toBe('true');
    expect(scrolled.map((s) => [(s.el as HTMLElement).className, s.options])).toEqual([['tabs', { behavior: 'smooth' }]]);
  });

  it('disables what sends while not connected', async () => {
    const actions = [action(1, 'note', { text: 'n' }), action(2, 'hug'), action(3, 'card', { text: 'c' })];
    await open(state({ connected: false, actions, reads: [uid(3)] }));
    expect(button('✉ 打开这份心意').disabled).toBe(true);
    expect(screen.getAllByRole('button', { name: '删除这封信' }).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    expect(button('回抱一下').disabled).toBe(true);
    expect(button('回复纸条').disabled).toBe(true);
  });
});

describe('replies', () => {
  it('answering a note: heading, context, focus and a note_reply', async () => {
    const note = action(1, 'note', { text: '今天好累' });
    const { shell, publish } = await open(state({ actions: [note], reads: [note.id] }));
    fireEvent.click(button('回复纸条'));
    await settle();
    expect(heading()).toBe('回一张纸条');
    expect(document.querySelector('.reply-context')!.textContent).toBe('回复：今天好累取消');
    expect(document.activeElement).toBe(field());
    expect(scrolled.map((s) => [s.el, s.options])).toEqual([[field(), { behavior: 'smooth', block: 'center' }]]);
    type('抱抱你');
    fireEvent.click(button('送出去 ↗'));
    expect(shell.sent).toEqual([{ op: 'action.send', id: SENT_ID, kind: 'note_reply', text: '抱抱你', replyTo: note.id }]);
    await publish(state({ actions: [note], reads: [note.id], replied: [note.id], receipts: { [SENT_ID]: 'stored' }, receiptOrder: [SENT_ID] }));
    expect(heading()).toBe('寄一点心意');
    expect(document.querySelector('.reply-context')).toBeNull();
    expect(screen.queryByRole('button', { name: '回复纸条' })).toBeNull();
    expect(document.querySelector('#inbox .letter .muted')!.textContent).toBe('已回应');
  });

  it('"取消" ends the reply', async () => {
    const card = action(1, 'card', { text: '旧日子' });
    await open(state({ actions: [card], reads: [card.id] }));
    fireEvent.click(button('回复纸条'));
    fireEvent.click(button('取消'));
    expect(heading()).toBe('寄一点心意');
  });

  it('"画一画" ends a reply, "回一幅画" keeps it, and "写纸条" brings the field back into focus', async () => {
    const note = action(1, 'note', { text: 'n' });
    const drawing = action(2, 'drawing', { drawing: { strokes: [{ color: '#604c47', width: 7, points: [[1, 1]] }] } });
    await open(state({ actions: [note, drawing], reads: [note.id, drawing.id] }));
    fireEvent.click(button('回复纸条'));
    fireEvent.click(tab('画一画'));
    expect(heading()).toBe('寄一点心意');
    fireEvent.click(tab('写纸条'));
    fireEvent.click(button('回复纸条'));
    fireEvent.click(button('回一幅画'));
    expect(heading()).toBe('回一张纸条');
    expect(screen.getByRole('img', { name: '绘画画板' })).toBeTruthy();
    scrolled = [];
    fireEvent.click(tab('写纸条'));
    await settle();
    expect(document.activeElement).toBe(field());
    expect(scrolled).toHaveLength(1);
  });

  it('answers a hug or a poke at once while the partner is reachable', async () => {
    const hug = action(1, 'hug');
    const poke = action(2, 'poke');
    const { shell, publish } = await open(state({ actions: [hug, poke] }));
    fireEvent.click(button('回抱一下'));
    fireEvent.click(button('戳回去'));
    expect(shell.sent).toEqual([
      { op: 'action.send', id: SENT_ID, kind: 'hug_back', replyTo: hug.id },
      { op: 'action.send', id: '00000002-aaaa-4bbb-8ccc-dddddddddddd', kind: 'poke_back', replyTo: poke.id },
    ]);
    await publish(state({ actions: [hug, poke], peerAvailable: false }));
    expect(button('回抱一下').disabled).toBe(true);
    expect(button('戳回去').disabled).toBe(true);
  });

  it('offers no reply to answered actions, answers and plain gestures', async () => {
    const actions = [action(1, 'hug'), action(2, 'hug_back'), action(3, 'pat'), action(4, 'note_reply', { text: 'r' }), action(5, 'card_reply', { text: 'r' })];
    await open(state({ actions, reads: [uid(4), uid(5)], replied: [uid(1)] }));
    expect(document.querySelectorAll('.reply-button')).toHaveLength(0);
    expect([...document.querySelectorAll('#inbox .letter')].map((e) => e.querySelector('.muted')?.textContent ?? '')).toEqual([
      '',
      '',
      '',
      '',
      '已回应',
    ]);
  });
});

describe('drawing tab', () => {
  it('is made afresh from the draft of the current pair', async () => {
    storage.items.set(DRAWING_KEY, JSON.stringify({ strokes: [{ color: '#604c47', width: 7, points: [[5, 5]] }] }));
    storage.items.set(`drawing:${SERVER}:pair-2:default`, JSON.stringify({ strokes: [{ color: '#db867e', width: 3, points: [[9, 9]] }] }));
    const { publish } = await open();
    fireEvent.click(tab('画一画'));
    const strokes = () => [...document.querySelectorAll('.drawing-board polyline')].map((p) => p.getAttribute('stroke'));
    expect(strokes()).toEqual(['#604c47']);
    await publish(state({ paired: { ...paired, id: 'pair-2' } }));
    expect(strokes()).toEqual(['#db867e']);
  });
});
