// The few pieces of state that belong to the panel's frame rather than to a section.
import { useMemo, useState } from 'preact/hooks';
import type { Snapshot } from '../relay/snapshot';
import { useResetOn } from '../common/reset-on';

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
  // The same object while nothing in it changes, so the settings section can skip renders.
  // The setters made by `useResetOn` are bound to their key, which the key list covers.
  return useMemo(
    () => ({
      characterPreviewOpen,
      setCharacterPreviewOpen,
      relayAddress,
      setRelayAddress,
      unpairConfirmShown,
      setUnpairConfirmShown,
    }),
    [characterPreviewOpen, relayAddress, unpairConfirmShown, snapshot.server, confirmKey],
  );
}
