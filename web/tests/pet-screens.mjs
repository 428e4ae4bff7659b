#!/usr/bin/env node
// Browser check of the pet page: builds the page, serves it on 127.0.0.1 and opens view=pet in
// Debian's Chromium with a stand-in for the window shell's bridge (it answers native_info and
// get_snapshot, records every call and delivers events), in a 240 by 250 window as on the desktop.
// Usage: node web/tests/pet-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, waitUntil } from './browser-check.mjs';

const { shots, base, browser, check, finish } = await openBrowserCheck({ name: 'pet' });

/** Waits until the page has made a native call other than its start-up ones. */
const untilCalled = (p) =>
  waitUntil(p.page, 'a native call', () =>
    window.__calls.some((c) => c.cmd !== 'native_info' && c.cmd !== 'get_snapshot' && !c.cmd.startsWith('builtin:event_')),
  );
/** Waits until the page's longest running animation has played `ms` ms (a scene caught mid-way). */
const untilPlayed = (p, ms) =>
  waitUntil(p.page, `an animation ${ms} ms in`, (ms) => document.getAnimations().some((a) => a.currentTime >= ms), ms);

// ---------- snapshots ----------
const HOUR = 3_600_000;
let serial = 0;
const uuid = () => `00000000-0000-4000-8000-${String(++serial).padStart(12, '0')}`;
const profile = (fields = {}) => ({ avatar: 'cloud', nickname: '小云朵', color: 'peach', mood: 'normal', activity: 'free', expires: 0, updated: 0, ...fields });
const action = (kind) => ({ id: uuid(), pairId: 'pair-1', kind, at: Date.now(), expires: Date.now() + HOUR });
const pad = (n) => String(n).padStart(2, '0');
const inDays = (n) => {
  const d = new Date(Date.now() + n * 86_400_000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const room = (tasks) => ({
  self: 'me',
  mine: { chatAI: false, tasks: true },
  peer: { chatAI: false, tasks: true },
  aiReady: false,
  quota: { used: 0, limit: 20 },
  busy: false,
  chat: [],
  memories: [],
  tasks,
});
function snapshot(fields = {}) {
  return {
    server: 'https://relay.example',
    connected: true,
    dnd: false,
    receive: true,
    actions: [],
    receipts: {},
    receiptOrder: [],
    paired: { id: 'pair-1', peerId: 'peer' },
    profile: profile(),
    peerProfile: profile({ mood: 'miss', activity: 'focus' }),
    ...fields,
  };
}
const rainInShanghai = () => ({
  cityId: 'shanghai',
  weather: true,
  distance: true,
  weatherStatus: 'ready',
  weatherData: { temperature: 21, code: 61, at: Date.now(), fetched: Date.now() },
});

// ---------- the stand-in shell ----------
function installShell({ snapshot, info, fails = {} }) {
  const handlers = new Map();
  let next = 1;
  window.__calls = [];
  window.__LUMOTH_INTERNALS__ = {
    invoke(cmd, args) {
      window.__calls.push({ cmd, args });
      if (fails[cmd] !== undefined) return Promise.reject(fails[cmd]);
      if (cmd === 'native_info') return Promise.resolve(info);
      if (cmd === 'get_snapshot') return Promise.resolve(snapshot);
      return Promise.resolve(null);
    },
    builtin(cmd, args) {
      window.__calls.push({ cmd: `builtin:${cmd}`, args });
      return Promise.resolve(null);
    },
    listen(event, handler) {
      handlers.set(next, { event, handler });
      return next++;
    },
    unlisten(id) {
      handlers.delete(id);
    },
  };
  window.__emit = (event, payload) => {
    for (const h of handlers.values()) if (h.event === event) h.handler(payload);
  };
}

const DESKTOP = 'linear-gradient(160deg, #5d7b8f, #9fb3a5)';

async function openPet(snap, { interactive = false, opacity = 1, reducedMotion, fails } = {}) {
  const context = await browser.newContext({ viewport: { width: 240, height: 250 }, deviceScaleFactor: 2, reducedMotion });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  await page.addInitScript(installShell, { snapshot: snap, fails, info: { interactive, opacity, hidden: false, profile: 'default', server: 'https://relay.example' } });
  await page.goto(`${base}?view=pet`, { waitUntil: 'load' });
  await page.waitForSelector('.pet-window');
  await page.evaluate(() => document.fonts.ready);
  // The window itself is transparent: paint a desktop behind it only for the pictures.
  const shot = async (name) => {
    await page.evaluate((bg) => (document.documentElement.style.background = bg), DESKTOP);
    await page.screenshot({ path: join(shots, name) });
    await page.evaluate(() => (document.documentElement.style.background = ''));
  };
  const calls = () => page.evaluate(() => window.__calls.filter((c) => c.cmd !== 'native_info' && c.cmd !== 'get_snapshot' && !c.cmd.startsWith('builtin:event_')));
  const clearCalls = () => page.evaluate(() => (window.__calls.length = 0));
  const emit = (event, payload) => page.evaluate(([e, p]) => window.__emit(e, p), [event, payload]);
  const box = async (sel) => {
    const b = await page.locator(sel).first().boundingBox();
    return b && { x: Math.round(b.x), y: Math.round(b.y), w: Math.round(b.width), h: Math.round(b.height) };
  };
  const style = (sel, prop) => page.$eval(sel, (e, p) => getComputedStyle(e)[p], prop);
  return { page, context, errors, shot, calls, clearCalls, emit, box, style };
}

// ---------- resting, click-through ----------
{
  const p = await openPet(
    snapshot({
      peerPlace: rainInShanghai(),
      actions: [action('note'), action('drawing')],
      days: [{ id: uuid(), title: '下次见面', date: inDays(3), kind: 'meet', annual: false, remind: 1, accepted: true, creator: 'peer' }],
    }),
  );
  await check('resting: a transparent, unscrollable, unselectable page', async () => {
    expect((await p.page.getAttribute('body', 'class')) === 'pet-page', 'body class');
    for (const sel of ['html', 'body']) {
      const bg = await p.style(sel, 'backgroundColor');
      expect(bg === 'rgba(0, 0, 0, 0)', `${sel} background ${bg}`);
    }
    expect((await p.style('body', 'overflow')) === 'hidden', 'overflow');
    expect((await p.style('body', 'userSelect')) === 'none', 'user-select');
    const scroll = await p.page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
    expect(scroll[0] <= 240 && scroll[1] <= 250, `page overflows: ${scroll}`);
  });
  await check('resting: the window, the theatre standing at the bottom centre, the bubble at the top', async () => {
    const win = await p.box('.pet-window');
    expect(JSON.stringify(win) === JSON.stringify({ x: 0, y: 0, w: 240, h: 250 }), `window ${JSON.stringify(win)}`);
    const theatre = await p.box('.pet-theatre');
    expect(theatre.w === 195 && theatre.h === 195 && theatre.y + theatre.h === 227 && Math.abs(theatre.x + 97.5 - 120) <= 1, `theatre ${JSON.stringify(theatre)}`);
    const art = await p.box('.pet-art');
    expect(art.w === 195 && art.h === 195, `drawing ${JSON.stringify(art)}`);
    const bubble = await p.box('.bubble');
    expect(bubble.x === 22 && bubble.y === 13 && bubble.w === 196, `bubble ${JSON.stringify(bubble)}`);
    expect((await p.page.textContent('.bubble')) === '上海下雨了，记得提醒TA带伞。', 'bubble text');
  });
  await check('resting: status tag raised above the day badge, the envelope with its count', async () => {
    expect((await p.page.textContent('.status-tag')) === '想你 · 专注中', 'tag text');
    const tag = await p.box('.status-tag');
    expect(tag.y + tag.h === 250 - 70 && tag.x === 55, `tag ${JSON.stringify(tag)}`);
    const day = await p.box('.pet-day');
    expect(day.y + day.h === 250 - 25 && day.x === 10 && day.w === 220, `day ${JSON.stringify(day)}`);
    expect((await p.page.textContent('.pet-day')) === '▦ 下次见面 · 还有 3 天', 'day text');
    expect((await p.page.textContent('.envelope')) === '✉ 2', 'envelope text');
    const env = await p.box('.envelope');
    // Raised above the status tag, which the day badge raises.
    expect(env.x + env.w === 240 - 22 && env.y + env.h === 250 - 97, `envelope ${JSON.stringify(env)}`);
    expect((await p.page.locator('.exit-interaction').count()) === 0, 'exit button while click-through');
    await p.shot('pet-resting.png');
  });
  await check('resting: an opacity event of 0.3 makes the whole pet 30% opaque', async () => {
    await p.emit('opacity', 0.3);
    expect((await p.style('.pet-window', 'opacity')) === '0.3', 'opacity');
    await p.shot('pet-opacity-30.png');
  });
  await check('resting: no script or load errors', async () => expect(p.errors.length === 0, p.errors.join('; ')));
  await p.context.close();
}

// ---------- a received hug, interactive, cool-cat ----------
{
  const hug = action('hug');
  const p = await openPet(snapshot({ peerProfile: profile({ avatar: 'cool-cat', mood: 'happy' }), actions: [hug] }), { interactive: true });
  await check('hug: reported once as shown, the caption in the bubble, the theatre performs', async () => {
    await p.page.waitForSelector('.pet-theatre.phase-1', { timeout: 2000 });
    const relayed = (await p.calls()).filter((c) => c.cmd === 'relay');
    expect(JSON.stringify(relayed) === JSON.stringify([{ cmd: 'relay', args: { command: { op: 'ui.shown', id: hug.id } } }]), `relay calls ${JSON.stringify(relayed)}`);
    expect((await p.page.textContent('.bubble')) === '收到一个抱抱', 'bubble');
    expect((await p.page.textContent('.theatre-caption')) === '抱紧一点，再紧一点', 'theatre caption');
    expect((await p.page.getAttribute('.pet-art', 'data-frame')) === '1', 'cool-cat hug frame');
    expect((await p.page.locator('.hug-hearts span').count()) === 3, 'hearts');
    expect((await p.page.locator('.status-tag').count()) === 0, 'tag during a caption');
    expect((await p.style('.exit-interaction', 'display')) !== 'none', 'exit button');
    const exit = await p.box('.exit-interaction');
    expect(exit.x === 38 && exit.y + exit.h === 250 - 4, `exit ${JSON.stringify(exit)}`);
    expect((await p.style('.pet-window', 'cursor')) === 'grab', 'grab cursor');
    await p.shot('pet-hug-cool-cat.png');
  });
  await check('hug: the gesture ends after 5.2 s and is not reported again', async () => {
    await p.page.waitForSelector('.bubble', { state: 'detached', timeout: 6000 });
    await p.emit('snapshot', snapshot({ peerProfile: profile({ avatar: 'cool-cat', mood: 'happy' }), actions: [hug] }));
    // The snapshot is taken in once the tag shows its mood; a second report would come with it.
    await waitUntil(p.page, 'the tag of the new snapshot', () => document.querySelector('.status-tag')?.textContent === '开心 · 有空');
    expect((await p.calls()).filter((c) => c.cmd === 'relay').length === 1, 'reported twice');
    expect((await p.style('.status-tag', 'display')) === 'none', 'tag hidden while interactive');
  });
  await check('hug: no script or load errors', async () => expect(p.errors.length === 0, p.errors.join('; ')));
  await p.context.close();
}

// ---------- pointer: drag, click, right click, badges ----------
{
  const p = await openPet(
    snapshot({
      actions: [action('note')],
      room: room([{ id: uuid(), mine: false, phase: 'pending', goal: '一起做饭', at: 0, turns: [], shares: [] }]),
      game: { id: uuid(), phase: 'invited', isCreator: false, at: Date.now(), expires: Date.now() + HOUR, round: 0, matches: 0, rounds: [] },
    }),
    { interactive: true },
  );
  const mouse = p.page.mouse;
  await check('pointer: a 6-pixel move is a click: poke and open_panel', async () => {
    await mouse.move(120, 140);
    await mouse.down();
    await mouse.move(126, 140);
    expect((await p.style('.pet-window', 'cursor')) === 'grabbing', 'grabbing cursor while pressed');
    await mouse.up();
    await untilCalled(p);
    expect(JSON.stringify(await p.calls()) === JSON.stringify([{ cmd: 'open_panel', args: {} }]), JSON.stringify(await p.calls()));
    expect((await p.page.getAttribute('.pet-art', 'aria-label')) === '原创云朵小分身 · poke', 'poke pose');
    await p.page.waitForFunction(() => document.querySelector('.pet-art').getAttribute('aria-label').endsWith('idle'), null, { timeout: 1500 });
  });
  await check('pointer: a 7-pixel move starts the window drag once; the release opens nothing', async () => {
    await p.clearCalls();
    await mouse.move(120, 140);
    await mouse.down();
    await mouse.move(127, 140);
    await mouse.move(160, 170);
    await mouse.up();
    await untilCalled(p);
    const calls = await p.calls();
    expect(JSON.stringify(calls) === JSON.stringify([{ cmd: 'builtin:window_start_dragging', args: {} }]), JSON.stringify(calls));
  });
  await check('pointer: a right click opens the pet menu at the pointer', async () => {
    await p.clearCalls();
    await mouse.click(101, 133, { button: 'right' });
    await untilCalled(p);
    const calls = await p.calls();
    expect(JSON.stringify(calls) === JSON.stringify([{ cmd: 'pet_menu', args: { x: 101, y: 133 } }]), JSON.stringify(calls));
  });
  await check('pointer: badges open their sections, never the panel', async () => {
    for (const [sel, section] of [
      ['.envelope', 'inbox'],
      ['.pet-task-badge', 'room'],
      ['.pet-day', 'games'],
    ]) {
      await p.clearCalls();
      await p.page.click(sel);
      await untilCalled(p);
      const calls = await p.calls();
      expect(JSON.stringify(calls) === JSON.stringify([{ cmd: 'open_section', args: { section } }]), `${sel}: ${JSON.stringify(calls)}`);
    }
    expect((await p.page.textContent('.pet-day')) === '♡ 对方邀你一起翻牌', 'game text');
    const day = await p.box('.pet-day');
    expect(day.y + day.h === 250 - 48, `game badge while interactive ${JSON.stringify(day)}`);
    const exit = await p.box('.exit-interaction');
    expect(exit.y + exit.h === 250, `exit at the very bottom ${JSON.stringify(exit)}`);
    const task = await p.box('.pet-task-badge');
    expect(task.x === 14 && task.y === 9, `task ${JSON.stringify(task)}`);
    await p.shot('pet-badges.png');
  });
  await check('pointer: the exit button ends interaction; the interaction event removes it', async () => {
    await p.clearCalls();
    await p.page.click('.exit-interaction');
    await untilCalled(p);
    const calls = await p.calls();
    expect(JSON.stringify(calls) === JSON.stringify([{ cmd: 'interaction', args: { enabled: false } }]), JSON.stringify(calls));
    await p.emit('interaction', false);
    expect((await p.page.locator('.exit-interaction').count()) === 0, 'exit still there');
    expect((await p.style('.status-tag', 'display')) !== 'none', 'tag hidden');
    expect((await p.page.getAttribute('.pet-window', 'class')) === 'pet-window', 'still interactive');
  });
  await check('pointer: no script or load errors', async () => expect(p.errors.length === 0, p.errors.join('; ')));
  await p.context.close();
}

// ---------- a failing command ----------
{
  const p = await openPet(snapshot(), { interactive: true, fails: { interaction: '无法写入设置文件' } });
  await check('failure: a failed exit shows its error text in the bubble, then the bubble goes', async () => {
    await p.page.click('.exit-interaction');
    await waitUntil(p.page, 'the failure in the bubble', () => document.querySelector('.bubble[role=alert]')?.textContent === '无法写入设置文件');
    const bubble = await p.box('.bubble');
    expect(bubble.x >= 0 && bubble.x + bubble.w <= 240, `bubble ${JSON.stringify(bubble)}`);
    await p.shot('pet-command-failure.png');
    await p.page.waitForSelector('.bubble', { state: 'detached', timeout: 7000 });
  });
  await check('failure: no script errors', async () => expect(p.errors.length === 0, p.errors.join('; ')));
  await p.context.close();
}

// ---------- mail scenes ----------
{
  const p = await openPet(snapshot({ delivery: { id: uuid(), at: Date.now(), count: 3 }, actions: [action('note'), action('note'), action('card')] }));
  await check('mail: the receive scene covers the window above the badges, with its count', async () => {
    expect((await p.page.textContent('.mail-receive .mail-caption')) === '小信使送来心意啦 · 3 封', 'caption');
    const scene = await p.box('.mail-scene');
    expect(scene.x === 3 && scene.y === 4 && scene.w === 234 && scene.y + scene.h === 250 - 36, `scene ${JSON.stringify(scene)}`);
    expect((await p.style('.mail-scene', 'pointerEvents')) === 'none', 'scene takes the pointer');
    const env = await p.box('.envelope');
    expect(env.x + env.w === 240 - 22 && env.y + env.h === 250 - 61, `envelope without a day badge ${JSON.stringify(env)}`);
    await untilPlayed(p, 1500);
    await p.shot('pet-mail-receive.png');
    await p.page.waitForSelector('.mail-scene', { state: 'detached', timeout: 5000 });
  });
  await check('mail: a sent letter plays the send scene with my figure', async () => {
    await p.emit('snapshot', snapshot({ outbound: { id: uuid(), kind: 'note', at: Date.now() } }));
    await p.page.waitForSelector('.mail-send .posting-pet .pet-art');
    const figure = await p.box('.posting-pet .pet-art');
    expect(figure.w === 65 && figure.h === 65, `posting figure ${JSON.stringify(figure)}`);
    await untilPlayed(p, 1500);
    await p.shot('pet-mail-send.png');
  });
  await check('mail: no script or load errors', async () => expect(p.errors.length === 0, p.errors.join('; ')));
  await p.context.close();
}

// ---------- nothing that carries text covers another ----------
{
  // Every part of the pet that shows a text (the envelope's count included).
  const TEXT_PARTS = ['.bubble', '.theatre-caption', '.status-tag', '.envelope', '.pet-task-badge', '.pet-day', '.exit-interaction', '.mail-caption'];
  const busy = ({ actions = [], ...fields }) =>
    snapshot({
      peerPlace: rainInShanghai(),
      actions: [...actions, action('note'), action('drawing'), action('card')],
      room: room([{ id: uuid(), mine: false, phase: 'pending', goal: '一起做饭', at: 0, turns: [], shares: [] }]),
      days: [{ id: uuid(), title: '下次见面', date: inDays(3), kind: 'meet', annual: false, remind: 1, accepted: true, creator: 'peer' }],
      ...fields,
    });
  const game = () => ({ id: uuid(), phase: 'invited', isCreator: false, at: Date.now(), expires: Date.now() + HOUR, round: 0, matches: 0, rounds: [] });
  const cases = [
    { name: 'click-through, the day badge', snap: () => busy({}), interactive: false, parts: ['.status-tag', '.envelope', '.pet-day', '.bubble', '.pet-task-badge'] },
    { name: 'interactive, the day badge', snap: () => busy({}), interactive: true, parts: ['.envelope', '.pet-day', '.exit-interaction', '.bubble', '.pet-task-badge'] },
    { name: 'click-through, the game badge', snap: () => busy({ game: game() }), interactive: false, parts: ['.status-tag', '.envelope', '.pet-day'] },
    { name: 'interactive, the game badge', snap: () => busy({ game: game() }), interactive: true, parts: ['.envelope', '.pet-day', '.exit-interaction'] },
    { name: 'interactive, a hug', snap: () => busy({ actions: [action('hug')] }), interactive: true, parts: ['.theatre-caption', '.exit-interaction', '.envelope', '.bubble', '.pet-task-badge'] },
    { name: 'click-through, a pat', snap: () => busy({ actions: [action('pat')] }), interactive: false, parts: ['.theatre-caption', '.envelope', '.bubble'] },
    {
      name: 'interactive, letters arriving',
      snap: () => busy({ delivery: { id: uuid(), at: Date.now(), count: 3 } }),
      interactive: true,
      parts: ['.mail-caption', '.envelope', '.pet-day', '.exit-interaction'],
    },
  ];
  for (const c of cases) {
    const p = await openPet(c.snap(), { interactive: c.interactive });
    await check(`no overlap: ${c.name}`, async () => {
      await p.page.waitForSelector('.theatre-caption, .pet-day');
      const seen = await p.page.evaluate((sels) => {
        const boxes = [];
        for (const sel of sels)
          for (const e of document.querySelectorAll(sel)) {
            const r = e.getBoundingClientRect();
            if (r.width > 0 && r.height > 0) boxes.push({ sel, x: r.x, y: r.y, right: r.right, bottom: r.bottom });
          }
        const crossing = [];
        for (const [i, a] of boxes.entries())
          for (const b of boxes.slice(i + 1))
            if (a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom) crossing.push(`${a.sel} ${JSON.stringify(a)} × ${b.sel} ${JSON.stringify(b)}`);
        return { shown: boxes.map((b) => b.sel), crossing };
      }, TEXT_PARTS);
      for (const part of c.parts) expect(seen.shown.includes(part), `${part} not shown (${seen.shown.join(', ')})`);
      expect(seen.crossing.length === 0, seen.crossing.join('; '));
      await p.shot(`pet-apart-${c.name.replace(/[^a-z]+/g, '-')}.png`);
    });
    await p.context.close();
  }
}

// ---------- reduced motion ----------
{
  const p = await openPet(snapshot({ actions: [action('hug')] }), { reducedMotion: 'reduce' });
  await check('reduced motion: nothing on the pet page animates; the performance still runs its timers', async () => {
    await p.page.waitForSelector('.pet-theatre.phase-1', { timeout: 2000 });
    const moving = await p.page.$$eval('*', (els) => els.filter((e) => getComputedStyle(e).animationName !== 'none').map((e) => e.getAttribute('class')));
    expect(moving.length === 0, `still animating: ${moving.join(', ')}`);
    expect((await p.page.textContent('.bubble')) === '收到一个抱抱', 'bubble');
    expect((await p.page.locator('.hug-hearts span').count()) === 3, 'hearts');
  });
  await p.context.close();
}

// ---------- browser preview ----------
{
  const context = await browser.newContext({ viewport: { width: 760, height: 600 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${base}?view=pet`, { waitUntil: 'load' });
  await check('preview: view=pet in a plain browser shows the panel on a pet-page body, no pet', async () => {
    await page.waitForSelector('main');
    expect((await page.getAttribute('body', 'class')) === 'pet-page', 'body class');
    expect((await page.locator('.pet-window').count()) === 0, 'pet rendered outside the shell');
    expect(errors.length === 0, errors.join('; '));
  });
  await context.close();
}

await finish();
