#!/usr/bin/env node
// Browser check of the design and animals views: builds the page, serves it on 127.0.0.1,
// drives Debian's Chromium, checks what a person would see and saves screenshots.
// Usage: node web/tests/screens.mjs [screenshot folder, default /tmp/lumoth-screens]
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { openBrowserCheck, expect, framesAdvance, observeFor } from './browser-check.mjs';

const { shots, check, finish, openPage } = await openBrowserCheck({ name: 'page' });


const open = (query, options = {}) =>
  openPage(query, { ready: 'main', context: { viewport: { width: 760, height: 900 }, ...options }, fonts: false });

/** Natural sizes of the sprite pieces that the page's drawings point at. */
async function sheetSizes(page, selector) {
  return page.evaluate(async (sel) => {
    // Each distinct file with the size the page lays it out at and the size it has.
    const images = new Map([...document.querySelectorAll(sel)].map((i) => [i.getAttribute('href'), i]));
    return Promise.all(
      [...images].map(async ([href, image]) => {
        const img = new Image();
        img.src = href;
        await img.decode();
        const laid = { width: Number(image.getAttribute('width')), height: Number(image.getAttribute('height')) };
        return { href, width: img.naturalWidth, height: img.naturalHeight, laid };
      }),
    );
  }, selector);
}

/** Share of pixels in an element's screenshot that stand out from its background colour. */
async function inkShare(locator) {
  const png = PNG.sync.read(await locator.screenshot());
  const counts = new Map();
  const key = (i) => (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
  for (let i = 0; i < png.data.length; i += 4) counts.set(key(i), (counts.get(key(i)) ?? 0) + 1);
  const bg = [...counts.entries()].sort((x, y) => y[1] - x[1])[0][0];
  const [br, bgG, bb] = [bg >> 16, (bg >> 8) & 255, bg & 255];
  let ink = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    const d = Math.abs(png.data[i] - br) + Math.abs(png.data[i + 1] - bgG) + Math.abs(png.data[i + 2] - bb);
    if (d > 60) ink++;
  }
  return ink / (png.width * png.height);
}

