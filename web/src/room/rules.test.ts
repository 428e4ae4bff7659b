import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { roomFailureText } from '../relay/errors';
import type { TaskPhase } from '../relay/labels';
import { navigatePatch } from './navigate';
import {
  aiAvailable,
  chatEchoed,
  chatOnItsWay,
  chatSendFailed,
  deletable,
  invitationPending,
  mayTalk,
  memoryProposed,
  pendingMemory,
  memoryStateText,
  quotaText,
  senderName,
  shownTask,
  tabForSection,
  taskEnded,
  taskPhaseLabels,
  unreadLetter,
} from './rules';
import { shareDraft, talkEchoed } from './TaskCard';
import { makeRoom, memory, message, PEER, SELF, task, uid } from './panel.fixture';
import { shortTimeText } from './time';

const savedTz = process.env.TZ;
beforeEach(() => {
  process.env.TZ = 'Asia/Shanghai';
});
afterEach(() => {
  process.env.TZ = savedTz;
});

describe('short time text', () => {
  it.each([
    [Date.UTC(2024, 2, 14, 1, 5), '3/14 09:05'],
    [Date.UTC(2024, 11, 1, 15, 0), '12/1 23:00'],
    [Date.UTC(2024, 11, 1, 16, 0), '12/2 00:00'],
    [Date.UTC(2023, 11, 31, 16, 30), '1/1 00:30'],
    [Date.UTC(2024, 9, 10, 4, 7), '10/10 12:07'],
  ])('%i reads %s', (ms, text) => {
    expect(shortTimeText(ms)).toBe(text);
  });
});

describe('the tab for a section', () => {
  it.each([
    ['days', 'we'],
    ['we', 'we'],
    ['pet', 'pet'],
    ['games', 'pet'],
    ['room', 'chat'],
    ['inbox', 'chat'],
    ['avatar', 'chat'],
    ['chat', 'chat'],
    ['anything', 'chat'],
  ])('%s selects %s', (name, tab) => {
    expect(tabForSection(name)).toBe(tab);
  });

  it('only the inbox opens the letters fold', () => {
    expect(navigatePatch('inbox')).toEqual({ tab: 'chat', lettersOpen: true });
    expect(navigatePatch('room')).toEqual({ tab: 'chat' });
    expect(navigatePatch('games')).toEqual({ tab: 'pet' });
  });
});

describe('the AI is available', () => {
  const on = { chatAI: true, tasks: false };
  const off = { chatAI: false, tasks: true };
  it.each([
    ['everything in place', true, {}, true],
    ['not connected', false, {}, false],
    ['busy', true, { busy: true }, false],
    ['my consent off', true, { mine: off }, false],
    ['the partner’s consent off', true, { peer: off }, false],
    ['AI not configured', true, { aiReady: false }, false],
    ['task consent plays no part', true, { mine: on, peer: on }, true],
  ] as const)('%s: %s', (_, connected, extra, expected) => {
    expect(aiAvailable({ connected }, makeRoom(extra))).toBe(expected);
  });
});

describe('chat rules', () => {
  it.each([
    ['assistant', '阿云', '小助手 · AI'],
    [SELF, '阿云', '我'],
    [PEER, '阿云', '阿云'],
    [PEER, '', 'TA'],
    [PEER, undefined, 'TA'],
  ])('sender %s with nickname %s is named %s', (sender, nickname, name) => {
    expect(senderName({ sender }, SELF, nickname)).toBe(name);
  });

  it.each([
    [SELF, true],
    ['assistant', true],
    [PEER, false],
  ])('a message of %s can be deleted: %s', (sender, expected) => {
    expect(deletable({ sender }, SELF)).toBe(expected);
  });

  it.each([
    [true, true, 'AI共同额度：今天 3/20 次。回答与建议请结合实际情况确认。'],
    [true, false, 'AI共同额度：今天 3/20 次。双方在「我们」的AI授权中开启后可使用。'],
    [false, true, 'AI共同额度：今天 3/20 次。双方在「我们」的AI授权中开启后可使用。'],
  ])('quota line with my consent %s and the partner’s %s', (mine, peer, text) => {
    const room = makeRoom({ mine: { chatAI: mine, tasks: false }, peer: { chatAI: peer, tasks: false } });
    expect(quotaText(room)).toBe(text);
  });

  it('a sent message is echoed only as mine with its id', () => {
    const pending = { id: uid(1), text: 'hi', typed: 'hi', failed: false };
    expect(chatEchoed(pending, makeRoom({ chat: [message(1, SELF, 'hi')] }))).toBe(true);
    expect(chatEchoed(pending, makeRoom({ chat: [message(1, PEER, 'hi')] }))).toBe(false);
    expect(chatEchoed(pending, makeRoom({ chat: [message(2, SELF, 'hi')] }))).toBe(false);
  });

  const sent = { id: uid(1), text: 'hi', typed: ' hi', failed: false };
  it.each([
    ['nothing sent', null, ' hi', false],
    ['the text just sent, no echo yet', sent, ' hi', true],
    ['the text edited since', sent, ' hi!', false],
    ['the send failed', { ...sent, failed: true }, ' hi', false],
  ])('"发送" waits for the echo: %s', (_name, pending, text, waiting) => {
    expect(chatOnItsWay(pending, text)).toBe(waiting);
  });

  it.each([
    ['connected without an error', { connected: true }, false],
    ['an error older than the send', { connected: true, error: '请求超时，请重试' }, false],
    ['another operation failed', { connected: true, error: '对方离线，未发送', failure: { op: 'action.send', id: uid(2) } }, false],
    ['an earlier chat message failed', { connected: true, error: '请求超时，请重试', failure: { op: 'chat.send', id: uid(2) } }, false],
    ['another operation on the same id failed', { connected: true, error: '请求超时，请重试', failure: { op: 'chat.delete', id: uid(1) } }, false],
    ['this send failed', { connected: true, error: '请求超时，请重试', failure: { op: 'chat.send', id: uid(1) } }, true],
    ['not connected', { connected: false }, true],
  ])('a snapshot after a send shows it failed: %s', (_name, snapshot, failed) => {
    expect(chatSendFailed(snapshot, { id: uid(1) })).toBe(failed);
  });
});

