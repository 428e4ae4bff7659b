import { describe, expect, it } from 'vitest';
import { actionKinds } from '../relay/labels';
import { receivedCaption, receivedCaptions } from './captions';

describe('received-action captions', () => {
  it.each([
    ['pat', '给你摸摸头'],
    ['miss', '对方想你啦'],
    ['water', '记得喝点水'],
    ['meal', '再忙也要好好吃饭'],
    ['rest', '一起歇一会儿'],
    ['night', '今晚做个好梦'],
    ['drawing', '收到一幅小画'],
    ['card', '收到一张历史纸条'],
    ['card_reply', '收到历史纸条回复'],
    ['hug', '收到一个抱抱'],
    ['hug_back', '对方回抱了你'],
    ['poke', '有人轻轻戳了你'],
    ['poke_back', '对方戳回来啦'],
    ['note', '收到一张小纸条'],
    ['note_reply', '收到纸条回复'],
  ])('%s reads "%s"', (kind, caption) => {
    expect(receivedCaption(kind)).toBe(caption);
  });

  it('has one row for every action kind and no other', () => {
    expect(Object.keys(receivedCaptions).sort()).toEqual([...actionKinds].sort());
  });

  it.each(['idle', '', 'HUG', 'hug ', 'constructor', 'toString', '__proto__', 'hasOwnProperty'])(
    'a kind without a row (%j) has no caption',
    (kind) => {
      expect(receivedCaption(kind)).toBe('');
    },
  );
});
