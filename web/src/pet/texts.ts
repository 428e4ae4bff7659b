// The pet page's own words, apart from the received-action captions.
export const petTexts = {
  envelopeGlyph: '✉ ',
  envelopeLabel: (unread: number) => `打开信箱，${unread} 封未读`,
  taskInvite: '✉ 小使者带来一个邀请',
  gameGlyph: '♡ ',
  gamePlaying: '继续这局默契翻牌',
  gameWaiting: '等对方一起翻牌',
  gameInvited: '对方邀你一起翻牌',
  dayGlyph: '▦ ',
  separator: ' · ',
  exitInteraction: '右键设置 · 点此恢复穿透',
} as const;
