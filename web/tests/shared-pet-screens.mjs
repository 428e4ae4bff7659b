#!/usr/bin/env node
// Browser check of the shared-pet section and the card game: builds a small harness page that
// hosts both the way the room panel's pet tab does, serves it on 127.0.0.1, drives Debian's
// Chromium through adopting, caring, the album and a game, and saves screenshots.
// Usage: node web/tests/shared-pet-screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { openBrowserCheck, expect, near, animationsDone, framesAdvance, observeFor, box } from './browser-check.mjs';

const { shots, check, finish, openPage } = await openBrowserCheck({ name: 'shared-pet', input: 'tests/harness/shared-pet.html', page: '/tests/harness/shared-pet.html' });


const open = (query, { viewport = { width: 760, height: 1000 }, reducedMotion = 'no-preference' } = {}) =>
  openPage(query, { ready: '.shared-pet', context: { viewport, reducedMotion } });
const style = (page, selector, prop) => page.locator(selector).first().evaluate((e, p) => getComputedStyle(e)[p], prop);
/** The pointer away and the buttons' colour transitions over. */
async function settle(page) {
  await page.mouse.move(0, 0);
  await animationsDone(page);
}
const sent = (page) => page.evaluate(() => window.__sent);
const section = (page) => page.locator('.shared-pet');
const sectionButton = (page, name) => section(page).locator(':scope > * button, .pet-home > .row button, .pet-home .pet-proposal button').filter({ hasText: name }).first();
const petPose = (page) => page.locator('.pet-home > .animal-sprite').getAttribute('data-pose');
/** The pose strip inside a sprite has loaded and has the size the sprite lays it out at. */
async function sheetLoaded(page, selector) {
  return page.locator(`${selector} image`).first().evaluate(
    (image) =>
      new Promise((resolve) => {
        const probe = new Image();
        probe.onload = () =>
          resolve(probe.naturalWidth === Number(image.getAttribute('width')) && probe.naturalHeight === Number(image.getAttribute('height')));
        probe.onerror = () => resolve(false);
        probe.src = image.getAttribute('href');
      }),
  );
}

