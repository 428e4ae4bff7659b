import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import * as ops from './builders';
import { checkOperation, operationNames, operationSchemas } from './operations';
import { isLocalOperation, localOperations, withRid } from './builders';
import { defaultProfile } from './record-rules';

const A = '0f8fad5b-d9cb-469f-a165-70867728950e';
const B = '7c9e6679-7425-40de-944b-e07fc1f90ae7';
const drawing = { strokes: [{ color: '#db867e' as const, width: 7 as const, points: [[1, 2]] as Array<[number, number]> }] };

// builder output → the exact message on the wire (without rid) → what the relay's check makes
// of it when that differs (texts typed by the user go out as typed and are trimmed there)
const builders: Array<[string, unknown, Record<string, unknown>, Record<string, unknown>?]> = [
  ['pair.create', ops.pairCreate(), { op: 'pair.create' }],
  ['pair.request', ops.pairRequest('12345678'), { op: 'pair.request', code: '12345678' }],
  ['pair.confirm', ops.pairConfirm(A), { op: 'pair.confirm', requestId: A }],
  ['pair.reject', ops.pairReject(A), { op: 'pair.reject', requestId: A }],
  ['pair.cancel', ops.pairCancel(), { op: 'pair.cancel' }],
  ['pair.revoke', ops.pairRevoke(), { op: 'pair.revoke' }],
  ['dnd.set', ops.dndSet(true), { op: 'dnd.set', value: true }],
  ['receive.set', ops.receiveSet(false), { op: 'receive.set', value: false }],
  [
    'profile.set',
    ops.profileSet({ ...defaultProfile(), nickname: ' 小云朵 ', mood: 'happy', expires: 5, updated: 9 } as never, 60),
    {
      op: 'profile.set',
      profile: { avatar: 'cloud', nickname: ' 小云朵 ', color: 'peach', mood: 'happy', activity: 'free' },
      duration: 60,
    },
    {
      op: 'profile.set',
      profile: { avatar: 'cloud', nickname: '小云朵', color: 'peach', mood: 'happy', activity: 'free' },
      duration: 60,
    },
  ],
  ['profile.quick (mood)', ops.profileQuick({ mood: 'happy' }), { op: 'profile.quick', mood: 'happy' }],
  [
    'profile.quick (activity)',
    ops.profileQuick({ activity: 'meeting' }),
    { op: 'profile.quick', activity: 'meeting' },
  ],
  ['action.send (care grid)', ops.actionSend({ id: A, kind: 'hug' }), { op: 'action.send', id: A, kind: 'hug' }],
  [
    'action.send (note reply)',
    ops.actionSend({ id: A, kind: 'note_reply', text: '好呀', replyTo: B }),
    { op: 'action.send', id: A, kind: 'note_reply', text: '好呀', replyTo: B },
  ],
  [
    'action.send (drawing)',
    ops.actionSend({ id: A, kind: 'drawing', drawing }),
    { op: 'action.send', id: A, kind: 'drawing', drawing },
  ],
  ['action.ack', ops.actionAck(A, 'received'), { op: 'action.ack', id: A, phase: 'received' }],
  ['letter.delete', ops.letterDelete(A), { op: 'letter.delete', id: A }],
  [
    'day.add',
    ops.dayAdd({ title: ' 生日 ', date: '2000-02-29', kind: 'birthday', annual: true, remind: 7 }),
    { op: 'day.add', day: { title: '生日', date: '2000-02-29', kind: 'birthday', annual: true, remind: 7 } },
  ],
  ['day.accept', ops.dayAccept(A), { op: 'day.accept', id: A }],
  ['day.remove', ops.dayRemove(A), { op: 'day.remove', id: A }],
  [
    'place.set',
    ops.placeSet('hangzhou', true),
    { op: 'place.set', place: { cityId: 'hangzhou', weather: true, distance: false } },
  ],
  [
    'place.set (no city)',
    ops.placeSet(null, false),
    { op: 'place.set', place: { cityId: null, weather: false, distance: false } },
  ],
  ['game.create', ops.gameCreate(), { op: 'game.create' }],
  ['game.respond', ops.gameRespond(A, true), { op: 'game.respond', id: A, accept: true }],
  ['game.cancel', ops.gameCancel(A), { op: 'game.cancel', id: A }],
  ['game.answer', ops.gameAnswer(A, 2, 3), { op: 'game.answer', id: A, round: 2, choice: 3 }],
  ['room.preferences', ops.roomPreferences(true, false), { op: 'room.preferences', chatAI: true, tasks: false }],
  ['chat.send', ops.chatSend(A, '  你好 '), { op: 'chat.send', id: A, text: '你好' }],
  ['chat.delete', ops.chatDelete(A), { op: 'chat.delete', id: A }],
  ['chat.locate', ops.chatLocate(A), { op: 'chat.locate', id: A }],
  ['chat.search', ops.chatSearch('  '), { op: 'chat.search', query: '  ' }, { op: 'chat.search', query: '' }],
  ['ai.assist', ops.aiAssist('recall'), { op: 'ai.assist', purpose: 'recall' }],
  ['memory.propose', ops.memoryPropose(' 海边 '), { op: 'memory.propose', text: ' 海边 ' }, { op: 'memory.propose', text: '海边' }],
  ['memory.accept', ops.memoryAccept(A), { op: 'memory.accept', id: A }],
  ['memory.delete', ops.memoryDelete(A), { op: 'memory.delete', id: A }],
  ['task.create', ops.taskCreate(' 破冰 '), { op: 'task.create', goal: ' 破冰 ' }, { op: 'task.create', goal: '破冰' }],
  ['task.invite', ops.taskInvite(A, '破冰 '), { op: 'task.invite', id: A, goal: '破冰 ' }, { op: 'task.invite', id: A, goal: '破冰' }],
  ['task.respond', ops.taskRespond(A, false), { op: 'task.respond', id: A, accept: false }],
  ['task.talk', ops.taskTalk(A, '\n嗨'), { op: 'task.talk', id: A, text: '\n嗨' }, { op: 'task.talk', id: A, text: '嗨' }],
  ['task.share', ops.taskShare(A, ' 分享'), { op: 'task.share', id: A, text: ' 分享' }, { op: 'task.share', id: A, text: '分享' }],
  ['task.agree', ops.taskAgree(A, '一起 '), { op: 'task.agree', id: A, text: '一起 ' }, { op: 'task.agree', id: A, text: '一起' }],
  ['task.close', ops.taskClose(A), { op: 'task.close', id: A }],
  ['pet.adopt', ops.petAdopt('cat', ' 咪咪 '), { op: 'pet.adopt', kind: 'cat', name: '咪咪' }],
  ['pet.respond', ops.petRespond(true), { op: 'pet.respond', accept: true }],
  ['pet.care', ops.petCare('feed'), { op: 'pet.care', kind: 'feed' }],
  ['pet.decorate', ops.petDecorate('scarf'), { op: 'pet.decorate', decoration: 'scarf' }],
  ['pet.photo', ops.petPhoto(), { op: 'pet.photo' }],
  ['diagnostic.report', ops.diagnosticReport('game'), { op: 'diagnostic.report', category: 'game' }],
  [
    'diagnostic.report (trace)',
    ops.diagnosticReport('other', 'trace-1'),
    { op: 'diagnostic.report', category: 'other', traceId: 'trace-1' },
  ],
  [
    'telemetry.record',
    ops.telemetryRecord(A, 'UNHANDLED_REJECTION'),
    { op: 'telemetry.record', id: A, event: 'client.error', code: 'UNHANDLED_REJECTION' },
  ],
];