// ---------- design view, cloud ----------
{
  const { page, context, errors } = await open('?view=design');
  await check('design: the gallery renders with 17 cloud figures, all visible', async () => {
    expect((await page.locator('body.panel-page main section.card.character-gallery').count()) === 1, 'no gallery card');
    const arts = page.locator('svg.pet-art');
    expect((await arts.count()) === 17, `figures: ${await arts.count()}`);
    for (let i = 0; i < 17; i++) {
      const box = await arts.nth(i).boundingBox();
      expect(box && box.width > 60 && box.height > 60, `figure ${i} box ${JSON.stringify(box)}`);
    }
  });
  await check('design: animations by pose and mood', async () => {
    const anim = (sel) =>
      page.$eval(sel, (e) => {
        const s = getComputedStyle(e);
        return `${s.animationName} ${s.animationDuration} ${s.animationIterationCount}`;
      });
    const table = [
      ['.care-poses svg.hug .body', 'hug 1s 3'],
      ['.care-poses svg.poke .body', 'wiggle 0.45s 4'],
      ['.care-poses svg.pat .body', 'nuzzle 1.2s infinite'],
      ['.care-poses svg.water .body', 'breathe 4s infinite'],
      ['.care-poses svg.water .cup', 'sip 1.8s infinite'],
      ['.care-poses svg.night .body', 'breathe 6s infinite'],
      ['.mood-poses svg.mood-normal .body', 'companion-idle 13s infinite'],
      ['.mood-poses svg.mood-sad .body', 'breathe 6s infinite'],
      ['.mood-poses svg.mood-happy .body', 'happy-bob 3s infinite'],
      ['.activity-poses svg.activity-focus .body', 'breathe 7s infinite'],
      ['.activity-poses svg.activity-rest .body', 'breathe 6s infinite'],
      ['.mood-poses svg.mood-normal .eyes', 'blink 7s infinite'],
    ];
    for (const [sel, want] of table) {
      const got = await anim(sel);
      expect(got === want, `${sel}: ${got}, want ${want}`);
    }
  });
  await check('design: the hug preview plays its phases', async () => {
    await page.getByText('预览抱抱小演出').click();
    const theatre = page.locator('.theatre-preview .pet-theatre');
    expect((await theatre.getAttribute('class')).includes('phase-0'), 'not phase 0 after the click');
    expect((await page.locator('.theatre-caption').textContent()) === '先张开双手', 'caption 0');
    expect((await page.locator('.hug-hearts span').count()) === 3, 'hearts');
    await page.waitForSelector('.pet-theatre.phase-1', { timeout: 2000 });
    expect((await page.locator('.theatre-caption').textContent()) === '抱紧一点，再紧一点', 'caption 1');
    await page.screenshot({ path: join(shots, 'design-hug.png'), fullPage: true });
  });
  await check('design: no script errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- design view, cool-cat ----------
{
  const { page, context, errors } = await open('?view=design&avatar=cool-cat');
  await check('design cool-cat: 17 sprite figures with the frames of the table', async () => {
    const frames = await page.$$eval('.pet-art.cool-cat', (els) => els.map((e) => Number(e.getAttribute('data-frame'))));
    expect(JSON.stringify(frames) === JSON.stringify([0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 3, 13, 12, 8]), `frames ${frames}`);
  });
  await check('design cool-cat: each figure loads its own frame from assets at its laid-out size', async () => {
    const frames = await page.$$eval('.pet-art.cool-cat', (els) => els.map((e) => [e.getAttribute('data-frame'), e.querySelector('image').getAttribute('href')]));
    for (const [frame, href] of frames) expect(new RegExp(`/assets/cool-cat-v1-${frame}-[\\w-]+\\.png$`).test(href), `frame ${frame}: href ${href}`);
    const sizes = await sheetSizes(page, '.cat-sprite image');
    expect(sizes.length === 14, `frame files ${JSON.stringify(sizes)}`);
    for (const s of sizes) expect(s.width === s.laid.width && s.height === s.laid.height, `${s.href}: ${s.width}x${s.height}, laid out ${s.laid.width}x${s.laid.height}`);
  });
  await check('design cool-cat: every figure shows a drawing', async () => {
    await page.evaluate(() => document.fonts.ready);
    const cats = page.locator('.pet-art.cool-cat');
    for (let i = 0; i < (await cats.count()); i++) {
      const share = await inkShare(cats.nth(i));
      expect(share > 0.1, `figure ${i} is nearly empty (${share.toFixed(3)})`);
    }
    await page.screenshot({ path: join(shots, 'design-cool-cat.png'), fullPage: true });
  });
  await check('design cool-cat: no script or load errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- animals view ----------
{
  const { page, context, errors } = await open('?view=animals');
  await check('animals: two cards with sprites from both kinds\' idle strips, 1254 wide', async () => {
    expect((await page.locator('main.animal-gallery .card.house').count()) === 2, 'cards');
    const sizes = await sheetSizes(page, '.animal-sprite image');
    expect(sizes.length === 2, `strips ${JSON.stringify(sizes)}`);
    for (const s of sizes) {
      expect(/\/assets\/house-(cat|dog)-v1-idle-[\w-]+\.png$/.test(s.href), `href ${s.href}`);
      expect(s.width === 1254 && s.width === s.laid.width && s.height === s.laid.height, `${s.href}: ${s.width}x${s.height}, laid out ${s.laid.width}x${s.laid.height}`);
    }
    const sprites = page.locator('.animal-sprite');
    for (let i = 0; i < 2; i++) {
      const box = await sprites.nth(i).boundingBox();
      expect(box && Math.round(box.width) === 230 && Math.round(box.height) === 230, `sprite ${i} box ${JSON.stringify(box)}`);
      const share = await inkShare(sprites.nth(i));
      expect(share > 0.1, `sprite ${i} is nearly empty (${share.toFixed(3)})`);
    }
  });
  await check('animals: the frames advance on the clock', async () => {
    await framesAdvance(page, '.animal-sprite', 3);
  });
  await check('animals: decorations show on the neck and never in sleep', async () => {
    const dog = page.locator('.card.house').nth(1);
    await dog.locator('select').selectOption('scarf');
    await dog.getByText('开心').click();
    expect((await dog.locator('.animal-accessory.accessory-happy').count()) === 1, 'no scarf');
    const cat = page.locator('.card.house').nth(0);
    await cat.locator('select').selectOption('collar');
    expect((await cat.locator('.animal-accessory.accessory-idle').count()) === 1, 'no collar');
    await page.screenshot({ path: join(shots, 'animals.png'), fullPage: true });
    await dog.getByText('睡觉').click();
    expect((await dog.locator('.animal-accessory').count()) === 0, 'scarf in sleep');
    expect((await dog.locator('.animal-sprite').getAttribute('data-pose')) === 'sleep', 'not sleeping');
    await page.screenshot({ path: join(shots, 'animals-sleep.png'), fullPage: true });
  });
  await check('animals: no script or load errors', async () => expect(errors.length === 0, errors.join('; ')));
  await context.close();
}

// ---------- reduced motion ----------
{
  const { page, context, errors } = await open('?view=design', { reducedMotion: 'reduce' });
  await check('reduced motion: nothing inside a character animates', async () => {
    const moving = await page.$$eval('.pet-art, .pet-art *', (els) => els.filter((e) => getComputedStyle(e).animationName !== 'none').length);
    expect(moving === 0, `${moving} elements still animate`);
  });
  await check('reduced motion: the theatre performs without motion, captions and hearts still come', async () => {
    await page.getByText('预览抱抱小演出').click();
    await page.waitForSelector('.pet-theatre.phase-1', { timeout: 2000 });
    expect((await page.locator('.theatre-caption').textContent()) === '抱紧一点，再紧一点', 'caption 1');
    const moving = await page.$$eval('.pet-theatre *, .hug-hearts span', (els) => els.filter((e) => getComputedStyle(e).animationName !== 'none').length);
    expect(moving === 0, `${moving} theatre elements still animate`);
    expect((await page.locator('.hug-hearts span').count()) === 3, 'hearts');
  });
  await check('reduced motion: hugs keep raised arms, sad keeps the lowered body', async () => {
    const offsets = await page.evaluate(() => {
      const rel = (svg, sel) => svg.querySelector(sel).getBoundingClientRect().top - svg.getBoundingClientRect().top;
      const scale = (svg) => svg.getBoundingClientRect().height / 200;
      const hug = document.querySelector('.care-poses svg.hug');
      const poke = document.querySelector('.care-poses svg.poke');
      const sad = document.querySelector('.mood-poses svg.mood-sad');
      const normal = document.querySelector('.mood-poses svg.mood-normal');
      return {
        arms: (rel(poke, '.arm.left') - rel(hug, '.arm.left')) / scale(hug),
        body: (rel(sad, '.cloud') - rel(normal, '.cloud')) / scale(sad),
      };
    });
    expect(Math.abs(offsets.arms - 12) < 0.6, `arms raised by ${offsets.arms}`);
    expect(Math.abs(offsets.body - 5) < 0.6, `body lowered by ${offsets.body}`);
    await page.screenshot({ path: join(shots, 'design-reduced.png'), fullPage: true });
  });
  await context.close();
  const animals = await open('?view=animals', { reducedMotion: 'reduce' });
  await check('reduced motion: sprites hold frame 0', async () => {
    // Several frame periods of the page's own clock, during which nothing may move.
    const samples = await observeFor(animals.page, 800, () => [...document.querySelectorAll('.animal-sprite')].map((e) => e.getAttribute('data-frame')));
    const frames = new Set(samples.flat());
    expect(samples.length > 0 && frames.size === 1 && frames.has('0'), `frames ${[...frames]}`);
  });
  await check('reduced motion: no script errors', async () => expect(errors.length + animals.errors.length === 0, [...errors, ...animals.errors].join('; ')));
  await animals.context.close();
}

await finish();
