import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SectionProps } from '../panel/section-props';
import type { Snapshot } from '../relay/snapshot';
import type { SharedPetProps } from './parts';
import { makeRoom, message, PEER, renderRoom, roomSnapshot, SELF, T0, task, uid } from './panel.fixture';

const savedTz = process.env.TZ;
const scrolled: Array<{ id: string; options: unknown }> = [];
beforeEach(() => {
  process.env.TZ = 'Asia/Shanghai';
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'Date'] });
  vi.setSystemTime(T0);
  scrolled.length = 0;
  Element.prototype.scrollIntoView = function (this: Element, options?: unknown) {
    scrolled.push({ id: this.id, options });
  } as Element['scrollIntoView'];
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  process.env.TZ = savedTz;
});

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const tabLabels = (c: Element) => [...c.querySelectorAll('.room-tabs button')].map((b) => b.textContent);
const selectedTab = (c: Element) => c.querySelector('.room-tabs .selected')!.textContent;
const textbox = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;
const type = (el: HTMLInputElement | HTMLTextAreaElement, value: string) => fireEvent.input(el, { target: { value } });

/** Stand-ins for the sections built elsewhere, so their places and props can be seen. */
const marker = (name: string) =>
  function Part(props: SectionProps | SharedPetProps) {
    const extra = 'disabled' in props ? String(props.disabled) : '';
    return <div data-part={name} data-pair={props.snapshot.paired?.id} data-disabled={extra} id={name === 'days' ? 'days' : name === 'game' ? 'games' : undefined} />;
  };
const parts = { SharedPet: marker('pet'), Weather: marker('weather'), CardGame: marker('game'), Days: marker('days') };
const partOrder = (c: Element) => [...c.querySelectorAll('[data-part], details > summary, .room-memories')].map((e) => e.getAttribute('data-part') ?? (e.tagName === 'SUMMARY' ? e.textContent : e.className));

