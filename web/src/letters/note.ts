// Rules of the note composer.
import { actionSend } from '../relay/builders';
import type { Action } from '../relay/records';
import type { ReceiptPhase } from '../relay/labels';

/** A note holds at most this many Unicode code points (an emoji counts once). */
export const NOTE_MAX = 120;

export function codePoints(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

/** Something besides white space, and not too long. */
export function noteSendable(draft: string): boolean {
  return draft.trim() !== '' && codePoints(draft) <= NOTE_MAX;
}

/** The note as typed: surrounding white space travels too. */
export function noteMessage(id: string, draft: string, replyTarget: Pick<Action, 'id'> | null) {
  return actionSend({
    id,
    kind: replyTarget ? 'note_reply' : 'note',
    text: draft,
    replyTo: replyTarget?.id,
  });
}

export type Settlement = 'delivered' | 'failed' | 'waiting';

/** What a receipt means for a letter in flight. */
export function settlement(phase: ReceiptPhase | undefined): Settlement {
  switch (phase) {
    case 'stored':
    case 'accepted':
    case 'received':
    case 'shown':
      return 'delivered';
    case 'failed':
      return 'failed';
    default:
      return 'waiting';
  }
}
