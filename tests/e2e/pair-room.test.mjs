// Two real copies paired through the test relay: the shared room. Chat both
// ways (typed with the real keyboard), search, delete, the stand-in AI's
// answer, a memory and an AI day suggestion confirmed by the partner, and an
// icebreaker task from start to agreement, each seen on the other's panel.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';
import { assert, startPair, waitFor, watched } from './pair.mjs';

const run = promisify(execFile);

describe('two copies: the shared room', () => {
  let pair, a, b;
  before(async () => {
    pair = await startPair('room');
    ({ a, b } = pair);
  });
  after(() => pair?.stop());
  const test = (name, body) => it(name, watched(() => pair, body));

  /** Presses a confirm button and then its "确认". */
  async function confirm(copy, text, scope) {
    await copy.click(text, scope);
    await copy.click('确认', `[aria-label="${text}确认"]`);
  }
  /** The chat list's messages as the panel shows them: [sender line, text]. */
  const chatShown = (copy) =>
    copy.page(`return all('#room .room-chat article.room-message').map((m) => [m.querySelector('small')?.innerText.split(' ·')[0] ?? '', m.querySelector('p')?.innerText ?? '']);`);

  test('both partners allow the AI and icebreaker tasks', async () => {
    for (const copy of [a, b]) {
      await copy.roomTab('我们');
      await copy.openFold('#room details.room-settings');
      // Each change sends both flags, the other one as the room has it: wait for each.
      for (const [text, flag] of [['允许AI读取', 'chatAI'], ['允许接收破冰任务', 'tasks']]) {
        await copy.page(`const box = all('#room label.check').find((l) => l.textContent.includes(${JSON.stringify(text)})).querySelector('input'); if (!box.checked) box.click(); return true;`);
        await copy.until((s) => s.room.mine[flag], `consent ${flag}`);
      }
    }
    for (const copy of [a, b]) await copy.until((s) => s.room.mine.chatAI && s.room.mine.tasks && s.room.peer.chatAI && s.room.peer.tasks, 'consent on both sides');
    await b.untilText('#room details.room-settings', '对方：已同意');
  });

  test('chat messages go both ways, are found by search and deleted', async () => {
    await a.roomTab('聊天');
    await b.roomTab('聊天');
    // A types with the real keyboard into the composer.
    await a.page(`const t = document.querySelector('#room textarea[aria-label="聊天内容"]'); t.scrollIntoView({ block: 'center' }); t.focus(); return document.activeElement === t;`);
    const env = { ...process.env, DISPLAY: a.display.name };
    await run('xdotool', ['windowfocus', '--sync', await a.windowId()], { env });
    await run('xdotool', ['type', '--delay', '20', 'see the sea on Sunday'], { env });
    await waitFor(async () => (await a.page(`return document.querySelector('#room textarea[aria-label="聊天内容"]').value`)) === 'see the sea on Sunday', { what: 'the typed text' });
    await a.click('发送', '#room');
    await waitFor(async () => JSON.stringify(await chatShown(b)) === JSON.stringify([['用户1', 'see the sea on Sunday']]), { what: 'A message on B' });
    // The sent text leaves A's composer once its message is back.
    await waitFor(async () => (await a.page(`return document.querySelector('#room textarea[aria-label="聊天内容"]').value`)) === '', { what: 'A composer cleared' });

    await b.fill('#room textarea[aria-label="聊天内容"]', '好呀，我想吃海鲜');
    await b.click('发送', '#room');
    await waitFor(async () => (await chatShown(a)).some(([who, text]) => who === '用户2' && text === '好呀，我想吃海鲜'), { what: 'B message on A' });
    await waitFor(async () => (await chatShown(b)).some(([who]) => who === '我'), { what: 'B own message' });
    await b.scrollTo('#room .room-chat');
    await b.capture(pair.shot('chat-b.png'));

    await b.fill('#room input[aria-label="搜索聊天记录"]', 'sea');
    await b.click('搜索', '#room');
    await waitFor(async () => JSON.stringify(await chatShown(b)) === JSON.stringify([['用户1', 'see the sea on Sunday']]), { what: 'the search result on B' });
    await b.click('回到聊天', '#room');
    await waitFor(async () => (await chatShown(b)).length === 2, { what: 'the chat again on B' });

    await a.roomTab('聊天');
    const first = (await a.snapshot()).room.chat[0];
    await confirm(a, '删除', `#message-${first.id}`);
    await waitFor(async () => JSON.stringify(await chatShown(b)) === JSON.stringify([['我', '好呀，我想吃海鲜']]), { what: 'the deleted message gone on B' });
    // Only my own and the assistant's messages can be deleted.
    assert.equal(await a.page(`return all('#room article.room-message button').some((x) => label(x) === '删除')`), false);
  });

  test('the AI answers, and its memory suggestion is confirmed by the partner', async () => {
    await a.roomTab('我们');
    await a.click('整理喜好与约定', '#room');
    await a.untilText('#room', 'AI建议 · 共同记忆');
    await b.roomTab('聊天');
    await waitFor(async () => (await chatShown(b)).some(([who, text]) => who === '小助手' && text.includes('好呀，我想吃海鲜')), { what: 'the AI answer on B' });
    await b.scrollTo('#room .room-chat');
    await b.capture(pair.shot('ai-answer-b.png'));
    // The answer cites B's message: following the citation locates it in the chat.
    await b.click('查看引用消息 ↗', '#room .room-chat');
    await b.untilText('#room', '回到聊天');
    await waitFor(async () => (await chatShown(b)).some(([who, text]) => who === '我' && text === '好呀，我想吃海鲜'), { what: 'the located message on B' });
    await b.click('回到聊天', '#room');

    await confirm(a, '核对好了，请TA确认', '#room article.room-memory');
    await b.roomTab('我们');
    await b.untilText('#room', 'TA邀请你确认');
    await b.click('我也记得', '#room');
    await a.untilText('#room', '双方已确认');
    const memory = (await a.snapshot()).room.memories[0];
    assert.deepEqual([memory.text, memory.accepted], ['我们聊过：好呀，我想吃海鲜', true]);
    await b.untilText('#room', '双方已确认');
    await b.scrollTo('#room h3, #room h2');
    await b.page(`const h = all('#room h3, #room h4, #room h2').find((x) => x.innerText === '我们都记得的小事'); h?.scrollIntoView({ block: 'start' }); return true;`);
    await b.capture(pair.shot('memory-b.png'));
    await confirm(b, '删除', '#room .room-memory');
    await a.until((s) => s.room.memories.length === 0, 'the memory deleted');
    await waitFor(() => a.page(`return !all('#room .room-memory').some((m) => m.innerText.includes('我们聊过：好呀'))`), { what: 'the memory gone on A' });
  });

  test('an AI day suggestion becomes a shared day the partner accepts', async () => {
    await a.click('提取纪念日', '#room');
    await a.untilText('#room', 'AI建议 · 共同日子');
    const suggested = (await a.snapshot()).room.suggestions.find((s) => s.kind === 'day').day;
    await confirm(a, '核对好了，请TA确认', '#room article.room-memory');
    await b.untilText('#days', suggested.title);
    await b.click('确认共享', '#days');
    const sa = await a.until((s) => s.days.some((d) => d.title === suggested.title && d.accepted), 'the suggested day accepted');
    assert.equal(sa.days.find((d) => d.title === suggested.title).date, suggested.date);
    await b.scrollTo('#days');
    await b.capture(pair.shot('ai-day-b.png'));
  });

  test('an icebreaker task runs from its draft to a shared agreement', async () => {
    await a.roomTab('聊天');
    await a.openFold('#room details.room-icebreaker');
    await a.fill('#room details.room-icebreaker textarea[placeholder^="例如：我想重新开口"]', '想为昨天的事道歉');
    await a.click('准备一个任务', '#room');
    await a.untilText('#room .room-task', '准备委托');
    await a.fill('#room .room-task textarea[placeholder^="可以先说说"]', '我昨天说话太冲了');
    await a.click('和小助手聊聊', '#room .room-task');
    await a.untilText('#room .room-task .room-chat', '我听到你说：「我昨天说话太冲了」');
    await confirm(a, '确认目标，邀请TA', '#room .room-task');

    await b.roomTab('聊天');
    // The partner's invitation opens B's fold by itself and marks the tab.
    await b.untilText('#room .room-tabs', '聊天 · 新邀请');
    await b.untilText('#room details.room-icebreaker[open] .room-task', '想为昨天的事道歉');
    await b.scrollTo('#room .room-task');
    await b.capture(pair.shot('task-invited-b.png'));
    await b.click('愿意和小助手聊聊', '#room .room-task');
    await a.untilText('#room .room-task', '交流中');
    // The fold follows the invitation: with none waiting any more it closes, and B opens it again.
    await waitFor(() => b.page(`return document.querySelector('#room details.room-icebreaker')?.open === false`), { what: 'B fold closed' });
    await b.openFold('#room details.room-icebreaker');

    await b.fill('#room .room-task textarea[placeholder^="先编辑"]', '我也有不对的地方');
    await confirm(b, '确认转达这段话', '#room .room-task');
    await a.untilText('#room .room-task', 'TA确认转达');
    await a.untilText('#room .room-task blockquote', '我也有不对的地方');

    await a.fill('#room .room-task input[placeholder^="例如：今晚九点"]', '今晚九点聊十分钟');
    await a.click('请对方确认小约定', '#room .room-task');
    await b.untilText('#room .room-task', '待确认的小约定：');
    await b.click('我也同意', '#room .room-task');
    for (const copy of [a, b]) await copy.untilText('#room .room-task', '双方确认：今晚九点聊十分钟');
    assert.equal((await b.snapshot()).room.tasks[0].phase, 'agreed');
    assert.equal(await b.page(`return !!button('结束这次任务', '#room .room-task')`), false);
    await b.scrollTo('#room .room-task');
    await b.capture(pair.shot('task-agreed-b.png'));
  });

  // The relay checks every field with its own rules: a page that sent something wrong shows here.
  test('the relay refused nothing the pages sent', () => assert.deepEqual(pair.relay.refusals, []));
});
