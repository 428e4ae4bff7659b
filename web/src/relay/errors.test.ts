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

describe('error table', () => {
  it('has 15 room rows and 16 main rows, no code twice', () => {
    expect(roomErrorRows).toHaveLength(15);
    expect(mainErrorRows).toHaveLength(16);
    const codes = [...roomErrorRows, ...mainErrorRows].map(([c]) => c);
    expect(new Set(codes).size).toBe(codes.length);
  });

  it.each([...roomErrorRows, ...mainErrorRows])('look-up of %s', (code, text) => {
    expect(lookUpError(code)).toBe(text);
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
