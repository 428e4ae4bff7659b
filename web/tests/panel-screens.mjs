#!/usr/bin/env node
// Browser check of the companion panel: builds the page, serves it on 127.0.0.1, drives
// Debian's Chromium through the browser preview and through a stand-in window shell,
// checks what a person would see and saves screenshots.
// Usage: node web/tests/panel-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, near, box } from './browser-check.mjs';

const { shots, browser, check, finish, openPage } = await openBrowserCheck({ name: 'panel' });



const open = (query, { viewport = { width: 760, height: 900 }, shell } = {}) =>
  openPage(query, { ready: 'main.panel', context: { viewport }, shell });

// ---------- browser preview, companion demo ----------
{
  const { page, context, errors } = await open('?preview=companion');
  await check('preview companion: notice, paired partner card and disabled care grid', async () => {
    expect((await page.locator('body.panel-page').count()) === 1, 'no panel-page body');
    expect((await page.locator('.preview-notice').textContent()) === '界面预览 · 联机和原生桌宠请在桌面应用中体验', 'preview notice');
    expect((await page.locator('.peer-card h2').textContent()) === '小云朵', 'partner name');
    expect((await page.locator('.peer-card .status').textContent()) === '服务未连接', 'status text');
    expect((await page.locator('.tags span').allTextContents()).join(',') === '想你,专注中', 'tags');
    const buttons = page.locator('.care-grid button:not(.more-care)');
    expect((await buttons.count()) === 4, 'care buttons');
    for (let i = 0; i < 4; i++) expect(await buttons.nth(i).isDisabled(), `care button ${i} enabled`);
    expect((await page.locator('.pairing').count()) === 0, 'pairing shown while paired');
  });
  await check('preview companion: layout of the frame', async () => {
    const main = await box(page, 'main');
    expect(near(main.width, 660), `main width ${main.width}`);
    const art = await box(page, '.peer-card .pet-art');
    expect(near(art.width, 158) && near(art.height, 154), `partner character ${art.width}x${art.height}`);
    const xs = await page.locator('.care-grid button:not(.more-care)').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().x));
    expect(new Set(xs.map(Math.round)).size === 4, `care columns ${xs}`);
    const more = await box(page, '.more-care');
    const grid = await box(page, '.care-grid');
    expect(near(more.width, grid.width), `expand button ${more.width} of ${grid.width}`);
    const header = await box(page, '.panel-header');
    const gear = await box(page, '.icon-button');
    expect(near(gear.x + gear.width, header.x + header.width), 'gear not on the right');
    await page.screenshot({ path: join(shots, 'panel-preview.png'), fullPage: true });
  });
  await check('preview companion: the grid expands to eight and the receipts stay away', async () => {
    await page.getByText('还有戳戳、吃饭、休息和晚安 ↓').click();
    expect((await page.locator('.care-grid button:not(.more-care)').count()) === 8, 'eight');
    expect((await page.locator('.more-care').textContent()) === '收起', 'collapse label');
    expect((await page.locator('.receipts').count()) === 0, 'receipts');
    await page.getByText('开启桌宠交互 / 拖动').click();
    expect((await page.getByText('恢复鼠标穿透').count()) === 1, 'interactive flag not flipped');
    await page.screenshot({ path: join(shots, 'panel-preview-expanded.png'), fullPage: true });
  });
  await check('preview companion: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- browser preview, narrow ----------
{
  const { page, context, errors } = await open('?preview=companion&avatar=cool-cat', { viewport: { width: 400, height: 900 } });
  await check('narrow preview: smaller partner card, the cool-cat partner', async () => {
    const art = await box(page, '.peer-card .pet-art.cool-cat');
    expect(near(art.width, 130) && near(art.height, 135), `partner character ${art.width}x${art.height}`);
    const card = await box(page, '.peer-card');
    const main = await box(page, 'main');
    expect(card.x + card.width <= main.x + main.width - 23, 'partner card overflows');
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    await page.screenshot({ path: join(shots, 'panel-preview-narrow.png'), fullPage: true });
  });
  await check('narrow preview: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- plain index.html ----------
{
  const { page, context, errors } = await open('');
  await check('initial: disconnected partner card and the pairing section', async () => {
    expect((await page.locator('.peer-card .status').textContent()) === '服务未连接', 'status');
    expect((await page.locator('.peer-card h2').textContent()) === '留一个位置，给想念的人', 'heading');
    expect((await page.locator('.pairing h2').textContent()) === '认对那个人', 'pairing heading');
    expect(await page.getByRole('button', { name: '生成我的配对码' }).isDisabled(), 'code button enabled');
    expect(await page.getByRole('button', { name: '请求配对' }).isDisabled(), 'request button enabled');
    expect(await page.getByRole('checkbox', { name: '勿扰' }).isDisabled(), 'dnd enabled');
  });
  await check('initial: the code field keeps digits only, eight at most', async () => {
    const field = page.getByRole('textbox', { name: '对方的8位配对码' });
    await field.pressSequentially('12a3-4');
    expect((await field.inputValue()) === '1234', `typed: ${await field.inputValue()}`);
    await field.fill('');
    await field.focus();
    await page.keyboard.insertText('12-34a5678');
    expect((await field.inputValue()) === '123456', `pasted: ${await field.inputValue()}`);
    const input = await box(page, '.pairing .input-row input');
    const row = await box(page, '.pairing .input-row');
    expect(input.width > row.width / 2, 'field does not take the free width');
    await page.screenshot({ path: join(shots, 'panel-initial.png'), fullPage: true });
  });
  await check('initial: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- inside a stand-in shell ----------
{
  const pair = { id: 'pair-1', peerId: 'peer-1' };
  const snapshot = {
    server: 'https://relay.example',
    connected: true,
    dnd: false,
    receive: true,
    paired: pair,
    peerOnline: true,
    peerAvailable: true,
    notice: '互动已发送',
    peerProfile: { avatar: 'cloud', nickname: '阿云', color: 'sage', mood: 'happy', activity: 'free', updated: Date.UTC(2024, 2, 14, 1, 5), expires: Date.UTC(2024, 2, 14, 3, 5) },
    actions: [],
    receipts: { 'a1b2c3d4-1111-4111-8111-111111111111': 'shown', 'b1b2c3d4-1111-4111-8111-111111111111': 'stored' },
    receiptOrder: ['a1b2c3d4-1111-4111-8111-111111111111', 'b1b2c3d4-1111-4111-8111-111111111111'],
  };
  const { page, context, errors } = await open('?view=panel', { shell: { nativeInfo: { hidden: false, interactive: true, opacity: 1, profile: 'qa-a', server: snapshot.server }, snapshot } });
  const calls = () => page.evaluate(() => window.__calls);
  const relayed = async () => (await calls()).filter((c) => c.cmd === 'relay').map((c) => c.args.command);
  await check('shell: the published snapshot, the profile badge and the live flag', async () => {
    await page.waitForSelector('.dev-badge');
    expect((await page.locator('.dev-badge').textContent()) === '隔离测试身份：qa-a', 'badge');
    expect((await page.locator('.preview-notice').count()) === 0, 'preview notice inside the shell');
    expect((await page.locator('.peer-card .status').textContent()) === '对方在线 · 可以互动', 'status');
    expect((await page.locator('.dot.online').count()) === 1, 'dot not lit');
    expect((await page.getByRole('status').filter({ hasText: '互动已发送' }).count()) === 1, 'notice');
    expect((await page.getByText('恢复鼠标穿透').count()) === 1, 'interactive flag from native_info');
    expect((await page.locator('.receipts summary').textContent()) === '发送状态 · 已存入对方信箱（最多 7 天）', 'receipts summary');
  });
  await check('shell: a care button relays action.send with a fresh UUID', async () => {
    await page.locator('.care-grid button[data-kind=hug]').click();
    await page.locator('.care-grid button[data-kind=water]').click();
    const sent = await relayed();
    expect(sent.length === 2, `relayed ${JSON.stringify(sent)}`);
    expect(sent[0].op === 'action.send' && sent[0].kind === 'hug' && Object.keys(sent[0]).length === 3, JSON.stringify(sent[0]));
    expect(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(sent[0].id), `id ${sent[0].id}`);
    expect(sent[0].id !== sent[1].id, 'same id twice');
  });
  await check('shell: receipts open to the latest five, latest first', async () => {
    await page.locator('.receipts summary').click();
    const rows = await page.locator('.receipts .receipt').allTextContents();
    expect(rows.join('|') === 'b1b2c3d4 · 已存入对方信箱（最多 7 天）|a1b2c3d4 · 已展示（不代表已读）', rows.join('|'));
    await page.screenshot({ path: join(shots, 'panel-shell-paired.png'), fullPage: true });
  });
  await check('shell: footer switches', async () => {
    await page.getByText('恢复鼠标穿透').click();
    const interaction = (await calls()).filter((c) => c.cmd === 'interaction');
    expect(interaction.length === 1 && interaction[0].args.enabled === false, JSON.stringify(interaction));
    await page.getByRole('checkbox', { name: '勿扰' }).click();
    await page.getByText('隐藏桌宠').click();
    const sent = (await relayed()).slice(2);
    expect(JSON.stringify(sent) === JSON.stringify([{ op: 'dnd.set', value: true }, { op: 'native.toggle' }]), JSON.stringify(sent));
    expect(!(await page.getByRole('checkbox', { name: '勿扰' }).isChecked()), 'checkbox follows the click, not the snapshot');
  });
  await check('shell: script errors and rejections are reported', async () => {
    const before = (await relayed()).length;
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('boom');
      });
      Promise.reject(new Error('nope'));
    });
    await page.waitForFunction((n) => window.__calls.filter((c) => c.cmd === 'relay').length >= n + 2, before);
    const codes = (await relayed()).slice(before).map((m) => `${m.op} ${m.code}`).sort();
    expect(JSON.stringify(codes) === JSON.stringify(['ui.client.error CLIENT_ERROR', 'ui.client.error UNHANDLED_REJECTION']), JSON.stringify(codes));
  });
  await check('shell: a pending request and an error from later snapshots', async () => {
    await page.evaluate((s) => window.__emit('snapshot', s), {
      ...snapshot,
      paired: undefined,
      notice: '配对请求已拒绝',
      error: '配对码无效或已过期',
      request: { id: '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f', role: 'owner', phrase: '月亮 · 松果 · 晚风' },
      receipts: {},
      receiptOrder: [],
    });
    expect((await page.getByRole('alert').textContent()) === '配对码无效或已过期', 'alert');
    expect((await page.getByRole('status').filter({ hasText: '配对请求已拒绝' }).count()) === 0, 'notice beside the error');
    expect((await page.locator('.pending .phrase').textContent()) === '月亮 · 松果 · 晚风', 'phrase');
    await page.getByRole('button', { name: '核对一致，确认配对' }).click();
    const last = (await relayed()).at(-1);
    expect(last.op === 'pair.confirm' && last.requestId === '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f', JSON.stringify(last));
    await page.screenshot({ path: join(shots, 'panel-shell-pending.png'), fullPage: true });
  });
  await check('shell: my code and the entry row', async () => {
    await page.evaluate((s) => window.__emit('snapshot', s), { ...snapshot, paired: undefined, notice: undefined, code: '04819273', receipts: {}, receiptOrder: [] });
    expect((await page.locator('.pair-code strong').textContent()) === '0481 9273', 'code');
    await page.getByRole('textbox', { name: '对方的8位配对码' }).fill('87654321');
    await page.getByRole('button', { name: '请求配对' }).click();
    const last = (await relayed()).at(-1);
    expect(JSON.stringify(last) === JSON.stringify({ op: 'pair.request', code: '87654321' }), JSON.stringify(last));
    await page.screenshot({ path: join(shots, 'panel-shell-code.png'), fullPage: true });
  });
  await check('shell: only native_info and get_snapshot besides the sends', async () => {
    const names = [...new Set((await calls()).map((c) => c.cmd))].sort();
    expect(JSON.stringify(names) === JSON.stringify(['get_snapshot', 'interaction', 'native_info', 'relay']), names.join(','));
  });
  await check('shell: only the thrown test errors', async () => expect(errors.join('; ') === 'boom; nope', errors.join('; ')));
  await context.close();
}

await finish();
