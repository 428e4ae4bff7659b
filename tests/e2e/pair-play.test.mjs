// Two real copies paired through the test relay: the shared pet (adopted by
// both, one care counted on the partner's side) and a whole card game of
// three rounds with its result on both sides.
import { after, before, describe, it } from 'node:test';
import { assert, startPair, waitFor, watched } from './pair.mjs';
import { QUESTION_IDS } from '../../tools/test-relay.mjs';

describe('two copies: the shared pet and the card game', () => {
  let pair, a, b;
  before(async () => {
    pair = await startPair('play');
    ({ a, b } = pair);
  });
  after(() => pair?.stop());
  const test = (name, body) => it(name, watched(() => pair, body));

  test('a pet proposed by one is adopted by the other, and one care counts on the partner side', async () => {
    await a.roomTab('宠物');
    await b.roomTab('宠物');
    await a.fill('#room .pet-adopt select', 'dog');
    await a.fill('#room .pet-name input', ' 豆豆 ');
    await a.click('邀请TA一起领养', '#room');
    await a.untilText('#room .house', '等TA一起确认领养。');
    await b.untilText('#room .house', '豆豆 · 成长 0');
    await b.click('一起养它', '#room .house');
    const sa = await a.until((s) => s.room.pet?.accepted, 'the pet adopted');
    assert.deepEqual([sa.room.pet.kind, sa.room.pet.name, sa.room.pet.creator], ['dog', '豆豆', a.id]);
    await b.untilText('#room .house', 'TA今天照顾了 0 次。');

    await a.click('喂饭', '#room .pet-care');
    await b.untilText('#room .house', 'TA今天照顾了 1 次。');
    await b.untilText('#room .house', '豆豆 · 成长 1');
    // The care is A's: A's button is done for today, B's is still free.
    await a.untilText('#room .pet-care button[data-kind="feed"]', '喂饭 ✓');
    assert.equal(await a.page(`return document.querySelector('#room .pet-care button[data-kind="feed"]').disabled`), true);
    assert.equal(await b.page(`return document.querySelector('#room .pet-care button[data-kind="feed"]').disabled`), false);
    await b.scrollTo('#room .house');
    await b.capture(pair.shot('pet-cared-b.png'));
  });

  test('growth from both partners unlocks today\'s photo, which the partner\'s album shows', async () => {
    for (const kind of ['play', 'clean', 'sleep']) {
      await a.click(kind === 'play' ? '陪玩' : kind === 'clean' ? '清洁' : '哄睡', '#room .pet-care');
      await a.until((s) => s.room.pet.care[a.id]?.includes(kind), `A ${kind}`);
    }
    await b.click('喂饭', '#room .pet-care');
    await a.untilText('#room .house', '豆豆 · 成长 5');
    await a.click('留下今日合照', '#room .house');
    await b.untilText('#room .house', '我们的合照册 · 最多12张');
    await b.page(`document.querySelector('#room .pet-album button').click(); return true;`);
    await b.untilText('#room .house-photo', '豆豆 · ');
    const photo = (await b.snapshot()).room.pet.photos[0];
    assert.deepEqual(photo.profiles.map((p) => p.nickname), ['用户2', '用户1']);
    // One photo a day: the button is spent on both sides.
    for (const copy of [a, b]) {
      await waitFor(() => copy.page(`return button('留下今日合照', '#room .house')?.disabled === true`), { what: `${copy.profile}: the photo button spent` });
    }
    await b.scrollTo('#room .house-photo');
    await b.capture(pair.shot('pet-photo-b.png'));
    // The collar needs 10: only "none" is open to choose yet.
    assert.equal(await b.page(`return button('戴项圈', '#room .pet-decorations').disabled`), true);
    await b.click('不戴装饰', '#room .pet-decorations');
    await waitFor(() => pair.relay.log.some((e) => e.user === b.id && e.message.op === 'pet.decorate'), { what: 'the decoration asked for' });
  });

  test('a card game of three rounds ends with the same result on both sides', async () => {
    for (const copy of [a, b]) await copy.openFold('#room details:has(#games)');
    await a.click('邀请对方一起玩', '#games');
    await b.untilText('#games .game-invitation', '对方邀你玩一局默契翻牌');
    await b.click('一起玩', '#games .game-invitation');
    const choices = { a: [0, 1, 2], b: [0, 3, 2] };
    for (let round = 0; round < 3; round++) {
      for (const [name, copy] of [['a', a], ['b', b]]) {
        await copy.untilText('#games .game-question', '');
        await waitFor(() => copy.page(`return document.querySelector('#games .game-progress')?.getAttribute('aria-label') === '第 ${round + 1} 题，共 3 题'`), { what: `${name}: round ${round + 1}` });
        await copy.page(`const b = all('#games .game-options button')[${choices[name][round]}]; b.click(); return true;`);
        await copy.click('选好了，等你翻牌', '#games');
        await copy.until((s) => s.game.rounds[round].ownChoice === choices[name][round], `own answer of round ${round + 1}`);
      }
      await a.until((s) => s.game.rounds[round].revealed, `round ${round + 1} revealed`);
    }
    for (const copy of [a, b]) {
      const s = await copy.until((x) => x.game.phase === 'finished', 'the game finished');
      assert.deepEqual(s.game.rounds.map((r) => r.question), QUESTION_IDS.slice(0, 3));
      await copy.untilText('#games .game-result', '这次有 2 / 3 个相同的选择');
      await copy.untilText('#games .game-result', '不同答案也没关系，问问对方为什么选它吧。');
      assert.equal(await copy.page(`return all('#games .revealed-card').length`), 3);
      assert.equal(await copy.page(`return all('#games .revealed-card.match').length`), 2);
    }
    // B's second card: B chose option 3 of "comfort", A option 1.
    const second = await b.text('#games .revealed-card:nth-child(2)');
    assert.match(second, /两种小心思[\s\S]*我选：一起吃点甜的[\s\S]*对方选：安静陪着/);
    await b.scrollTo('#games .game-result');
    await b.capture(pair.shot('game-result-b.png'));
  });

  // The relay checks every field with its own rules: a page that sent something wrong shows here.
  test('the relay refused nothing the pages sent', () => assert.deepEqual(pair.relay.refusals, []));
});
