// The letters state, held by the panel page so that a draft, a reply target and a note in
// flight outlive the letters block while the room panel hides it.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useResetOn } from '../common/reset-on';
import type { ControlMessage } from '../control-sender';
import type { Action } from '../relay/records';
import type { Snapshot } from '../relay/snapshot';
import { drawingDraftKey, noteDraftKey } from './keys';
import { noteMessage, noteSendable, settlement } from './note';
import { readStored, removeStored, writeStored } from './storage';

export type LettersTab = 'text' | 'drawing';

export interface LettersState {
  tab: LettersTab;
  /** The note or card being answered. */
  replyTarget: Action | null;
  draft: string;
  /** The note sent and not yet settled by its receipt. */
  sendingId: string | null;
  /** Null while not paired. */
  noteKey: string | null;
  drawingKey: string | null;
  /** "画一画" ends a reply; "写纸条" keeps it. */
  chooseTab: (tab: LettersTab) => void;
  /** Answer a note or card with a note. */
  answer: (letter: Action) => void;
  /** Answer a drawing with a drawing: the reply target stays. */
  drawBack: () => void;
  cancelReply: () => void;
  editDraft: (text: string) => void;
  sendNote: () => void;
}

export interface LettersDeps {
  send: (message: ControlMessage) => Promise<void>;
  randomId: () => string;
}

interface NoteState {
  draft: string;
  replyTarget: Action | null;
  sendingId: string | null;
}

type Scope = Pick<Snapshot, 'server'> & { pairId: string | null; profileName: string };

const scopeKey = ({ server, pairId, profileName }: Scope) => JSON.stringify([server, pairId, profileName]);

export function useLettersState(snapshot: Snapshot, profileName: string, deps: LettersDeps): LettersState {
  const pairId = snapshot.paired?.id ?? null;
  const scope: Scope = { server: snapshot.server, pairId, profileName };
  const key = scopeKey(scope);
  const noteKey = pairId === null ? null : noteDraftKey({ ...scope, pairId });
  const drawingKey = pairId === null ? null : drawingDraftKey({ ...scope, pairId });

  const [tab, setTab] = useState<LettersTab>('text');
  // Started afresh for every server, pair and profile. A note in flight is let go as well:
  // the pair's receipts are reset, so it would never settle and would keep the send button
  // disabled for good. Bound to the scope it was made in, `update` lets a late answer for
  // another pair change nothing.
  const [note, update] = useResetOn<NoteState>(key, () => ({
    draft: noteKey === null ? '' : (readStored(noteKey) ?? ''),
    replyTarget: null,
    sendingId: null,
  }));

  // The previous pair's drafts go when the pairing changes; the first pair seen removes nothing.
  const remembered = useRef<string | null>(null);
  useEffect(() => {
    const previous = remembered.current;
    if (previous !== null && previous !== pairId) {
      const old = { server: snapshot.server, pairId: previous, profileName };
      removeStored(noteDraftKey(old));
      removeStored(drawingDraftKey(old));
    }
    remembered.current = pairId;
  }, [key]);

  const phase = note.sendingId === null ? undefined : snapshot.receipts[note.sendingId];
  useEffect(() => {
    if (note.sendingId === null) return;
    const outcome = settlement(phase);
    if (outcome === 'delivered') {
      if (noteKey !== null) removeStored(noteKey);
      update(() => ({ draft: '', replyTarget: null, sendingId: null }));
    } else if (outcome === 'failed') {
      update((n) => ({ ...n, sendingId: null }));
    }
  }, [note.sendingId, phase]);

  // The same object while nothing in it changes, so the letters block can skip renders.
  // `update` is bound to the scope key.
  return useMemo<LettersState>(() => ({
    tab,
    replyTarget: note.replyTarget,
    draft: note.draft,
    sendingId: note.sendingId,
    noteKey,
    drawingKey,
    chooseTab: (next) => {
      setTab(next);
      if (next === 'drawing') update((n) => ({ ...n, replyTarget: null }));
    },
    answer: (letter) => {
      setTab('text');
      update((n) => ({ ...n, replyTarget: letter }));
    },
    drawBack: () => setTab('drawing'),
    cancelReply: () => update((n) => ({ ...n, replyTarget: null })),
    editDraft: (text) => {
      update((n) => ({ ...n, draft: text }));
      // A draft that cannot be kept still works in memory.
      if (noteKey !== null) writeStored(noteKey, text);
    },
    sendNote: () => {
      if (noteKey === null || note.sendingId !== null || !noteSendable(note.draft)) return;
      const id = deps.randomId();
      const message = noteMessage(id, note.draft, note.replyTarget);
      update((n) => ({ ...n, sendingId: id }));
      // A sender that fails never yields a receipt: let the note go again at once and leave
      // the failure to the page's report of unhandled rejections.
      deps.send(message).catch((failure: unknown) => {
        update((n) => (n.sendingId === id ? { ...n, sendingId: null } : n));
        throw failure;
      });
    },
  }), [tab, note, key, noteKey, drawingKey, deps]);
}
