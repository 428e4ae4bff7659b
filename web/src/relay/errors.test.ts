import { describe, expect, it } from 'vitest';
import {
  authFailureText,
  connectFailureText,
  controlFailureText,
  lookUpError,
  lookUpRoomError,
  mainErrorRows,
  roomErrorRows,
  roomFailureText,
} from './errors';

// The sentences the user must see, written out here on their own: a test that read the rows
// from the module would agree with any typo or swapped row in it.
const roomTexts: ReadonlyArray<readonly [string, string]> = [
  ['FEATURE_RETIRED', '这项功能已收起，请更新到精简版后使用聊天、宠物与我们'],
  ['AI_NO_CONTEXT', '还没有可整理的共同聊天，先聊一点你们的小事吧'],
  ['AI_UNCONFIGURED', 'AI还没连接好，普通聊天和养成仍可使用'],
  ['AI_PERMISSION', '需要双方开启聊天AI授权；破冰任务需要对方允许并接受'],
  ['AI_AUTH', 'AI连接验证失败，请联系群主'],
  ['AI_BALANCE', 'AI服务余额不足，请联系群主'],
  ['AI_RATE_LIMIT', 'AI服务繁忙，稍后再试'],
  ['AI_UNAVAILABLE', 'AI暂时连接不上，请稍后重试'],
  ['AI_RESPONSE_INVALID', 'AI这次没有正确完成回答，请重试'],
  ['AI_QUOTA', '今天的共同AI体验额度已用完'],
  ['AI_BUSY', '小助手正在处理，请稍等'],
  ['AI_CANCELLED', '授权或内容已改变，这次AI回答已取消'],
  ['ROOM_LIMIT', '记录已达上限，请先清理旧内容'],
  ['ROOM_INVALID', '这项操作已失效或不属于你'],
  ['PET_ALREADY_CARED', '今天已经做过这项照顾啦'],
];
const mainTexts: ReadonlyArray<readonly [string, string]> = [
  ['UPDATE_REQUIRED', '请将两端应用与联机服务一起更新到 0.8.0'],
  ['UNAUTHORIZED', '身份验证失败'],
  ['NOT_PAIRED', '请先配对'],
  ['CODE_EXPIRED', '配对码无效或已过期'],
  ['WAITING', '已有等待确认的请求'],
  ['PAIRED', '设备已经配对'],
  ['REJECTED', '配对请求被拒绝'],
  ['OFFLINE', '对方离线，未发送'],
  ['UNAVAILABLE', '对方暂不接收互动'],
  ['RATE_LIMIT', '操作太频繁，请稍后再试'],
  ['INVALID', '内容或操作无效'],
  ['EXPIRED', '事件已过期'],
  ['REVOKED', '配对已解除'],
  ['CAPACITY', '服务繁忙，请稍后重试'],
  ['TIMEOUT', '未收到确认，请核实后再操作'],
  ['DISCONNECTED', '连接已断开，未自动重发'],
];

describe('error table', () => {
  it('holds exactly the room rows, then the main rows, in order', () => {
    expect(roomErrorRows).toEqual(roomTexts);
    expect(mainErrorRows).toEqual(mainTexts);
  });

  it.each(roomTexts)('room code %s reads %s everywhere', (code, text) => {
    expect(lookUpError(code)).toBe(text);
    expect(lookUpRoomError(code)).toBe(text);
    expect(controlFailureText(code)).toBe(text);
    expect(roomFailureText(code)).toBe(text);
  });

  it.each(mainTexts)('main code %s reads %s, but not as a room error', (code, text) => {
    expect(lookUpError(code)).toBe(text);
    expect(controlFailureText(code)).toBe(text);
    expect(connectFailureText(code)).toBe(text);
    expect(authFailureText(code)).toBe(text);
    expect(lookUpRoomError(code)).toBeUndefined();
    expect(roomFailureText(code)).toBe('这次回答未完成，请稍后重试');
  });

  it.each([
    ['AI_QUOTA', '今天的共同AI体验额度已用完'],
    ['PET_ALREADY_CARED', '今天已经做过这项照顾啦'],
    ['TIMEOUT', undefined],
    ['UNAUTHORIZED', undefined],
    ['ai_quota', undefined],
    ['constructor', undefined],
    ['__proto__', undefined],
  ])('room look-up of %s', (code, text) => {
    expect(lookUpRoomError(code)).toBe(text);
  });

  it.each(['NETWORK_ERROR', 'timeout', ' TIMEOUT', 'toString', 'hasOwnProperty', ''])(
    'has no row for %j',
    (code) => {
      expect(lookUpError(code)).toBeUndefined();
    },
  );
});

describe('fallback of each place', () => {
  it.each([
    ['NETWORK_ERROR', '连接未完成，请检查服务并重试'],
    ['服务连接超时', '连接未完成，请检查服务并重试'],
    ['无法建立安全连接，请检查服务地址', '连接未完成，请检查服务并重试'],
    ['连接已更换', '连接未完成，请检查服务并重试'],
    ['身份发送失败', '连接未完成，请检查服务并重试'],
    ['UPDATE_REQUIRED', '请将两端应用与联机服务一起更新到 0.8.0'],
  ])('a failed connection attempt with %s shows %s', (error, text) => {
    expect(connectFailureText(error)).toBe(text);
  });

  it.each([
    ['UNAUTHORIZED', '身份验证失败'],
    ['SOMETHING_NEW', '身份验证失败'],
    [undefined, '身份验证失败'],
    ['UPDATE_REQUIRED', '请将两端应用与联机服务一起更新到 0.8.0'],
    ['RATE_LIMIT', '操作太频繁，请稍后再试'],
  ])('a refused auth message with %s shows %s', (code, text) => {
    expect(authFailureText(code)).toBe(text);
  });

  it.each([
    ['TIMEOUT', '未收到确认，请核实后再操作'],
    ['DISCONNECTED', '连接已断开，未自动重发'],
    ['AI_BUSY', '小助手正在处理，请稍等'],
    ['SOMETHING_NEW', 'SOMETHING_NEW'],
    ['服务地址格式错误', '服务地址格式错误'],
    ['constructor', 'constructor'],
  ])('a failed control message with %s shows %s', (code, text) => {
    expect(controlFailureText(code)).toBe(text);
  });

  it.each([
    ['AI_QUOTA', '今天的共同AI体验额度已用完'],
    ['ROOM_LIMIT', '记录已达上限，请先清理旧内容'],
    ['TIMEOUT', '这次回答未完成，请稍后重试'],
    ['SOMETHING_NEW', '这次回答未完成，请稍后重试'],
  ])('a room error %s shows %s', (code, text) => {
    expect(roomFailureText(code)).toBe(text);
  });
});
