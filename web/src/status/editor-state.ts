// The status editor's state: a draft that follows the shared profile while the form is
// closed, freezes while it is open, and a saving flag that later snapshots settle.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ControlMessage } from '../control';
import type { ProfileDuration } from '../relay/operations';
import type { Snapshot } from '../relay/snapshot';
import { DEFAULT_DURATION, draftFrom, statusMessage } from './rules';
import type { StatusDraft } from './rules';

export interface StatusEditorState {
  open: boolean;
  /** The shared profile while closed; the user's edits while open. */
  draft: StatusDraft;
  duration: ProfileDuration;
  saving: boolean;
  /** Opens or closes the form; either way a wait for the relay ends. */
  toggle: () => void;
  edit: (change: Partial<StatusDraft>) => void;
  setDuration: (minutes: ProfileDuration) => void;
  save: () => void;
}

export function useStatusEditor(
  snapshot: Pick<Snapshot, 'profile' | 'error'>,
  send: (message: ControlMessage) => Promise<void>,
): StatusEditorState {
  // null while closed: the draft is then the shared profile itself.
  const [edits, setEdits] = useState<StatusDraft | null>(null);
  const [duration, setDuration] = useState<ProfileDuration>(DEFAULT_DURATION);
  const [saving, setSaving] = useState(false);
  const seenError = useRef(snapshot.error);
  // Each save gets a number so a late rejection of an earlier one cannot end a later wait.
  const attempt = useRef(0);

  const open = edits !== null;
  const draft = edits ?? draftFrom(snapshot.profile);

  // Before the paint, so no frame shows a settled save as still waiting.
  useLayoutEffect(() => {
    const before = seenError.current;
    seenError.current = snapshot.error;
    if (!saving || edits === null) return;
    if (snapshot.profile && snapshot.profile.updated !== edits.updated) {
      // The relay stored a profile: ours or one set elsewhere (a quick mood); either way
      // the form closes and shows what is shared now.
      setEdits(null);
      setSaving(false);
    } else if (snapshot.error && snapshot.error !== before) {
      setSaving(false);
    }
    // Runs once per snapshot received; the other values are read as they stand then.
  }, [snapshot]);

  const toggle = () => {
    attempt.current++;
    setSaving(false);
    setEdits(open ? null : draftFrom(snapshot.profile));
  };

  const edit = (change: Partial<StatusDraft>) => {
    setEdits((held) => (held === null ? null : { ...held, ...change }));
  };

  const save = () => {
    if (edits === null || saving) return;
    const mine = ++attempt.current;
    // A failure that leaves the same text as before must still end this wait, so the
    // error shown now no longer counts as seen.
    seenError.current = undefined;
    setSaving(true);
    let sending: Promise<void>;
    try {
      sending = send(statusMessage(edits, duration));
    } catch (e) {
      sending = Promise.reject(e);
    }
    sending.catch(() => {
      if (attempt.current === mine) setSaving(false);
    });
  };

  return { open, draft, duration, saving, toggle, edit, setDuration, save };
}
