// Two profiles of one user on one computer, paired with each other through the
// test relay. Each keeps its pages' website data in its own folder: the note
// and drawing drafts typed in each panel through the real windows survive a
// restart of both copies, each in its own store on disk, and unpairing
// removes them from there.
import { after, before, describe, it } from 'node:test';
import { storedWebItems, webDataFolder } from './harness.mjs';
import { assert, startPair, waitFor, watched } from './pair.mjs';

describe('two profiles in one home: drafts', () => {
  let pair, a, b;
  before(async () => {
    pair = await startPair('drafts', { sharedHome: true });
    ({ a, b } = pair);
  });
  after(() => pair?.stop());
  const test = (name, body) => it(name, watched(() => pair, body));

  const storedItems = (copy) => storedWebItems(webDataFolder(copy.app.home, copy.profile));
  const keys = async (copy) => {
    const s = await copy.snapshot();
    const scope = `${s.server}:${s.paired.id}:${copy.profile}`;
    return { note: `note:${scope}`, drawing: `drawing:${scope}` };
  };
  const openLetters = async (copy) => {
    await copy.roomTab('聊天');
    await copy.openFold('#room details.ritual-mail');
  };
  const noteField = (copy) => copy.page(`return document.querySelector('#room textarea.note-field')?.value ?? null`);
  const boardLine = (copy) =>
    copy.page(`return all('#room svg.drawing-board polyline').map((l) => l.getAttribute('points'));`);

  /** Types `text` into the note field with the real keyboard, after a real click into it. */
  async function typeNote(copy, text) {
    await openLetters(copy);
    const at = await copy.windowPoint('#room textarea.note-field');
    await copy.xdotool('mousemove', '--window', at.win, at.x, at.y, 'click', '1');
    await waitFor(() => copy.page(`return document.activeElement?.matches('textarea.note-field') === true`), {
      what: `${copy.profile}: the note field focused`,
    });
    await copy.xdotool('type', '--delay', '30', text);
    await waitFor(async () => (await noteField(copy)) === text, { what: `${copy.profile}: the typed note` });
  }

  /** Draws one stroke on the drawing board with the real pointer. */
  async function drawStroke(copy, moves) {
    await copy.click('画一画', '#room .composer');
    const start = await copy.windowPoint('#room svg.drawing-board', 0.2, 0.3);
    await copy.xdotool('mousemove', '--window', start.win, start.x, start.y, 'mousedown', '1');
    for (const [i, [fx, fy]] of moves.entries()) {
      const at = await copy.windowPoint('#room svg.drawing-board', fx, fy);
      await copy.xdotool('mousemove', '--window', at.win, at.x, at.y);
      await waitFor(async () => ((await boardLine(copy))[0]?.split(' ').length ?? 0) >= i + 2, {
        what: `${copy.profile}: move ${i + 1} drawn`,
        interval: 20,
      });
    }
    await copy.xdotool('mouseup', '1');
    return (await boardLine(copy))[0];
  }

  const typed = new Map();

  test('each profile restores its own note and drawing drafts after both quit and start again', async () => {
    const strokes = { 'qa-a': [[0.4, 0.5], [0.6, 0.6], [0.8, 0.5]], 'qa-b': [[0.3, 0.7], [0.5, 0.8]] };
    for (const copy of [a, b]) {
      const note = `draft note of ${copy.profile}`;
      await typeNote(copy, note);
      const line = await drawStroke(copy, strokes[copy.profile]);
      typed.set(copy.profile, { note, line });
    }
    // Both are on disk, each in its own profile's store and in no other.
    for (const copy of [a, b]) {
      const { note, drawing } = await keys(copy);
      const other = copy === a ? b : a;
      await waitFor(
        async () => {
          const items = await storedItems(copy);
          return items[note] === typed.get(copy.profile).note && items[drawing] !== undefined ? items : null;
        },
        { what: `${copy.profile}: its drafts in its own store on disk` },
      );
      const items = await storedItems(copy);
      assert.deepEqual(Object.keys(items).filter((k) => k.endsWith(`:${other.profile}`)), [], `${copy.profile} holds none of ${other.profile}'s drafts`);
    }

    await pair.restart();

    for (const copy of [a, b]) {
      await openLetters(copy);
      await waitFor(async () => (await noteField(copy)) === typed.get(copy.profile).note, {
        what: `${copy.profile}: its note draft restored`,
      });
      await copy.click('画一画', '#room .composer');
      await waitFor(async () => (await boardLine(copy))[0] === typed.get(copy.profile).line, {
        what: `${copy.profile}: its drawing draft restored`,
      });
      await copy.scrollTo('#room svg.drawing-board');
      await copy.capture(pair.shot(`restored-${copy.profile}.png`));
    }
  });

  test('unpairing removes the drafts of that pair from each profile’s store on disk', async () => {
    const before = new Map();
    for (const copy of [a, b]) before.set(copy.profile, await keys(copy));
    for (const copy of [a, b]) {
      const items = await storedItems(copy);
      const { note, drawing } = before.get(copy.profile);
      assert.ok(note in items && drawing in items, `${copy.profile}'s drafts are stored before unpairing`);
    }
    await a.page(`document.querySelector('button[aria-label="设置"]').click(); return true;`);
    await a.click('解除配对', 'section.settings');
    await a.click('确认解除配对', 'section.settings');
    for (const copy of [a, b]) {
      await copy.until((s) => s.paired === undefined, 'unpaired');
      const { note, drawing } = before.get(copy.profile);
      const left = (items) => [note, drawing].filter((k) => k in items);
      await waitFor(async () => left(await copy.page('return Object.fromEntries(Object.entries(localStorage))')).length === 0, {
        what: `${copy.profile}: its drafts gone from the page's storage`,
      });
      await waitFor(async () => left(await storedItems(copy)).length === 0, {
        what: `${copy.profile}: its drafts gone from its store on disk`,
      });
    }
  });
});
