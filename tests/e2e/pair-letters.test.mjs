// Two real copies paired through the test relay: letters (a note, its reply
// and a drawing), shared days and the weather box, each done on one copy and
// seen on the other's panel, captured from its X window.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';
import { assert, startPair, waitFor, watched } from './pair.mjs';
import { weatherFor } from '../../tools/test-relay.mjs';

const run = promisify(execFile);

describe('two copies: letters, days and weather', () => {
  let pair, a, b;
  before(async () => {
    pair = await startPair('letters');
    ({ a, b } = pair);
  });
  after(() => pair?.stop());
  const test = (name, body) => it(name, watched(() => pair, body));

  /** The newest inbox entry of a kind, as its panel shows it. */
  const entry = (copy, kind) => copy.page(`const e = document.querySelector('#inbox article.letter[data-kind="${kind}"]'); return e ? e.innerText : null;`);
  // The receipt row of a send, as the (folded) receipts list holds it, and the fold's summary.
  const receipt = (copy, id) =>
    copy.page(`const rows = all('details.receipts .receipt[data-phase="shown"]').map((r) => r.textContent);
      return rows.some((t) => t.startsWith(${JSON.stringify(id.slice(0, 8))})) && label(document.querySelector('details.receipts summary')) === '发送状态 · 已展示（不代表已读）';`);

  async function openLetters(copy) {
    await copy.roomTab('聊天');
    await copy.openFold('#room details.ritual-mail');
  }

  test('a note goes to the partner, is read there (receipt "shown"), answered and deleted', async () => {
    await openLetters(a);
    await openLetters(b);
    await a.fill('#room textarea.note-field', '今晚早点睡，明天见');
    await a.click('送出去 ↗', '#room');
    const sb = await b.until((s) => s.actions.some((x) => x.kind === 'note'), 'the note');
    const note = sb.actions.find((x) => x.kind === 'note');
    await waitFor(async () => (await entry(b, 'note'))?.includes('✉ 打开这份心意'), { what: 'the unread note in B inbox' });
    await b.scrollTo('#inbox');
    await b.capture(pair.shot('note-unread-b.png'));

    await b.click('✉ 打开这份心意', '#inbox');
    await waitFor(async () => (await entry(b, 'note'))?.includes('今晚早点睡，明天见'), { what: 'the note text in B inbox' });
    await a.until((s) => s.receipts[note.id] === 'shown', 'the "shown" receipt');
    await waitFor(() => receipt(a, note.id), { what: 'the receipt row on A' });

    // B answers the note with a note of its own.
    await b.click('回复纸条', '#inbox');
    await b.untilText('#room .composer h2', '回一张纸条');
    await b.fill('#room textarea.note-field', '好，晚安');
    await b.click('送出去 ↗', '#room');
    const sa = await a.until((s) => s.actions.some((x) => x.kind === 'note_reply'), 'the reply');
    const reply = sa.actions.find((x) => x.kind === 'note_reply');
    assert.equal(reply.replyTo, note.id);
    assert.equal(reply.text, '好，晚安');
    await b.untilText('#inbox', '已回应');
    await a.click('✉ 打开这份心意', '#inbox');
    await waitFor(async () => (await entry(a, 'note_reply'))?.includes('好，晚安'), { what: 'the reply text in A inbox' });
    await b.until((s) => s.receipts[reply.id] === 'shown', 'the reply\'s "shown" receipt');
    await a.scrollTo('#inbox');
    await a.capture(pair.shot('reply-read-a.png'));

    // Deleting takes the letter out of the inbox and out of the relay's mailbox.
    await b.click('删除', '#inbox article.letter[data-kind="note"]');
    await waitFor(async () => (await entry(b, 'note')) === null, { what: 'the note gone from B inbox' });
    assert.equal([...pair.relay.pairs.values()][0].mailbox.some((l) => l.action.id === note.id), false);
    await a.click('删除', '#inbox article.letter[data-kind="note_reply"]');
    await waitFor(async () => (await entry(a, 'note_reply')) === null, { what: 'the reply gone from A inbox' });
  });

  test('a drawing made with the pointer reaches the partner, is read and deleted', async () => {
    await a.click('画一画', '#room .composer');
    // Real pointer input on the window: the web view sits below the menu bar.
    await waitFor(() => a.scrollTo('#room svg.drawing-board'), { what: 'the drawing board' });
    const box = await a.page(`const r = document.querySelector('#room svg.drawing-board').getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height, inner: innerHeight };`);
    assert.ok(box.w > 100 && box.y >= 0 && box.y + box.h <= box.inner, JSON.stringify(box));
    const win = await a.windowId();
    const { stdout } = await run('xwininfo', ['-id', win, '-display', a.display.name]);
    const top = Number(/Height: (\d+)/.exec(stdout)[1]) - box.inner;
    const env = { ...process.env, DISPLAY: a.display.name };
    const at = (fx, fy) => [String(Math.round(box.x + box.w * fx)), String(Math.round(top + box.y + box.h * fy))];
    // The board's stroke as drawn: the number of points of its line.
    const drawn = () => a.page(`const l = document.querySelector('#room svg.drawing-board polyline'); return l ? l.getAttribute('points').split(' ').length : 0;`);
    await run('xdotool', ['mousemove', '--window', win, ...at(0.2, 0.3), 'mousedown', '1'], { env });
    // Each move is seen by the page before the next, as a hand moving over several frames would be.
    const moves = [[0.3, 0.4], [0.4, 0.55], [0.5, 0.65], [0.6, 0.55], [0.7, 0.4], [0.8, 0.3]];
    for (const [i, [fx, fy]] of moves.entries()) {
      await run('xdotool', ['mousemove', '--window', win, ...at(fx, fy)], { env });
      await waitFor(async () => (await drawn()) >= i + 2, { what: `move ${i + 1} drawn`, interval: 20 });
    }
    await run('xdotool', ['mouseup', '1'], { env });
    await a.click('寄出这张画 ↗', '#room');
    const sb = await b.until((s) => s.actions.some((x) => x.kind === 'drawing'), 'the drawing');
    const drawing = sb.actions.find((x) => x.kind === 'drawing');
    assert.equal(drawing.drawing.strokes.length, 1);
    assert.equal(drawing.drawing.strokes[0].points.length, moves.length + 1);
    const xs = drawing.drawing.strokes[0].points.map((p) => p[0]);
    assert.ok(Math.min(...xs) < 150 && Math.max(...xs) > 360, `x from ${Math.min(...xs)} to ${Math.max(...xs)}`);

    await b.click('✉ 打开这份心意', '#inbox article.letter[data-kind="drawing"]');
    await waitFor(() => b.page(`return !!document.querySelector('#inbox article.letter[data-kind="drawing"] svg')`), { what: 'the drawing shown in B inbox' });
    await a.until((s) => s.receipts[drawing.id] === 'shown', 'the drawing\'s "shown" receipt');
    await b.scrollTo('#inbox');
    await b.capture(pair.shot('drawing-read-b.png'));
    await b.click('删除', '#inbox article.letter[data-kind="drawing"]');
    await b.until((s) => !s.actions.some((x) => x.id === drawing.id), 'the drawing deleted');
  });

  test('a shared day is proposed, accepted by the partner and removed', async () => {
    const title = '第一次旅行';
    const date = new Date(Date.now() + 30 * 86_400_000).toISOString().slice(0, 10);
    await a.roomTab('我们');
    await a.click('添加日子', '#days');
    await a.fill('#days input[aria-label="日子名称"]', title);
    await a.fill('#days select[aria-label="日子类型"]', 'meet');
    await a.fill('#days input[aria-label="日子日期"]', date);
    await a.fill('#days select[aria-label="提前提醒"]', '3');
    await a.click('邀请对方共同记住', '#days');
    await b.roomTab('我们');
    await b.untilText('#days', title);
    await b.scrollTo('#days');
    await b.capture(pair.shot('day-proposed-b.png'));
    await b.click('确认共享', '#days');
    const sa = await a.until((s) => s.days.some((d) => d.title === title && d.accepted), 'the day accepted');
    assert.deepEqual(
      (({ date: d, kind, annual, remind }) => ({ date: d, kind, annual, remind }))(sa.days[0]),
      { date, kind: 'meet', annual: false, remind: 3 },
    );
    await waitFor(() => a.page(`return !!document.querySelector('#days li.shared-day:not(.pending-day)')`), { what: 'the accepted row on A' });
    await a.click('移除', '#days');
    await b.until((s) => s.days.length === 0, 'the day removed');
    await b.untilText('#days', '在一起的每一天，都值得记住');
  });

  test('a city saved with weather sharing shows its whisper on the partner side', async () => {
    await a.roomTab('宠物');
    await a.openFold('#room .weather-whisper details');
    await a.fill('#room .weather-city select', 'shanghai');
    await a.page(`const box = document.querySelector('#room .weather-share input'); if (!box.checked) box.click(); return box.checked;`);
    await a.click('保存天气分享', '#room .weather-whisper');
    const w = weatherFor('shanghai');
    assert.equal(w.code, 1);
    const whisper = `上海现在多云，${Math.round(w.temperature)}°C，给TA一点关心吧。`;
    await b.roomTab('宠物');
    await b.untilText('#room .weather-line', whisper);
    const sb = await b.snapshot();
    assert.deepEqual([sb.peerPlace.cityId, sb.peerPlace.weather, sb.peerPlace.distance], ['shanghai', true, false]);
    await b.scrollTo('#room .weather-whisper');
    await b.capture(pair.shot('weather-b.png'));
  });

  // The relay checks every field with its own rules: a page that sent something wrong shows here.
  test('the relay refused nothing the pages sent', () => assert.deepEqual(pair.relay.refusals, []));
});
