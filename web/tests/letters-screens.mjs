#!/usr/bin/env node
// Browser check of the letters block: builds a small page that holds the companion panel
// with a stand-in room panel around the letters fold, serves it on 127.0.0.1, drives
// Debian's Chromium through a stand-in window shell, draws with the mouse, checks what a
// person would see and what is relayed, and saves screenshots.
// Usage: node web/tests/letters-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, near, waitUntil, webDir, box } from './browser-check.mjs';

const { shots, check, finish, openPage } = await openBrowserCheck({ name: 'letters', root: join(webDir, 'tests/letters-harness') });


/** The window shell's internals as the panel sees them; window.__emit delivers events. */

const SERVER = 'https://relay.example';
const NOTE_KEY = `note:${SERVER}:pair-1:default`;
const DRAWING_KEY = `drawing:${SERVER}:pair-1:default`;
const uid = (n) => `${String(n).padStart(8, '0')}-1111-4111-8111-111111111111`;
const at = Date.UTC(2024, 2, 14, 1, 30);
const expires = at + 7 * 86_400_000;
const received = (n, kind, extra = {}) => ({ id: uid(n), pairId: 'pair-1', kind, at, expires, ...extra });
const sketch = {
  strokes: [
    { color: '#db867e', width: 14, points: [[120, 200], [180, 140], [256, 120], [330, 140], [392, 200]] },
    { color: '#89a48b', width: 7, points: [[160, 260], [256, 300], [352, 260]] },
    { color: '#604c47', width: 7, points: [[210, 180]] },
    { color: '#604c47', width: 7, points: [[300, 180]] },
  ],
};
const actions = [
  received(1, 'note', { text: '今天开会好久，想你。\n晚上一起吃饭吗？' }),
  received(2, 'hug'),
  received(3, 'drawing', { drawing: sketch }),
  received(4, 'card', { text: '第一次见面那天，你迟到了十分钟。' }),
  received(5, 'note', { text: '还没打开的纸条' }),
];
const room = { self: 'me', mine: { chatAI: false, tasks: false }, peer: { chatAI: false, tasks: false }, aiReady: false, quota: { used: 0, limit: 20 }, busy: false, chat: [], memories: [], tasks: [] };
const snapshot = {
  server: SERVER,
  connected: true,
  dnd: false,
  receive: true,
  paired: { id: 'pair-1', peerId: 'peer-1' },
  peerOnline: true,
  peerAvailable: true,
  room,
  actions,
  reads: [uid(1), uid(3), uid(4)],
  replied: [],
  receipts: {},
  receiptOrder: [],
};

const open = ({ viewport = { width: 760, height: 1000 }, drafts = {}, snap = snapshot } = {}) =>
  openPage('', {
    ready: '.letters',
    context: { viewport },
    shell: { nativeInfo: { hidden: false, interactive: false, opacity: 1, profile: 'default', server: SERVER }, snapshot: snap, drafts },
  });
const relayed = (page) => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'relay').map((c) => c.args.command));