describe('operation builders', () => {
  it.each(builders)('%s', (_name, built, expected, checked = expected) => {
    expect(built).toStrictEqual(expected);
    expect(checkOperation(built as { op: string })).toStrictEqual(checked);
  });

  it('cover all 43 page operations and "profile.quick"', () => {
    expect(operationNames).toHaveLength(44);
    const built = new Set(builders.map(([, b]) => (b as { op: string }).op));
    expect([...built].sort()).toEqual([...operationNames].sort());
  });
});

describe('operation limits', () => {
  const s = (n: number) => 'x'.repeat(n);
  const emoji = (n: number) => '😀'.repeat(n);
  it.each([
    ['chat text of 2,000', { op: 'chat.send', id: A, text: s(2000) }, true],
    ['chat text of 2,001', { op: 'chat.send', id: A, text: s(2001) }, false],
    ['chat text of 1,000 emoji', { op: 'chat.send', id: A, text: emoji(1000) }, true],
    ['chat text of 1,000 emoji and a letter', { op: 'chat.send', id: A, text: emoji(1000) + 'a' }, false],
    ['chat text of white space', { op: 'chat.send', id: A, text: '  \n ' }, false],
    ['chat with an id that is no UUID', { op: 'chat.send', id: 'm1', text: 'hi' }, false],
    ['search of 100', { op: 'chat.search', query: s(100) }, true],
    ['search of 101', { op: 'chat.search', query: s(101) }, false],
    ['empty search', { op: 'chat.search', query: '' }, true],
    ['memory of 300', { op: 'memory.propose', text: ` ${s(300)} ` }, true],
    ['memory of 301', { op: 'memory.propose', text: s(301) }, false],
    ['task goal of 500', { op: 'task.create', goal: s(500) }, true],
    ['task goal of 501', { op: 'task.create', goal: s(501) }, false],
    ['task share of 500', { op: 'task.share', id: A, text: s(500) }, true],
    ['task share of 501', { op: 'task.share', id: A, text: s(501) }, false],
    ['task agreement of 300', { op: 'task.agree', id: A, text: s(300) }, true],
    ['task agreement of 301', { op: 'task.agree', id: A, text: s(301) }, false],
    ['task talk of 2,001', { op: 'task.talk', id: A, text: s(2001) }, false],
    ['pet name of 16', { op: 'pet.adopt', kind: 'dog', name: s(16) }, true],
    ['pet name of 17', { op: 'pet.adopt', kind: 'dog', name: s(17) }, false],
    ['note of 480', { op: 'action.send', id: A, kind: 'note', text: s(480) }, true],
    ['note of 481', { op: 'action.send', id: A, kind: 'note', text: s(481) }, false],
    ['pairing code of 7 digits', { op: 'pair.request', code: '1234567' }, false],
    ['game round 3', { op: 'game.answer', id: A, round: 3, choice: 0 }, false],
    ['game choice 4', { op: 'game.answer', id: A, round: 0, choice: 4 }, false],
    ['game choice 1.5', { op: 'game.answer', id: A, round: 0, choice: 1.5 }, false],
    ['profile duration 45', { ...ops.profileSet(defaultProfile(), 30), duration: 45 }, false],
    ['profile.quick with neither', { op: 'profile.quick' }, false],
    ['place.set sharing distance', { op: 'place.set', place: { cityId: 'hangzhou', weather: true, distance: true } }, false],
    ['place.set weather without a city', { op: 'place.set', place: { cityId: null, weather: true, distance: false } }, false],
    ['an unknown op', { op: 'pair.steal' }, false],
    ['an inherited name as op', { op: 'toString' }, false],
    ['a local op', { op: 'native.toggle' }, false],
  ])('%s', (_name, message, valid) => {
    expect(checkOperation(message) !== null).toBe(valid);
  });
});

