// The panel and the pet in the real program: what they show when a command of the user's own
// fails, captured from their X windows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';
import { freePort, startApp, startDisplay, waitFor, waitForPage, xWindows } from './harness.mjs';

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