{
  const { page, context, errors } = await open({ drafts: { [NOTE_KEY]: '记得带伞' } });
  await check('note: the stored draft comes back and the counter counts it', async () => {
    const field = page.getByRole('textbox', { name: '小纸条内容' });
    expect((await field.inputValue()) === '记得带伞', `field: ${await field.inputValue()}`);
    expect((await page.locator('.counter').textContent()) === '4 / 120', 'counter');
    expect((await page.locator('.letters .composer h2').textContent()) === '寄一点心意', 'heading');
    const tabs = await page.locator('.letters .tabs [role=tab]').evaluateAll((els) => els.map((e) => `${e.textContent}:${e.getAttribute('aria-selected')}`));
    expect(tabs.join(',') === '写纸条:true,画一画:false', tabs.join(','));
    const field_ = await box(page, '.note-field');
    const card = await box(page, '.letters .composer');
    expect(field_.width > card.width - 40, `note field ${field_.width} of ${card.width}`);
    expect(field_.height >= 85 - 0.5, `note field height ${field_.height}`);
  });
  await check('note: the inbox lists every action, newest first, one unread', async () => {
    const titles = await page.locator('#inbox .received-title').allTextContents();
    expect(titles.join('|') === '收到一张小纸条|收到一张历史纸条|收到一幅小画|收到一个抱抱|收到一张小纸条', titles.join('|'));
    expect((await page.locator('#inbox h2').textContent()) === '收到的心意 · 1 封未读', await page.locator('#inbox h2').textContent());
    expect((await page.locator('#inbox .note-text').textContent()) === '今天开会好久，想你。\n晚上一起吃饭吗？', 'note text');
    expect((await page.locator('#inbox .revealed-card').textContent()) === '第一次见面那天，你迟到了十分钟。', 'card text');
    const view = await box(page, '#inbox .drawing-view');
    expect(view.height <= 320.5, `viewer height ${view.height}`);
    expect((await page.locator('#inbox .drawing-view polyline').count()) === 4, 'viewer strokes');
    await page.screenshot({ path: join(shots, 'letters-inbox.png'), fullPage: true });
  });
  await check('note: reply to a note, sent as typed', async () => {
    await page.locator('#inbox .letter', { hasText: '今天开会好久' }).getByRole('button', { name: '回复纸条' }).click();
    expect((await page.locator('.letters .composer h2').textContent()) === '回一张纸条', 'reply heading');
    // The focus comes from an effect after the frame is painted.
    await waitUntil(page, 'the note field to take the focus', () => document.activeElement?.classList.contains('note-field'));
    await page.keyboard.press('Control+A');
    await page.keyboard.type('好呀，七点见 😀');
    await page.screenshot({ path: join(shots, 'letters-reply.png'), fullPage: false });
    await page.getByRole('button', { name: '送出去 ↗' }).click();
    const sent = (await relayed(page)).at(-1);
    expect(sent.op === 'action.send' && sent.kind === 'note_reply' && sent.text === '好呀，七点见 😀' && sent.replyTo === uid(1), JSON.stringify(sent));
    expect(await page.getByRole('button', { name: '送出去 ↗' }).isDisabled(), 'send still enabled while in flight');
    expect((await page.evaluate((k) => localStorage.getItem(k), NOTE_KEY)) === '好呀，七点见 😀', 'draft not stored');
    await page.evaluate(([s, id]) => window.__emit('snapshot', { ...s, replied: [s.actions[0].id], receipts: { [id]: 'stored' }, receiptOrder: [id] }), [snapshot, sent.id]);
    await page.waitForFunction(() => document.querySelector('.letters .composer h2')?.textContent === '寄一点心意', null, { timeout: 2000 });
    expect((await page.getByRole('textbox', { name: '小纸条内容' }).inputValue()) === '', 'draft not emptied');
    expect((await page.evaluate((k) => localStorage.getItem(k), NOTE_KEY)) === null, 'stored draft not removed');
    expect((await page.locator('#inbox .letter').last().locator('.muted').textContent()) === '已回应', 'answered mark');
  });
  await check('note: open an unread letter and answer a hug', async () => {
    await page.getByRole('button', { name: '✉ 打开这份心意' }).click();
    await page.getByRole('button', { name: '回抱一下' }).click();
    const [read, hug] = (await relayed(page)).slice(-2);
    expect(JSON.stringify(read) === JSON.stringify({ op: 'ui.read', id: uid(5) }), JSON.stringify(read));
    expect(hug.op === 'action.send' && hug.kind === 'hug_back' && hug.replyTo === uid(2) && Object.keys(hug).length === 4, JSON.stringify(hug));
  });
  await check('note: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

{
  const { page, context, errors } = await open();
  const board = page.getByRole('img', { name: '绘画画板' });
  await check('drawing: the board, its tools and its proportions', async () => {
    await page.getByRole('tab', { name: '画一画' }).click();
    const b = await board.boundingBox();
    expect(near(b.width / b.height, 512 / 400, 0.01), `board ${b.width}x${b.height}`);
    expect((await page.locator('.drawing-board text').textContent()) === '随手画一点，寄给想念的人', 'hint');
    const swatches = await page.locator('.swatch').evaluateAll((els) => els.map((e) => {
      const r = e.getBoundingClientRect();
      return `${Math.round(r.width)}x${Math.round(r.height)} ${getComputedStyle(e).borderRadius} ${getComputedStyle(e).backgroundColor}`;
    }));
    expect(swatches.length === 5 && swatches.every((s) => s.startsWith('23x23 50%')), swatches.join(','));
    expect(swatches[1].endsWith('rgb(219, 134, 126)'), `swatch colour ${swatches[1]}`);
    expect((await page.locator('.drawing-board').evaluate((e) => getComputedStyle(e).cursor)) === 'crosshair', 'cursor');
    expect((await page.getByRole('button', { name: '寄出这张画 ↗' }).isDisabled()), 'send enabled on an empty board');
  });
  await check('drawing: a mouse stroke lands where it was drawn and is kept as a draft', async () => {
    await page.locator('.drawing-composer').evaluate((e) => e.scrollIntoView({ block: 'start' }));
    let b = await board.boundingBox();
    const at = (x, y) => [b.x + (x / 512) * b.width, b.y + (y / 400) * b.height];
    await page.getByRole('button', { name: '画笔颜色 #db867e' }).click();
    await page.mouse.move(...at(100, 100));
    await page.mouse.down();
    for (let i = 1; i <= 20; i++) await page.mouse.move(...at(100 + i * 15, 100 + Math.round(Math.sin(i / 3) * 60)));
    // Out of the board: the stroke follows along its edge.
    await page.mouse.move(b.x + b.width + 40, b.y + 150);
    await page.mouse.up();
    const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), DRAWING_KEY));
    expect(stored.strokes.length === 1, `strokes ${stored.strokes.length}`);
    const [s] = stored.strokes;
    expect(s.color === '#db867e' && s.width === 7, `${s.color} ${s.width}`);
    expect(s.points.length === 22, `points ${s.points.length}`);
    const [x0, y0] = s.points[0];
    expect(Math.abs(x0 - 100) <= 1 && Math.abs(y0 - 100) <= 1, `first point ${x0},${y0}`);
    expect(s.points.at(-1)[0] === 512, `last point ${s.points.at(-1)}`);
    expect((await page.locator('.drawing-board polyline').count()) === 1, 'polyline');
    expect((await page.locator('.drawing-board text').count()) === 0, 'hint stays');
    await page.getByRole('button', { name: '画笔颜色 #8999bb' }).click();
    await page.locator('select[aria-label="画笔粗细"]').selectOption('14');
    // Choosing a width may scroll the page: measure the board again.
    b = await board.boundingBox();
    await page.mouse.move(...at(200, 300));
    await page.mouse.down();
    await page.mouse.move(...at(260, 330));
    await page.mouse.move(...at(320, 300));
    await page.mouse.up();
    await page.mouse.click(...at(420, 60));
    const count = await page.locator('.drawing-board polyline').count();
    expect(count === 3, `${count} strokes: ${await page.evaluate((k) => localStorage.getItem(k), DRAWING_KEY)}`);
    await page.screenshot({ path: join(shots, 'letters-drawing.png'), fullPage: true });
    await page.locator('.drawing-composer').screenshot({ path: join(shots, 'letters-drawing-board.png') });
  });
  await check('drawing: the eraser, undo, and the draft after a reload', async () => {
    const b = await board.boundingBox();
    await page.getByRole('button', { name: '橡皮' }).click();
    await page.mouse.move(b.x + 50, b.y + 50);
    await page.mouse.down();
    await page.mouse.move(b.x + 90, b.y + 50);
    await page.mouse.up();
    const last = await page.locator('.drawing-board polyline').last();
    expect((await last.getAttribute('stroke')) === '#fffaf3' && (await last.getAttribute('stroke-width')) === '28', 'eraser stroke');
    await page.getByRole('button', { name: '撤销' }).click();
    expect((await page.locator('.drawing-board polyline').count()) === 3, 'undo');
    await page.reload({ waitUntil: 'load' });
    await page.waitForSelector('.letters');
    await page.getByRole('tab', { name: '画一画' }).click();
    // The board shows once the record checks have loaded: the draft is checked before it is drawn.
    await page.waitForSelector('.drawing-board');
    expect((await page.locator('.drawing-board polyline').count()) === 3, 'draft not restored');
  });
  await check('drawing: sent as a drawing letter, the board empties on success', async () => {
    await page.getByRole('button', { name: '寄出这张画 ↗' }).click();
    const sent = (await relayed(page)).at(-1);
    expect(sent.op === 'action.send' && sent.kind === 'drawing' && sent.drawing.strokes.length === 3 && Object.keys(sent).length === 4, JSON.stringify(sent).slice(0, 200));
    expect((await page.getByRole('button', { name: '正在寄出…' }).isDisabled()), 'sending button enabled');
    await page.evaluate(([s, id]) => window.__emit('snapshot', { ...s, receipts: { [id]: 'accepted' }, receiptOrder: [id] }), [snapshot, sent.id]);
    await page.waitForFunction(() => document.querySelector('.drawing-board polyline') === null, null, { timeout: 2000 });
    expect((await page.locator('.drawing-board polyline').count()) === 0, 'board not emptied');
    expect((await page.evaluate((k) => localStorage.getItem(k), DRAWING_KEY)) === null, 'draft not removed');
  });
  await check('drawing: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

{
  const { page, context, errors } = await open({ viewport: { width: 400, height: 900 }, snap: { ...snapshot, connected: false } });
  await check('narrow, offline: nothing overflows and nothing sends', async () => {
    await page.getByRole('tab', { name: '画一画' }).click();
    await page.waitForSelector('.drawing-board');
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    const b = await box(page, '.drawing-board');
    expect(b.width > 250, `board width ${b.width}`);
    await page.mouse.click(b.x + 100, b.y + 100);
    expect(await page.getByRole('button', { name: '寄出这张画 ↗' }).isDisabled(), 'send enabled offline');
    expect(await page.getByRole('button', { name: '✉ 打开这份心意' }).isDisabled(), 'open enabled offline');
    await page.screenshot({ path: join(shots, 'letters-narrow.png'), fullPage: true });
  });
  await check('narrow: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

{
  const many = Array.from({ length: 45 }, (_, i) => received(100 + i, 'note', { text: `第${i}封` }));
  const { page, context, errors } = await open({ snap: { ...snapshot, actions: many, reads: [] } });
  await check('long inbox: the newest 20, then 20 more per "查看更早的心意", and the button goes at the end', async () => {
    const entries = page.locator('#inbox article.letter');
    expect((await entries.count()) === 20, `entries ${await entries.count()}`);
    const more = page.getByRole('button', { name: '查看更早的心意' });
    await more.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'letters-inbox-more.png') });
    await more.click();
    await waitUntil(page, '40 entries', () => document.querySelectorAll('#inbox article.letter').length === 40);
    await more.click();
    await waitUntil(page, '45 entries', () => document.querySelectorAll('#inbox article.letter').length === 45);
    expect((await more.count()) === 0, 'button still there');
  });
  await check('long inbox: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

await finish();