describe('local operations', () => {
  it('are the eight the manager page keeps to itself', () => {
    expect([...localOperations].sort()).toEqual(
      [
        'native.diagnostics',
        'native.reconnect',
        'native.toggle',
        'server.change',
        'ui.client.error',
        'ui.read',
        'ui.shown',
        'ui.telemetry',
      ].sort(),
    );
  });

  it.each([
    ...localOperations.map((op) => [op, true] as const),
    ...operationNames.map((op) => [op, false] as const),
    ['ui', false] as const,
  ])('%s is local: %s', (op, local) => {
    expect(isLocalOperation(op)).toBe(local);
  });

  it.each([
    [ops.nativeToggle(), { op: 'native.toggle' }],
    [ops.nativeReconnect(), { op: 'native.reconnect' }],
    [ops.nativeDiagnostics(), { op: 'native.diagnostics' }],
    [ops.serverChange('https://relay.example'), { op: 'server.change', server: 'https://relay.example' }],
    [ops.uiRead(A), { op: 'ui.read', id: A }],
    [ops.uiShown(A), { op: 'ui.shown', id: A }],
    [ops.uiClientError('CLIENT_ERROR'), { op: 'ui.client.error', code: 'CLIENT_ERROR' }],
    [ops.uiTelemetry('x'), { op: 'ui.telemetry', event: 'x' }],
  ])('builds %j', (built, expected) => {
    expect(built).toStrictEqual(expected);
    expect(isLocalOperation(built.op)).toBe(true);
  });
});

describe('request id', () => {
  it('a menu\'s "profile.quick" travels as the same object with only rid added', () => {
    const control = { op: 'profile.quick', mood: 'happy' };
    const sent = withRid(control, B);
    expect(sent).toStrictEqual({ op: 'profile.quick', mood: 'happy', rid: B });
    expect(control).toStrictEqual({ op: 'profile.quick', mood: 'happy' });
  });

  it('each operation schema names its own op', () => {
    for (const name of operationNames) {
      expect(operationSchemas[name].shape.op.value).toBe(name);
    }
  });
});

describe('where operations are made', () => {
  // The builders above are the tested path; a literal elsewhere would bypass them.
  const source = dirname(dirname(fileURLToPath(import.meta.url)));
  const isTestHelper = (name: string) => /\.test\.tsx?$|(^|\/)testing\.tsx?$|(^|\/)fake-[\w-]+\.tsx?$/.test(name);
  const files = readdirSync(source, { recursive: true, encoding: 'utf8' }).filter(
    (name) => /\.tsx?$/.test(name) && !isTestHelper(name) && name !== join('relay', 'builders.ts'),
  );

  it('the page source is read', () => {
    expect(files).toContain(join('panel', 'PanelPage.tsx'));
  });

  it.each(files)('%s builds no operation as a literal', (name) => {
    const text = readFileSync(join(source, name), 'utf8');
    expect(text.match(/\bop\s*:\s*['"`][\w.]+['"`]/g) ?? []).toEqual([]);
  });
});
