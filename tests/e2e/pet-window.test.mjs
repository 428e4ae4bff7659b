// The pet window as the user sees it: the real program under X, with and
// without a compositing manager, paired through the test relay with a scripted
// partner whose hug plays on the pet. Each capture of the real window is held
// against what the page paints at that moment, drawn afresh by WebKit: any
// pixel the window shows beyond that (and beyond what an animation may move in
// between) is left over from an earlier frame.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import {
  capture,
  readPixels,
  root,
  startApp,
  startCompositor,
  startDisplay,
  waitFor,
  waitForPage,
  xWindows,
} from './harness.mjs';
import { startTestRelay } from '../../tools/test-relay.mjs';

const run = promisify(execFile);
const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');

const APP_ID = 'app.lumoth.desktop';
const PROFILE = 'qa-a';
// What shows where the pet paints nothing: xcompmgr's bare desktop, or the
// window's own black background when nothing composites it.
const DESKTOP = [128, 128, 128];
const NO_COMPOSITOR = [0, 0, 0];
// How far (px) an animation may move a drawing between WebKit's fresh drawing and the capture.
const MOTION = 8;
const OPAQUE = 200;

/** The partner's copy, played by a script on the relay. */
class Partner {
  static async connect(relay) {
    const partner = new Partner(new WebSocket(`ws://127.0.0.1:${relay.port}/ws`));
    await new Promise((resolve, reject) => {
      partner.socket.once('open', resolve);
      partner.socket.once('error', reject);
    });
    partner.socket.send(
      JSON.stringify({ op: 'auth', platform: 'linux-x86_64', protocol: 7, receive: true, rid: 'auth', version: '0.8.4' }),
    );
    await partner.next((m) => m.rid === 'auth' && m.ok, 'the partner signed in');
    return partner;
  }
  constructor(socket) {
    this.socket = socket;
    this.inbox = [];
    socket.on('message', (data) => this.inbox.push(JSON.parse(data.toString())));
  }
  send(message) {
    this.socket.send(JSON.stringify({ rid: randomUUID(), ...message }));
  }
  next(check, what) {
    return waitFor(() => this.inbox.find(check), { what });
  }
  close() {
    this.socket.terminate();
  }
}

function homeWithSettings(server) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-pet-'));
  const folder = path.join(home, 'config', APP_ID, PROFILE);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ server, hidden: false, opacity: 1.0, interactive: true }));
  return home;
}

/** A square dilation of a mask of width w. */
function dilate(mask, w, r) {
  const h = mask.length / w;
  const rows = new Uint8Array(mask.length);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      if (!mask[y * w + x]) continue;
      for (let i = Math.max(0, x - r); i <= Math.min(w - 1, x + r); i++) rows[y * w + i] = 1;
    }
  const out = new Uint8Array(mask.length);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      if (!rows[y * w + x]) continue;
      for (let j = Math.max(0, y - r); j <= Math.min(h - 1, y + r); j++) out[j * w + x] = 1;
    }
  return out;
}

