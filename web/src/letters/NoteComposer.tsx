// The text tab of the letters block: a short note, optionally answering a received one.
import type { Ref } from 'preact';
import { NOTE_MAX, codePoints, noteSendable } from './note';
import type { LettersState } from './state';

export interface NoteComposerProps {
  state: LettersState;
  /** Connected and paired. */
  canSend: boolean;
  /** The note field, for the block that focuses it when a reply starts. */
  fieldRef: Ref<HTMLTextAreaElement>;
}

export function NoteComposer({ state, canSend, fieldRef }: NoteComposerProps) {
  const count = codePoints(state.draft);
  const target = state.replyTarget;

  return (
    <div class="note-composer">
      {target && (
        <p class="reply-context">
          回复：<bdi>{target.text ?? ''}</bdi>
          <button type="button" onClick={state.cancelReply}>
            取消
          </button>
        </p>
      )}
      <textarea
        ref={fieldRef}
        class="note-field"
        aria-label="小纸条内容"
        placeholder="忙完记得喝水，也记得想我。"
        value={state.draft}
        onInput={(e) => state.editDraft(e.currentTarget.value)}
      />
      <div class="compose-footer">
        <span class={count > NOTE_MAX ? 'counter over' : 'counter'}>
          {count} / {NOTE_MAX}
        </span>
        <button type="button" class="primary" disabled={!canSend || state.sendingId !== null || !noteSendable(state.draft)} onClick={state.sendNote}>
          送出去 ↗
        </button>
      </div>
    </div>
  );
}
