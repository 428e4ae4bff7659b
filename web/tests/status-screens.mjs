#!/usr/bin/env node
// Browser check of the status editor and the settings section: builds the page, serves it on
// 127.0.0.1, drives Debian's Chromium through a stand-in window shell and the browser
// preview, checks what a person would see and saves screenshots.
// Usage: node web/tests/status-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, near, waitUntil, box } from './browser-check.mjs';

const { shots, browser, check, finish, openPage } = await openBrowserCheck({ name: 'status' });


/** A stand-in for the window shell's internals; `pet_menu` fails while window.__menuFails is set. */

const open = (query, { viewport = { width: 760, height: 900 }, shell } = {}) =>
  openPage(query, { ready: 'main.panel', context: { viewport }, shell });
const boxes = (page, selector) => page.locator(selector).evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON()));

const server0 = 'https://relay.example';
const profile = { avatar: 'cloud', nickname: '阿云', color: 'sage', mood: 'happy', activity: 'focus', expires: Date.UTC(2024, 2, 14, 3, 5), updated: Date.UTC(2024, 2, 14, 1, 5) };
const snapshot = {
  server: server0,
  connected: true,
  dnd: false,
  receive: true,
  paired: { id: 'pair-1', peerId: 'peer-1' },
  peerOnline: true,
  peerAvailable: true,
  traceId: '5c1d7f0e-2a4b-4c6d-8e9f-0a1b2c3d4e5f',
  profile,
  peerProfile: { ...profile, avatar: 'cool-cat', nickname: '阿猫', mood: 'miss' },
  actions: [],
  receipts: {},
  receiptOrder: [],
};