const alphaMask = (image, above) => Uint8Array.from({ length: image.width * image.height }, (_, i) => (image.data[i * 4 + 3] > above ? 1 : 0));
const same = (pixel, rgb) => pixel[0] === rgb[0] && pixel[1] === rgb[1] && pixel[2] === rgb[2];
/** How many pixels of the window's own capture inside a page rectangle are not transparent. */
function paintedIn(window, r) {
  let painted = 0;
  for (let y = Math.ceil(r.y); y < r.y + r.height; y++)
    for (let x = Math.ceil(r.x); x < r.x + r.width; x++) if (!same(window.at(x, y), NO_COMPOSITOR)) painted++;
  return painted;
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

describe('the pet window on the screen', () => {
  for (const composited of [true, false]) {
    describe(composited ? 'with a compositing manager' : 'without a compositing manager', () => {
      let relay, display, compositor, app, partner, pet, area, dir;
      let shot = 0;
      const background = composited ? DESKTOP : NO_COMPOSITOR;

      /** What the page paints now, the window's own pixels and the screen where it stands. */
      async function look(name) {
        const stem = path.join(dir, `${String(++shot).padStart(2, '0')}-${name}`);
        await app.door.snapshot('pet', `${stem}-page.png`);
        await capture(display, `${stem}-window.png`, { id: pet.id });
        await capture(display, `${stem}-screen.png`, { area });
        const [page, window, screen] = await Promise.all(['page', 'window', 'screen'].map((k) => readPixels(`${stem}-${k}.png`)));
        assert.deepEqual([page.width, page.height], [window.width, window.height], 'the page fills the window');
        return { stem, page, window, screen };
      }

      /** Pixels that the window or the screen show although the page paints nothing near them. */
      function leftovers({ page, window, screen }) {
        const near = dilate(alphaMask(page, 0), page.width, MOTION);
        let count = 0;
        for (let y = 0; y < page.height; y++)
          for (let x = 0; x < page.width; x++) {
            if (near[y * page.width + x]) continue;
            if (!same(window.at(x, y), NO_COMPOSITOR) || !same(screen.at(x, y), background)) count++;
          }
        return count;
      }

      /** Waits until the page has shown `frames` animation frames, so the screen has caught up. */
      const frames = (n = 10) =>
        app.door.eval('pet', `await new Promise((r) => { let n = 0; const f = () => (++n >= ${n} ? r() : requestAnimationFrame(f)); requestAnimationFrame(f); }); return true;`);
      const dom = (js) => app.door.eval('pet', js);
      const rect = (selector) =>
        dom(`const r = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect(); return r ? { x: r.x, y: r.y, width: r.width, height: r.height } : null;`);

      /** Pairs of the pet's text-carrying parts whose boxes cross, as WebKit lays them out. */
      const crossingTexts = () =>
        dom(`const boxes = [...document.querySelectorAll('.bubble, .theatre-caption, .status-tag, .envelope, .pet-task-badge, .pet-day, .exit-interaction, .mail-caption')]
          .map((e) => ({ part: e.className, r: e.getBoundingClientRect() })).filter(({ r }) => r.width > 0 && r.height > 0);
        const crossing = [];
        boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b) => {
          if (a.r.x < b.r.right && b.r.x < a.r.right && a.r.y < b.r.bottom && b.r.y < a.r.bottom) crossing.push(a.part + ' × ' + b.part);
        }));
        return { parts: boxes.map((b) => b.part), crossing };`);

      /**
       * One look once the screen has caught up with the page: nothing may show beyond what the page
       * paints. No second chance: WebKit may repaint a stale area wholly some seconds later, and the
       * user sees the trails meanwhile.
       */
      async function assertClean(name) {
        await frames();
        const seen = await look(name);
        const count = leftovers(seen);
        assert.equal(count, 0, `${count} pixels left over from earlier frames: ${seen.stem}-{page,window,screen}.png`);
        return seen;
      }

      /** Share of the character's solid pixels (well inside its drawing) that the window shows. */
      function characterShown({ page, window }, box) {
        const solid = alphaMask(page, OPAQUE);
        const hollow = dilate(solid.map((v) => 1 - v), page.width, MOTION);
        let inside = 0;
        let shown = 0;
        for (let y = Math.ceil(box.y); y < box.y + box.height; y++)
          for (let x = Math.ceil(box.x); x < box.x + box.width; x++) {
            if (hollow[y * page.width + x]) continue;
            inside++;
            if (!same(window.at(x, y), NO_COMPOSITOR)) shown++;
          }
        assert.ok(inside > 1000, `the page paints a character (${inside} solid pixels)`);
        return shown / inside;
      }

      before(async () => {
        relay = await startTestRelay({ port: 0 });
        display = await startDisplay();
        if (composited) compositor = await startCompositor(display);
        dir = fs.mkdtempSync(path.join(os.tmpdir(), `lumoth-pet-pixels-${composited ? 'cm' : 'plain'}-`));
        app = await startApp({ display, args: ['--profile', PROFILE], home: homeWithSettings(relay.url) });
        await waitForPage(app.door, 'panel');
        await waitFor(() => relay.users.find((u) => u.socket), { what: 'the program on the relay', timeout: 20000 });
        partner = await Partner.connect(relay);
        partner.send({ op: 'pair.create' });
        const { code } = await partner.next((m) => m.type === 'pair.code', 'a pairing code');
        await app.door.eval('panel', `await window.__LUMOTH_INTERNALS__.invoke("relay", { command: ${JSON.stringify({ op: 'pair.request', code })} }); return true;`);
        const { request } = await partner.next((m) => m.type === 'pair.pending' && m.request?.role === 'owner', 'the request');
        partner.send({ op: 'pair.confirm', requestId: request.id });
        // Another character than the default cloud, so a cloud left behind shows.
        partner.send({
          op: 'profile.set',
          profile: { avatar: 'cool-cat', nickname: '小猫', color: 'sage', mood: 'normal', activity: 'free' },
          duration: 60,
        });
        pet = await waitFor(async () => (await xWindows(display)).find((w) => w.title === '桌宠' && w.state === 'IsViewable'), {
          what: 'the pet window on the screen',
        });
        const info = (await run('xwininfo', ['-display', display.name, '-id', pet.id])).stdout;
        area = {
          x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]),
          y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]),
          width: pet.width,
          height: pet.height,
        };
        await waitFor(() => dom('return !!document.querySelector(".cool-cat .cat-sprite")'), { what: "the partner's character" });
      });

      after(async () => {
        partner?.close();
        await app?.stop();
        await compositor?.stop();
        await display?.stop();
        await relay?.close();
      });

      it("shows the partner's character alone, nothing of the figure before it", async () => {
        const box = await rect('.pet-art');
        const seen = await assertClean('partner');
        assert.ok(characterShown(seen, box) > 0.97, "the window shows the partner's character where the page draws it");
      });

      it('leaves nothing of a hug once it has played', async () => {
        partner.send({ op: 'action.send', id: randomUUID(), kind: 'hug' });
        await waitFor(() => dom('return !!document.querySelector(".hug-hearts") && !!document.querySelector(".theatre-caption")'), {
          what: 'the hug on the pet',
        });
        const texts = await crossingTexts();
        assert.ok(texts.parts.includes('theatre-caption') && texts.parts.includes('exit-interaction'), texts.parts.join(', '));
        assert.deepEqual(texts.crossing, [], "the hug's texts stand apart");
        const gone = await Promise.all(['.bubble', '.theatre-caption', '.hug-hearts'].map(rect));
        await frames();
        const during = await look('hug');
        // The capture does see the hug's parts, so their absence later means something.
        for (const [i, r] of gone.entries()) {
          const painted = paintedIn(during.window, r);
          assert.ok(painted > 20, `part ${i} of the hug shows on the screen (${painted} pixels)`);
        }
        await waitFor(() => dom('return !document.querySelector(".hug-hearts, .theatre-caption, .bubble")'), {
          what: 'the end of the hug',
          timeout: 10000,
        });
        const box = await rect('.pet-art');
        const seen = await assertClean('after-hug');
        assert.ok(characterShown(seen, box) > 0.97, 'the character stays where it is drawn');
      });

      it("leaves nothing of the mail scene's courier once a letter has been delivered", async () => {
        partner.send({ op: 'action.send', id: randomUUID(), kind: 'note', text: '今晚早点睡' });
        await waitFor(() => dom('return !!document.querySelector(".mail-receive .cupid-courier")'), { what: 'the courier' });
        const texts = await crossingTexts();
        assert.ok(texts.parts.includes('mail-caption') && texts.parts.includes('envelope'), texts.parts.join(', '));
        assert.deepEqual(texts.crossing, [], "the scene's caption and the envelope stand apart");
        const courier = await rect('.cupid-courier');
        await frames();
        const during = await look('courier');
        const painted = paintedIn(during.window, courier);
        assert.ok(painted > 20, `the courier shows on the screen (${painted} pixels)`);
        await waitFor(() => dom('return !document.querySelector(".mail-scene")'), { what: 'the end of the mail scene', timeout: 10000 });
        await assertClean('after-courier');
      });

      it('leaves nothing of the exit button or the status tag when click-through is switched off and on', async () => {
        const exit = await rect('.exit-interaction');
        assert.ok(exit, 'the pet starts interactive, with its exit button');
        const env = { ...process.env, DISPLAY: display.name };
        const x = Math.round(area.x + exit.x + exit.width / 2);
        const y = Math.round(area.y + exit.y + exit.height / 2);
        await run('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '1'], { env });
        await waitFor(() => dom('return !document.querySelector(".exit-interaction") && !!document.querySelector(".pet-window:not(.interactive) .status-tag")'), {
          what: 'click-through on',
        });
        assert.equal((await app.door.windows()).find((w) => w.label === 'pet').ignorePointer, true);
        await run('xdotool', ['mousemove', '0', '0'], { env });
        await assertClean('click-through');

        await app.door.chooseMenu('interact');
        await waitFor(() => dom('return !!document.querySelector(".pet-window.interactive .exit-interaction")'), {
          what: 'click-through off',
        });
        await assertClean('interactive');
      });

      if (composited) {
        it('fades the animated character with the opacity setting', async () => {
          await app.door.eval('panel', 'await window.__LUMOTH_INTERNALS__.invoke("pet_opacity", { value: 0.6 }); return true;');
          await waitFor(() => dom('return document.querySelector(".pet-window").style.opacity === "0.6"'), { what: 'opacity 0.6' });
          // Enough frames of the character's own animation for repaints to pile up if they do.
          await frames(40);
          const box = await rect('.pet-art');
          const seen = await look('opacity');
          // Over the grey desktop a pixel of alpha a shows its own colour times a plus (1 - a) of the grey.
          // Solid: as opaque as the page paints anything at this opacity (0.6 of 255).
          const solid = alphaMask(seen.page, 150);
          const hollow = dilate(solid.map((v) => 1 - v), seen.page.width, MOTION);
          const alphas = [];
          for (let y = Math.ceil(box.y); y < box.y + box.height; y++)
            for (let x = Math.ceil(box.x); x < box.x + box.width; x++) {
              if (hollow[y * seen.page.width + x]) continue;
              const own = seen.window.at(x, y);
              const shown = seen.screen.at(x, y);
              alphas.push(1 - [0, 1, 2].reduce((sum, c) => sum + (shown[c] - own[c]), 0) / 3 / DESKTOP[0]);
            }
          assert.ok(alphas.length > 1000, `solid character pixels: ${alphas.length}`);
          const alpha = median(alphas);
          assert.ok(Math.abs(alpha - 0.6) < 0.06, `the character shows at alpha ${alpha.toFixed(2)}, not 0.6 (${seen.stem}-*.png)`);
          await assertClean('opacity');
        });
      }
    });
  }
});
