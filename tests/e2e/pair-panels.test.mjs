// Two real copies on the test relay, driven through their panels for the
// operations the other suites reach only by control messages or not at all:
// pairing (refused, withdrawn, confirmed), the status editor, do-not-disturb,
// declined and withdrawn invitations (game, icebreaker task, pet), a problem
// number, and dissolving the pairing.
import { after, before, describe, it } from 'node:test';
import { assert, startPair, waitFor, watched } from './pair.mjs';

describe('two copies: everything else through the panels', () => {
  let pair, a, b;
  before(async () => {
    pair = await startPair('panels', { paired: false });
    ({ a, b } = pair);
  });
  after(() => pair?.stop());
  const test = (name, body) => it(name, watched(() => pair, body));

  async function request(code) {
    await b.fill('section.pairing input[aria-label="对方的8位配对码"]', code);
    await b.click('请求配对', 'section.pairing');
    await a.untilText('section.pairing', '对方请求与你配对');
  }

  test('pairing through the panels: a refused, a withdrawn and a confirmed request', async () => {
    await a.click('生成我的配对码', 'section.pairing');
    const shown = await a.untilText('section.pairing .pair-code strong', /\d/);
    const code = shown.replace(/\D/g, '');
    assert.match(code, /^\d{8}$/);

    await request(code);
    await a.click('拒绝', 'section.pairing');
    await b.until((s) => s.notice === '配对请求已拒绝' && s.request === undefined, 'the refusal');

    await request(code);
    await b.click('取消请求', 'section.pairing');
    await a.until((s) => s.request === undefined, 'the request withdrawn');

    await request(code);
    await b.untilText('section.pairing', '等待对方确认');
    await a.click('核对一致，确认配对', 'section.pairing');
    for (const copy of [a, b]) {
      await copy.until((s) => s.paired && s.room, 'paired');
      await copy.untilText('.peer-card', '对方在线 · 可以互动');
    }
  });

  test('the status editor shares a nickname, mood and activity with the partner', async () => {
    await b.click('切换角色 / 更新状态', '#avatar');
    await b.fill('#avatar input[aria-label="我的昵称"]', '小雨');
    await b.fill('#avatar select[aria-label="我的心情"]', 'happy');
    await b.fill('#avatar select[aria-label="我的活动"]', 'focus');
    await b.click('保存角色与状态', '#avatar');
    const sa = await a.until((s) => s.peerProfile?.nickname === '小雨', 'the partner profile');
    assert.deepEqual([sa.peerProfile.mood, sa.peerProfile.activity], ['happy', 'focus']);
    assert.ok(sa.peerProfile.expires > Date.now());
    await a.untilText('.peer-card', '小雨');
    await a.scrollTo('.peer-card');
    await a.capture(pair.shot('status-a.png'));
  });

  test('do-not-disturb on one side makes the partner quiet on the other', async () => {
    const box = `const box = all('footer.panel-footer label.switch-label input')[0];`;
    await a.page(`${box} box.click(); return true;`);
    await b.untilText('.peer-card', '对方正安静陪伴 · 可以留信');
    await a.page(`${box} box.click(); return true;`);
    await b.untilText('.peer-card', '对方在线 · 可以互动');
  });

  test('hiding the pet stops gestures from the partner until it is shown again', async () => {
    await a.click('隐藏桌宠', 'footer.panel-footer');
    await b.untilText('.peer-card', '对方正安静陪伴 · 可以留信');
    assert.equal((await a.snapshot()).receive, false);
    await a.click('显示桌宠', 'footer.panel-footer');
    await b.untilText('.peer-card', '对方在线 · 可以互动');
  });

  test('a declined and a withdrawn game invitation', async () => {
    for (const copy of [a, b]) {
      await copy.roomTab('宠物');
      await copy.openFold('#room details:has(#games)');
    }
    await a.click('邀请对方一起玩', '#games');
    await b.click('这次先不了', '#games');
    await a.untilText('#games', '这次先不玩，换个时间再来。');
    await a.click('再邀请一局', '#games');
    await b.untilText('#games', '对方邀你玩一局默契翻牌');
    await a.click('收回邀请', '#games');
    await b.untilText('#games', '这局已结束，想玩时再开一局。');
  });

  test('a declined pet proposal leaves the adoption form on both sides', async () => {
    await a.click('邀请TA一起领养', '#room .house');
    await b.click('这次先不养', '#room .house');
    for (const copy of [a, b]) await copy.untilText('#room .house', '邀请TA一起领养');
    assert.equal((await a.snapshot()).room.pet, undefined);
  });

  test('a declined icebreaker invitation and a task ended by its starter', async () => {
    await b.roomTab('我们');
    await b.openFold('#room details.room-settings');
    await b.page(`all('#room label.check').find((l) => l.textContent.includes('允许接收破冰任务')).querySelector('input').click(); return true;`);
    await a.until((s) => s.room.peer.tasks, 'B accepts tasks');
    await a.roomTab('聊天');
    await a.openFold('#room details.room-icebreaker');
    await a.fill('#room details.room-icebreaker textarea[placeholder^="例如：我想重新开口"]', '想聊聊周末');
    await a.click('准备一个任务', '#room');
    await a.click('确认目标，邀请TA', '#room .room-task');
    await a.click('确认', '[aria-label="确认目标，邀请TA确认"]');
    await b.roomTab('聊天');
    await b.click('这次先不聊', '#room .room-task');
    await a.untilText('#room .room-task-list', 'TA暂时不想聊');

    await a.fill('#room details.room-icebreaker textarea[placeholder^="例如：我想重新开口"]', '下次再说');
    await a.click('准备一个任务', '#room');
    await a.until((s) => s.room.tasks.some((t) => t.goal === '下次再说'), 'the second task');
    await a.page(`button('我的委托 · 准备委托', '#room .room-task-list').click(); return true;`);
    await a.click('结束这次任务', '#room .room-task');
    await b.until((s) => s.room.tasks.find((t) => t.goal === '下次再说')?.phase === 'closed', 'the task closed');
  });

  test('a problem number from the settings', async () => {
    await a.page(`document.querySelector('button[aria-label="设置"]').click(); return true;`);
    await a.click('生成问题编号', 'section.settings');
    const s = await a.until((x) => x.ticket, 'the ticket');
    assert.match(s.ticket, /^T-\d{6}$/);
    assert.equal(s.notice, '问题编号已生成，请连同问题描述发给群主');
  });

  test('dissolving the pairing reaches the partner', async () => {
    await a.click('解除配对', 'section.settings');
    await a.click('确认解除配对', 'section.settings');
    const sb = await b.until((s) => s.paired === undefined, 'unpaired');
    assert.equal(sb.notice, '配对已解除，当前纸条已清理');
    await b.untilText('section.pairing', '生成我的配对码');
    assert.equal(await b.page(`return document.querySelector('#room') === null`), true);
    await b.scrollTo('section.pairing');
    await b.capture(pair.shot('unpaired-b.png'));
  });

  // The relay checks every field with its own rules: a page that sent something wrong shows here.
  test('the relay refused nothing the pages sent', () => assert.deepEqual(pair.relay.refusals, []));
});
