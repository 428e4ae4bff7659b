// Rules of the partner card: who can be reached and what the status line says.
import type { Snapshot } from '../relay/snapshot';

type Presence = Pick<Snapshot, 'connected' | 'connecting' | 'paired' | 'peerOnline' | 'peerAvailable'>;

/** Gestures only go to a partner who is connected, paired, online and accepting them. */
export function partnerReachable(s: Presence): boolean {
  return s.connected === true && s.paired !== undefined && s.peerOnline === true && s.peerAvailable === true;
}

export function partnerStatusText(s: Presence): string {
  const paired = s.connected === true && s.paired !== undefined;
  if (paired && s.peerOnline === true && s.peerAvailable === true) return '对方在线 · 可以互动';
  if (paired && s.peerOnline === true) return '对方正安静陪伴 · 可以留信';
  if (paired) return '对方离线';
  if (s.connected === true) return '还没有配对';
  if (s.connecting === true) return '正在连接…';
  return '服务未连接';
}

/** Local time with a two-digit hour and minute, the way the zh-CN locale writes it. */
export function clockText(ms: number): string {
  return new Date(ms).toLocaleTimeString('zh-CN', { hour: '2-digit', minute: '2-digit' });
}

/** The muted line under the tags: when the partner's status was shared and when it ends. */
export function statusTimeText(updated: number, expires: number): string {
  const shared = updated !== 0 ? `状态更新于 ${clockText(updated)}` : '对方还没有分享状态';
  return expires > 0 ? `${shared} · ${clockText(expires)} 到期` : shared;
}
