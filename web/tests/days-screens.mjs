#!/usr/bin/env node
// Browser check of the days section and the weather box: builds a small harness page that
// shows both on demo data, serves it on 127.0.0.1, drives Debian's Chromium through it,
// checks what a person would see and what would be sent, and saves screenshots.
// Usage: node web/tests/days-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, near, box } from './browser-check.mjs';

const { shots, check, finish, openPage } = await openBrowserCheck({ name: 'days', input: 'tests/days-harness/index.html', page: '/tests/days-harness/index.html' });

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const open = (query = '', viewport = { width: 760, height: 1000 }) =>
  openPage(query, { ready: '#days', context: { viewport } });
const style = (page, selector, props) =>
  page.locator(selector).first().evaluate((el, names) => {
    const s = getComputedStyle(el);
    return Object.fromEntries(names.map((n) => [n, s.getPropertyValue(n)]));
  }, props);
const sent = (page) => page.evaluate(() => window.__sent);
const texts = (page, selector) => page.locator(selector).allTextContents();

// ---------- the demo data, wide ----------
{
  const { page, context, errors } = await open('?today=2025-02-26');
  await check('days: rows, countdowns and reminders of the demo data', async () => {
    expect((await page.locator('#days h2').textContent()) === '我们的小日子', 'heading');
    expect((await page.locator('#days .day-list > li').count()) === 5, 'five rows');
    expect((await page.locator('#days .pending-day').count()) === 2, 'two pending rows');
    const lines = await texts(page, '.day-countdown');
    expect(same(lines, ['在一起第 649 天', '还有 2 天', '还有 3 天', '等待双方确认', '等待双方确认']), lines.join('|'));
    const reminders = await texts(page, '.day-reminder');
    expect(same(reminders, ['♡ TA的生日 · 还有 2 天', '♡ 下次见面 · 还有 3 天']), reminders.join('|'));
    const small = await texts(page, '.shared-day .day-text small');
    expect(small[1] === '2000-02-29 · 生日 · 每年重复', small[1]);
    expect((await page.getByRole('button', { name: '确认共享' }).count()) === 1, 'one confirm button');
    expect((await page.locator('.shared-day button', { hasText: '移除' }).count()) === 4, 'four remove buttons');
  });
  await check('days: the look of rows, symbols, countdowns and reminders', async () => {
    const row = await style(page, '.shared-day:not(.pending-day)', ['background-color', 'border-radius', 'padding-top', 'display', 'flex-wrap', 'align-items']);
    expect(same(row, { 'background-color': 'rgb(247, 238, 227)', 'border-radius': '14px', 'padding-top': '12px', display: 'flex', 'flex-wrap': 'wrap', 'align-items': 'center' }), JSON.stringify(row));
    const pending = await style(page, '.pending-day', ['background-color']);
    expect(pending['background-color'] === 'rgb(245, 243, 237)', JSON.stringify(pending));
    const pendingLine = await style(page, '.pending-day .day-countdown', ['font-size']);
    expect(pendingLine['font-size'] === '13px', JSON.stringify(pendingLine));
    const line = await style(page, '.shared-day:not(.pending-day) .day-countdown', ['font-size', 'color', 'margin-top', 'margin-bottom']);
    expect(same(line, { 'font-size': '18px', color: 'rgb(178, 119, 101)', 'margin-top': '4px', 'margin-bottom': '4px' }), JSON.stringify(line));
    const symbol = await style(page, '.day-symbol', ['font-size', 'color']);
    expect(same(symbol, { 'font-size': '30px', color: 'rgb(196, 145, 123)' }), JSON.stringify(symbol));
    const reminder = await style(page, '.day-reminder', ['background-color', 'color', 'padding-top', 'border-radius']);
    expect(same(reminder, { 'background-color': 'rgb(250, 228, 215)', color: 'rgb(153, 100, 81)', 'padding-top': '10px', 'border-radius': '12px' }), JSON.stringify(reminder));
    const first = await box(page, '.day-list > li:nth-child(1)');
    const second = await box(page, '.day-list > li:nth-child(2)');
    expect(near(second.y - (first.y + first.height), 10), `row gap ${second.y - first.y - first.height}`);
    const text = await box(page, '.day-list > li:nth-child(1) .day-text');
    const action = await box(page, '.day-list > li:nth-child(1) .day-action');
    expect(near(action.x + action.width, first.x + first.width - 12), 'action not at the row end');
    expect(text.width > 300, `text block does not grow: ${text.width}`);
    await page.screenshot({ path: join(shots, 'days-demo.png'), fullPage: true });
  });
  await check('days: confirm and remove send their messages', async () => {
    await page.getByRole('button', { name: '确认共享' }).click();
    await page.getByRole('button', { name: '移除一起去旅行' }).click();
    const got = await sent(page);
    expect(same(got, [{ op: 'day.accept', id: '44444444-1111-4111-8111-111111111111' }, { op: 'day.remove', id: '55555555-1111-4111-8111-111111111111' }]), JSON.stringify(got));
  });
  await check('days: the form proposes a day and is busy until the next day list', async () => {
    await page.evaluate(() => (window.__sent = []));
    await page.getByRole('button', { name: '添加日子' }).click();
    expect((await page.locator('.day-form').count()) === 1, 'form not open');
    const form = await box(page, '.day-form');
    const title = await box(page, '.day-form input[aria-label="日子名称"]');
    expect(near(title.width, form.width), `title field ${title.width} of ${form.width}`);
    const kind = await box(page, '.day-form select[aria-label="日子类型"]');
    const date = await box(page, '.day-form input[aria-label="日子日期"]');
    expect(near(kind.y, date.y) && kind.width > 100 && near(kind.width, date.width), `type and date side by side: ${JSON.stringify([kind, date])}`);
    const check = await box(page, '.annual-check input');
    expect(check.width < 30, `check box width ${check.width}`);
    const submit = page.locator('.day-form button[type=submit]');
    expect(await submit.isDisabled(), 'submit enabled without a title');
    await page.getByRole('textbox', { name: '日子名称' }).fill('  一起看烟花 ');
    await page.getByRole('combobox', { name: '日子类型' }).selectOption('meet');
    expect(!(await page.getByRole('checkbox', { name: '每年重复' }).isChecked()), 'yearly still ticked');
    expect(await page.getByRole('checkbox', { name: '每年重复' }).isDisabled(), 'yearly not locked');
    await page.getByLabel('日子日期').fill('2025-12-31');
    await page.getByRole('combobox', { name: '提前提醒' }).selectOption('7');
    await page.screenshot({ path: join(shots, 'days-form.png'), fullPage: true });
    await submit.click();
    const got = await sent(page);
    expect(same(got, [{ op: 'day.add', day: { title: '一起看烟花', date: '2025-12-31', kind: 'meet', annual: false, remind: 7 } }]), JSON.stringify(got));
    expect((await submit.textContent()) === '正在添加…' && (await submit.isDisabled()), 'not busy');
    // The same list again is no answer yet; the relay's list with the proposed day is.
    await page.evaluate(() => window.__show({}));
    expect((await submit.textContent()) === '正在添加…', 'the same day list ended the wait');
    await page.evaluate(() => {
      const proposed = { id: '66666666-1111-4111-8111-111111111111', title: '一起看烟花', date: '2025-12-31', kind: 'meet', annual: false, remind: 7, accepted: false, creator: 'me' };
      window.__show({ days: [...window.__demo.days, proposed] });
    });
    expect((await submit.textContent()) === '邀请对方共同记住' && !(await submit.isDisabled()), 'still busy after the day list');
    expect((await page.getByRole('textbox', { name: '日子名称' }).inputValue()) === '  一起看烟花 ', 'title not kept');
  });
  await check('days: an emptied date gives the form error', async () => {
    await page.evaluate(() => (window.__sent = []));
    await page.getByLabel('日子日期').fill('');
    await page.locator('.day-form button[type=submit]').click();
    expect((await page.getByRole('alert').textContent()) === '请填写名称和有效日期', 'no alert');
    expect((await sent(page)).length === 0, 'sent anyway');
    await page.screenshot({ path: join(shots, 'days-form-error.png'), fullPage: true });
  });
  await check('weather: the line, the closed fold and the box look', async () => {
    expect((await page.locator('.weather-line').textContent()) === '☁ 上海下雨了，记得提醒TA带伞。', 'whisper');
    expect(!(await page.locator('.weather-whisper details').evaluate((d) => d.open)), 'fold open at first');
    const look = await style(page, '.weather-whisper', ['background-color', 'border-radius', 'padding-top', 'padding-left', 'margin-top', 'margin-bottom']);
    expect(same(look, { 'background-color': 'rgb(244, 245, 238)', 'border-radius': '16px', 'padding-top': '12px', 'padding-left': '16px', 'margin-top': '16px', 'margin-bottom': '16px' }), JSON.stringify(look));
  });
  await check('weather: choosing a city and sharing sends place.set', async () => {
    await page.evaluate(() => (window.__sent = []));
    await page.locator('.weather-whisper summary').click();
    const select = page.getByRole('combobox', { name: '我的城市' });
    expect((await select.inputValue()) === 'hangzhou', 'stored city');
    expect((await select.locator('option').count()) === 63, 'options');
    await select.selectOption('tokyo');
    await page.getByRole('checkbox', { name: '允许向TA分享城市天气' }).uncheck();
    await page.screenshot({ path: join(shots, 'weather-open.png'), fullPage: true });
    await page.getByRole('button', { name: '保存天气分享' }).click();
    await select.selectOption('');
    expect(await page.getByRole('checkbox', { name: '允许向TA分享城市天气' }).isDisabled(), 'box not locked');
    await page.getByRole('button', { name: '保存天气分享' }).click();
    const got = await sent(page);
    expect(
      same(got, [
        { op: 'place.set', place: { cityId: 'tokyo', weather: false, distance: false } },
        { op: 'place.set', place: { cityId: null, weather: false, distance: false } },
      ]),
      JSON.stringify(got),
    );
  });
  await check('days and weather: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- not connected, not paired, weather unavailable ----------
{
  const { page, context, errors } = await open('?today=2025-02-26');
  await check('offline: every sending control is disabled; the fold and the form still open', async () => {
    await page.evaluate(() =>
      window.__show({
        connected: false,
        peerPlace: undefined,
        place: { cityId: 'hangzhou', weather: true, distance: false, weatherStatus: 'unavailable' },
      }),
    );
    expect((await page.locator('.weather-line').textContent()) === '☁ TA分享城市天气后，小家伙会带来一句天气关心。', 'fallback line');
    await page.locator('.weather-whisper summary').click();
    expect((await page.getByText('天气暂时未更新，可稍后再试。').count()) === 1, 'unavailable note');
    expect(await page.getByRole('button', { name: '保存天气分享' }).isDisabled(), 'save enabled');
    await page.getByRole('combobox', { name: '我的城市' }).selectOption('london');
    await page.getByRole('button', { name: '添加日子' }).click();
    await page.getByRole('textbox', { name: '日子名称' }).fill('纪念');
    const buttons = page.locator('#days .shared-day button, #days .day-form button[type=submit]');
    const n = await buttons.count();
    expect(n === 6, `buttons ${n}`);
    for (let i = 0; i < n; i++) expect(await buttons.nth(i).isDisabled(), `button ${i} enabled`);
    await page.screenshot({ path: join(shots, 'days-offline.png'), fullPage: true });
  });
  await check('unpaired: the hint and the empty line', async () => {
    await page.evaluate(() => window.__show({ paired: undefined, days: [] }));
    expect((await page.getByText('配对后，一起记下纪念日、生日和见面时间。').count()) === 1, 'hint');
    expect((await page.getByText('在一起的每一天，都值得记住。添加后，对方确认即可共同展示。').count()) === 1, 'empty line');
    expect(await page.locator('.day-form button[type=submit]').isDisabled(), 'submit enabled');
    await page.screenshot({ path: join(shots, 'days-unpaired.png'), fullPage: true });
  });
  await check('offline: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- narrow ----------
{
  const { page, context, errors } = await open('?today=2025-02-28', { width: 400, height: 1000 });
  await check('narrow: rows wrap without sideways scrolling; 02-29 birthday is today', async () => {
    await page.getByRole('button', { name: '添加日子' }).click();
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    const lines = await texts(page, '.day-countdown');
    expect(lines[1] === '就是今天', lines.join('|'));
    const texts_ = await page.locator('.day-text').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().width));
    expect(texts_.every((w) => w >= 139.5), `text blocks ${texts_}`);
    await page.screenshot({ path: join(shots, 'days-narrow.png'), fullPage: true });
  });
  await check('narrow: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

await finish();
