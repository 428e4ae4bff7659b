#!/usr/bin/env node
// Browser check of the room panel: builds the page, serves it on 127.0.0.1, drives Debian's
// Chromium through a stand-in window shell with a paired snapshot holding chat, memories,
// suggestions and icebreaker tasks, checks what a person would see and saves screenshots.
// Usage: node web/tests/room-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, near, box } from './browser-check.mjs';

const { shots, check, finish, openPage } = await openBrowserCheck({ name: 'room' });


/** The window shell's internals, standing in: answers and records commands, emits events. */

const SELF = 'user-me';
const PEER = 'user-peer';
const id = (n) => `${String(n).padStart(8, '0')}-1111-4111-8111-111111111111`;
const at = (hour, minute) => Date.UTC(2024, 2, 14, hour, minute);
const chat = [
  { id: id(1), sender: PEER, text: '今天加班到好晚，回家路上看到一只橘猫。', at: at(12, 5), citations: [] },
  { id: id(2), sender: SELF, text: '辛苦啦！橘猫一定很胖\n周末要不要一起去看看？', at: at(12, 9), citations: [] },
  { id: id(3), sender: 'assistant', text: '你们上次提到都喜欢清淡一点的晚餐，也许可以约一顿简单的晚饭，再顺路去看看那只橘猫。', at: at(12, 10), citations: [id(1), id(2)] },
  { id: id(4), sender: SELF, text: 'https://example.invalid/a-very-long-link-without-any-spaces-that-should-break-anywhere-instead-of-overflowing-the-bubble', at: at(12, 12), citations: [] },
  { id: id(5), sender: PEER, text: '好呀，周六下午？', at: at(12, 20), citations: [] },
];
const room = {
  self: SELF,
  mine: { chatAI: true, tasks: true },
  peer: { chatAI: true, tasks: true },
  aiReady: true,
  quota: { used: 4, limit: 20 },
  busy: false,
  chat,
  memories: [
    { id: id(20), text: '我们都喜欢清淡一点的晚餐', accepted: true, creator: PEER },
    { id: id(21), text: '周六下午一起去看橘猫', accepted: false, creator: PEER },
    { id: id(22), text: '睡前互道晚安', accepted: false, creator: SELF },
  ],
  suggestions: [
    { kind: 'memory', text: '都喜欢路上遇见的小猫', sources: [id(1), id(2)] },
    { kind: 'day', day: { title: '第一次一起看猫', date: '2024-03-16', kind: 'anniversary', annual: true, remind: 3 }, sources: [id(5)] },
  ],
  tasks: [
    { id: id(30), mine: false, phase: 'pending', goal: '想聊聊上次吵架后没说出口的话', at: at(11, 0), turns: [], shares: [] },
    {
      id: id(31),
      mine: true,
      phase: 'active',
      goal: '我想重新开口，但不知道怎么表达歉意',
      at: at(9, 30),
      turns: [
        { role: 'user', text: '上周我说话太急了，想道歉但怕又吵起来。' },
        { role: 'assistant', text: '可以先说你注意到的感受，再说你希望怎样一起改进，比如“那天我语气太急，让你难过了”。' },
      ],
      shares: [{ from: SELF, text: '那天我语气太急，让你难过了，对不起。' }],
      proposal: { from: PEER, text: '今晚九点聊十分钟，先听对方说完' },
    },
  ],
};
const snapshot = {
  server: 'https://relay.example',
  connected: true,
  dnd: false,
  receive: true,
  paired: { id: 'pair-1', peerId: PEER },
  peerOnline: true,
  peerAvailable: true,
  profile: { avatar: 'cloud', nickname: '小云朵', color: 'peach', mood: 'normal', activity: 'free', updated: 0, expires: 0 },
  peerProfile: { avatar: 'cloud', nickname: '阿云', color: 'sage', mood: 'happy', activity: 'free', updated: 0, expires: 0 },
  days: [],
  room,
  actions: [{ id: id(40), pairId: 'pair-1', kind: 'note', text: '记得吃饭', at: at(10, 0), expires: Date.now() + 86_400_000 }],
  reads: [],
  receipts: {},
  receiptOrder: [],
};

