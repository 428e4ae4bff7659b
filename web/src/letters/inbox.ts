// Rules of the inbox: what each received action offers.
import type { Action } from '../relay/records';
import { isLetter } from '../relay/record-rules';

/** Letters whose id is not among the opened ones. */
export function unreadCount(actions: readonly Action[], reads: readonly string[] | undefined): number {
  const opened = new Set(reads ?? []);
  return actions.filter((a) => isLetter(a.kind) && !opened.has(a.id)).length;
}

/** The newest first (the snapshot keeps them in arrival order), at most `count` of them. */
export function inboxOrder(actions: readonly Action[], count = actions.length): Action[] {
  return count > 0 ? actions.slice(-count).reverse() : [];
}

export type ReplyOffer =
  | { label: string; letter: true }
  | { label: string; letter: false; answer: 'hug_back' | 'poke_back' };

/**
 * The reply button of an entry, or null. Only hugs, pokes, notes and cards are answered,
 * each once, and a letter only after it was opened.
 */
export function replyOffer(action: Pick<Action, 'id' | 'kind'>, read: boolean, replied: readonly string[] | undefined): ReplyOffer | null {
  if ((replied ?? []).includes(action.id)) return null;
  switch (action.kind) {
    case 'hug':
      return { label: '回抱一下', letter: false, answer: 'hug_back' };
    case 'poke':
      return { label: '戳回去', letter: false, answer: 'poke_back' };
    case 'note':
    case 'card':
      return read ? { label: '回复纸条', letter: true } : null;
    default:
      return null;
  }
}

/** "2024/3/14 · 3/21 09:05 到期": when it came, and when the mailbox lets it go. */
export function letterDates(at: number, expires: number): string {
  const came = new Date(at).toLocaleDateString('zh-CN');
  const ends = new Date(expires).toLocaleString('zh-CN', { month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' });
  return `${came} · ${ends} 到期`;
}