describe('the room error line', () => {
  it.each([
    ['AI_QUOTA', '今天的共同AI体验额度已用完'],
    ['AI_BUSY', '小助手正在处理，请稍等'],
    ['PET_ALREADY_CARED', '今天已经做过这项照顾啦'],
    ['RATE_LIMIT', '这次回答未完成，请稍后重试'],
    ['TIMEOUT', '这次回答未完成，请稍后重试'],
    ['SOMETHING_NEW', '这次回答未完成，请稍后重试'],
    ['constructor', '这次回答未完成，请稍后重试'],
  ])('%s shows %s', (code, text) => {
    expect(roomFailureText(code)).toBe(text);
  });
});

describe('memory rules', () => {
  it.each([
    [true, SELF, '双方已确认'],
    [true, PEER, '双方已确认'],
    [false, SELF, '等TA确认'],
    [false, PEER, 'TA邀请你确认'],
  ])('accepted %s by %s reads %s', (accepted, creator, text) => {
    expect(memoryStateText({ accepted, creator }, SELF)).toBe(text);
  });

  it.each([
    ['晚餐', [], [memory(1, '晚餐', SELF)], true],
    [' 晚餐 ', [], [memory(1, '晚餐', SELF)], true],
    ['晚餐', [], [memory(1, '晚餐', PEER)], false],
    ['晚餐', [], [memory(1, '晚餐后散步', SELF)], false],
    ['晚餐', [uid(1)], [memory(1, '晚餐', SELF)], false],
    ['晚餐', [uid(1)], [memory(1, '晚餐', SELF), memory(2, '晚餐', SELF)], true],
  ] as const)('proposal %j (mine before: %j) is back in %j: %s', (text, known, memories, expected) => {
    expect(memoryProposed({ text, known: [...known] }, makeRoom({ memories: [...memories] }))).toBe(expected);
  });

  it('a proposal remembers which of my memories already held its text', () => {
    const room = makeRoom({ memories: [memory(1, '晚餐', SELF), memory(2, '晚餐', PEER), memory(3, '早餐', SELF)] });
    expect(pendingMemory(' 晚餐', room)).toEqual({ text: ' 晚餐', known: [uid(1)] });
  });
});

describe('task rules', () => {
  it('labels every phase', () => {
    expect(taskPhaseLabels).toEqual({
      draft: '准备委托',
      pending: '等TA接受',
      active: '交流中',
      declined: 'TA暂时不想聊',
      closed: '已结束',
      agreed: '形成小约定',
    });
  });

  it.each([
    ['draft', true, true, false],
    ['draft', false, false, false],
    ['pending', true, false, false],
    ['pending', false, false, false],
    ['active', true, true, false],
    ['active', false, true, false],
    ['declined', true, false, true],
    ['closed', false, false, true],
    ['agreed', true, false, true],
  ] as const)('%s (mine %s): may talk %s, ended %s', (phase: TaskPhase, mine, talks, ended) => {
    expect(mayTalk({ phase, mine })).toBe(talks);
    expect(taskEnded({ phase })).toBe(ended);
  });

  it('an invitation waits only when the partner sent it', () => {
    expect(invitationPending([task(1, { mine: false, phase: 'pending' })])).toBe(true);
    expect(invitationPending([task(1, { mine: true, phase: 'pending' })])).toBe(false);
    expect(invitationPending([task(1, { mine: false, phase: 'active' })])).toBe(false);
  });

  it('the shown task is the selected one while listed, else the first', () => {
    const tasks = [task(1), task(2)];
    expect(shownTask(tasks, uid(2))?.id).toBe(uid(2));
    expect(shownTask(tasks, uid(9))?.id).toBe(uid(1));
    expect(shownTask(tasks, null)?.id).toBe(uid(1));
    expect(shownTask([], uid(1))).toBeUndefined();
  });

  it('a share draft keeps the first 500 UTF-16 code units', () => {
    expect(shareDraft('话'.repeat(1200))).toBe('话'.repeat(500));
    expect(shareDraft('短')).toBe('短');
  });

  it('a talk is echoed by a user turn with exactly its text', () => {
    const t = task(1, { turns: [{ role: 'assistant', text: '说吧' }, { role: 'user', text: '我想道歉' }] });
    expect(talkEchoed(t, '我想道歉')).toBe(true);
    expect(talkEchoed(t, '说吧')).toBe(false);
    expect(talkEchoed(t, '')).toBe(false);
  });
});

describe('unread letters', () => {
  const action = (id: string, kind: string) => ({ id, pairId: 'pair-1', kind, at: 1, expires: 2 }) as never;
  it.each([
    [[action('a', 'note')], [], true],
    [[action('a', 'note')], ['a'], false],
    [[action('a', 'hug')], [], false],
    [[action('a', 'drawing'), action('b', 'card_reply')], ['a'], true],
    [[], [], false],
  ])('actions %j read %j: %s', (actions, reads, expected) => {
    expect(unreadLetter({ actions, reads })).toBe(expected);
  });
});
