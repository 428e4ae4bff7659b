import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { codeEntryComplete, filterCodeEntry, pastedCodeEntry, groupedCode } from './code-entry';
import { partnerReachable, partnerStatusText, statusTimeText } from './partner';
import { receiptLabel, receiptsInOrder } from './receipts';

const pair = { id: 'p', peerId: 'q' };

describe('partner status text and reachability', () => {
  it.each([
    ['everything true', { connected: true, paired: pair, peerOnline: true, peerAvailable: true }, '对方在线 · 可以互动', true],
    ['online but not available', { connected: true, paired: pair, peerOnline: true, peerAvailable: false }, '对方正安静陪伴 · 可以留信', false],
    ['paired, partner offline', { connected: true, paired: pair, peerOnline: false, peerAvailable: true }, '对方离线', false],
    ['paired, presence absent', { connected: true, paired: pair }, '对方离线', false],
    ['connected, not paired', { connected: true, peerOnline: true, peerAvailable: true }, '还没有配对', false],
    ['disconnected while paired and connecting', { connected: false, connecting: true, paired: pair, peerOnline: true, peerAvailable: true }, '正在连接…', false],
    ['disconnected while paired', { connected: false, paired: pair, peerOnline: true, peerAvailable: true }, '服务未连接', false],
    ['connecting', { connected: false, connecting: true }, '正在连接…', false],
    ['nothing', { connected: false }, '服务未连接', false],
  ])('%s', (_name, presence, text, reachable) => {
    expect(partnerStatusText(presence)).toBe(text);
    expect(partnerReachable(presence)).toBe(reachable);
  });
});

describe('partner status time line', () => {
  const tz = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Asia/Shanghai';
  });
  afterAll(() => {
    process.env.TZ = tz;
  });
  const at = (h: number, m: number) => Date.UTC(2024, 2, 14, h - 8, m);

  it.each([
    ['never shared, no expiry', 0, 0, '对方还没有分享状态'],
    ['never shared, with expiry', 0, at(18, 30), '对方还没有分享状态 · 18:30 到期'],
    ['shared in the morning, no expiry', at(9, 5), 0, '状态更新于 09:05'],
    ['shared with expiry', at(9, 5), at(21, 0), '状态更新于 09:05 · 21:00 到期'],
  ])('%s', (_name, updated, expires, text) => {
    expect(statusTimeText(updated, expires)).toBe(text);
  });
});

describe('receipt labels', () => {
  it.each([
    ['stored', '已存入对方信箱（最多 7 天）'],
    ['sending', '发送中'],
    ['accepted', '服务端已接受'],
    ['received', '对端应用已接收'],
    ['shown', '已展示（不代表已读）'],
    ['failed', '失败 / 未确认，未自动重发'],
    ['lost', ''],
    ['toString', ''],
  ])('%s reads "%s"', (phase, text) => {
    expect(receiptLabel(phase)).toBe(text);
  });

  it('keeps the send order and skips ids without a receipt', () => {
    expect(
      receiptsInOrder({ receiptOrder: ['a', 'b', 'c', 'd'], receipts: { d: 'shown', a: 'stored', c: 'failed', x: 'received' } }),
    ).toEqual([
      { id: 'a', phase: 'stored' },
      { id: 'c', phase: 'failed' },
      { id: 'd', phase: 'shown' },
    ]);
  });

  it('reads absent lists as empty', () => {
    expect(receiptsInOrder({} as never)).toEqual([]);
  });
});

describe('pairing code entry', () => {
  it.each([
    ['eight digits', '12345678', '12345678'],
    ['a letter among digits', '1234a', '1234'],
    ['ten characters, two non-digits among them', '12-34a5678', '12345678'],
    ['a code as the code block shows it', '1234 5678', '12345678'],
    ['more than eight digits', '1234567890', '12345678'],
    ['wide digits are no digits', '１２３', ''],
    ['empty', '', ''],
  ])('%s', (_name, typed, kept) => {
    expect(filterCodeEntry(typed)).toBe(kept);
  });

  it.each([
    ['into the empty field', '', 0, 0, '6395 1379', '63951379'],
    ['after digits already there', '12', 2, 2, '34 56', '123456'],
    ['over a selection', '12345678', 2, 6, '00', '120078'],
    ['digits beyond the eighth', '1234', 4, 4, '5678 9012', '12345678'],
    ['text without digits', '12', 2, 2, 'abc', '12'],
  ])('a paste %s', (_name, value, start, end, pasted, kept) => {
    expect(pastedCodeEntry(value, start, end, pasted)).toBe(kept);
  });

  it.each([
    ['1234567', false],
    ['12345678', true],
    ['', false],
  ])('"%s" complete: %s', (entry, complete) => {
    expect(codeEntryComplete(entry)).toBe(complete);
  });

  it('shows a code as two groups of four', () => {
    expect(groupedCode('12345678')).toBe('1234 5678');
  });
});
