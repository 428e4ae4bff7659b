// The panel and the pet in the real program: what they show when a command of the user's own
// fails, captured from their X windows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { freePort, startApp, startDisplay, waitFor, waitForPage, windowGeometry, xWindows } from './harness.mjs';
import { startPair, watched } from './pair.mjs';

const run = promisify(execFile);
const shots = process.env.LUMOTH_SCREENS ?? fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-panel-shots-'));

describe('a settings file that cannot be written', () => {
  let display, app, folder;
  before(async () => {
    display = await startDisplay();
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'lumoth-e2e-'));
    folder = path.join(home, 'config', 'app.lumoth.desktop', 'default');
    fs.mkdirSync(folder, { recursive: true });
    // A closed loopback port: the manager's attempts go nowhere else.
    const server = `http://127.0.0.1:${await freePort()}`;
    fs.writeFileSync(path.join(folder, 'settings.json'), `{"server":"${server}","hidden":false,"opacity":1.0,"interactive":true}`);
    app = await startApp({ display, home });
    await waitForPage(app.door, 'panel');
  });
  after(async () => {
    await app?.stop();
    await display?.stop();
  });

  it('the click-through button shows the failed save in the panel’s message box', async () => {
    // A folder in the file's place: no write can replace it, whoever runs the program.
    fs.rmSync(path.join(folder, 'settings.json'));
    fs.mkdirSync(path.join(folder, 'settings.json'));
    const failure = await app.door.eval(
      'panel',
      'try { await window.__LUMOTH_INTERNALS__.invoke("interaction", { enabled: true }); return null; } catch (e) { return String(e); }',
    );
    assert.ok(typeof failure === 'string' && failure !== '', `interaction did not fail: ${failure}`);

    await waitFor(() => app.door.eval('panel', 'return [...document.querySelectorAll("footer button")].some((b) => b.textContent === "恢复鼠标穿透")'), {
      what: 'the click-through button',
    });
    await app.door.eval('panel', '[...document.querySelectorAll("footer button")].find((b) => b.textContent === "恢复鼠标穿透").click(); return null;');
    const shown = await waitFor(() => app.door.eval('panel', 'return document.querySelector("main > [role=alert]")?.textContent ?? null'), {
      what: 'the alert box',
    });
    assert.equal(shown, failure);

    await app.door.eval('panel', 'document.querySelector("main > [role=alert]").scrollIntoView({ block: "center" }); return null;');
    await app.door.eval('panel', 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return null;');
    const panel = await waitFor(async () => (await xWindows(display)).find((w) => w.title === 'Lumoth' && w.state === 'IsViewable'), {
      what: 'the mapped panel window',
    });
    const file = path.join(shots, 'panel-save-failed.png');
    await run('import', ['-display', display.name, '-window', panel.id, file]);
    assert.ok(fs.statSync(file).size > 0);
  });

  it('the pet’s exit button shows the failed save in the pet’s bubble', async () => {
    // The panel's click made the pet click-through although the save failed; make it
    // interactive again (failing to save as well) so that its exit button is back.
    await app.door.eval('panel', 'await window.__LUMOTH_INTERNALS__.invoke("interaction", { enabled: true }).catch(() => {}); return null;');
    await waitFor(() => app.door.eval('pet', 'return document.querySelector(".exit-interaction") !== null'), { what: 'the exit button' });
    await app.door.eval('pet', 'document.querySelector(".exit-interaction").click(); return null;');
    const shown = await waitFor(() => app.door.eval('pet', 'return document.querySelector(".bubble[role=alert]")?.textContent ?? null'), {
      what: 'the failure in the bubble',
    });
    assert.ok(shown !== '', 'empty bubble');
    const pet = await waitFor(async () => (await xWindows(display)).find((w) => w.title === '桌宠' && w.state === 'IsViewable'), {
      what: 'the mapped pet window',
    });
    const file = path.join(shots, 'pet-save-failed.png');
    await run('import', ['-display', display.name, '-window', pet.id, file]);
    assert.ok(fs.statSync(file).size > 0);
  });
});

