// A relay may hand the panel far longer lists than it promises (a mailbox of 30,000 letters,
// years of chat). The page must stay cheap: each list renders a bounded part, newest first,
// and shows more only on request.
import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Action, StoredDay } from '../relay/records';
import type { ChatMessage } from '../relay/room-records';
import { makeRoom, PEER, SELF, uid } from '../room/panel.fixture';
import type { Snapshot } from '../relay/snapshot';
import { fakeShell, live, renderPanel } from './shell.fixture';

const LETTERS = 30_000;
const MESSAGES = 10_000;
const DAYS = 120;
const T0 = Date.UTC(2024, 2, 14, 1, 5);

const letters = (count: number): Action[] =>
  Array.from({ length: count }, (_, i) => ({ id: uid(i), pairId: 'pair-1', kind: 'note', text: `第${i}封`, at: T0, expires: T0 + 86_400_000 }));
const messages = (count: number): ChatMessage[] =>
  Array.from({ length: count }, (_, i) => ({ id: uid(i), sender: i % 2 ? SELF : PEER, text: `第${i}条`, at: T0, citations: [] }));
const days = (count: number): StoredDay[] =>
  Array.from({ length: count }, (_, i) => ({
    id: uid(i),
    title: `日子${i}`,
    date: '2030-01-01',
    kind: 'anniversary',
    annual: true,
    remind: 3,
    accepted: true,
    creator: SELF,
  }));

const room = (chat: ChatMessage[]) => makeRoom({ chat });
const state = (extra: Partial<Snapshot> = {}) => live({ room: room([]), ...extra });

beforeEach(() => {
  vi.stubGlobal('localStorage', { getItem: () => null, setItem: () => undefined, removeItem: () => undefined });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const inboxEntries = () => [...document.querySelectorAll('#inbox article.letter')];
const chatRows = () => [...document.querySelectorAll('.room-chat article.room-message')];
const dayRows = () => [...document.querySelectorAll('#days .day-list > li')];

describe('long lists render a bounded part', () => {
  it(`the inbox shows the newest 20 of ${LETTERS} letters and "查看更早的心意" shows 20 more`, async () => {
    const all = letters(LETTERS);
    const shell = fakeShell({ published: state({ actions: all }) });
    await renderPanel(shell);
    expect(document.querySelector('#inbox h2')!.textContent).toBe(`收到的心意 · ${LETTERS} 封未读`);
    expect(inboxEntries()).toHaveLength(20);
    expect(inboxEntries()[0].textContent).toContain('2024');
    expect(inboxEntries()[0].querySelector('.open-letter')).not.toBeNull();

    fireEvent.click(button('查看更早的心意'));
    expect(inboxEntries()).toHaveLength(40);

    // Reading the newest shows its text; the order is newest first.
    await shell.emit('snapshot', state({ actions: all, reads: [uid(LETTERS - 1), uid(LETTERS - 40)] }));
    const texts = inboxEntries().map((e) => e.querySelector('.note-text')?.textContent ?? null);
    expect(texts[0]).toBe(`第${LETTERS - 1}封`);
    expect(texts[39]).toBe(`第${LETTERS - 40}封`);
    expect(texts.filter((t) => t !== null)).toHaveLength(2);
  });

  it('a short list shows whole without the button, and the extended view is let go once the list is short', async () => {
    const shell = fakeShell({ published: state({ actions: letters(20) }) });
    await renderPanel(shell);
    expect(inboxEntries()).toHaveLength(20);
    expect(screen.queryByRole('button', { name: '查看更早的心意' })).toBeNull();

    await shell.emit('snapshot', state({ actions: letters(65) }));
    fireEvent.click(button('查看更早的心意'));
    fireEvent.click(button('查看更早的心意'));
    fireEvent.click(button('查看更早的心意'));
    expect(inboxEntries()).toHaveLength(65);
    expect(screen.queryByRole('button', { name: '查看更早的心意' })).toBeNull();

    await shell.emit('snapshot', state({ actions: letters(3) }));
    expect(inboxEntries()).toHaveLength(3);
    await shell.emit('snapshot', state({ actions: letters(LETTERS) }));
    expect(inboxEntries()).toHaveLength(20);
  });

  it(`the chat shows the newest 40 of ${MESSAGES} messages, oldest of them first, and "查看更早的消息" shows 40 more`, async () => {
    const shell = fakeShell({ published: state({ room: room(messages(MESSAGES)) }) });
    await renderPanel(shell);
    const ids = () => chatRows().map((r) => r.id);
    expect(ids()).toHaveLength(40);
    expect(ids()[0]).toBe(`message-${uid(MESSAGES - 40)}`);
    expect(ids()[39]).toBe(`message-${uid(MESSAGES - 1)}`);

    fireEvent.click(button('查看更早的消息'));
    expect(ids()).toHaveLength(80);
    expect(ids()[0]).toBe(`message-${uid(MESSAGES - 80)}`);
    expect(ids()[79]).toBe(`message-${uid(MESSAGES - 1)}`);
  });

  it(`the search list is bounded the same way`, async () => {
    const shell = fakeShell({ published: state({ room: makeRoom({ search: messages(MESSAGES) }) }) });
    await renderPanel(shell);
    fireEvent.click(button('搜索'));
    expect(chatRows()).toHaveLength(40);
    fireEvent.click(button('查看更早的消息'));
    expect(chatRows()).toHaveLength(80);
  });

  it(`a task's private talk shows its newest 40 of ${MESSAGES} turns and its newest 20 shares, each with a way to more`, async () => {
    const turns = Array.from({ length: MESSAGES }, (_, i) => ({ role: i % 2 ? ('assistant' as const) : ('user' as const), text: `第${i}句` }));
    const shares = Array.from({ length: MESSAGES }, (_, i) => ({ from: SELF, text: `转达${i}` }));
    const tasks = [{ id: uid(1), mine: true, phase: 'active' as const, goal: '想重新开口', at: T0, turns, shares }];
    const shell = fakeShell({ published: state({ room: makeRoom({ tasks }) }) });
    await renderPanel(shell);
    const turnTexts = () => [...document.querySelectorAll('.room-task .room-chat article p')].map((p) => p.textContent);
    const shareTexts = () => [...document.querySelectorAll('.room-task blockquote p')].map((p) => p.textContent);
    expect(turnTexts()).toHaveLength(40);
    expect(turnTexts()[0]).toBe(`第${MESSAGES - 40}句`);
    expect(turnTexts()[39]).toBe(`第${MESSAGES - 1}句`);
    expect(shareTexts()).toHaveLength(20);
    expect(shareTexts()[19]).toBe(`转达${MESSAGES - 1}`);
    fireEvent.click(button('查看更早的消息'));
    fireEvent.click(button('查看更早的转达'));
    expect(turnTexts()).toHaveLength(80);
    expect(turnTexts()[0]).toBe(`第${MESSAGES - 80}句`);
    expect(shareTexts()).toHaveLength(40);
    expect(shareTexts()[0]).toBe(`转达${MESSAGES - 40}`);
  });

  it(`the days section lists the first 20 of ${DAYS} days and "显示更多日子" shows 20 more`, async () => {
    const shell = fakeShell({ published: state({ days: days(DAYS) }) });
    await renderPanel(shell);
    fireEvent.click(button('我们'));
    expect(dayRows()).toHaveLength(20);
    expect(dayRows()[0].querySelector('strong')!.textContent).toBe('日子0');
    fireEvent.click(button('显示更多日子'));
    expect(dayRows()).toHaveLength(40);
    expect(dayRows()[39].querySelector('strong')!.textContent).toBe('日子39');
  });
});
