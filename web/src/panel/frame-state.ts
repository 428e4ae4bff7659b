// The few pieces of state that belong to the panel's frame rather than to a section.
import { useRef, useState } from 'preact/hooks';
import type { Snapshot } from '../relay/snapshot';

/**
 * A value the user may change that starts again from `initial` whenever `key` changes.
 * The reset happens in the same render that sees the new key, so no stale value is shown.
 */
export function useResetOn<T>(key: string, initial: () => T): [T, (value: T) => void] {
  const held = useRef<{ key: string; value: T } | null>(null);
  const [, rerender] = useState(0);
  if (held.current === null || held.current.key !== key) held.current = { key, value: initial() };
  const set = (value: T) => {
    if (held.current) held.current = { key: held.current.key, value };
    rerender((n) => n + 1);
  };
  return [held.current.value, set];
}

/** State the settings section keeps in the panel page, so it outlives the closed settings. */
export interface SettingsFrameState {
  characterPreviewOpen: boolean;
  setCharacterPreviewOpen: (open: boolean) => void;
  /** Follows the snapshot's `server` whenever that value changes. */
  relayAddress: string;
  setRelayAddress: (text: string) => void;
  /** Hidden again whenever the pair, the profile name or the server changes. */
  unpairConfirmShown: boolean;
  setUnpairConfirmShown: (shown: boolean) => void;
}

export function useSettingsFrameState(snapshot: Snapshot, profileName: string): SettingsFrameState {
  const [characterPreviewOpen, setCharacterPreviewOpen] = useState(false);
  const [relayAddress, setRelayAddress] = useResetOn(snapshot.server, () => snapshot.server);
  const confirmKey = JSON.stringify([snapshot.paired?.id ?? null, profileName, snapshot.server]);
  const [unpairConfirmShown, setUnpairConfirmShown] = useResetOn(confirmKey, () => false);
  return {
    characterPreviewOpen,
    setCharacterPreviewOpen,
    relayAddress,
    setRelayAddress,
    unpairConfirmShown,
    setUnpairConfirmShown,
  };
}