describe('what the room panel shows', () => {
  it('nothing while not paired', () => {
    const { container } = renderRoom(roomSnapshot(makeRoom(), { paired: undefined }));
    expect(container.innerHTML).toBe('');
  });

  it('only a notice card, without letters, while the relay offers no room', () => {
    const { container } = renderRoom(roomSnapshot(null));
    const card = container.querySelector('section#room')!;
    expect(card.className).toBe('card room-panel');
    expect(card.querySelector('h2')!.textContent).toBe('我们的小空间');
    expect(card.querySelector('.muted')!.textContent).toBe('聊天、AI与养宠物需要新版联机服务；当前连接的服务还未提供这些功能。');
    expect(container.querySelector('[data-marker=letters]')).toBeNull();
    expect(container.querySelector('.room-tabs')).toBeNull();
  });

  it.each([
    ['while connecting', { connecting: true }, '正在连接…'],
    ['while waiting to retry', { connecting: false }, '服务未连接'],
  ])('without a connection the card says so %s and keeps the letters fold', (_name, extra, line) => {
    const { container } = renderRoom(roomSnapshot(null, { connected: false, ...extra }));
    const card = container.querySelector('section#room.card.room-panel')!;
    expect(card.querySelector('h2')!.textContent).toBe('我们的小空间');
    expect(card.querySelector('p.muted')!.textContent).toBe(line);
    expect(card.textContent).not.toContain('新版联机服务');
    expect(card.querySelector('details.ritual-mail > summary')!.textContent).toBe('写纸条 / 画一画 · 信箱');
    expect(card.querySelector('details.ritual-mail [data-marker=letters]')).not.toBeNull();
  });

  it('the letters fold stays open across a lost connection', () => {
    const { container, update } = renderRoom(roomSnapshot());
    const fold = () => container.querySelector('details.ritual-mail') as HTMLDetailsElement;
    fold().open = true;
    fireEvent(fold(), new Event('toggle'));
    update(roomSnapshot(null, { connected: false, connecting: true }));
    expect(fold().open).toBe(true);
    update(roomSnapshot());
    expect(fold().open).toBe(true);
  });

  it('the card with its eyebrow, heading and three tabs, chat first', () => {
    const { container } = renderRoom(roomSnapshot());
    const card = container.querySelector('section#room.card.room-panel')!;
    expect(card.querySelector('.eyebrow')!.textContent).toBe('把日常，也放在一起');
    expect(card.querySelector('h2')!.textContent).toBe('我们的小空间');
    expect(screen.getByRole('navigation', { name: '小空间导航' })).toBeTruthy();
    expect(tabLabels(container)).toEqual(['聊天', '宠物', '我们']);
    expect(selectedTab(container)).toBe('聊天');
  });

  it('places the hosted sections in their tabs with the snapshot and the disabled flag', () => {
    const { container } = renderRoom(roomSnapshot(makeRoom(), { connected: false }), { parts });
    expect(container.querySelector('[data-part]')).toBeNull();
    expect(partOrder(container)).toEqual(['让小助手帮忙破冰', '写纸条 / 画一画 · 信箱']);
    fireEvent.click(button('宠物'));
    expect(selectedTab(container)).toBe('宠物');
    expect(partOrder(container)).toEqual(['pet', 'weather', '一起玩一局默契翻牌', 'game']);
    expect(container.querySelector('[data-part=pet]')!.getAttribute('data-disabled')).toBe('true');
    expect(container.querySelector('[data-part=weather]')!.getAttribute('data-pair')).toBe('pair-1');
    expect(container.querySelector('details.room-game [data-part=game]')).not.toBeNull();
    expect(container.querySelector('details.room-game')!.hasAttribute('open')).toBe(false);
    fireEvent.click(button('我们'));
    expect(partOrder(container)).toEqual(['AI授权与隐私', 'days', 'room-memories']);
    expect(container.querySelector('[data-marker=letters]')).toBeNull();
  });

  it('the letters fold holds the letters block and says when a letter is unread', () => {
    const note = { id: 'n1', pairId: 'pair-1', kind: 'note', at: 1, expires: T0 + 1000 } as Snapshot['actions'][number];
    const { container, update } = renderRoom(roomSnapshot(makeRoom(), { actions: [note] }));
    const fold = container.querySelector('details.ritual-mail')!;
    expect(fold.querySelector('[data-marker=letters]')).not.toBeNull();
    expect(fold.querySelector('summary')!.textContent).toBe('写纸条 / 画一画 · 信箱 · 有未读心意');
    update(roomSnapshot(makeRoom(), { actions: [note], reads: ['n1'] }));
    expect(fold.querySelector('summary')!.textContent).toBe('写纸条 / 画一画 · 信箱');
  });

  it('the chat tab is marked while the partner’s invitation waits, not for my own', () => {
    const { container, update } = renderRoom(roomSnapshot(makeRoom({ tasks: [task(1, { mine: true, phase: 'pending' })] })));
    expect(tabLabels(container)[0]).toBe('聊天');
    update(roomSnapshot(makeRoom({ tasks: [task(1, { mine: false, phase: 'pending' })] })));
    expect(tabLabels(container)[0]).toBe('聊天 · 新邀请');
  });

  it('the busy line and the room’s own error', () => {
    const { update } = renderRoom(roomSnapshot(makeRoom({ busy: true, error: 'AI_BUSY' })));
    expect(screen.getByRole('status').textContent).toBe('小助手正在认真想，稍等一下…');
    expect(screen.getByRole('status').className).toBe('notice');
    expect(screen.getByRole('alert').textContent).toBe('小助手正在处理，请稍等');
    expect(screen.getByRole('alert').className).toBe('error');
    update(roomSnapshot(makeRoom({ error: 'RATE_LIMIT' })));
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('这次回答未完成，请稍后重试');
    update(roomSnapshot(makeRoom()));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('navigate', () => {
  const frame = () =>
    act(() => {
      vi.advanceTimersToNextFrame();
    });

  it('follows the event only inside the shell, and stops when the panel goes away', async () => {
    const outside = renderRoom(roomSnapshot(), { insideShell: false });
    await act(async () => undefined);
    expect(outside.shell.listeners('navigate')).toBe(0);
    outside.unmount();
    const inside = renderRoom(roomSnapshot());
    await act(async () => undefined);
    expect(inside.shell.listeners('navigate')).toBe(1);
    inside.unmount();
    expect(inside.shell.listeners('navigate')).toBe(0);
  });

  it.each([
    ['games', '宠物', []],
    ['pet', '宠物', []],
    ['days', '我们', ['days']],
    ['we', '我们', []],
    ['room', '聊天', ['room']],
    ['avatar', '聊天', ['avatar']],
  ])('"%s" selects %s and scrolls a frame later to %j', async (name, tab, ids) => {
    const avatar = document.createElement('section');
    avatar.id = 'avatar';
    document.body.append(avatar);
    const { container, shell } = renderRoom(roomSnapshot(), { parts });
    await act(async () => undefined);
    fireEvent.click(button(tab === '聊天' ? '我们' : '聊天'));
    await shell.emit('navigate', name);
    expect(selectedTab(container)).toBe(tab);
    expect(scrolled).toEqual([]);
    await frame();
    expect(scrolled).toEqual(ids.map((id) => ({ id, options: { behavior: 'instant', block: 'start' } })));
    avatar.remove();
  });

  it('"games" does not scroll into the closed game fold, but does once it is open', async () => {
    const { container, shell } = renderRoom(roomSnapshot(), { parts });
    await act(async () => undefined);
    await shell.emit('navigate', 'games');
    await frame();
    expect(scrolled).toEqual([]);
    const fold = container.querySelector<HTMLDetailsElement>('details.room-game')!;
    fold.open = true;
    await shell.emit('navigate', 'games');
    await frame();
    expect(scrolled.map((s) => s.id)).toEqual(['games']);
  });

  it('"inbox" opens the letters fold even after the user closed it', async () => {
    const { container, shell } = renderRoom(roomSnapshot());
    await act(async () => undefined);
    fireEvent.click(button('宠物'));
    await shell.emit('navigate', 'inbox');
    const fold = container.querySelector<HTMLDetailsElement>('details.ritual-mail')!;
    expect(selectedTab(container)).toBe('聊天');
    expect(fold.open).toBe(true);
    await frame();
    expect(scrolled.map((s) => s.id)).toEqual(['inbox']);
    fold.open = false;
    fireEvent(fold, new Event('toggle'));
    expect(fold.open).toBe(false);
    await shell.emit('navigate', 'inbox');
    expect(container.querySelector<HTMLDetailsElement>('details.ritual-mail')!.open).toBe(true);
  });
});

describe('chat', () => {
  const chat = [
    message(1, SELF, '今天  好累\n想你', { at: Date.UTC(2024, 2, 13, 15, 30) }),
    message(2, PEER, '抱抱', { citations: [uid(1), uid(9)] }),
    message(3, 'assistant', '可以聊聊今天的晚饭'),
  ];

  it('shows each message with its sender, time, citations and a delete only for mine and the assistant’s', () => {
    const { container } = renderRoom(roomSnapshot(makeRoom({ chat })));
    const list = screen.getByRole('log', { name: '双人聊天记录' });
    expect(list.className).toBe('room-chat');
    const articles = [...list.querySelectorAll('article')];
    expect(articles.map((a) => [a.id, a.className])).toEqual([
      [`message-${uid(1)}`, 'room-message mine'],
      [`message-${uid(2)}`, 'room-message'],
      [`message-${uid(3)}`, 'room-message assistant'],
    ]);
    expect(articles.map((a) => a.querySelector('small')!.textContent)).toEqual(['我 · 3/13 23:30', '阿云 · 3/14 09:05', '小助手 · AI · 3/14 09:05']);
    expect(articles[0].querySelector('p')!.textContent).toBe('今天  好累\n想你');
    const buttons = articles.map((a) => [...a.querySelectorAll('button')].map((b) => b.textContent));
    expect(buttons).toEqual([['删除'], ['查看引用消息 ↗', '查看引用消息 ↗'], ['删除']]);
    expect(container.querySelector('.room-chat')).toBe(list);
  });

  it('an empty chat and an empty search say so', () => {
    renderRoom(roomSnapshot());
    expect(screen.getByRole('log').textContent).toBe('从今天的小事开始聊吧。');
    fireEvent.click(button('搜索'));
    expect(screen.getByRole('log').textContent).toBe('还没有找到对应消息，或原消息已经删除、过期。');
  });

  it('搜索 sends the query as typed, an empty one included, and shows the search list until 回到聊天', () => {
    const { last, sent, update } = renderRoom(roomSnapshot(makeRoom({ chat })));
    const box = textbox('搜索聊天记录');
    expect(box.placeholder).toBe('搜索聊天关键词');
    expect(box.maxLength).toBe(100);
    fireEvent.click(button('搜索'));
    expect(last()).toEqual({ op: 'chat.search', query: '' });
    type(box, ' 晚饭 ');
    fireEvent.click(button('搜索'));
    expect(last()).toEqual({ op: 'chat.search', query: ' 晚饭 ' });
    update(roomSnapshot(makeRoom({ chat, search: [chat[2]] })));
    expect(screen.getByRole('log').querySelectorAll('article')).toHaveLength(1);
    update(roomSnapshot(makeRoom({ chat, search: [chat[0], chat[2]] })));
    expect(screen.getByRole('log').querySelectorAll('article')).toHaveLength(2);
    const before = sent().length;
    fireEvent.click(button('回到聊天'));
    expect(sent()).toHaveLength(before);
    expect(screen.getByRole('log').querySelectorAll('article')).toHaveLength(3);
    expect(screen.queryByRole('button', { name: '回到聊天' })).toBeNull();
  });

  it('a citation locates its message and shows the search list', () => {
    const { last } = renderRoom(roomSnapshot(makeRoom({ chat, search: [] })));
    fireEvent.click(screen.getAllByRole('button', { name: '查看引用消息 ↗' })[1]);
    expect(last()).toEqual({ op: 'chat.locate', id: uid(9) });
    expect(screen.getByRole('log').textContent).toBe('还没有找到对应消息，或原消息已经删除、过期。');
    expect(button('回到聊天')).toBeTruthy();
  });

  it('deleting asks first, then sends chat.delete', () => {
    const { sent, last } = renderRoom(roomSnapshot(makeRoom({ chat })));
    fireEvent.click(screen.getAllByRole('button', { name: '删除' })[1]);
    expect(screen.getByRole('group', { name: '删除确认' }).textContent).toContain('删除这条消息？本次配对的AI历史回答也会一并清理。');
    expect(sent()).toEqual([]);
    fireEvent.click(button('确认'));
    expect(last()).toEqual({ op: 'chat.delete', id: uid(3) });
  });

  it('sends the trimmed text with a fresh id and keeps the composer until the echo', () => {
    const { last, sent, update } = renderRoom(roomSnapshot());
    const area = textbox('聊天内容') as unknown as HTMLTextAreaElement;
    expect(area.maxLength).toBe(2000);
    expect(area.placeholder).toBe('今天有什么想和TA说的？');
    type(area, '  晚饭吃什么？ ');
    fireEvent.click(button('发送'));
    const id = String(sent()[0].id);
    expect(last()).toEqual({ op: 'chat.send', id, text: '晚饭吃什么？' });
    expect(id).toMatch(/^[0-9a-f-]{36}$/);
    expect(area.value).toBe('  晚饭吃什么？ ');
    update(roomSnapshot(makeRoom({ chat: [{ id, sender: PEER, text: '晚饭吃什么？', at: T0, citations: [] }] })));
    expect(area.value).toBe('  晚饭吃什么？ ');
    update(roomSnapshot(makeRoom({ chat: [{ id, sender: SELF, text: '晚饭吃什么？', at: T0, citations: [] }] })));
    expect(area.value).toBe('');
  });

  it('text typed after sending survives the echo; the next send takes a new id', () => {
    const { sent, update } = renderRoom(roomSnapshot());
    const area = textbox('聊天内容');
    type(area, '第一句');
    fireEvent.click(button('发送'));
    type(area, '第一句，还有');
    const id = String(sent()[0].id);
    update(roomSnapshot(makeRoom({ chat: [message(0, SELF, '第一句', { id })] })));
    expect(area.value).toBe('第一句，还有');
    fireEvent.click(button('发送'));
    expect(String(sent()[1].id)).not.toBe(id);
  });

  /** A wait for the keys typed before a click that the test ends. */
  function keysOnTheirWay() {
    const ends: Array<() => void> = [];
    const keysArrived = () => new Promise<void>((resolve) => ends.push(resolve));
    const arrive = () => act(async () => ends.splice(0).forEach((end) => end()));
    return { keysArrived, arrive, waits: () => ends.length };
  }

  it('keys that reach the page after the click go out with the message', async () => {
    const keys = keysOnTheirWay();
    const { sent } = renderRoom(roomSnapshot(), { keysArrived: keys.keysArrived });
    const area = textbox('聊天内容');
    type(area, 'b1 fr');
    fireEvent.click(button('发送'));
    expect(keys.waits()).toBe(1);
    type(area, 'b1 from the keys');
    await keys.arrive();
    expect(sent()).toEqual([{ op: 'chat.send', id: expect.any(String), text: 'b1 from the keys' }]);
    expect(button('发送').disabled).toBe(true);
  });

  it('a second click while the first waits for its keys sends the text once', async () => {
    const keys = keysOnTheirWay();
    const { sent } = renderRoom(roomSnapshot(), { keysArrived: keys.keysArrived });
    type(textbox('聊天内容'), '在吗');
    fireEvent.click(button('发送'));
    fireEvent.click(button('发送'));
    await keys.arrive();
    expect(sent()).toHaveLength(1);
  });

  it('a click that comes before the view has rendered the last keys sends what the field holds', () => {
    const { sent } = renderRoom(roomSnapshot());
    const area = textbox('聊天内容') as unknown as HTMLTextAreaElement;
    type(area, 'plain aft');
    // Inside one act the view renders only at its end: the click sees the render before the keys.
    act(() => {
      area.value = 'plain after';
      area.dispatchEvent(new Event('input', { bubbles: true }));
      button('发送').click();
    });
    expect(sent()).toEqual([{ op: 'chat.send', id: expect.any(String), text: 'plain after' }]);
  });

  it('pressing "发送" leaves the focus in the field, where keys still on their way belong', () => {
    renderRoom(roomSnapshot());
    type(textbox('聊天内容'), '在吗');
    expect(fireEvent.mouseDown(button('发送'))).toBe(false);
  });

  it('a message whose keys arrive after the pair changed is not sent', async () => {
    const keys = keysOnTheirWay();
    const { sent, update } = renderRoom(roomSnapshot(), { keysArrived: keys.keysArrived });
    type(textbox('聊天内容'), '在吗');
    fireEvent.click(button('发送'));
    update(roomSnapshot(makeRoom(), { paired: { id: 'pair-2', peerId: PEER } }));
    await keys.arrive();
    expect(sent()).toEqual([]);
  });

  it('a double click sends the text once; the echo ends the wait', () => {
    const { sent, update } = renderRoom(roomSnapshot());
    type(textbox('聊天内容'), '在吗');
    fireEvent.click(button('发送'));
    fireEvent.click(button('发送'));
    expect(sent()).toHaveLength(1);
    expect(button('发送').disabled).toBe(true);
    const id = String(sent()[0].id);
    update(roomSnapshot(makeRoom({ chat: [message(0, SELF, '在吗', { id })] })));
    type(textbox('聊天内容'), '在吗');
    expect(button('发送').disabled).toBe(false);
  });

  const olderError = roomSnapshot(makeRoom(), { error: '对方离线，未发送', failure: { op: 'action.send', id: uid(7) } });
  it.each([
    ['its own failure', true, roomSnapshot(), (id: string) => roomSnapshot(makeRoom(), { error: '请求超时，请重试', failure: { op: 'chat.send', id } })],
    ['a lost connection and its return', true, roomSnapshot(), () => roomSnapshot(null, { connected: false })],
    ['an older error still in the next snapshot', false, olderError, () => roomSnapshot(makeRoom({ quota: { used: 4, limit: 20 } }), olderError)],
    ['another operation failing meanwhile', false, roomSnapshot(), () => roomSnapshot(makeRoom(), { error: '请先配对', failure: { op: 'game.create' } })],
    ['the failure of an earlier message', false, roomSnapshot(), () => roomSnapshot(makeRoom(), { error: '请求超时，请重试', failure: { op: 'chat.send', id: uid(8) } })],
  ])('after %s, "发送" lets the same text go again with a new id: %s', (_name, freed, before, after) => {
    const { container, sent, update } = renderRoom(before);
    type(textbox('聊天内容'), '在吗');
    fireEvent.click(button('发送'));
    fireEvent.submit(container.querySelector('form')!);
    expect(sent()).toHaveLength(1);
    update(after(String(sent()[0].id)));
    update(roomSnapshot());
    expect(button('发送').disabled).toBe(!freed);
    fireEvent.submit(container.querySelector('form')!);
    expect(sent()).toHaveLength(freed ? 2 : 1);
    if (!freed) return;
    expect(sent()[1]).toMatchObject({ op: 'chat.send', text: '在吗' });
    expect(sent()[1].id).not.toBe(sent()[0].id);
  });

  it('the partner’s name and text are isolated from the words around them', () => {
    const rlo = '\u202E';
    const { container } = renderRoom(roomSnapshot(makeRoom({ chat: [message(1, PEER, `看这个${rlo}gpj.exe`)] }), {
      peerProfile: { avatar: 'cloud', nickname: `阿云${rlo}`, color: 'sage', mood: 'happy', activity: 'free', expires: 0, updated: 0 },
    }));
    const article = container.querySelector('article.room-message')!;
    expect(article.querySelector('small > bdi')!.textContent).toBe(`阿云${rlo}`);
    expect(article.querySelector('small')!.textContent).toBe(`阿云${rlo} · 3/14 09:05`);
    expect(article.querySelector('p')!.getAttribute('dir')).toBe('auto');
  });

  it('a blank text cannot be sent, by the button or the form', () => {
    const { container, sent } = renderRoom(roomSnapshot());
    const area = textbox('聊天内容');
    type(area, ' \n ');
    expect(button('发送').disabled).toBe(true);
    fireEvent.submit(container.querySelector('form')!);
    expect(sent()).toEqual([]);
  });

  it('the form submits a non-blank text', () => {
    const { container, last } = renderRoom(roomSnapshot());
    type(textbox('聊天内容'), '在吗');
    fireEvent.submit(container.querySelector('form')!);
    expect(last()).toMatchObject({ op: 'chat.send', text: '在吗' });
  });

  it('while not connected nothing sends, but the tabs and the search list still work', () => {
    const chatWithCitation = [message(2, PEER, '抱抱', { citations: [uid(1)] }), message(3, SELF, '嗯')];
    const { container, sent } = renderRoom(roomSnapshot(makeRoom({ chat: chatWithCitation }), { connected: false }));
    type(textbox('聊天内容'), '在吗');
    expect(button('发送').disabled).toBe(true);
    expect(button('搜索').disabled).toBe(true);
    expect(button('删除').disabled).toBe(true);
    fireEvent.submit(container.querySelector('form')!);
    expect(sent()).toEqual([]);
    fireEvent.click(button('我们'));
    expect(selectedTab(container)).toBe('我们');
  });

  it.each([
    [true, true, '回答与建议请结合实际情况确认。'],
    [false, true, '双方在「我们」的AI授权中开启后可使用。'],
  ])('the quota line with my consent %s', (mine, peer, tail) => {
    const room = makeRoom({ mine: { chatAI: mine, tasks: true }, peer: { chatAI: peer, tasks: true }, aiReady: false });
    const { container } = renderRoom(roomSnapshot(room));
    const lines = [...container.querySelectorAll('.muted')].map((p) => p.textContent);
    expect(lines).toContain(`AI共同额度：今天 3/20 次。${tail}`);
    expect(lines[0]).toBe('聊今天的小事，寄一张纸条，或请小助手帮你重新开口。聊天保留90天、每对1000条，显示最近40条。');
  });
});

describe('the AI consent fold', () => {
  const checkbox = (name: string) => screen.getByRole('checkbox', { name }) as HTMLInputElement;
  const chatBox = '允许AI读取本次配对的共同聊天与已确认记忆';
  const taskBox = '允许接收破冰任务，并将自己的任务私聊交给DeepSeek处理';

  it('shows the room’s flags and the partner’s consent', () => {
    const { container } = renderRoom(roomSnapshot(makeRoom({ mine: { chatAI: true, tasks: false }, peer: { chatAI: false, tasks: true } })));
    fireEvent.click(button('我们'));
    const fold = container.querySelector('details.room-settings')!;
    expect(fold.querySelector('summary')!.textContent).toBe('AI授权与隐私');
    expect(fold.hasAttribute('open')).toBe(false);
    expect(fold.querySelector('h3')!.textContent).toBe('你来决定，小助手能做什么');
    expect(checkbox(chatBox).checked).toBe(true);
    expect(checkbox(taskBox).checked).toBe(false);
    const lines = [...fold.querySelectorAll('.muted')].map((p) => p.textContent);
    expect(lines[1]).toBe('对方：尚未同意。双方开启才生效；任一方关闭会取消进行中的AI回答。关闭不删除聊天，消息和记忆可分别删除。重新配对需要重新授权。');
    expect(lines[3]).toBe('当前为AI体验额度，每对每天 20 次，记忆整理与任务私聊共用。暂未开启收费或自动扣款。调用失败也占一次请求额度，防止反复调用。');
    expect([...fold.querySelectorAll('label.check')]).toHaveLength(2);
  });

  it.each([
    [chatBox, { op: 'room.preferences', chatAI: false, tasks: false }],
    [taskBox, { op: 'room.preferences', chatAI: true, tasks: true }],
  ])('changing %s asks the relay and the box keeps the room’s value', (name, expected) => {
    const { last, update } = renderRoom(roomSnapshot(makeRoom({ mine: { chatAI: true, tasks: false } })));
    fireEvent.click(button('我们'));
    const box = checkbox(name);
    const before = box.checked;
    fireEvent.click(box);
    expect(last()).toEqual(expected);
    expect(box.checked).toBe(before);
    update(roomSnapshot(makeRoom({ mine: { chatAI: expected.chatAI, tasks: expected.tasks } })));
    expect(checkbox(name).checked).toBe(!before);
  });

  it('the boxes are disabled while not connected', () => {
    renderRoom(roomSnapshot(makeRoom(), { connected: false }));
    fireEvent.click(button('我们'));
    expect(checkbox(chatBox).disabled).toBe(true);
    expect(checkbox(taskBox).disabled).toBe(true);
  });
});

describe('a change of pair', () => {
  it('returns to the chat tab and empties every text box', () => {
    const { container, update } = renderRoom(roomSnapshot(makeRoom({ chat: [message(1, PEER, 'hi')] })));
    type(textbox('聊天内容'), '草稿');
    type(textbox('搜索聊天记录'), '词');
    fireEvent.click(button('搜索'));
    fireEvent.click(button('我们'));
    type(screen.getByPlaceholderText('例如：我们都喜欢清淡一点的晚餐') as HTMLTextAreaElement, '记忆');
    update(roomSnapshot(makeRoom({ chat: [message(1, PEER, 'hi')] }), { paired: { id: 'pair-2', peerId: PEER } }));
    expect(selectedTab(container)).toBe('聊天');
    expect(textbox('聊天内容').value).toBe('');
    expect(textbox('搜索聊天记录').value).toBe('');
    expect(screen.queryByRole('button', { name: '回到聊天' })).toBeNull();
    expect(screen.getByRole('log').querySelectorAll('article')).toHaveLength(1);
    fireEvent.click(button('我们'));
    expect((screen.getByPlaceholderText('例如：我们都喜欢清淡一点的晚餐') as HTMLTextAreaElement).value).toBe('');
  });
});