describe('two copies in daily use: pasting, sending, scrolling, isolating and losing the relay', () => {
  let pair, a, b;
  before(async () => {
    pair = await startPair('panel-daily', { paired: false });
    ({ a, b } = pair);
  });
  after(() => pair?.stop());
  const test = (name, body) => it(name, watched(() => pair, body));
  const keys = (copy, ...args) => run('xdotool', args, { env: { ...process.env, DISPLAY: copy.display.name } });
  /** The centre of the first element matching `selector`, in the page's (and the window's) pixels. */
  const centre = (copy, selector) =>
    copy.page(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  /** Whether the element's top edge lies inside the window. */
  const inView = (copy, selector) =>
    copy.page(`const el = document.querySelector(${JSON.stringify(selector)}); if (!el) return false; const r = el.getBoundingClientRect(); return r.top >= 0 && r.top < innerHeight;`);
  /**
   * Moves the real pointer to the element's centre. The page's own pointer event tells where its
   * view starts on the screen (the window's title bar and borders lie above and around it).
   */
  async function pointAt(copy, selector) {
    await copy.page(`window.__origin = null; addEventListener('mousemove', (e) => { window.__origin = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; }, { once: true }); return true;`);
    const win = await windowGeometry(copy.display, await copy.windowId());
    await keys(copy, 'mousemove', String(win.x + Math.round(win.width / 2)), String(win.y + Math.round(win.height / 2)));
    const origin = await waitFor(() => copy.page('return window.__origin'), { what: `${copy.profile}: the pointer over the page` });
    const at = await centre(copy, selector);
    await keys(copy, 'mousemove', String(Math.round(origin.x + at.x)), String(Math.round(origin.y + at.y)));
  }
  const chatTexts = (copy) => copy.page(`return all('#room .room-chat article.room-message p').map((p) => p.innerText);`);

  test('a code pasted as the code block shows it keeps all eight digits and pairs', async () => {
    await a.control({ op: 'pair.create' });
    const { code } = await a.until((s) => s.code, 'a pairing code');
    const shown = await a.untilText('.pair-code strong', code.slice(0, 4));
    assert.equal(shown, `${code.slice(0, 4)} ${code.slice(4)}`);
    // The shown text goes to the clipboard from another field of B's panel, by the real keyboard.
    await b.page(`document.querySelector('[aria-label="设置"]').click(); return true;`);
    await b.fill('input[aria-label="联机服务地址"]', shown);
    await b.page(`const f = document.querySelector('input[aria-label="联机服务地址"]'); f.focus(); f.select(); return true;`);
    await keys(b, 'windowfocus', '--sync', await b.windowId());
    await keys(b, 'key', 'ctrl+c');
    await b.page(`const f = document.querySelector('input[aria-label="对方的8位配对码"]'); f.scrollIntoView({ block: 'center' }); f.focus(); return document.activeElement === f;`);
    await keys(b, 'key', 'ctrl+v');
    const pasted = await waitFor(
      () => b.page(`const f = document.querySelector('input[aria-label="对方的8位配对码"]'); return f.value === '' ? null : [f.value, button('请求配对').disabled];`),
      { what: 'the paste in the field' },
    );
    // Paired whatever the field holds, so that the later tests stand on their own.
    await b.control({ op: 'pair.request', code });
    const { request } = await a.until((s) => s.request?.role === 'owner', 'the pending request');
    await a.control({ op: 'pair.confirm', requestId: request.id });
    for (const copy of [a, b]) await copy.until((s) => s.paired && s.peerOnline && s.room, 'paired with a room');
    await b.page(`document.querySelector('[aria-label="设置"]').click(); return true;`);
    assert.deepEqual(pasted, [code, false], 'all eight digits, and "请求配对" enabled');
  });

  test('a double click on "发送" posts the message once', async () => {
    await a.fill('#room textarea[aria-label="聊天内容"]', '双击只发一次');
    await a.page(`document.querySelector('#room .room-composer button[type=submit]').scrollIntoView({ block: 'center' }); return true;`);
    await pointAt(a, '#room .room-composer button[type=submit]');
    await keys(a, 'click', '--repeat', '2', '--delay', '60', '1');
    await waitFor(async () => (await chatTexts(a)).includes('双击只发一次'), { what: 'the message back on A' });
    // A second message after it: the relay keeps the order, so a double post would show before it.
    await a.control({ op: 'chat.send', id: '2b0c7d4e-8f61-4a3b-9c2d-5e7f8a9b0c1d', text: '第二条' });
    await waitFor(async () => (await chatTexts(b)).includes('第二条'), { what: 'the second message on B' });
    assert.deepEqual(await chatTexts(b), ['双击只发一次', '第二条']);
    assert.deepEqual(await chatTexts(a), ['双击只发一次', '第二条']);
  });

  const composer = '#room textarea[aria-label="聊天内容"]';
  /**
   * Types `text` into the chat composer by the real keyboard and clicks "发送" straight after the
   * last key. Answers where the relay's log stood before and when the click was made.
   */
  async function typeAndSend(copy, text) {
    const send = '#room .room-composer button[type=submit]';
    await copy.page(`document.querySelector('${composer}').scrollIntoView({ block: 'center' }); return true;`);
    // The field holds a letter already, so "发送" is enabled before the typing starts.
    await copy.fill(composer, text[0]);
    await pointAt(copy, send);
    await copy.page(`const f = document.querySelector('${composer}'); f.focus(); return document.activeElement === f;`);
    await keys(copy, 'windowfocus', '--sync', await copy.windowId());
    const before = pair.relay.log.length;
    // The rest of the keys 5 ms apart, then the click straight after them.
    await keys(copy, 'type', '--delay', '5', text.slice(1));
    const clicked = Date.now();
    await keys(copy, 'click', '1');
    return { before, clicked };
  }
  /** Waits for the chat message `copy` sent after `before` at the relay. */
  const chatAtRelay = (copy, before, text, { timeout = 15000 } = {}) =>
    waitFor(() => pair.relay.log.slice(before).find((e) => e.user === copy.id && e.message.op === 'chat.send')?.message, {
      what: `the chat message of "${text}" at the relay`,
      interval: 10,
      timeout,
    });
  const composerCleared = (copy) =>
    waitFor(async () => (await copy.page(`return document.querySelector('${composer}').value`)) === '', { what: 'the composer cleared by the echo' });

  test('text typed just before "发送" is clicked goes out whole, while the page is slow to take each key', async () => {
    // As on a loaded computer: the page takes 20 ms over each key, so the keys queue up behind it.
    await a.page(`window.__slowKeys = () => { const end = performance.now() + 20; while (performance.now() < end); }; addEventListener('keydown', window.__slowKeys, true); return true;`);
    try {
      for (const text of ['b1 from the keyboard', 'plain after typing']) {
        const { before } = await typeAndSend(a, text);
        assert.equal((await chatAtRelay(a, before, text)).text, text);
        await composerCleared(a);
      }
    } finally {
      await a.page(`removeEventListener('keydown', window.__slowKeys, true); return true;`);
    }
  });

  test('a marker key the page never hears holds back no later "发送"', async (t) => {
    // As an input method taking a key may: the first marker's press and release stop before the
    // page hears them. B has sent nothing from its composer yet, so the page's own listener, added
    // with its first send, comes after this one.
    await b.page(`
      window.__swallowed = [];
      window.__swallow = (e) => {
        if (!(e.ctrlKey && e.altKey && e.shiftKey && /^F(1[3-9]|20)$/.test(e.key))) return;
        const heard = window.__swallowed;
        const firstPress = heard.length === 0 && e.type === 'keydown';
        const itsRelease = heard.length === 1 && e.type === 'keyup' && heard[0] === 'keydown ' + e.key;
        if (!firstPress && !itsRelease) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        heard.push(e.type + ' ' + e.key);
      };
      addEventListener('keydown', window.__swallow, true);
      addEventListener('keyup', window.__swallow, true);
      return true;`);
    try {
      for (const [i, text] of ['lost marker first', 'lost marker second', 'lost marker third'].entries()) {
        const { before, clicked } = await typeAndSend(b, text);
        // The first send waits out its lost marker; each later one has a marker of its own.
        const sent = await chatAtRelay(b, before, text, { timeout: i === 0 ? 15000 : 2500 });
        t.diagnostic(`"${text}": ${Date.now() - clicked} ms from the click to the relay`);
        assert.equal(sent.text, text);
        await composerCleared(b);
      }
      assert.equal((await b.page('return window.__swallowed')).length, 2, 'one marker press and release swallowed');
    } finally {
      await b.page(`removeEventListener('keydown', window.__swallow, true); removeEventListener('keyup', window.__swallow, true); return true;`);
    }
  });

  test('the wheel over a chat list at its end scrolls the panel', async () => {
    await a.page(`const l = document.querySelector('#room .room-chat'); l.scrollTop = l.scrollHeight; l.scrollIntoView({ block: 'start' }); return true;`);
    const before = await a.page('return scrollY');
    await pointAt(a, '#room .room-chat');
    await keys(a, 'click', '5');
    await waitFor(async () => (await a.page('return scrollY')) > before, { what: 'the panel scrolled by the wheel', timeout: 5000 });
  });

  test('the partner’s name with a direction override leaves the time after it in order', async () => {
    const rlo = '\u202E';
    await b.control({ op: 'profile.set', profile: { avatar: 'cloud', nickname: `阿云${rlo}`, color: 'sage', mood: 'normal', activity: 'free' }, duration: 60 });
    await a.until((s) => s.peerProfile?.nickname === `阿云${rlo}`, 'the new nickname');
    await b.control({ op: 'chat.send', id: '6f1c1a52-3a43-4f3e-9d59-0a9d3c4b5e6f', text: `照片${rlo}gpj.exe` });
    await waitFor(async () => (await chatTexts(a)).includes(`照片${rlo}gpj.exe`), { what: 'B message on A' });
    // The time's characters, left to right on the screen, must read as written.
    const order = await a.page(`
      const small = all('#room article.room-message small').at(-1);
      small.scrollIntoView({ block: 'center' });
      const node = [...small.childNodes].at(-1);
      const xs = [];
      for (let i = 0; i < node.data.length; i++) {
        if (!/[0-9]/.test(node.data[i])) continue;
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        xs.push(range.getBoundingClientRect().left);
      }
      return xs;`);
    assert.ok(order.length >= 4, `digits: ${order}`);
    assert.deepEqual(order, [...order].sort((x, y) => x - y), 'the time reads left to right');
    await a.capture(pair.shot('isolated-name-a.png'));
  });

  test('the gear brings the settings into view, and the export its path', async () => {
    await a.page('scrollTo(0, 0); return true;');
    assert.equal(await inView(a, 'main > .settings'), false);
    await a.page(`document.querySelector('[aria-label="设置"]').click(); return true;`);
    await waitFor(() => inView(a, 'main > .settings'), { what: 'the settings in view' });
    await a.click('导出本地诊断', 'main > .settings');
    await a.untilText('main > [role=status]', '诊断文件已保存：');
    await waitFor(() => inView(a, 'main > [role=status]'), { what: 'the export path in view' });
    await a.capture(pair.shot('export-path-a.png'));
    await a.page(`document.querySelector('[aria-label="设置"]').click(); return true;`);
  });

  test('without the relay the room card says the connection is down and keeps the letters', async () => {
    // The next sign-in is refused and gets no state: A stays without a connection for a while.
    pair.relay.refuseAuth();
    pair.relay.drop(a.id);
    const line = await a.untilText('#room > p.muted', /^(正在连接…|服务未连接)$/);
    assert.ok(line);
    assert.equal(await a.page(`return document.querySelector('#room').innerText.includes('新版联机服务')`), false);
    assert.equal(await a.page(`return document.querySelector('#room details.ritual-mail') !== null`), true);
    await a.scrollTo('#room');
    await a.capture(pair.shot('offline-room-a.png'));
    await a.until((s) => s.connected && s.room, 'connected again', 30000);
    await a.untilText('#room .room-tabs', '聊天');
  });
});