// ---------- adopting ----------
{
  const { page, context, errors } = await open('?pet=none&game=none');
  await check('adopt: the form, the sprite following the kind and the name check', async () => {
    expect((await section(page).locator('h2').textContent()) === '我们一起养大的小家伙', 'heading');
    const sprite = page.locator('.pet-adopt .animal-sprite');
    expect((await sprite.getAttribute('aria-label')) === '小猫 · 待机', 'cat sprite');
    expect(await sheetLoaded(page, '.pet-adopt .animal-sprite'), 'cat strip not loaded');
    expect((await page.locator('.pet-adopt').getByText('宠物图片暂未加载').count()) === 0, 'image failed');
    const s = await box(page, '.pet-adopt .animal-sprite');
    const sec = await box(page, '.shared-pet');
    expect(near(s.width, 230) && near(s.height, 230), `sprite ${s.width}x${s.height}`);
    expect(near(s.x + s.width / 2, sec.x + sec.width / 2, 2), 'sprite not centred');
    const label = await box(page, '.pet-adopt label');
    expect(near(label.x, sec.x, 1), 'label not aligned left');
    await page.getByRole('combobox', { name: '想养谁？' }).selectOption('dog');
    expect((await sprite.getAttribute('aria-label')) === '小狗 · 待机', 'dog sprite');
    expect(await sheetLoaded(page, '.pet-adopt .animal-sprite'), 'dog strip not loaded');
    const name = page.getByRole('textbox', { name: '一起取个名字' });
    expect((await name.inputValue()) === '团团', 'initial name');
    await name.fill('   ');
    expect(await page.getByRole('button', { name: '邀请TA一起领养' }).isDisabled(), 'blank name enabled');
    await name.fill('');
    await name.pressSequentially('一二三四五六七八九十一二三四五六七八');
    expect((await name.inputValue()).length === 16, `typed ${await name.inputValue()}`);
    await name.fill('豆豆');
    await page.screenshot({ path: join(shots, 'shared-pet-adopt.png'), fullPage: true });
    await page.getByRole('button', { name: '邀请TA一起领养' }).click();
    const last = (await sent(page)).at(-1);
    expect(JSON.stringify(last) === JSON.stringify({ op: 'pet.adopt', kind: 'dog', name: '豆豆' }), JSON.stringify(last));
  });
  await check('no game: only the invitation button', async () => {
    const game = page.locator('#games');
    expect((await game.locator('button').allTextContents()).join('|') === '邀请对方一起玩', 'buttons');
    await game.getByRole('button', { name: '邀请对方一起玩' }).click();
    expect(await game.getByRole('button', { name: '邀请对方一起玩' }).isDisabled(), 'not busy after send');
  });
  await check('adopt: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- proposals ----------
for (const [scene, buttons] of [
  ['proposal-mine', '这次先不养'],
  ['proposal-peer', '一起养它|这次先不养'],
]) {
  const { page, context, errors } = await open(`?pet=${scene}&game=invited-${scene === 'proposal-mine' ? 'mine' : 'peer'}`);
  await check(`${scene}: the answers and the invitation box`, async () => {
    const found = await page.locator('.pet-proposal button').allTextContents();
    expect(found.join('|') === buttons, found.join('|'));
    expect((await page.getByText('等TA一起确认领养。').count()) === (scene === 'proposal-mine' ? 1 : 0), 'waiting line');
    const pets = page.locator('.game-invitation .game-pets .pet-art');
    expect((await pets.count()) === 2, 'pair row');
    for (let i = 0; i < 2; i++) {
      const b = await pets.nth(i).boundingBox();
      expect(near(b.width, 80) && near(b.height, 84), `character ${i} ${b.width}x${b.height}`);
    }
    expect((await style(page, '.game-invitation', 'backgroundColor')) === 'rgb(250, 241, 230)', 'invitation background');
    expect((await style(page, '.game-heart', 'color')) === 'rgb(213, 151, 131)', 'heart colour');
    await page.screenshot({ path: join(shots, `shared-pet-${scene}.png`), fullPage: true });
  });
  await check(`${scene}: no script errors`, async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- a grown pet: care, decorations, album ----------
{
  const { page, context, errors } = await open('?pet=grown&game=playing');
  await check('grown: title, care row with my care marked, the partner count, unlocks', async () => {
    expect((await page.locator('.pet-title').textContent()) === '团团 · 成长 22', 'title');
    const care = await page.locator('.pet-care button').allTextContents();
    expect(care.join('|') === '喂饭|陪玩|清洁 ✓|哄睡', care.join('|'));
    expect(await page.locator('.pet-care button').nth(2).isDisabled(), 'done care enabled');
    expect((await page.getByText('TA今天照顾了 2 次。5成长解锁合照，10解锁项圈，20解锁围巾。').count()) === 1, 'partner line');
    for (const label of ['不戴装饰', '戴项圈', '戴围巾']) expect(!(await page.locator('.pet-decorations button').filter({ hasText: label }).isDisabled()), `${label} disabled`);
    expect(await page.locator('.pet-decorations button').filter({ hasText: '留下今日合照' }).isDisabled(), 'photo allowed twice a day');
    expect((await page.locator('.pet-home > .animal-sprite [data-decoration]').getAttribute('data-decoration')) === 'scarf', 'scarf not drawn');
    const rows = await page.locator('.pet-care button').evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().y)));
    expect(new Set(rows).size === 1, `care buttons on ${new Set(rows).size} lines`);
  });
  await check('grown: the album opens a photo frame with both characters and a still pet', async () => {
    const album = page.locator('.pet-album button');
    expect((await album.count()) === 3, 'album size');
    await album.nth(0).click();
    const frame = page.locator('.house-photo');
    await frame.waitFor();
    const sprite = frame.locator('.animal-sprite');
    expect((await sprite.getAttribute('data-frame')) === '0' && (await sprite.getAttribute('data-pose')) === 'idle', 'still idle');
    const s = await sprite.boundingBox();
    expect(near(s.width, 150), `photo sprite ${s.width}`);
    expect((await style(page, '.house-photo', 'backgroundColor')) === 'rgb(240, 232, 221)', 'frame background');
    expect((await style(page, '.house-photo', 'borderTopWidth')) === '8px', 'frame border');
    const caption = await box(page, '.house-photo p');
    const inner = await frame.evaluate((e) => e.clientWidth - 20);
    expect(near(caption.width, inner, 1), `caption ${caption.width} of ${inner}`);
    const arts = await frame.locator('.pet-art').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
    expect(arts.join('|') === '原创云朵小分身 · idle|B 高冷猫系小分身 · idle', arts.join('|'));
    const ys = await frame.locator(':scope > .pet-art, :scope > .animal-sprite').evaluateAll((els) => els.map((e) => e.getBoundingClientRect()));
    expect(ys.length === 3 && ys[0].x < ys[1].x && ys[1].x < ys[2].x, 'characters not beside the pet');
    await frame.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'shared-pet-grown.png'), fullPage: true });
  });
  await check('grown: a care plays from the next snapshot, then happy', async () => {
    await page.locator('.pet-care button').filter({ hasText: '喂饭' }).click();
    expect(JSON.stringify((await sent(page)).at(-1)) === JSON.stringify({ op: 'pet.care', kind: 'feed' }), 'care message');
    await page.waitForFunction(() => document.querySelector('.pet-home > .animal-sprite')?.getAttribute('data-pose') === 'feed');
    await framesAdvance(page, '.pet-home > .animal-sprite', 3);
    expect((await page.locator('.pet-care button').first().textContent()) === '喂饭 ✓', 'care not marked');
    await page.locator('.pet-home > .animal-sprite').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'shared-pet-feeding.png') });
    await page.waitForFunction(() => document.querySelector('.pet-home > .animal-sprite')?.getAttribute('data-pose') === 'happy', null, { timeout: 5000 });
    await page.waitForFunction(() => document.querySelector('.pet-home > .animal-sprite')?.getAttribute('data-pose') === 'idle', null, { timeout: 5000 });
  });
  await check('grown: the animal preview plays a pose locally', async () => {
    const before = (await sent(page)).length;
    await page.locator('.animal-preview summary').click();
    await page.locator('.animal-preview button').filter({ hasText: '睡觉' }).click();
    const s = await box(page, '.animal-preview .animal-sprite');
    expect(near(s.width, 180), `preview sprite ${s.width}`);
    expect((await page.locator('.animal-preview .animal-sprite').getAttribute('data-pose')) === 'sleep', 'pose');
    await settle(page);
    { const c = await style(page, '.animal-preview button.selected', 'backgroundColor'); expect(c === 'rgb(97, 117, 95)', `selected pose colour ${c}`); }
    expect((await page.locator('.animal-preview [data-decoration]').count()) === 0, 'decoration drawn in sleep');
    expect((await sent(page)).length === before, 'the preview sent something');
    await page.locator('.animal-preview').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shots, 'shared-pet-preview.png') });
  });
  await check('playing: progress, options in two columns, pick and answer, then the reveal', async () => {
    const game = page.locator('#games');
    const progress = game.getByRole('list', { name: '第 2 题，共 3 题' });
    const marks = await progress.locator('li').evaluateAll((els) => els.map((e) => `${e.textContent}:${e.className}`));
    expect(marks.join(',') === '1:done,2:current,3:', marks.join(','));
    expect((await style(page, '.game-progress li.current', 'backgroundColor')) === 'rgb(220, 165, 142)', 'current colour');
    const xs = await game.locator('.game-options button').evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().x)));
    expect(new Set(xs).size === 2, `option columns ${xs}`);
    expect((await game.getByText('对方已选好，你提交后就会一起揭晓。').count()) === 1, 'peer line');
    await game.getByRole('button', { name: '奶茶' }).click();
    await settle(page);
    { const c = await style(page, '.game-options button.selected', 'backgroundColor'); expect(c === 'rgb(244, 223, 207)', `selected option colour ${c}`); }
    await game.scrollIntoViewIfNeeded();
    await page.locator('.game-question').screenshot({ path: join(shots, 'card-game-picked.png') });
    await game.getByRole('button', { name: '选好了，等你翻牌' }).click();
    const last = (await sent(page)).at(-1);
    expect(JSON.stringify(last) === JSON.stringify({ op: 'game.answer', id: '7d3c1f2e-0a4b-4c5d-8e6f-7a8b9c0d1e2f', round: 1, choice: 2 }), JSON.stringify(last));
    await page.waitForFunction(() => document.querySelectorAll('.revealed-card').length === 2);
    const progress3 = await game.getByRole('list').getAttribute('aria-label');
    expect(progress3 === '第 3 题，共 3 题', progress3);
    expect((await game.locator('.game-options button.selected').count()) === 0, 'pick carried into the next round');
    const cards = await game.locator('.revealed-card').evaluateAll((els) => els.map((e) => e.className));
    expect(cards.join('|') === 'revealed-card match|revealed-card', cards.join('|'));
    expect((await style(page, '.revealed-card.match', 'backgroundColor')) === 'rgb(242, 246, 236)', 'match background');
    expect((await style(page, '.revealed-card', 'animationName')) === 'card-reveal', 'reveal animation');
    await animationsDone(page);
    await page.screenshot({ path: join(shots, 'card-game-revealed.png'), fullPage: true });
  });
  await check('grown and playing: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- game results and endings ----------
{
  const { page, context, errors } = await open('?pet=young&game=finished&avatar=cloud');
  await check('finished: the result box, the reveals and a new invitation', async () => {
    expect((await page.locator('.game-result h3').textContent()) === '这次有 2 / 3 个相同的选择', 'result heading');
    expect((await page.locator('.game-result').getByText('不同答案也没关系，问问对方为什么选它吧。').count()) === 1, 'result line');
    expect((await page.locator('.revealed-card').count()) === 3, 'reveals');
    expect((await page.locator('#games button').allTextContents()).join('|') === '再邀请一局', 'buttons');
    const pets = page.locator('.game-result .game-pets .pet-art');
    for (let i = 0; i < 2; i++) {
      const b = await pets.nth(i).boundingBox();
      expect(near(b.width, 80) && near(b.height, 84), `character ${i} ${b.width}x${b.height}`);
    }
    expect(await page.locator('.pet-decorations button').filter({ hasText: '留下今日合照' }).isDisabled(), 'photo under 5');
    expect(await page.locator('.pet-decorations button').filter({ hasText: '戴项圈' }).isDisabled(), 'collar under 10');
    await page.screenshot({ path: join(shots, 'card-game-finished.png'), fullPage: true });
  });
  await check('answered: the waiting note; cancelled: its line and the first card', async () => {
    await page.evaluate(() => window.__scene({ pet: 'young', game: 'answered' }));
    expect((await page.locator('.game-wait').textContent()) === '✉ 你的答案已封好，等对方选完再揭晓。', 'wait note');
    expect((await page.locator('.game-options button:disabled').count()) === 4, 'options not locked');
    expect((await style(page, '.game-options button.selected', 'opacity')) === '0.65', 'disabled option opacity');
    await page.locator('.game-question').screenshot({ path: join(shots, 'card-game-answered.png') });
    await page.evaluate(() => window.__scene({ pet: 'young', game: 'cancelled' }));
    expect((await page.getByText('这局已结束，想玩时再开一局。').count()) === 1, 'cancelled line');
    expect((await page.locator('.revealed-card').count()) === 1, 'first card');
  });
  await check('finished: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- narrow, not connected, reduced motion ----------
{
  const { page, context, errors } = await open('?pet=grown&game=playing&connected=false', { viewport: { width: 400, height: 900 }, reducedMotion: 'reduce' });
  await check('disconnected: every sending control is disabled, looking still works', async () => {
    const sending = page.locator('.pet-care button, .pet-decorations button, #games button');
    const n = await sending.count();
    expect(n > 10, `only ${n} buttons`);
    for (let i = 0; i < n; i++) expect(await sending.nth(i).isDisabled(), `button ${await sending.nth(i).textContent()} enabled`);
    await page.locator('.pet-album button').first().click();
    expect((await page.locator('.house-photo').count()) === 1, 'album closed while disconnected');
  });
  await check('narrow: one option column, nothing wider than the page, no sprite motion', async () => {
    const xs = await page.locator('.game-options button').evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().x)));
    expect(new Set(xs).size === 1, `option columns ${xs}`);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    expect(!overflow, 'page scrolls sideways');
    expect((await style(page, '.revealed-card', 'animationName')) === 'none', 'reveal moves under reduced motion');
    const frames = await observeFor(page, 500, () => document.querySelector('.pet-home > .animal-sprite')?.getAttribute('data-frame'));
    expect(frames.length > 0 && frames.every((f) => f === '0'), `sprite moves: ${[...new Set(frames)]}`);
    await page.screenshot({ path: join(shots, 'shared-pet-narrow.png'), fullPage: true });
  });
  await check('narrow: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

await finish();