async function open({ viewport = { width: 760, height: 900 }, shot = snapshot } = {}) {
  const opened = await openPage('?view=panel', {
    ready: 'section#room',
    context: { viewport, timezoneId: 'Asia/Shanghai', locale: 'zh-CN' },
    shell: { nativeInfo: { hidden: false, interactive: false, opacity: 1, profile: 'default', server: shot.server }, snapshot: shot },
  });
  const relayed = async () => (await opened.page.evaluate(() => window.__calls)).filter((c) => c.cmd === 'relay').map((c) => c.args.command);
  return { ...opened, relayed };
}
const shoot = async (page, name) => {
  const card = page.locator('section#room');
  await card.screenshot({ path: join(shots, name) });
};

// ---------- wide window ----------
{
  const { page, context, errors, relayed } = await open();
  await check('chat tab: tabs, invitation mark, fold open for the invitation, letters unread', async () => {
    const tabs = await page.locator('.room-tabs button').allTextContents();
    expect(tabs.join('|') === '聊天 · 新邀请|宠物|我们', tabs.join('|'));
    const bg = await page.locator('.room-tabs .selected').evaluate((e) => getComputedStyle(e).backgroundColor);
    expect(bg === 'rgb(97, 117, 95)', `selected tab ${bg}`);
    expect(await page.locator('details.room-icebreaker').evaluate((d) => d.open), 'icebreaker fold closed');
    expect((await page.locator('details.ritual-mail summary').textContent()) === '写纸条 / 画一画 · 信箱 · 有未读心意', 'letters summary');
    expect((await page.locator('.room-tabs button').first().evaluate((e) => getComputedStyle(e).fontSize)) === '12px', 'tab font size');
  });
  await check('chat tab: messages laid out by sender, times in local time', async () => {
    const list = await box(page, '.room-chat');
    const mine = await box(page, `#message-${id(2)}`);
    const peer = await box(page, `#message-${id(1)}`);
    // 14 px padding inside the list on either side.
    expect(near(mine.x + mine.width, list.x + list.width - 14, 1.5), `mine not at the right: ${mine.x + mine.width} vs ${list.x + list.width - 14}`);
    expect(near(peer.x, list.x + 14, 1.5), `partner's not at the left: ${peer.x}`);
    for (const m of [mine, peer]) expect(m.width <= (list.width - 28) * 0.9 + 1, `message wider than 90%: ${m.width}`);
    const link = await box(page, `#message-${id(4)}`);
    expect(link.x + link.width <= list.x + list.width, 'long word overflows its bubble');
    expect(list.height <= 390.5, `chat list ${list.height} high`);
    const scrolls = await page.locator('.room-chat').first().evaluate((e) => e.scrollHeight > e.clientHeight && getComputedStyle(e).overflowY === 'auto');
    expect(scrolls, 'chat list does not scroll');
    const small = await page.locator(`#message-${id(1)} small`).textContent();
    expect(small === '阿云 · 3/14 20:05', small);
    const assistant = await page.locator(`#message-${id(3)}`).evaluate((e) => getComputedStyle(e).backgroundColor);
    expect(assistant === 'rgb(244, 233, 231)', `assistant ${assistant}`);
    await page.locator('.room-chat').first().evaluate((e) => {
      e.scrollTop = 0;
    });
    await shoot(page, 'room-chat.png');
  });
  await check('chat tab: send, search and a citation go out as control messages', async () => {
    await page.getByRole('textbox', { name: '聊天内容' }).fill('  周六见！ ');
    await page.getByRole('button', { name: '发送', exact: true }).click();
    await page.getByRole('textbox', { name: '搜索聊天记录' }).fill('橘猫');
    await page.getByRole('button', { name: '搜索', exact: true }).click();
    expect((await page.getByRole('log').textContent()) === '还没有找到对应消息，或原消息已经删除、过期。', 'search list not shown');
    await page.getByRole('button', { name: '回到聊天' }).click();
    await page.getByRole('button', { name: '查看引用消息 ↗' }).first().click();
    const sent = await relayed();
    expect(sent.length === 3, JSON.stringify(sent));
    expect(sent[0].op === 'chat.send' && sent[0].text === '周六见！' && /^[0-9a-f-]{36}$/.test(sent[0].id), JSON.stringify(sent[0]));
    expect(JSON.stringify(sent[1]) === JSON.stringify({ op: 'chat.search', query: '橘猫' }), JSON.stringify(sent[1]));
    expect(JSON.stringify(sent[2]) === JSON.stringify({ op: 'chat.locate', id: id(1) }), JSON.stringify(sent[2]));
    await page.evaluate((s) => window.__emit('snapshot', s), { ...snapshot, room: { ...room, search: [chat[0], chat[1]], chat: [...chat, { id: sent[0].id, sender: SELF, text: '周六见！', at: at(12, 30), citations: [] }] } });
    expect((await page.locator('.room-chat').first().locator('article').count()) === 2, 'search result');
    const cleared = await page
      .waitForFunction(() => document.querySelector('textarea[aria-label="聊天内容"], input[aria-label="聊天内容"]')?.value === '', null, { timeout: 3000 })
      .then(() => true, () => false);
    expect(cleared, 'composer not cleared by the echo');
    await shoot(page, 'room-chat-search.png');
    await page.getByRole('button', { name: '回到聊天' }).click();
  });
  await check('chat tab: delete asks in place', async () => {
    const before = (await relayed()).length;
    await page.locator(`#message-${id(2)}`).getByRole('button', { name: '删除' }).click();
    const group = page.getByRole('group', { name: '删除确认' });
    expect((await group.count()) === 1, 'no question');
    await page.locator(`#message-${id(2)}`).screenshot({ path: join(shots, 'room-chat-delete.png') });
    await group.getByRole('button', { name: '确认' }).click();
    const sent = (await relayed()).slice(before);
    expect(JSON.stringify(sent) === JSON.stringify([{ op: 'chat.delete', id: id(2) }]), JSON.stringify(sent));
  });
  await check('icebreaker: the invitation card, then the active task with its proposal', async () => {
    const card = page.locator('.room-task');
    expect((await card.locator('.eyebrow').textContent()) === '等TA接受 · 3/14 19:00', await card.locator('.eyebrow').textContent());
    await card.scrollIntoViewIfNeeded();
    await page.locator('details.room-icebreaker').screenshot({ path: join(shots, 'room-icebreaker-invited.png') });
    await page.getByRole('button', { name: '我的委托 · 交流中' }).click();
    expect((await page.locator('.room-task-list .selected').textContent()) === '我的委托 · 交流中', 'selection');
    const quote = await page.locator('.room-task blockquote').evaluate((e) => getComputedStyle(e).borderLeft);
    expect(quote.startsWith('3px solid rgb(179, 194, 166)'), quote);
    await page.getByRole('button', { name: '选作待转达草稿' }).nth(1).click();
    expect((await page.getByLabel('准备转达的具体内容').inputValue()).startsWith('可以先说'), 'share draft');
    await page.getByRole('button', { name: '我也同意' }).click();
    const last = (await relayed()).at(-1);
    expect(JSON.stringify(last) === JSON.stringify({ op: 'task.agree', id: id(31), text: '今晚九点聊十分钟，先听对方说完' }), JSON.stringify(last));
    await page.locator('details.room-icebreaker').screenshot({ path: join(shots, 'room-icebreaker-active.png') });
  });
  await check('we tab: consent fold, memories and suggestion cards', async () => {
    await page.getByRole('button', { name: '我们' }).click();
    await page.locator('details.room-settings summary').click();
    const check = await box(page, 'label.check input');
    const label = await box(page, 'label.check');
    expect(check.y - label.y >= 4 && check.y - label.y <= 7, `check box offset ${check.y - label.y}`);
    expect((await page.locator('.room-memories > .room-memory:not(.suggestion)').count()) === 3, 'memories');
    const field = await box(page, '.suggestion input[type=text]');
    const cardBox = await box(page, '.suggestion');
    expect(near(field.width, cardBox.width - 34, 1.5), `suggestion field ${field.width} in ${cardBox.width}`);
    await shoot(page, 'room-we.png');
    await page.getByRole('button', { name: '核对好了，请TA确认' }).first().click();
    await page.getByRole('group', { name: '核对好了，请TA确认确认' }).getByRole('button', { name: '确认' }).click();
    const last = (await relayed()).at(-1);
    expect(JSON.stringify(last) === JSON.stringify({ op: 'memory.propose', text: '都喜欢路上遇见的小猫' }), JSON.stringify(last));
    await page.evaluate((s) => window.__emit('snapshot', s), { ...snapshot, room: { ...room, memories: [...room.memories, { id: id(23), text: '都喜欢路上遇见的小猫', accepted: false, creator: SELF }] } });
    await page.getByText('已提交，等待TA确认。').waitFor();
    await page.locator('.room-memories').screenshot({ path: join(shots, 'room-memories-proposed.png') });
  });
  await check('navigate: days and games select their tabs, inbox opens the letters fold, room scrolls to the card', async () => {
    await page.evaluate(() => window.__emit('navigate', 'games'));
    await page.waitForFunction(() => document.querySelector('.room-tabs .selected')?.textContent === '宠物');
    expect((await page.locator('details.room-game summary').textContent()) === '一起玩一局默契翻牌', 'game fold');
    await shoot(page, 'room-pet.png');
    await page.evaluate(() => window.__emit('navigate', 'days'));
    await page.waitForFunction(() => document.querySelector('.room-tabs .selected')?.textContent === '我们');
    await page.evaluate(() => window.__emit('navigate', 'inbox'));
    await page.waitForFunction(() => document.querySelector('details.ritual-mail')?.open === true);
    expect((await page.locator('.room-tabs .selected').textContent()) === '聊天 · 新邀请', 'inbox did not select the chat tab');
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.evaluate(() => window.__emit('navigate', 'room'));
    await page.waitForFunction(() => Math.abs(document.getElementById('room').getBoundingClientRect().top) < 1, null, { timeout: 3000 });
  });
  await check('wide: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- narrow window, not connected ----------
{
  const { page, context, errors } = await open({ viewport: { width: 400, height: 900 }, shot: { ...snapshot, connected: false } });
  await check('narrow, offline: nothing overflows and every sending control is off', async () => {
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    expect(await page.getByRole('button', { name: '发送', exact: true }).isDisabled(), 'send enabled');
    expect(await page.getByRole('button', { name: '搜索', exact: true }).isDisabled(), 'search enabled');
    expect(await page.getByRole('button', { name: '愿意和小助手聊聊' }).isDisabled(), 'accept enabled');
    await shoot(page, 'room-narrow-offline.png');
  });
  await check('narrow: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- a relay without the room ----------
{
  const { page, context, errors } = await open({ shot: { ...snapshot, room: undefined } });
  await check('no room: the notice card alone', async () => {
    expect((await page.locator('section#room .muted').textContent()) === '聊天、AI与养宠物需要新版联机服务；当前连接的服务还未提供这些功能。', 'notice');
    expect((await page.locator('.room-tabs, details.ritual-mail').count()) === 0, 'tabs or letters shown');
    await shoot(page, 'room-unavailable.png');
  });
  await check('no room: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

await finish();