// ---------- inside a stand-in shell: the status editor ----------
{
  const { page, context, errors } = await open('?view=panel', {
    shell: { nativeInfo: { hidden: false, interactive: false, opacity: 1, profile: 'default', server: server0 }, snapshot },
  });
  const relayed = async () => (await page.evaluate(() => window.__calls)).filter((c) => c.cmd === 'relay').map((c) => c.args.command);
  await check('status: the closed preview of my shared profile', async () => {
    await page.waitForFunction(() => document.querySelector('.my-status .muted')?.textContent?.startsWith('阿云'));
    const text = await page.locator('.my-status .my-live-preview .muted').innerText();
    expect(text === '阿云 · 奶油云朵 · 开心 · 专注中\n对方桌面上的角色会跟随你的分享改变。', JSON.stringify(text));
    const art = await box(page, '.my-status .my-live-preview .pet-art');
    expect(near(art.width, 110) && near(art.height, 110), `preview character ${art.width}x${art.height}`);
    await page.locator('#avatar').screenshot({ path: join(shots, 'status-closed.png') });
  });
  await check('status: the open form and its layout', async () => {
    await page.getByRole('button', { name: '切换角色 / 更新状态' }).click();
    const options = await boxes(page, '.avatar-option');
    expect(options.length === 2 && near(options[0].width, options[1].width) && near(options[0].y, options[1].y), `options ${JSON.stringify(options)}`);
    expect(near(options[1].x - (options[0].x + options[0].width), 12), 'gap between the characters');
    const choiceArt = await boxes(page, '.avatar-option .pet-art');
    expect(choiceArt.every((b) => near(b.width, 120) && near(b.height, 120)), `choice characters ${JSON.stringify(choiceArt)}`);
    const moods = await boxes(page, '.mood-previews button');
    expect(moods.length === 5 && new Set(moods.map((b) => Math.round(b.y))).size === 1, 'moods not on one row');
    expect(moods.every((b) => near(b.width, moods[0].width)), 'mood columns unequal');
    const moodArt = await boxes(page, '.mood-previews .pet-art');
    expect(moodArt.every((b) => near(b.width, 75) && near(b.height, 75)), `mood characters ${JSON.stringify(moodArt)}`);
    const pressed = await page.locator('.avatar-option[aria-pressed=true]').evaluate((e) => getComputedStyle(e).borderTopColor);
    expect(pressed === 'rgb(182, 124, 112)', `pressed border ${pressed}`);
    const nickname = await box(page, '.my-status .field-label input');
    const form = await box(page, '.status-form');
    expect(near(nickname.width, form.width), 'nickname field not full width');
    const selects = await boxes(page, '.status-fields select');
    expect(selects.length === 4 && near(selects[0].width, selects[1].width) && near(selects[2].width, selects[3].width), 'choices unequal');
    expect(await page.getByRole('combobox', { name: '角色配色' }).isEnabled(), 'colour disabled for the cloud');
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    await page.locator('#avatar').screenshot({ path: join(shots, 'status-open.png') });
  });
  await check('status: choosing the cat, a mood, a duration and saving', async () => {
    await page.locator('.avatar-option[data-avatar=cool-cat]').click();
    expect(await page.getByRole('combobox', { name: '角色配色' }).isDisabled(), 'colour enabled for the cat');
    await page.locator('.mood-previews [data-mood=tired]').click();
    await page.getByRole('combobox', { name: '我的活动' }).selectOption('meeting');
    await page.getByRole('combobox', { name: '状态有效期' }).selectOption('120');
    const field = page.getByRole('textbox', { name: '我的昵称' });
    await field.fill('');
    await field.pressSequentially('一二三四五六七八九十一二三四五六七八');
    expect((await field.inputValue()).length === 16, `typed ${await field.inputValue()}`);
    await field.fill(' 小猫 ');
    expect((await page.locator('.status-form > .my-live-preview p').textContent()) === '你在对方桌面上的样子 · 疲惫 / 会议中', 'open preview text');
    await page.locator('#avatar').screenshot({ path: join(shots, 'status-cat.png') });
    await page.getByRole('button', { name: '保存角色与状态' }).click();
    const sent = (await relayed()).at(-1);
    const want = { op: 'profile.set', profile: { avatar: 'cool-cat', nickname: ' 小猫 ', color: 'sage', mood: 'tired', activity: 'meeting' }, duration: 120 };
    expect(JSON.stringify(sent) === JSON.stringify(want), JSON.stringify(sent));
    expect((await page.locator('.my-status .primary').textContent()) === '正在分享…', 'not saving');
    expect(await page.locator('.my-status .primary').isDisabled(), 'save enabled while saving');
    expect(await page.locator('.avatar-option').first().isDisabled(), 'choice enabled while saving');
  });
  await check('status: the stored profile closes the form', async () => {
    await page.evaluate((s) => window.__emit('snapshot', s), {
      ...snapshot,
      profile: { ...profile, avatar: 'cool-cat', nickname: '小猫', mood: 'tired', activity: 'meeting', updated: profile.updated + 60_000 },
    });
    await page.locator('.status-form').waitFor({ state: 'detached', timeout: 2000 });
    const text = await page.locator('.my-status .my-live-preview .muted').innerText();
    expect(text.startsWith('小猫 · B · 高冷猫系 · 疲惫 · 会议中'), JSON.stringify(text));
    expect((await page.locator('.my-status .my-live-preview .pet-art.cool-cat').count()) === 1, 'cat not shown');
    await page.locator('#avatar').screenshot({ path: join(shots, 'status-saved.png') });
  });
  await check('status: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- inside a stand-in shell: the settings section ----------
{
  const { page, context, errors } = await open('?view=panel', {
    shell: { nativeInfo: { hidden: false, interactive: false, opacity: 1, profile: 'default', server: server0 }, snapshot },
  });
  const calls = () => page.evaluate(() => window.__calls);
  const relayed = async () => (await calls()).filter((c) => c.cmd === 'relay').map((c) => c.args.command);
  const settings = page.locator('section.card.settings');
  await check('settings: opened by the gear, with the diagnostics box first', async () => {
    await page.waitForFunction(() => document.querySelector('.peer-card h2')?.textContent === '阿猫');
    await page.getByRole('button', { name: '设置' }).click();
    await settings.waitFor();
    const first = await settings.locator(':scope > *').first().getAttribute('class');
    expect(first === 'diagnostics', `first part ${first}`);
    const hint = await settings.locator(':scope > .muted').textContent();
    expect(hint.includes('穿透后用菜单栏或Ctrl+Shift+I 恢复'), hint);
    const border = await settings.locator('.diagnostics').evaluate((e) => {
      const s = getComputedStyle(e);
      return `${s.borderBottomWidth} ${s.borderBottomColor} ${s.paddingBottom} ${s.marginBottom}`;
    });
    expect(border === '1px rgb(229, 223, 215) 25px 25px', border);
    const field = await box(page, '.settings .relay-address input');
    const card = await box(page, '.settings');
    expect(near(field.width, card.width - 40), `address field ${field.width} of ${card.width}`);
    expect((await page.getByRole('textbox', { name: '联机服务地址' }).inputValue()) === server0, 'address');
    expect(await page.getByRole('button', { name: '保存并连接' }).isDisabled(), 'save-and-connect enabled while paired');
    await settings.screenshot({ path: join(shots, 'settings-shell.png') });
  });
  await check('settings: the pet menu opens under its button', async () => {
    const b = await box(page, '.pet-menu-button');
    await page.locator('.pet-menu-button').click();
    const menu = (await calls()).filter((c) => c.cmd === 'pet_menu');
    expect(menu.length === 1 && near(menu[0].args.x, b.x) && near(menu[0].args.y, b.y + b.height), `${JSON.stringify(menu)} for ${JSON.stringify(b)}`);
  });
  await check('settings: a failing pet menu shows its error text in the message box', async () => {
    await page.evaluate(() => {
      window.__menuFails = true;
    });
    await page.locator('.pet-menu-button').click();
    await waitUntil(page, 'the menu failure in the alert box', () => document.querySelector('main > [role=alert]')?.textContent === '无法弹出菜单');
    const reports = (await relayed()).filter((m) => m.op === 'ui.client.error');
    expect(reports.length === 0, JSON.stringify(reports));
  });
  await check('settings: a problem number and the diagnostics export', async () => {
    await page.getByRole('combobox', { name: '问题类型' }).selectOption('connection');
    await page.getByRole('button', { name: '生成问题编号' }).click();
    await page.getByRole('button', { name: '导出本地诊断' }).click();
    const sent = (await relayed()).filter((m) => m.op !== 'ui.client.error');
    const want = [{ op: 'diagnostic.report', category: 'connection', traceId: snapshot.traceId }, { op: 'native.diagnostics' }];
    expect(JSON.stringify(sent) === JSON.stringify(want), JSON.stringify(sent));
    await page.evaluate((s) => window.__emit('snapshot', s), { ...snapshot, ticket: 'LM-7Q2K-91', notice: '诊断文件已保存：/home/u/Desktop/lumoth-diagnostics-1710378300.json' });
    expect((await page.locator('.diagnostics .ticket strong.selectable').textContent()) === 'LM-7Q2K-91', 'ticket');
    const select = await page.locator('.selectable').evaluate((e) => getComputedStyle(e).userSelect);
    expect(select === 'text', `user-select ${select}`);
    expect((await page.getByRole('status').filter({ hasText: '诊断文件已保存：' }).count()) === 1, 'notice');
  });
  await check('settings: the character preview and the unpair confirmation', async () => {
    await page.getByRole('button', { name: '看看角色动作' }).click();
    expect((await settings.locator('.character-gallery').count()) === 1, 'gallery');
    await page.getByRole('button', { name: '解除配对' }).click();
    const line = await page.locator('.revoke-confirm p').textContent();
    expect(line === '解除后立即停止互通，并删除双方信箱及共同记录的日子。', line);
    const danger = await page.getByRole('button', { name: '确认解除配对' }).evaluate((e) => getComputedStyle(e).color);
    expect(danger === 'rgb(162, 101, 83)', `danger colour ${danger}`);
    await page.getByRole('button', { name: '确认解除配对' }).click();
    expect((await relayed()).at(-1).op === 'pair.revoke', 'pair.revoke not sent');
    await page.screenshot({ path: join(shots, 'settings-shell-full.png'), fullPage: true });
    await page.getByRole('button', { name: '收起角色预览' }).click();
    await settings.screenshot({ path: join(shots, 'settings-unpair.png') });
  });
  await check('settings: after unpairing the address can be changed while disconnected', async () => {
    await page.evaluate((s) => window.__emit('snapshot', s), { server: server0, connected: false, connecting: true, dnd: false, receive: true, actions: [], receipts: {}, receiptOrder: [], error: '连接已断开，未自动重发' });
    expect((await page.locator('.revoke-confirm').count()) === 0 && (await page.getByRole('button', { name: '解除配对' }).count()) === 0, 'unpair block');
    expect(await page.getByRole('button', { name: '生成问题编号' }).isDisabled(), 'report enabled while disconnected');
    expect(await page.getByRole('button', { name: '导出本地诊断' }).isEnabled(), 'export disabled');
    const field = page.getByRole('textbox', { name: '联机服务地址' });
    await field.fill('192.168.1.20:4318');
    await page.getByRole('button', { name: '保存并连接' }).click();
    expect(JSON.stringify((await relayed()).at(-1)) === JSON.stringify({ op: 'server.change', server: '192.168.1.20:4318' }), 'server.change');
    await page.evaluate((s) => window.__emit('snapshot', s), { server: 'http://192.168.1.20:4318', connected: false, connecting: true, dnd: false, receive: true, actions: [], receipts: {}, receiptOrder: [] });
    expect((await field.inputValue()) === 'http://192.168.1.20:4318', `field ${await field.inputValue()}`);
    await settings.screenshot({ path: join(shots, 'settings-disconnected.png') });
  });
  await check('settings: no script errors, the failing menu included', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- browser preview, narrow ----------
{
  const { page, context, errors } = await open('?preview=companion', { viewport: { width: 400, height: 900 } });
  await check('preview: settings without the diagnostics box, the pet menu does nothing', async () => {
    await page.getByRole('button', { name: '设置' }).click();
    expect((await page.locator('.settings .diagnostics').count()) === 0, 'diagnostics box in the preview');
    await page.getByRole('button', { name: '桌宠快捷菜单' }).click();
    expect(errors.length === 0, errors.join('; '));
  });
  await check('preview: the open status form fits a narrow window', async () => {
    await page.getByRole('button', { name: '切换角色 / 更新状态' }).click();
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    const moodArt = await boxes(page, '.mood-previews .pet-art');
    const moodButtons = await boxes(page, '.mood-previews button');
    expect(moodArt.every((b, i) => b.width <= moodButtons[i].width + 0.5), 'mood characters wider than their buttons');
    expect(await page.getByRole('button', { name: '保存角色与状态' }).isDisabled(), 'save enabled in the preview');
    await page.screenshot({ path: join(shots, 'status-preview-narrow.png'), fullPage: true });
  });
  await check('preview: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

await finish();
