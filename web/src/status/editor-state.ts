// The status editor's state: a draft that follows the shared profile while the form is
// closed, freezes while it is open, and a saving flag that later snapshots settle.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ControlMessage } from '../control-sender';
import { handOff, useRelayWait } from '../panel/relay-wait';
import type { ProfileDuration } from '../relay/labels';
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
  // A save waits until the relay stores a profile (a new `updated`) or a failure arrives.
  const wait = useRelayWait(snapshot, (s) => s.profile?.updated);
  // The `updated` that the waiting save was made from; null when no save waits.
  const savedFrom = useRef<number | null>(null);

  const open = edits !== null;
  const draft = edits ?? draftFrom(snapshot.profile);

  // Before the paint, so no frame shows a settled save as still waiting.
  useLayoutEffect(() => {
    if (savedFrom.current === null || wait.busy) return;
    // The relay stored a profile: ours or one set elsewhere (a quick mood); either way
    // the form closes and shows what is shared now. A failure leaves the edits open.
    if (snapshot.profile && snapshot.profile.updated !== savedFrom.current) setEdits(null);
    savedFrom.current = null;
    // Runs once per snapshot received; the other values are read as they stand then.
  }, [snapshot]);

  const toggle = () => {
    savedFrom.current = null;
    wait.end();
    setEdits(open ? null : draftFrom(snapshot.profile));
  };

  const edit = (change: Partial<StatusDraft>) => {
    setEdits((held) => (held === null ? null : { ...held, ...change }));
  };

  const save = () => {
    if (edits === null || wait.busy) return;
    savedFrom.current = edits.updated;
    handOff(send, statusMessage(edits, duration), wait.start());
  };

  return { open, draft, duration, saving: wait.busy, toggle, edit, setDuration, save };
}
