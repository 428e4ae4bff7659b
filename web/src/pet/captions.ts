// The line a received action brings: the pet's bubble for gestures, the inbox title for letters.
import type { ActionKind } from '../relay/labels';

export const receivedCaptions: Readonly<Record<ActionKind, string>> = {
  pat: '给你摸摸头',
  miss: '对方想你啦',
  water: '记得喝点水',
  meal: '再忙也要好好吃饭',
  rest: '一起歇一会儿',
  night: '今晚做个好梦',
  drawing: '收到一幅小画',
  card: '收到一张历史纸条',
  card_reply: '收到历史纸条回复',
  hug: '收到一个抱抱',
  hug_back: '对方回抱了你',
  poke: '有人轻轻戳了你',
  poke_back: '对方戳回来啦',
  note: '收到一张小纸条',
  note_reply: '收到纸条回复',
};

/** The caption of a received action's kind; "" for a kind without one. */
export function receivedCaption(kind: string): string {
  // Own keys only: a kind such as "constructor" must not find an inherited member.
  return Object.hasOwn(receivedCaptions, kind) ? receivedCaptions[kind as ActionKind] : '';
}
